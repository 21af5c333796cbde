/*
 * Checks the table of input formats. Sniffing by leading bytes must agree between a memory buffer
 * and the same bytes written to a sandbox file. A directory or a missing path must sniff as
 * Unknown. Every entry must be complete, be found again by its format, and own lowercase
 * extensions no other entry shares. The desktop file's MimeType line must list the table's MIME
 * types in the same order.
 */
#include "engine/image/formats/inputformats.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace pantilo;

// Registered so InputFormat can be a QTest column.
Q_DECLARE_METATYPE(InputFormat)

namespace {

// Sniffs through the pointer-and-length overload, as opposed to the path overload used with files.
InputFormat sniffed(const QByteArray& start)
{
    return sniffInputFormat(reinterpret_cast<const uchar*>(start.constData()), start.size());
}

} // namespace

// One table says what the program reads: how a file is told apart by its first bytes, its
// extensions for the dialogs and the command line, its MIME type for the desktop.
class InputFormatTableTest : public QObject {
    Q_OBJECT
private slots:
    void signature_namesItsFormat_data();
    void signature_namesItsFormat();
    void file_isSniffedOnlyWhenRegular();
    void extensions_belongToOneFormatEach();
    void desktopFile_listsTheTablesMimeTypes();
};

void InputFormatTableTest::signature_namesItsFormat_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<InputFormat>("format");
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << InputFormat::Jpeg;
    // A start-of-image pair alone is not enough; a marker byte must follow it.
    QTest::newRow("jpeg without a marker after its start")
        << QByteArray("\xFF\xD8\x00\x00", 4) << InputFormat::Unknown;
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0D", 12) << InputFormat::Png;
    // Six of the eight signature bytes are not enough.
    QTest::newRow("png cut in its signature")
        << QByteArray("\x89PNG\r\n", 6) << InputFormat::Unknown;
    // Only the 87a and 89a versions count, as the next row shows.
    QTest::newRow("gif87a") << QByteArray("GIF87a\x10\0") << InputFormat::Gif;
    QTest::newRow("gif89a") << QByteArray("GIF89a\x10\0") << InputFormat::Gif;
    QTest::newRow("gif of another version") << QByteArray("GIF90a") << InputFormat::Unknown;
    QTest::newRow("bmp") << QByteArray("BM\x36\0\0\0", 6) << InputFormat::Bmp;
    QTest::newRow("tiff, little-endian") << QByteArray("II*\0\x08\0\0\0", 8) << InputFormat::Tiff;
    QTest::newRow("tiff, big-endian") << QByteArray("MM\0*\0\0\0\x08", 8) << InputFormat::Tiff;
    // The BigTIFF mark ('+' in place of '*') is sniffed as TIFF too.
    QTest::newRow("bigtiff") << QByteArray("II+\0\x08\0\0\0", 8) << InputFormat::Tiff;
    QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << InputFormat::Webp;
    // RIFF alone is not enough; the form type at bytes 8..11 has to be WEBP.
    QTest::newRow("riff of another kind")
        << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << InputFormat::Unknown;
    QTest::newRow("text") << QByteArray("not a picture") << InputFormat::Unknown;
    QTest::newRow("nothing") << QByteArray() << InputFormat::Unknown;
}

void InputFormatTableTest::signature_namesItsFormat()
{
    QFETCH(QByteArray, start);
    QFETCH(InputFormat, format);
    QCOMPARE(sniffed(start), format);
    SandBox box;
    box.writeFile(QStringLiteral("file"), start);
    // The same bytes read back from a file must give the same answer as from memory.
    QCOMPARE(sniffInputFormat(box.path(QStringLiteral("file"))), format);
}

void InputFormatTableTest::file_isSniffedOnlyWhenRegular()
{
    SandBox box;
    // The sandbox path is a directory, which gives Unknown, as does a path that does not exist.
    QCOMPARE(sniffInputFormat(box.path()), InputFormat::Unknown);
    QCOMPARE(sniffInputFormat(box.path(QStringLiteral("missing.jpg"))), InputFormat::Unknown);
}

void InputFormatTableTest::extensions_belongToOneFormatEach()
{
    QSet<QString> seen;
    for (const InputFormatEntry& entry : inputFormats()) {
        QVERIFY(entry.matches && entry.transformation && entry.mimeType);
        QVERIFY(!entry.extensions.isEmpty());
        // The lookup must return this very entry, so two entries sharing a format would fail here.
        QCOMPARE(inputFormatEntry(entry.format), &entry);
        for (const QString& extension : entry.extensions) {
            QCOMPARE(extension, extension.toLower());
            // An extension already seen means two entries claim it; the extension is printed as
            // the failure message.
            QVERIFY2(!seen.contains(extension), qPrintable(extension));
            seen.insert(extension);
        }
    }
    QCOMPARE(inputFormatEntry(InputFormat::Unknown), nullptr);
    // The flat extension list must be exactly as long as the distinct extensions found in the
    // table.
    QCOMPARE(inputExtensions().size(), seen.size());
}

void InputFormatTableTest::desktopFile_listsTheTablesMimeTypes()
{
    QFile desktop(QStringLiteral(PANTILO_DESKTOP_FILE));
    QVERIFY(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList listed;
    // The last MimeType= line wins; mid(9) skips the key, and empty parts are dropped so a
    // trailing ';' adds nothing.
    for (const QByteArray& line : desktop.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            listed = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    // Order matters: the list must match the table entry for entry.
    QCOMPARE(listed, inputMimeTypes());
}

QTEST_GUILESS_MAIN(InputFormatTableTest)
#include "tst_inputformattable.moc"
