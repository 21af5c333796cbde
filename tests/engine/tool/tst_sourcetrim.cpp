/*
 * Tests the trimming applied to a source before ExifTool reads it. sourceTrimOf finds PNG text
 * chunks whose text goes past a size limit, whether stored or compressed, and records their
 * offsets and sizes so they can be left out. For a TIFF whose chain of directories is too long, it
 * records where the first directory's link to the next one lies. inflatedSizeUpTo counts inflated
 * bytes without going far past a cap. TrimmedSources writes the trimmed copy once per source and
 * keeps its modification time. The last test runs the real exiftool over a 2×2 split, if exiftool
 * is installed, to check that the other tags still reach every piece.
 */
#include "engine/split/splitrun.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/sourcetrim.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <tiffio.h>
#include <zlib.h>

using namespace pantilo;

namespace {

QByteArray bigEndian32(quint32 value)
{
    // Writes the value as 4 big-endian bytes, the byte order PNG uses for chunk lengths and CRCs.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // A PNG chunk is the data's length, then the type and data, then a CRC-32 computed over the
    // type and data only.
    const QByteArray typed = type + data;
    const auto crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc);
}

QByteArray zlibOf(const QByteArray& text)
{
    // qCompress puts the uncompressed size, as 4 big-endian bytes, in front of a zlib stream.
    // Dropping those 4 bytes leaves the bare stream that PNG expects.
    return qCompress(text).mid(4); // without Qt's length in front
}

// A PNG of a small picture with the given chunks after its header.
QByteArray pngWith(const QList<QByteArray>& chunks)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(&buffer, "PNG");
    // The 8-byte signature plus the IHDR chunk (4 + 4 + 13 data + 4 CRC = 25 bytes) make 33 bytes.
    // This is why every range in the rows starts at 33.
    const qsizetype afterHeader = 8 + 25; // the signature and IHDR
    return png.left(afterHeader) + chunks.join() + png.mid(afterHeader);
}

QByteArray zTxt(const QByteArray& keyword, const QByteArray& text)
{
    // The zTXt layout is the keyword, a NUL, a compression method byte of 0 and then the zlib
    // stream.
    return pngChunk("zTXt", keyword + '\0' + '\0' + zlibOf(text));
}

QByteArray compressedITxt(const QByteArray& keyword, const QByteArray& text)
{
    // The iTXt layout is the keyword and a NUL, a compression flag of 1, method 0, the language
    // "en" and a NUL, an empty translated keyword and a NUL, and then the compressed text.
    return pngChunk("iTXt", keyword + '\0' + '\1' + '\0' + "en" + '\0' + '\0' + zlibOf(text));
}

// A TIFF of that many small pages (directories), the first with an artist.
QByteArray tiffOfPages(const QString& path, int pages)
{
    // Returns empty when libtiff cannot open the path, and each caller checks for that.
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff)
        return {};
    // Each page is 8×2 pixels, RGB, 8 bits per sample, in one strip of two rows. Only the first
    // page gets the Artist tag, and TIFFWriteDirectory closes each page.
    const std::vector<uchar> row(8 * 3, 0x80);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        if (page == 0)
            TIFFSetField(tiff, TIFFTAG_ARTIST, "Ana Pantilo");
        for (uint32_t y = 0; y < 2; ++y)
            TIFFWriteScanline(tiff, const_cast<uchar*>(row.data()), y, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the file's first directory links to the next (a classic little-endian TIFF).
qint64 firstLinkOf(const QByteArray& tiff)
{
    // Bytes 4 to 7 hold the first directory's offset. A directory starts with a 2-byte entry
    // count, then has 12 bytes per entry, then the 4-byte link. For example, a directory at 8 with
    // 10 entries links at 8 + 2 + 120 = 130.
    const quint32 first = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + first);
    return first + 2 + 12 * entries;
}

// As the rows below use them, these limits are 1000 bytes of text, so 999 is kept and 1001 is left
// out, and 4 directories after the first, so 5 pages stay whole and 6 are cut.
const SourceTrimLimits SmallLimits{1000, 4};

QByteArray runExifTool(const QStringList& arguments)
{
    QProcess tool;
    // Runs the exiftool found on PATH, waits up to 60 seconds, and returns only what it printed to
    // standard output.
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

} // namespace

using Ranges = QList<QPair<qint64, qint64>>;

// The tool is given a copy of a source without what would cost it far more than the tags are
// worth (text chunks that inflate past a limit, a TIFF's long chain of directories), and every
// other tag still arrives in the pieces.
class SourceTrimTest : public QObject {
    Q_OBJECT

private slots:
    void pngTextChunks_leftOutPastTheLimit_data();
    void pngTextChunks_leftOutPastTheLimit();
    void tiffDirectories_cutAfterTheFirstPastTheLimit_data();
    void tiffDirectories_cutAfterTheFirstPastTheLimit();
    void inflating_stopsAtTheCap_data();
    void inflating_stopsAtTheCap();
    void copy_keepsEverythingButTheTrim();
    void realTool_copiesTheOtherTagsIntoThePieces_data();
    void realTool_copiesTheOtherTagsIntoThePieces();
};

void SourceTrimTest::pngTextChunks_leftOutPastTheLimit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Ranges>("leftOut");

    const QByteArray small = zTxt("Comment", QByteArray(999, 'a'));
    const QByteArray inflatesPast = zTxt("Comment", QByteArray(1001, 'a'));
    const QByteArray storedPast =
        pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(1001, 'b'));
    const QByteArray author = pngChunk("tEXt", QByteArray("Author\0Ana", 10));
    QTest::newRow("plain png") << pngWith({}) << Ranges{};
    QTest::newRow("ztxt under the limit") << pngWith({small, author}) << Ranges{};
    // Each range is an offset and a size. The large chunk comes after the author chunk, so its
    // offset is 33 plus the author chunk's size.
    QTest::newRow("ztxt inflating past the limit")
        << pngWith({author, inflatesPast}) << Ranges{{33 + author.size(), inflatesPast.size()}};
    QTest::newRow("compressed itxt past the limit")
        << pngWith({compressedITxt("XML:com.adobe.xmp", QByteArray(5000, ' '))})
        << Ranges{{33, compressedITxt("XML:com.adobe.xmp", QByteArray(5000, ' ')).size()}};
    // Text stored without compression is measured as it is, and 1001 bytes is already past the
    // limit.
    QTest::newRow("stored text past the limit")
        << pngWith({storedPast}) << Ranges{{33, storedPast.size()}};
    QTest::newRow("two chunks past the limit")
        << pngWith({inflatesPast, author, inflatesPast})
        << Ranges{{33, inflatesPast.size()},
                  {33 + inflatesPast.size() + author.size(), inflatesPast.size()}};
    // A zTXt whose stream cannot be inflated counts as having no text, so it is kept.
    QTest::newRow("ztxt whose stream is broken")
        << pngWith({pngChunk("zTXt", QByteArray("Comment\0\0nonsense", 17))}) << Ranges{};
    // A chunk that is cut off cannot be dropped cleanly, so nothing is left out.
    QTest::newRow("png cut in a chunk") << pngWith({inflatesPast}).left(40) << Ranges{};
    QTest::newRow("no picture") << QByteArray("plain text, no picture") << Ranges{};
}

void SourceTrimTest::pngTextChunks_leftOutPastTheLimit()
{
    QFETCH(QByteArray, file);
    QFETCH(Ranges, leftOut);
    const SourceTrim trim =
        sourceTrimOf(reinterpret_cast<const uchar*>(file.constData()), file.size(), SmallLimits);
    QCOMPARE(trim.chunksLeftOut, leftOut);
    // -1 means that no directory link is to be cut, which is always the case for a PNG or for
    // text.
    QCOMPARE(trim.nextDirectoryLink, -1);
}

void SourceTrimTest::tiffDirectories_cutAfterTheFirstPastTheLimit_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("cut");
    QTest::newRow("one page") << 1 << false;
    QTest::newRow("four pages after the first") << 5 << false;
    QTest::newRow("five pages after the first") << 6 << true;
    QTest::newRow("200 pages") << 200 << true;
}

void SourceTrimTest::tiffDirectories_cutAfterTheFirstPastTheLimit()
{
    QFETCH(int, pages);
    QFETCH(bool, cut);
    QTemporaryDir folder;
    const QByteArray tiff = tiffOfPages(folder.filePath(QStringLiteral("pages.tif")), pages);
    QVERIFY(!tiff.isEmpty());
    const SourceTrim trim =
        sourceTrimOf(reinterpret_cast<const uchar*>(tiff.constData()), tiff.size(), SmallLimits);
    QVERIFY(trim.chunksLeftOut.isEmpty());
    // When cut, the link is the 4 bytes right after the first directory, so only the first page
    // and its tags stay reachable.
    QCOMPARE(trim.nextDirectoryLink, cut ? firstLinkOf(tiff) : -1);
    QCOMPARE(trim.linkBytes, cut ? 4 : 0);
}

void SourceTrimTest::inflating_stopsAtTheCap_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<qint64>("size");
    // A hundred MiB of zeros compresses to a small stream. This shows the cap, not the input size,
    // bounds the work.
    const QByteArray bomb = zlibOf(QByteArray(100 * 1024 * 1024, '\0'));
    QTest::newRow("under the cap") << zlibOf("hello") << qint64(10) << qint64(5);
    QTest::newRow("at the cap") << zlibOf("hello") << qint64(5) << qint64(5);
    // Once past the cap, counting stops at cap + 1 bytes. That is enough to show the limit was
    // passed without inflating the rest.
    QTest::newRow("past the cap") << zlibOf("hello!") << qint64(5) << qint64(6);
    QTest::newRow("100 MB, counted up to 64 MB")
        << bomb << qint64(64LL * 1024 * 1024) << qint64(64LL * 1024 * 1024 + 1);
    QTest::newRow("cut before its first letter")
        << zlibOf("hello").left(3) << qint64(100) << qint64(0);
    QTest::newRow("no zlib stream") << QByteArray("nonsense") << qint64(100) << qint64(0);
}

void SourceTrimTest::inflating_stopsAtTheCap()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, cap);
    QFETCH(qint64, size);
    QCOMPARE(
        inflatedSizeUpTo(reinterpret_cast<const uchar*>(stream.constData()), stream.size(), cap),
        size);
}

void SourceTrimTest::copy_keepsEverythingButTheTrim()
{
    SandBox box;
    const QByteArray author = pngChunk("tEXt", QByteArray("Author\0Ana", 10));
    // 70 MiB of text, which the checks on the copy below show the default limits leave out.
    const QByteArray huge = zTxt("Comment", QByteArray(70 * 1024 * 1024, 'a'));
    box.writeFile(QStringLiteral("text.png"), pngWith({author, huge}));
    const QString png = box.path(QStringLiteral("text.png"));
    const QString tiff = box.path(QStringLiteral("pages.tif"));
    const QByteArray pages = tiffOfPages(tiff, 70);
    const QString plain = box.writeImage(QStringLiteral("plain.png"), 8, 8);

    TrimmedSources sources;
    // The copy gets a different path with the same extension. It holds the PNG without the huge
    // chunk, keeps the source's modification time, and is returned again on a second request
    // rather than written anew.
    const QString pngCopy = sources.forTool(png, box.path());
    QVERIFY(pngCopy != png);
    QVERIFY(pngCopy.endsWith(QLatin1String(".png")));
    QFile copied(pngCopy);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), pngWith({author}));
    QCOMPARE(QFileInfo(pngCopy).lastModified(), QFileInfo(png).lastModified());
    QCOMPARE(sources.forTool(png, box.path()), pngCopy); // made once

    const QString tiffCopy = sources.forTool(tiff, box.path());
    QFile tiffCopied(tiffCopy);
    QVERIFY(tiffCopied.open(QIODevice::ReadOnly));
    QByteArray expected = pages;
    // The copy equals the source with the first directory's 4-byte link set to zero, which ends
    // the chain after the first page.
    expected.replace(firstLinkOf(pages), 4, QByteArray(4, '\0'));
    QCOMPARE(tiffCopied.readAll(), expected);

    // A source with nothing to trim is handed back as it is, and so is a path that does not exist.
    QCOMPARE(sources.forTool(plain, box.path()), plain);
    QCOMPARE(sources.forTool(box.path(QStringLiteral("missing.png")), box.path()),
             box.path(QStringLiteral("missing.png")));
}

void SourceTrimTest::realTool_copiesTheOtherTagsIntoThePieces_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png with a 100 MB ztxt") << "text.png";
    QTest::newRow("tiff of 300 pages") << "pages.tif";
}

void SourceTrimTest::realTool_copiesTheOtherTagsIntoThePieces()
{
    QFETCH(QString, name);
    const QString tag = QStringLiteral("Artist");
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("ExifTool is not installed");
    SandBox box;
    QTemporaryDir temp;
    // Points TEMP at a fresh temporary folder for the duration of the run.
    qputenv("TEMP", QFile::encodeName(temp.path()));
    QDir().mkpath(box.path(QStringLiteral("out")));
    const QString source = box.path(name);
    if (name.endsWith(QLatin1String(".png"))) {
        // The 100 MiB comment comes before the Artist chunk, so the artist can only reach the
        // pieces if the copy drops the comment and keeps what follows it.
        box.writeFile(name, pngWith({zTxt("Comment", QByteArray(100 * 1024 * 1024, 'a')),
                                     pngChunk("tEXt", QByteArray("Artist\0Ana Pantilo", 18))}));
    } else {
        QVERIFY(!tiffOfPages(source, 300).isEmpty());
    }
    FakeSplitHost host;
    FakeDialogs dialogs;
    PictureCutter cutter;
    host.entries << source;
    host.outputFolder = box.path(QStringLiteral("out"));
    host.bmp = false;
    // Two rows by two columns gives the four pieces checked below.
    host.rows = host.columns = QStringLiteral("2");
    host.dialogs = &dialogs;
    ExifToolRunner runner([&host] { host.yield(); });
    SplitRun(host, cutter, runner).start();

    QVERIFY2(dialogs.errorReports().isEmpty(), qPrintable(dialogs.errorReports().join('\n')));
    const QStringList pieces = QDir(host.outputFolder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(pieces.size(), 4);
    // -json prints one object per file with Artist and Comment, whenever they are present.
    QStringList arguments{QStringLiteral("-json"), u'-' + tag, QStringLiteral("-Comment")};
    for (const QString& piece : pieces)
        arguments << QDir(host.outputFolder).filePath(piece);
    const QJsonArray tags = QJsonDocument::fromJson(runExifTool(arguments)).array();
    QCOMPARE(tags.size(), 4);
    for (const QJsonValue& piece : tags) {
        // Every piece carries the source's artist but not the trimmed-away comment.
        QCOMPARE(piece.toObject().value(tag).toString(), QStringLiteral("Ana Pantilo"));
        QVERIFY(!piece.toObject().contains(QStringLiteral("Comment")));
    }
}

QTEST_GUILESS_MAIN(SourceTrimTest)
#include "tst_sourcetrim.moc"
