/*
 * Runs whole split runs against a fake ExifTool placed at the tool path, checking which tag-copy
 * and backup-delete commands reach it, in which mode, and never before their piece exists. A last
 * case uses the installed ExifTool and checks that the source's tags land in every piece. For each
 * test, init builds a fresh sandbox, temporary folder, fake tool, host, dialogs, cutter and
 * runner, and cleanup checks that the run closed the runner's session. startRun ties the dialogs
 * to the host and runs a SplitRun over host, cutter and runner. The tests then read the tool's
 * call log, the dialogs and the output folder.
 */
#include "engine/split/splitrun.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolcommand.h"
#include "engine/tool/toolfile.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/faketool.h"
#include "tests/support/sandbox.h"
#include "tests/support/workingpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace pantilo;

namespace {

// Names of the files in the folder, hidden ones included, sorted by name; subfolders are left out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Returns an empty array when the file cannot be opened.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs the installed ExifTool (not the run's copy) and returns what it printed.
QByteArray runExifTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    // Waits at most 60 seconds and returns whatever was printed, possibly nothing if the tool is
    // absent or fails.
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

// The tags a camera photo carries, written by ExifTool into a plain JPEG.
bool writeCameraPhoto(const QString& path)
{
    if (!gradientImage(120, 80).save(path, "JPEG"))
        return false;
    // The tool's result is not checked, so the photo may lack its tags; the real-tool test catches
    // that by counting the source's tags.
    runExifTool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                 QStringLiteral("-Make=Pantilo Camera Works"), QStringLiteral("-Model=PX-100"),
                 QStringLiteral("-DateTimeOriginal=2021:08:31 12:34:56"),
                 QStringLiteral("-GPSLatitude=48.8583"), QStringLiteral("-GPSLatitudeRef=N"),
                 QStringLiteral("-GPSLongitude=2.2945"), QStringLiteral("-GPSLongitudeRef=E"),
                 QStringLiteral("-XMP-dc:Subject=harbour"), QStringLiteral("-XMP-dc:Creator=Ana"),
                 QStringLiteral("--"), path});
    return true;
}

// The seven tags read from every file; the source must carry all seven.
const QStringList checkedTags = {QStringLiteral("Make"),
                                 QStringLiteral("Model"),
                                 QStringLiteral("DateTimeOriginal"),
                                 QStringLiteral("GPSLatitude"),
                                 QStringLiteral("GPSLongitude"),
                                 QStringLiteral("Subject"),
                                 QStringLiteral("Creator")};

// The checked tags of every file, as ExifTool reads them, keyed by the file's path.
QMap<QString, QJsonObject> readTags(const QStringList& paths)
{
    // -json gives one object per file, and -n gives raw numbers instead of formatted text, so the
    // source and the pieces compare exactly.
    QStringList arguments{QStringLiteral("-json"), QStringLiteral("-n")};
    for (const QString& tag : checkedTags)
        arguments << u'-' + tag;
    arguments << QStringLiteral("--") << paths;
    QMap<QString, QJsonObject> tags;
    for (const QJsonValue& entry : QJsonDocument::fromJson(runExifTool(arguments)).array()) {
        QJsonObject object = entry.toObject();
        // SourceFile is taken out to become the key, so each object holds only the checked tags.
        tags.insert(object.take(QStringLiteral("SourceFile")).toString(), object);
    }
    return tags;
}

} // namespace

class MetadataIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoEntriesSixPieces_onePairAfterEveryPiece_data();
    void twoEntriesSixPieces_onePairAfterEveryPiece();
    void jpegQuality_extremesGiveValidPieces_data();
    void jpegQuality_extremesGiveValidPieces();
    void pieceThatCannotBeSaved_isReportedAndTheRunGoesOn();
    void realExifTool_copiesTheSourceTagsIntoEveryPiece_data();
    void realExifTool_copiesTheSourceTagsIntoEveryPiece();

private:
    void startRun();
    QStringList piecePaths(const QString& base, int count, const QString& extension) const;
    bool namesAPiece(const FakeTool::Call& call) const;

    // Held through pointers so that init can build each one afresh for every test.
    std::unique_ptr<SandBox> m_box;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FakeTool> m_tool;
    FakeSplitHost m_host;
    FakeDialogs m_dialogs;
    PictureCutter m_cutter;
    std::unique_ptr<ExifToolRunner> m_runner;
};

void MetadataIntegrationTest::init()
{
    m_box = std::make_unique<SandBox>();
    m_temp = std::make_unique<QTemporaryDir>();
    // TEMP points at this test's own temporary folder, so anything placed through TEMP is kept
    // apart from other tests.
    qputenv("TEMP", QFile::encodeName(m_temp->path()));
    // The fake tool stands at toolPath and logs its calls under the sandbox's log path.
    m_tool = std::make_unique<FakeTool>(toolPath(), m_box->path(QStringLiteral("log")));
    m_host = FakeSplitHost();
    m_host.outputFolder = m_box->path(QStringLiteral("out"));
    // The output folder must exist before a run writes into it.
    QDir().mkpath(m_host.outputFolder);
    m_host.bmp = false;
    m_dialogs = FakeDialogs();
    m_cutter = PictureCutter();
    // The runner's callback yields to the host and captures this object, so the runner must not
    // outlive the fixture.
    m_runner = std::make_unique<ExifToolRunner>([this] { m_host.yield(); });
}

void MetadataIntegrationTest::cleanup()
{
    QCOMPARE(m_runner->sessionProcessId(), 0); // the run ended its session
    // Dropped here, before the next init replaces the host that its callback reaches.
    m_runner.reset();
}

void MetadataIntegrationTest::startRun()
{
    // Set on every start, because init replaces the host and with it any earlier dialogs pointer.
    m_host.dialogs = &m_dialogs;
    // The run lives only in this call, so the tests read its outcome from the host, the dialogs
    // and the tool's log.
    SplitRun run(m_host, m_cutter, *m_runner);
    run.start();
}

// Whether the command names a piece in the output folder (and not a stand-in whose tags
// the runner copies ahead of the pieces).
bool MetadataIntegrationTest::namesAPiece(const FakeTool::Call& call) const
{
    // For example, <outputFolder>/photo_0001.jpg qualifies; the slash keeps a sibling folder whose
    // name begins with the output folder's name from matching.
    return call.arguments.last().startsWith(m_host.outputFolder + u'/');
}

QStringList MetadataIntegrationTest::piecePaths(const QString& base, int count,
                                                const QString& extension) const
{
    QStringList paths;
    // Numbers run from 1, padded to four digits: base photo, n 2 and .jpg give
    // <outputFolder>/photo_0002.jpg.
    for (int n = 1; n <= count; ++n)
        paths
            << m_host.outputFolder
                   + QStringLiteral("/%1_%2%3").arg(base).arg(n, 4, 10, QChar(u'0')).arg(extension);
    return paths;
}

void MetadataIntegrationTest::twoEntriesSixPieces_onePairAfterEveryPiece_data()
{
    QTest::addColumn<FakeTool::Session>("session");
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<int>("sessionCommands");
    // Served with 1000 sends every command through the session, Refused with 0 sends none, and
    // DiesAfterCommands with 5 serves five before the rest run as separate processes.
    QTest::newRow("session") << FakeTool::Session::Served << false << 1000; // all of them
    QTest::newRow("BMP pieces") << FakeTool::Session::Served << true << 1000;
    QTest::newRow("session refused") << FakeTool::Session::Refused << false << 0;
    QTest::newRow("session dies midway") << FakeTool::Session::DiesAfterCommands << false << 5;
}

void MetadataIntegrationTest::twoEntriesSixPieces_onePairAfterEveryPiece()
{
    QFETCH(FakeTool::Session, session);
    QFETCH(bool, bmp);
    QFETCH(int, sessionCommands);
    QVERIFY(m_tool->install(session, sessionCommands));
    const QString first = m_box->writeImage(QStringLiteral("in/first.png"), 60, 40);
    // The name begins with a dash and holds quotes, a shell variable, a command substitution, a
    // semicolon and a non-ASCII letter, which the commands must carry unchanged.
    const QString second = m_box->writeImage(
        QStringLiteral("in/-second \"best\" it's $HOME; `id` Überfahrt.png"), 60, 40);
    m_host.entries = QStringList{first, second};
    m_host.bmp = bmp;
    const QString extension = bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg");

    startRun();

    QList<QStringList> expected; // none for BMP pieces, which the tool cannot tag
    // Each piece of each JPEG entry expects a tag copy from its entry and then a backup delete, in
    // entry order and piece order.
    for (const QString& entry : bmp ? QStringList() : QStringList{first, second}) {
        const QString base = QFileInfo(entry).baseName();
        for (const QString& piece : piecePaths(base, 6, extension))
            expected << FakeTool::argumentsFor(tagCopyCommand(toolPath(), entry, piece))
                     << backupDeleteCommand(toolPath(), piece).arguments;
    }
    const QList<FakeTool::Call> calls = m_tool->calls();
    QList<QStringList> pieceArguments;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // A call's position decides its mode: the first sessionCommands calls went through the
        // session and the rest ran as processes.
        QCOMPARE(calls[i].mode,
                 i < sessionCommands ? QStringLiteral("session") : QStringLiteral("process"));
        QVERIFY(calls[i].lastArgumentExisted);
        if (!namesAPiece(calls[i]))
            continue;
        // Never before the piece is written; commands may go ahead while the run cuts others.
        pieceArguments << withOwnNames(calls[i].arguments);
        // The k-th piece command needs at least (k + 1) / 2 files beside it: commands 1 and 2 need
        // one written piece and commands 3 and 4 need two, so no pair runs before its piece
        // exists.
        QVERIFY(calls[i].filesBeside >= int(pieceArguments.size() + 1) / 2);
    }
    QCOMPARE(pieceArguments, expected);
    // Besides, for JPEG pieces, at most two stand-ins of the runner's own for each entry, a
    // tag copy and a backup delete each.
    QVERIFY(calls.size() - pieceArguments.size() <= (bmp ? 0 : 2 * 4));
    // The run ends with a single Done. message and no error report, the tool's copy removed and
    // the bar back at its idle text and zero.
    QCOMPARE(m_dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QVERIFY(m_dialogs.errorReports().isEmpty());
    QVERIFY(!QFile::exists(toolPath()));
    QCOMPARE(m_host.bar.text(), QStringLiteral("Progress Bar"));
    QCOMPARE(m_host.bar.value(), 0);
}

void MetadataIntegrationTest::jpegQuality_extremesGiveValidPieces_data()
{
    QTest::addColumn<QString>("quality");
    QTest::newRow("0") << "0";
    QTest::newRow("100") << "100";
}

void MetadataIntegrationTest::jpegQuality_extremesGiveValidPieces()
{
    QFETCH(QString, quality);
    QVERIFY(m_tool->install());
    m_host.entries << m_box->writeImage(QStringLiteral("in/photo.png"), 60, 40);
    m_host.quality = quality;
    // One row of two columns over a 60 by 40 picture gives two pieces of 30 by 40.
    m_host.rows = QStringLiteral("1");
    m_host.columns = QStringLiteral("2");

    startRun();
    QVERIFY(m_dialogs.errorReports().isEmpty());
    for (const QString& piece : piecePaths(QStringLiteral("photo"), 2, QStringLiteral(".jpg"))) {
        QImageReader reader(piece);
        // The reader detects the format from the file itself, so each piece must be a real JPEG at
        // both ends of the quality range.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.read().size(), QSize(30, 40));
    }
}

// A folder of the user's stands where the second piece goes: the write fails, and the
// tool, which would take the folder as its target and rewrite every picture in it, never
// sees that path.
void MetadataIntegrationTest::pieceThatCannotBeSaved_isReportedAndTheRunGoesOn()
{
    QVERIFY(m_tool->install());
    m_host.entries << m_box->writeImage(QStringLiteral("in/photo.png"), 60, 40);
    const QStringList pieces = piecePaths(QStringLiteral("photo"), 6, QStringLiteral(".jpg"));
    const QString usersPicture =
        m_box->writeImage(QStringLiteral("out/photo_0002.jpg/mine.jpg"), 20, 20, "JPEG");
    // The user's folder stands exactly at the second piece's path, photo_0002.jpg.
    QCOMPARE(QFileInfo(usersPicture).absolutePath(), pieces[1]);
    const QByteArray usersBytes = sha256Of(usersPicture);

    startRun();

    const QStringList reports = m_dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("Cannot save the image. GDI+ Error:7\r\n")),
             qPrintable(reports[0]));
    QVERIFY(reports[0].contains(QStringLiteral("at line 172\r")));
    QCOMPARE(m_dialogs.messages().last(), QStringLiteral("Done."));
    int pieceCalls = 0;
    for (const FakeTool::Call& call : m_tool->calls())
        pieceCalls += namesAPiece(call) ? 1 : 0;
    // Five written pieces, two commands each.
    QCOMPARE(pieceCalls, 10); // no pair for the piece that was not written
    // No command may name the folder at the unwritten piece's path, in any of its arguments.
    for (const FakeTool::Call& call : m_tool->calls())
        QVERIFY2(!call.arguments.join(u' ').contains(pieces[1]),
                 qPrintable(call.arguments.join(u' ')));
    for (int i : {0, 2, 3, 4, 5})
        QCOMPARE(QImageReader(pieces[i]).format(), QByteArray("jpeg"));
    // The folder still holds only the user's picture, and that picture's bytes are unchanged.
    QCOMPARE(QDir(pieces[1]).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.jpg"});
    QCOMPARE(sha256Of(usersPicture), usersBytes);
}

void MetadataIntegrationTest::realExifTool_copiesTheSourceTagsIntoEveryPiece_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sessionAllowed");
    QTest::newRow("session") << "IMG_0001.JPG" << true;
    QTest::newRow("session, awkward name")
        << "50% off %d %f \"best\" it's $HOME; Überfahrt.jpg" << true;
    QTest::newRow("one process per command, awkward name")
        << "50% off %d %f \"best\" it's $HOME; Überfahrt.jpg" << false;
}

void MetadataIntegrationTest::realExifTool_copiesTheSourceTagsIntoEveryPiece()
{
    QFETCH(QString, name);
    QFETCH(bool, sessionAllowed);
    // Skipped where no exiftool can be found on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("ExifTool is not installed");
    const QString source = m_box->path(QStringLiteral("in/") + name);
    QDir().mkpath(m_box->path(QStringLiteral("in")));
    QVERIFY(writeCameraPhoto(source));
    // The source's hash is taken before the run so the test can show that tagging left the source
    // untouched.
    const QByteArray sourceHash = sha256Of(source);
    m_host.entries << source;
    m_host.rows = QStringLiteral("2");
    m_host.columns = QStringLiteral("2");
    TaggingOptions options;
    options.sessionAllowed = sessionAllowed;
    m_runner->setOptions(options);

    startRun(); // no tool at toolPath: the run places its own copy

    QVERIFY2(m_dialogs.errorReports().isEmpty(), qPrintable(m_dialogs.errorReports().join('\n')));
    // The name up to its first dot is the piece base; for example, IMG_0001.JPG gives IMG_0001.
    const QStringList pieces = piecePaths(name.section(u'.', 0, 0), 4, QStringLiteral(".jpg"));
    QStringList pieceNames;
    for (const QString& piece : pieces)
        pieceNames << QFileInfo(piece).fileName();
    QCOMPARE(filesIn(m_host.outputFolder), pieceNames); // no backup left behind
    QCOMPARE(sha256Of(source), sourceHash);
    QCOMPARE(filesIn(m_box->path(QStringLiteral("in"))), QStringList{name});
    QVERIFY(!QFile::exists(toolPath()));

    const QMap<QString, QJsonObject> tags = readTags(QStringList{source} + pieces);
    const QJsonObject expected = tags.value(source);
    // With SourceFile taken out, the count must equal the seven checked tags, which shows the
    // source really carries them all.
    QCOMPARE(expected.size(), checkedTags.size());
    QCOMPARE(expected.value(QStringLiteral("Make")).toString(),
             QStringLiteral("Pantilo Camera Works"));
    // Every piece must carry the source's tags, value for value.
    for (const QString& piece : pieces)
        QCOMPARE(tags.value(piece), expected);
}

QTEST_GUILESS_MAIN(MetadataIntegrationTest)
#include "tst_metadataintegration.moc"
