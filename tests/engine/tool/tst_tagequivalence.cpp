#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolcommand.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace pantilo;

// Pieces tagged by the runner (batched, taking the first piece's segments, or not) end with
// exactly the tags that the tool's two commands per piece give them, less the tags that
// describe the whole picture. The real ExifTool does the work on both sides and reads the
// results back.
namespace {

QString exifTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("exiftool"));
}

QByteArray runExifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(exifTool(), arguments);
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A phone photo: camera, date, GPS, IPTC and XMP, turned by its orientation, with a thumbnail
// and the picture's size stored in EXIF and XMP. A camera photo: the same without
// orientation, thumbnail and stored size.
bool writeSource(const QString& path, const QString& kind, const QString& thumbnail)
{
    if (!gradientImage(90, 60).save(path, "JPEG"))
        return false;
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("-overwrite_original"),
                          QStringLiteral("-Make=Pantilo Camera Works"),
                          QStringLiteral("-Model=PX-100"),
                          QStringLiteral("-DateTimeOriginal=2021:08:31 12:34:56"),
                          QStringLiteral("-GPSLatitude=48.8583"),
                          QStringLiteral("-GPSLatitudeRef=N"),
                          QStringLiteral("-GPSLongitude=2.2945"),
                          QStringLiteral("-GPSLongitudeRef=E"),
                          QStringLiteral("-IPTC:Keywords=harbour"),
                          QStringLiteral("-XMP-dc:Subject=harbour"),
                          QStringLiteral("-XMP-dc:Creator=Ana")};
    if (kind == QLatin1String("phone")) {
        if (!gradientImage(40, 30).save(thumbnail, "JPEG"))
            return false;
        arguments << QStringLiteral("-IFD0:Orientation#=6")
                  << QStringLiteral("-XMP-tiff:Orientation#=6")
                  << QStringLiteral("-ExifIFD:ExifImageWidth=90")
                  << QStringLiteral("-ExifIFD:ExifImageHeight=60")
                  << QStringLiteral("-XMP-exif:ExifImageWidth=90")
                  << QStringLiteral("-XMP-exif:ExifImageHeight=60")
                  << QStringLiteral("-ThumbnailImage<=") + thumbnail;
    }
    runExifTool(arguments << QStringLiteral("--") << path);
    return runExifTool({QStringLiteral("-s3"), QStringLiteral("-Make"), QStringLiteral("--"), path})
               .trimmed()
           == "Pantilo Camera Works";
}

// Two commands for every piece, a tag copy and the backup delete, each carried out on its
// own; all in one tool process, one "-execute" after each command.
class PieceCommands {
public:
    void add(const QStringList& arguments) { m_lines << arguments << QStringLiteral("-execute"); }
    void addPiece(const QStringList& copy, const QString& piece)
    {
        add(copy);
        add({QStringLiteral("-delete_original!"), piece});
    }
    bool run(const QString& argumentFile) const
    {
        QFile file(argumentFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(m_lines.join(u'\n').toUtf8() + '\n');
        file.close();
        runExifTool({QStringLiteral("-@"), argumentFile});
        return true;
    }

private:
    QStringList m_lines;
};

// Every tag of each file as "[Group] Name : value", without the file system's own.
QMap<QString, QStringList> tagsOf(const QStringList& paths)
{
    QMap<QString, QStringList> tags;
    const QByteArray output = runExifTool(QStringList{QStringLiteral("-a"), QStringLiteral("-G1"),
                                                      QStringLiteral("-s"), QStringLiteral("--")}
                                          + paths);
    QString file;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1String("======== ")))
            file = text.mid(9);
        else if (text.startsWith(u'[') && !text.startsWith(QLatin1String("[System]")))
            tags[file] << text.simplified();
    }
    return tags;
}

QStringList tagValues(const QStringList& tags, const QString& name)
{
    QStringList values;
    for (const QString& tag : tags) {
        if (tag.section(u' ', 1, 1) == name)
            values << tag.section(u':', 1).trimmed();
    }
    return values;
}

// Whether the tag (as tagsOf gives it) describes the whole picture: the thumbnail's
// directory, the orientation, the stored size, and what a plain copy puts into XMP from the
// source file's own properties (its size, sampling and the thumbnail's compression). The
// file's own size ([File], [PNG]), read from the piece, is the piece's.
bool describesTheWholePicture(const QString& tag)
{
    static const QStringList names{QStringLiteral("Orientation"), QStringLiteral("ExifImageWidth"),
                                   QStringLiteral("ExifImageHeight")};
    static const QStringList fileProperties{
        QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
        QStringLiteral("BitsPerSample"), QStringLiteral("YCbCrSubSampling"),
        QStringLiteral("Compression")};
    const QString group = tag.section(u' ', 0, 0);
    const QString name = tag.section(u' ', 1, 1);
    if (group == QLatin1String("[File]"))
        return false;
    return group == QLatin1String("[IFD1]") || names.contains(name)
           || (group == QLatin1String("[XMP-tiff]") && fileProperties.contains(name));
}

QStringList withoutWholePictureTags(const QStringList& tags)
{
    QStringList kept;
    for (const QString& tag : tags) {
        if (!describesTheWholePicture(tag))
            kept << tag;
    }
    return kept;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TagEquivalenceTest : public QObject {
    Q_OBJECT
private slots:
    void pieces_carryTheCopiedTagsButNotTheWholePictures_data();
    void pieces_carryTheCopiedTagsButNotTheWholePictures();
};

void TagEquivalenceTest::pieces_carryTheCopiedTagsButNotTheWholePictures_data()
{
    QTest::addColumn<QStringList>("sources"); // "phone" or "camera", one entry each
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("pieceStem");
    QTest::addColumn<bool>("batching");
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("ahead"); // a stand-in's tags copied ahead of each entry's pieces
    const QStringList both{QStringLiteral("phone"), QStringLiteral("camera")};
    QTest::newRow("batched, JPEG pieces") << both << "JPEG"
                                          << "IMG_0001.JPG"
                                          << "IMG_0001" << true << true << false;
    QTest::newRow("batched, PNG pieces") << both << "PNG"
                                         << "IMG_0001.JPG"
                                         << "IMG_0001" << true << true << false;
    QTest::newRow("batched, BMP pieces") << QStringList{QStringLiteral("phone")} << "BMP"
                                         << "IMG_0001.JPG"
                                         << "IMG_0001" << true << true << false;
    QTest::newRow("batched, camera photo then phone photo")
        << QStringList{QStringLiteral("camera"), QStringLiteral("phone")} << "JPEG"
        << "IMG_0001.JPG"
        << "IMG_0001" << true << true << false;
    QTest::newRow("batched, awkward names")
        << both << "JPEG"
        << "50% off %d %f \"best\" it's Überfahrt.jpg"
        << "-piece \"best\" 50% Überfahrt" << true << true << false;
    QTest::newRow("one piece at a time") << both << "JPEG"
                                         << "IMG_0001.JPG"
                                         << "IMG_0001" << false << true << false;
    QTest::newRow("one process per command") << both << "JPEG"
                                             << "50% off %d.jpg"
                                             << "IMG_0001" << false << false << false;
    QTest::newRow("tags copied ahead, JPEG pieces") << both << "JPEG"
                                                    << "IMG_0001.JPG"
                                                    << "IMG_0001" << true << true << true;
    QTest::newRow("tags copied ahead, awkward names")
        << QStringList{QStringLiteral("camera"), QStringLiteral("phone")} << "JPEG"
        << "50% off %d \"best\" Überfahrt.jpg"
        << "-piece \"best\" 50%" << true << true << true;
}

void TagEquivalenceTest::pieces_carryTheCopiedTagsButNotTheWholePictures()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, format);
    QFETCH(QString, sourceName);
    QFETCH(QString, pieceStem);
    QFETCH(bool, batching);
    QFETCH(bool, session);
    QFETCH(bool, ahead);
    if (exifTool().isEmpty())
        QSKIP("ExifTool is not installed");
    SandBox box;
    const QString extension = u'.' + format.toLower();
    const QString tool = exifTool();
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("in"))));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("mine"))));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("literal"))));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("leavingout"))));

    ExifToolRunner runner([] {});
    TaggingOptions options;
    options.batching = batching;
    options.sessionAllowed = session;
    runner.setOptions(options);
    runner.beginRun(tool);
    FakeProgressBar bar;
    bar.setText(QStringLiteral("Processing: a photo"));
    // Cells of three widths and two heights, as a grid that does not divide evenly gives.
    const QList<QSize> cells = {{30, 20}, {30, 20}, {31, 20}, {30, 21}, {31, 21}};
    QStringList mine;
    QStringList literal;    // the plain copy
    QStringList leavingOut; // the copy that leaves out the whole picture's tags, piece by piece
    QStringList sourcePaths;
    QList<QByteArray> sourceHashes;
    PieceCommands reference;
    for (qsizetype entry = 0; entry < sources.size(); ++entry) {
        const QString source = box.path(QStringLiteral("in/%1 %2").arg(entry + 1).arg(sourceName));
        QVERIFY(writeSource(source, sources[entry], box.path(QStringLiteral("thumb.jpg"))));
        sourcePaths << source;
        sourceHashes << sha256Of(source);
        // The tool reads "%d" and the like in a source name as parts of the target's name.
        const QString plainSource = box.path(QStringLiteral("source%1.jpg").arg(entry + 1));
        QVERIFY(QFile::link(source, plainSource));
        QByteArray standIn;
        if (ahead) { // a picture of one pixel opens as the pieces do
            QBuffer buffer(&standIn);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(gradientImage(1, 1).save(&buffer, format.toLatin1()));
        }
        runner.beginSource(source, standIn);
        for (qsizetype cell = 0; cell < cells.size(); ++cell) {
            const QString name = QStringLiteral("%1 %2_%3%4")
                                     .arg(pieceStem)
                                     .arg(entry + 1)
                                     .arg(cell + 1, 4, 10, QChar(u'0'))
                                     .arg(extension);
            const QImage pixels = gradientImage(cells[cell].width(), cells[cell].height());
            const QString piece = box.path(QStringLiteral("mine/") + name);
            const QString literalPiece = box.path(QStringLiteral("literal/") + name);
            const QString leavingOutPiece = box.path(QStringLiteral("leavingout/") + name);
            for (const QString& path : {piece, literalPiece, leavingOutPiece})
                QVERIFY(pixels.save(path, format.toLatin1()));
            mine << piece;
            literal << literalPiece;
            leavingOut << leavingOutPiece;

            runner.tagPiece(piece, TagProgress{&bar, bar.text(), bar.value(), 1});
            runner.settlePiece(piece);

            reference.addPiece({QStringLiteral("-tagsFromFile"), plainSource, literalPiece},
                               literalPiece);
            reference.addPiece(pieceTagCopyArguments(plainSource, {leavingOutPiece},
                                                     sources[entry] == QLatin1String("phone")),
                               leavingOutPiece);
        }
    }
    runner.finish();
    QVERIFY(reference.run(box.path(QStringLiteral("literal.args"))));

    QCOMPARE(bar.text(), QStringLiteral("Processing: a photo"));
    QCOMPARE(filesIn(box.path(QStringLiteral("mine"))).size(), mine.size()); // nothing left beside
    QCOMPARE(filesIn(box.path(QStringLiteral("literal"))).size(), literal.size());
    QCOMPARE(filesIn(box.path(QStringLiteral("leavingout"))).size(), leavingOut.size());
    QCOMPARE(filesIn(box.path(QStringLiteral("in"))).size(), sources.size());
    for (qsizetype i = 0; i < sourcePaths.size(); ++i)
        QCOMPARE(sha256Of(sourcePaths[i]), sourceHashes[i]);
    const QMap<QString, QStringList> tagsByFile = tagsOf(mine + literal + leavingOut);
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const QStringList tags = tagsByFile.value(mine[i]);
        QCOMPARE(tags, tagsByFile.value(leavingOut[i]));
        QCOMPARE(tags, withoutWholePictureTags(tagsByFile.value(literal[i])));
        // The tool writes the same bytes whichever way the tags reached a JPEG piece.
        if (format == QLatin1String("JPEG"))
            QCOMPARE(sha256Of(mine[i]), sha256Of(leavingOut[i]));
        if (format == QLatin1String("BMP"))
            continue;
        QVERIFY(tagValues(tags, QStringLiteral("Make"))
                    .contains(QStringLiteral("Pantilo Camera Works")));
        QVERIFY(!tagValues(tags, QStringLiteral("GPSLatitude")).isEmpty());
        QVERIFY(!tagValues(tags, QStringLiteral("Keywords")).isEmpty());
        QVERIFY(tagValues(tags, QStringLiteral("ThumbnailImage")).isEmpty());
        QCOMPARE(withoutWholePictureTags(tags), tags);
    }
    // A camera photo's pieces keep every tag of the plain copy but what it wrote into XMP of
    // the source file's own properties: the whole picture's size, which would be stale.
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (sources[i / cells.size()] != QLatin1String("camera"))
            continue;
        const QStringList tags = tagsByFile.value(mine[i]);
        for (const QString& tag : tagsByFile.value(literal[i])) {
            if (!tags.contains(tag))
                QVERIFY2(tag.startsWith(QLatin1String("[XMP-tiff]")), qPrintable(tag));
        }
        QVERIFY(tagValues(tagsByFile.value(literal[i]), QStringLiteral("ImageWidth"))
                    .contains(QStringLiteral("90")));
        QVERIFY(!tagValues(tags, QStringLiteral("ImageWidth")).contains(QStringLiteral("90")));
    }
}

QTEST_GUILESS_MAIN(TagEquivalenceTest)
#include "tst_tagequivalence.moc"
