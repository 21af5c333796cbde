/*
 * Checks the record of a cut. manifestOf builds it from a naming, a source path and name and a
 * piece format; writeManifest and readManifest carry it through a file, and manifestFromJson
 * refuses bad texts with a plain message. One case checks the numbers, rectangles and file names
 * of a tiled grid's six pieces. Another writes a record and reads it back, with a skipped piece, a
 * fill, a digest and a name that is not UTF-8. Others check the record's version, the name of its
 * file, the messages for unreadable paths, and that a failed write leaves the folder empty.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "engine/split/manifest.h"
#include "tests/support/sandbox.h"
#include "tests/support/specialfiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace pantilo;

// Registered so the round-trip table can carry the piece format.
Q_DECLARE_METATYPE(pantilo::PieceFormat)

// The record of a cut: what it holds, that it reads back as written, and the texts refused.
class ManifestTest : public QObject {
    Q_OBJECT
private slots:
    void manifestOf_listsEveryPieceWithItsPlace();
    void manifest_readsBackAsWritten_data();
    void manifest_readsBackAsWritten();
    void blockAlignedRecord_isVersion2WithItsDigests();
    void fileName_followsTheTemplatesSourcePart_data();
    void fileName_followsTheTemplatesSourcePart();
    void refusedText_isSaidPlainly_data();
    void refusedText_isSaidPlainly();
    void unreadableFile_isNamedWithTheReason_data();
    void unreadableFile_isNamedWithTheReason();
    void write_intoAMissingFolder_raisesAndLeavesNothing();
};

namespace {

// Naming for 400 by 300 tiles over a 1000 by 500 picture, which gives 3 columns by 2 rows;
// std::get throws if the text does not parse to a NameTemplate.
EntryNaming tiledNaming(const QString& text, int overlap)
{
    EntryNaming naming;
    naming.nameTemplate = std::get<NameTemplate>(NameTemplate::parse(text));
    naming.grid = PieceGrid::ofTileSize(QSize(400, 300)).withOverlap(overlap);
    naming.pictureSize = QSize(1000, 500);
    naming.extension = QStringLiteral(".png");
    return naming;
}

} // namespace

void ManifestTest::manifestOf_listsEveryPieceWithItsPlace()
{
    EntryNaming naming = tiledNaming(QStringLiteral("{base}_{row}-{col}"), 10);
    // Reverse order starting at 0 numbers the six pieces from 5 down to 0, so the first listed
    // piece carries 5 and the last carries 0.
    naming.numbering = Numbering{0, PieceOrder::Reverse};
    const Manifest manifest =
        manifestOf(QStringLiteral("/in/map.v2.tif"), naming,
                   SourceName::of(QStringLiteral("map.v2.tif")), PieceFormat::Png);
    QCOMPARE(manifest.pieces.size(), 6);
    const ManifestPiece& last = manifest.pieces.last();
    // {base} of map.v2.tif gives map, and the last piece stands in the second row and third
    // column, named 1-2.
    QCOMPARE(last.fileName, QStringLiteral("map_1-2.png"));
    QCOMPARE(last.place.number, 0);
    // The last tile would start at 800 and 300; the overlap of 10 moves it back to 790 and 290,
    // and it runs to the edges: 1000 - 790 and 500 - 290 give 210 each.
    QCOMPARE(last.place.rect, QRect(790, 290, 210, 210));
    QCOMPARE(manifest.pieces.first().place.number, 5);
    // The first tile keeps its origin and grows by the overlap: 400 + 10 by 300 + 10.
    QCOMPARE(manifest.pieces.first().place.rect, QRect(0, 0, 410, 310));
    // sourceName gives the whole file name with all its dots, not the base that the piece names
    // use.
    QCOMPARE(manifest.sourceName(), QStringLiteral("map.v2.tif"));
}

void ManifestTest::manifest_readsBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("sourceName"); // as the system gives it
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<PieceFormat>("format");
    QTest::newRow("tiles, PNG") << QByteArray("map.png") << true << PieceFormat::Png;
    QTest::newRow("rows and columns, JPEG")
        << QByteArray("IMG 1.jpg") << false << PieceFormat::Jpeg;
    // Bytes that are not valid UTF-8, as a file system may hand them; the record must keep the
    // name so that nativePath gives the same path back.
    QTest::newRow("name that is not UTF-8")
        << QByteArray("caf\xe9 \xff.bmp") << false << PieceFormat::Bmp;
}

void ManifestTest::manifest_readsBackAsWritten()
{
    QFETCH(QByteArray, sourceName);
    QFETCH(bool, tiled);
    QFETCH(PieceFormat, format);
    SandBox box;
    EntryNaming naming = tiledNaming(QStringLiteral("{name}_{n:3}"), 7);
    if (!tiled)
        naming.grid = PieceGrid(2, 3).withOverlap(7);
    naming.numbering = Numbering{10, PieceOrder::Columns};
    const QString sourcePath = box.path() + u'/' + pathFromNative(sourceName);
    SourceName source = SourceName::of(pathFromNative(sourceName));
    // A copy number above 1 also changes the record's own file name, as the file-name table shows.
    source.copy = 2;
    Manifest written = manifestOf(sourcePath, naming, source, format);
    // Piece 1 is marked skipped, with no file name and a fill colour, and piece 2 gets a pixel
    // digest, so the optional fields are also written and read back.
    written.pieces[1].skipped = true;
    written.pieces[1].fileName.clear();
    written.pieces[1].fill = qRgba(16, 32, 64, 128);
    written.pieces[2].pixelDigest = pixelDigest(QImage(2, 2, QImage::Format_RGB32));
    const QString path = box.path() + u'/' + manifestFileName(naming, source);

    writeManifest(written, path);
    const auto read = readManifest(path);

    if (const QString* problem = std::get_if<QString>(&read))
        QFAIL(qPrintable(*problem));
    const Manifest& manifest = std::get<Manifest>(read);
    // Paths are compared in native form, so a name that is not UTF-8 must come back as the same
    // path.
    QCOMPARE(nativePath(manifest.sourcePath), nativePath(sourcePath));
    QCOMPARE(manifest.pictureSize, written.pictureSize);
    QCOMPARE(manifest.grid.isTiled(), tiled);
    // Whichever mode it is in, the grid read back must give as many pieces for the picture size as
    // were written.
    QCOMPARE(manifest.grid.pieceCount(manifest.pictureSize), qint64(written.pieces.size()));
    QCOMPARE(manifest.grid.overlap(), 7);
    QCOMPARE(manifest.format, format);
    QCOMPARE(manifest.nameTemplate, written.nameTemplate);
    QCOMPARE(manifest.numbering.start, 10);
    QCOMPARE(manifest.numbering.order, PieceOrder::Columns);
    QCOMPARE(manifest.pieces.size(), written.pieces.size());
    for (qsizetype i = 0; i < manifest.pieces.size(); ++i) {
        QCOMPARE(nativePath(manifest.pieces[i].fileName), nativePath(written.pieces[i].fileName));
        // Only piece 1 was skipped; every other piece must come back not skipped.
        QCOMPARE(manifest.pieces[i].skipped, i == 1);
        QCOMPARE(manifest.pieces[i].place.number, written.pieces[i].place.number);
        QCOMPARE(manifest.pieces[i].place.row, written.pieces[i].place.row);
        QCOMPARE(manifest.pieces[i].place.column, written.pieces[i].place.column);
        QCOMPARE(manifest.pieces[i].place.rect, written.pieces[i].place.rect);
        QCOMPARE(manifest.pieces[i].pixelDigest, written.pieces[i].pixelDigest);
        QCOMPARE(manifest.pieces[i].fill, written.pieces[i].fill);
    }
}

// A record of pieces cut on a JPEG source's block lines says so, and its version tells older
// readers that its rectangles are not its grid's; a record of a cut on the grid stays at 1.
void ManifestTest::blockAlignedRecord_isVersion2WithItsDigests()
{
    SandBox box;
    Manifest written = manifestOf(box.path() + QStringLiteral("/a.jpg"),
                                  tiledNaming(QStringLiteral("{base}_{n:4}"), 0),
                                  SourceName::of(QStringLiteral("a.jpg")), PieceFormat::Jpeg);
    // Reads the version straight from manifestJson, with no file involved.
    const auto versionOf = [](const Manifest& manifest) {
        return QJsonDocument::fromJson(manifestJson(manifest)).object().value("version").toInt();
    };
    // A cut on the grid, with no block alignment, stays at version 1.
    QCOMPARE(versionOf(written), 1);
    written.blockAligned = true;
    // Piece 0 gets a rectangle 304 high instead of the grid's 300, and piece 1 gets a block
    // digest.
    written.pieces[0].place.rect = QRect(0, 0, 400, 304);
    written.pieces[1].blockDigest = "sha256:0123abcd";
    QCOMPARE(versionOf(written), 2);
    const QString path = box.path() + QStringLiteral("/a.pieces.json");

    writeManifest(written, path);
    const auto read = readManifest(path);

    QVERIFY(std::holds_alternative<Manifest>(read));
    const Manifest& manifest = std::get<Manifest>(read);
    QVERIFY(manifest.blockAligned);
    QCOMPARE(manifest.pieces[0].place.rect, QRect(0, 0, 400, 304));
    // A piece written without a block digest reads back with an empty one.
    QCOMPARE(manifest.pieces[0].blockDigest, QByteArray());
    QCOMPARE(manifest.pieces[1].blockDigest, QByteArray("sha256:0123abcd"));
}

void ManifestTest::fileName_followsTheTemplatesSourcePart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copy");
    QTest::addColumn<QString>("fileName");
    // For a.b.jpg, {base} gives a and {name} gives a.b; a copy adds its number in brackets, and a
    // template with no source field uses the base.
    QTest::newRow("base") << "{base}_{n:4}" << 1 << "a.pieces.json";
    QTest::newRow("name") << "{name}_{n:4}" << 1 << "a.b.pieces.json";
    QTest::newRow("a copy") << "{base}_{n:4}" << 2 << "a (2).pieces.json";
    QTest::newRow("no source field") << "tile{n}" << 3 << "a (3).pieces.json";
}

void ManifestTest::fileName_followsTheTemplatesSourcePart()
{
    QFETCH(QString, text);
    QFETCH(int, copy);
    QFETCH(QString, fileName);
    SourceName source = SourceName::of(QStringLiteral("a.b.jpg"));
    source.copy = copy;
    QCOMPARE(manifestFileName(tiledNaming(text, 0), source), fileName);
}

void ManifestTest::refusedText_isSaidPlainly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // A single 4 by 4 piece and a one-by-one grid are valid by themselves, so each row breaks one
    // field.
    const QByteArray piece = R"("pieces": [{"file": "a_1.png", "x": 0, "y": 0, "w": 4, "h": 4}])";
    const QByteArray grid = R"("grid": {"rows": 1, "columns": 1, "overlap": 0})";
    const auto with = [&](const QByteArray& fields) { return "{" + fields + "}"; };
    // good ends with a comma and a space, so grid can follow it directly; grid has no trailing
    // comma, so one is added before the pieces.
    const QByteArray good = R"("version": 1, "width": 4, "height": 4, "pieceFormat": "png", )";
    // The text is 14 bytes long and stops inside the object, so the parser reports the fault at
    // byte 14.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,")
                              << "it is not JSON (unterminated object at byte 14)";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "it holds no record of a cut";
    // Version 3 lies above the 1 and 2 this record is written with, and is reported as a wrong
    // version field.
    QTest::newRow("a later version") << with(R"("version": 3, )" + grid + ", " + piece)
                                     << "its field \"version\" is missing or wrong";
    // Height is missing too, but width is the first field named.
    QTest::newRow("size missing") << with(R"("version": 1, )" + grid + ", " + piece)
                                  << "its field \"width\" is missing or wrong";
    QTest::newRow("no rows") << with(good + R"("grid": {"rows": 0, "columns": 1}, )" + piece)
                             << "its field \"rows\" is missing or wrong";
    QTest::newRow("negative overlap")
        << with(good + R"("grid": {"rows": 1, "columns": 1, "overlap": -1}, )" + piece)
        << "its field \"overlap\" is missing or wrong";
    QTest::newRow("unknown format") << with(
        R"("version": 1, "width": 4, "height": 4, "pieceFormat": "gif", )" + grid + ", " + piece)
                                    << "its field \"pieceFormat\" is missing or wrong";
    // A file name that climbs out of the record's folder is refused like a malformed one.
    QTest::newRow("piece in another folder") << with(
        good + grid + R"(, "pieces": [{"file": "../a_1.png", "x": 0, "y": 0, "w": 4, "h": 4}])")
                                             << "its field \"file\" is missing or wrong";
    // A width of 0 is refused, even though the height is valid.
    QTest::newRow("piece of no size") << with(
        good + grid + R"(, "pieces": [{"file": "a_1.png", "x": 0, "y": 0, "w": 0, "h": 4}])")
                                      << "its field \"w\" is missing or wrong";
    QTest::newRow("no pieces") << with(good + grid + R"(, "pieces": [])")
                               << "its field \"pieces\" is missing or wrong";
}

void ManifestTest::refusedText_isSaidPlainly()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    const auto read = manifestFromJson(json);
    QVERIFY(std::holds_alternative<QString>(read));
    QCOMPARE(std::get<QString>(read), message);
}

void ManifestTest::unreadableFile_isNamedWithTheReason_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path; empty: nothing
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << ""
                             << "No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "Invalid argument";
    QTest::newRow("a named pipe") << "pipe"
                                  << "Invalid argument";
}

void ManifestTest::unreadableFile_isNamedWithTheReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    SandBox box;
    const QString path = box.path(QStringLiteral("a.pieces.json"));
    // The folder or pipe is made at the very path the record is read from.
    if (!kind.isEmpty())
        QVERIFY(makeSpecialFile(kind, nativePath(path)));
    const auto read = readManifest(path);
    QVERIFY(std::holds_alternative<QString>(read));
    // The message names the path, gives the system's reason and ends with a full stop.
    QCOMPARE(std::get<QString>(read),
             QStringLiteral("Cannot read the manifest %1: %2.").arg(path, reason));
}

void ManifestTest::write_intoAMissingFolder_raisesAndLeavesNothing()
{
    SandBox box;
    const Manifest manifest = manifestOf(QStringLiteral("/in/a.png"), tiledNaming("{n}", 0),
                                         SourceName::of(QStringLiteral("a.png")), PieceFormat::Png);
    // The write must throw a RuntimeError with a description; returning normally fails the test.
    try {
        writeManifest(manifest, box.path(QStringLiteral("gone/a.pieces.json")));
        QFAIL("written into a missing folder");
    } catch (const RuntimeError& error) {
        QVERIFY(!error.description().isEmpty());
    }
    // No entry may remain, hidden ones included, so the failed write leaves no partial or
    // temporary file behind.
    QCOMPARE(QDir(box.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(ManifestTest)
#include "tst_manifest.moc"
