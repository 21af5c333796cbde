/*
 * Tests ExifToolRunner against fake tools installed as scripts in a sandbox folder. Each test
 * begins a run on a tool, tags a source's pieces through beginSource, tagPiece and settlePiece,
 * then calls finish and checks what the tool recorded and which files remain. The checks cover:
 * whether commands went through one stay-open session or one process per command, how later pieces
 * are batched, how JPEG opening segments are copied without a command, how failures are reported,
 * how working names are used, and how stop requests are handled. The yield callback given to each
 * runner is the hook tests use to watch the waiting, to throw WindowClosing, or to request a stop.
 * Calls follow the order beginRun, beginSource, tagPiece and settlePiece per piece, endSource,
 * takeFailures, finish.
 */
#include "engine/platform/stopnow.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/processwait.h"
#include "engine/tool/toolfile.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/faketool.h"
#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <csignal>

using namespace pantilo;

namespace {

// kill with signal 0 only checks that the process exists and sends nothing. Ids of 0 or below
// return false without calling kill, because kill treats those as process groups. After finish the
// tests pass a session id of 0, which therefore always reads as not alive.
bool processAlive(qint64 processId)
{
    return processId > 0 && ::kill(pid_t(processId), 0) == 0;
}

// Gives each recorded call's mode in call order, so the route a whole run took compares as one
// list, such as six "session" entries.
QStringList modes(const QList<FakeTool::Call>& calls)
{
    QStringList result;
    for (const FakeTool::Call& call : calls)
        result << call.mode;
    return result;
}

// The two commands that tag each piece: the tag copy, then the backup delete.
QList<ToolCommand> pairsFor(const QString& tool, const QString& source, const QStringList& pieces)
{
    // For three pieces this gives six commands: copy 1, delete 1, copy 2, delete 2, copy 3, delete
    // 3. That is the order a session test expects the tool to see.
    QList<ToolCommand> commands;
    for (const QString& piece : pieces)
        commands << tagCopyCommand(tool, source, piece) << backupDeleteCommand(tool, piece);
    return commands;
}

const QString Photo = QStringLiteral("/in/photo.jpg");

// Pieces that tell apart by their number.
QStringList photoPieces(int count)
{
    QStringList pieces;
    // Numbering starts at 1, so photoPieces(1) is the same path as the first entry of
    // photoPieces(3).
    for (int n = 1; n <= count; ++n)
        pieces << QStringLiteral("/out/photo_%1.jpg").arg(n);
    return pieces;
}

// Maps each command to the argument list FakeTool records for it, so an expectation compares
// directly with argumentLists().
QList<QStringList> argumentsOf(const QList<ToolCommand>& commands)
{
    QList<QStringList> lists;
    for (const ToolCommand& command : commands)
        lists << FakeTool::argumentsFor(command);
    return lists;
}

// Tags the pieces of the source as the split run does: the source begins (without a
// stand-in), then each piece is tagged and settled. The runner may wait on the bar until it
// finishes. The results of the calls, in order.
QList<qint32> tagPieces(ExifToolRunner& runner, FakeProgressBar& bar, const QString& source,
                        const QStringList& pieces)
{
    runner.beginSource(source, QByteArray());
    QList<qint32> results;
    // Each piece pushes two results, one from tagPiece and one from settlePiece, so three pieces
    // give six entries, as QList<qint32>(6, 0) expects.
    for (const QString& piece : pieces) {
        // The progress takes the bar's current text and value, so the runner has something to
        // restore after a wait.
        results << runner.tagPiece(piece, TagProgress{&bar, bar.text(), bar.value(), 1});
        results << runner.settlePiece(piece);
    }
    return results;
}

TaggingOptions sessionAllowed(bool allowed)
{
    // Default options with only sessionAllowed changed; the tests call setOptions before beginRun.
    TaggingOptions options;
    options.sessionAllowed = allowed;
    return options;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing piece fails the later
    // compare instead of stopping here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Thrown from a yield callback to unwind out of a runner call in the middle of a wait, as a
// closing window does. The tests then call finish once more.
struct WindowClosing {};

// A tool that records every command in its own file and rewrites every piece a tag copy
// names: the shell command rewrite reads "$piece" and prints the new file; then the tool
// waits the given seconds. A session dies on receiving command number
// commandsBeforeDying + 1 (0: never).
bool installRecordingTool(const QString& path, const QString& logFolder, const QString& rewrite,
                          const QString& seconds, int commandsBeforeDying = 0)
{
    // The script writes each command's record with mktemp into this folder, so the folder must
    // exist before the tool first runs.
    if (!QDir().mkpath(logFolder))
        return false;
    // Each command's arguments are written NUL-terminated into a new uniquely named file, which
    // recordedCommands splits back. Pieces are read from the third argument on, and option-like
    // ones are skipped. The rewrite goes to "$piece.new" and is moved over the piece, so a piece
    // is only ever replaced whole. The @…@ marks are filled by plain text replacement below.
    return FakeTool::installBashScript(
        path, QStringLiteral(R"SCRIPT(die_after=@DIE@
act() {
    printf '%s\0' "$@" > "$(mktemp '@LOG@/XXXXXXXX')"
    [ "$1" = -tagsFromFile ] || return 0
    for piece in "${@:3}"; do
        case "$piece" in -*) continue ;; esac
        @REWRITE@ > "$piece.new" && mv -- "$piece.new" "$piece"
    done
    sleep @SECONDS@
}
if [ "$1" != -stay_open ]; then
    act "$@"
    exit 0
fi
serve_session
)SCRIPT")
                  .replace(QStringLiteral("@LOG@"), logFolder)
                  .replace(QStringLiteral("@REWRITE@"), rewrite)
                  .replace(QStringLiteral("@SECONDS@"), seconds)
                  .replace(QStringLiteral("@DIE@"), QString::number(commandsBeforeDying)));
}

// Rewrites every piece as it is, slowly.
bool installRewritingTool(const QString& path, const QString& logFolder,
                          int commandsBeforeDying = 0)
{
    // cat leaves every piece byte for byte as it was, so only the command log shows what the tool
    // did.
    return installRecordingTool(path, logFolder, QStringLiteral(R"(cat -- "$piece")"),
                                QStringLiteral("0.3"), commandsBeforeDying);
}

// Puts a comment segment at the start of every JPEG piece and, when told, a byte at its end.
bool installSegmentTool(const QString& path, const QString& logFolder, bool alsoAtTheEnd)
{
    // Keeps the first two bytes, prints the ten segment bytes, then continues from the third byte
    // with tail -c +3. A piece of N bytes therefore grows to N + 10, or to N + 11 with the
    // trailing byte. This is the layout the tests rebuild as left(2) + segment + mid(2).
    const QString segment = QStringLiteral(
        R"({ head -c 2 -- "$piece"; printf '\377\376\000\010tagged'; tail -c +3 -- "$piece"; })");
    // The extra byte at the end changes more than the opening of the file. The JPEG test uses it
    // for its "changes the picture too" row.
    const QString end = alsoAtTheEnd ? QStringLiteral(R"( && printf x)") : QString();
    return installRecordingTool(path, logFolder, QStringLiteral("{ %1%2; }").arg(segment, end),
                                QStringLiteral("0"));
}

QList<QStringList> recordedCommands(const QString& logFolder)
{
    QList<QStringList> commands;
    const QDir folder(logFolder);
    // The files carry mktemp's random names, and entryList sorts them by name, so this list is not
    // in command order. Callers only count or collect the commands.
    for (const QString& name : folder.entryList(QDir::Files)) {
        QList<QByteArray> fields = contentsOf(folder.filePath(name)).split('\0');
        // Every field ends with a NUL, so the split leaves one empty field after the last;
        // removing it keeps a command of k arguments at k entries.
        fields.removeLast();
        QStringList arguments;
        for (const QByteArray& field : fields)
            arguments << QFile::decodeName(field);
        commands << arguments;
    }
    return commands;
}

} // namespace

// QtTest runs each private slot as a test and calls init before each one. Every slot ending in
// _data supplies the rows for the slot of the same name.
class ExifToolRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void session_carriesEveryCommandInOrderInOneProcess();
    void arguments_arriveWhole_data();
    void arguments_arriveWhole();
    void refusedSession_runsOneProcessPerCommand();
    void sessionDying_sendsTheRestThroughProcesses();
    void sessionNotAllowed_runsOneProcessPerCommand();
    void missingTool_returnsTheStartErrorCode();
    void progress_restoresTheTextAfterASessionCommand();
    void destroyedRunner_endsItsSession();
    void sessionIgnoringTheStop_isEndedByFinish();
    void argumentFile_carries_data();
    void argumentFile_carries();
    void batching_copiesTheLaterPiecesTogether();
    void batching_sessionDyingMidway_everyPieceStillGetsItsCommands();
    void jpegPieces_takeTheFirstPiecesSegments_data();
    void jpegPieces_takeTheFirstPiecesSegments();
    void standInLeftAlone_everyWaitingPieceGetsItsCommandsThoughTheWindowCloses();
    void placedTool_tagsTheStandInAndLaterPiecesTakeItsSegments();
    void nextPicturesStandIn_leavesItsNameOnTheBar();
    void windowClosingDuringACopy_leavesNothingBesideThePiece_data();
    void windowClosingDuringACopy_leavesNothingBesideThePiece();
    void failedCopies_areToldWithTheToolsFirstErrorLine_data();
    void failedCopies_areToldWithTheToolsFirstErrorLine();
    void workingNames_piecesAppearUnderTheirNamesOnlyTagged();
    void bmpPieces_getNoCommandAndNoFailure();
    void stopNow_endsTheToolInHandAndStartsNoMore_data();
    void stopNow_endsTheToolInHandAndStartsNoMore();

private:
    // Replaced in init, so each test works in a new sandbox.
    std::unique_ptr<SandBox> m_box;
    // The fake tool script sits at the sandbox's "exiftool" path and records into its "log"
    // folder. Several tests overwrite that script with their own bash.
    std::unique_ptr<FakeTool> m_tool;
};

void ExifToolRunnerTest::init()
{
    m_box = std::make_unique<SandBox>();
    // Built after m_box because both of its paths come from the sandbox.
    m_tool = std::make_unique<FakeTool>(m_box->path(QStringLiteral("exiftool")),
                                        m_box->path(QStringLiteral("log")));
}

void ExifToolRunnerTest::session_carriesEveryCommandInOrderInOneProcess()
{
    FakeProgressBar bar;
    QVERIFY(m_tool->install());
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    const QList<ToolCommand> commands = pairsFor(m_tool->scriptPath(), Photo, photoPieces(3));

    // Three pieces give six results, all 0 from the fake tool.
    QCOMPARE(tagPieces(runner, bar, Photo, photoPieces(3)), QList<qint32>(6, 0));
    // Read before finish: the id is 0 once finish has ended the session, as the last checks show.
    const qint64 session = runner.sessionProcessId();
    QVERIFY(processAlive(session));
    runner.finish();

    const QList<FakeTool::Call> calls = m_tool->calls();
    QCOMPARE(m_tool->argumentLists(), argumentsOf(commands));
    QCOMPARE(modes(calls), QStringList(6, QStringLiteral("session")));
    // Every call, copies and deletes alike, came from the one session process.
    for (const FakeTool::Call& call : calls)
        QCOMPARE(call.processId, session);
    QCOMPARE(runner.sessionProcessId(), 0);
    QVERIFY(!processAlive(session));
}

void ExifToolRunnerTest::arguments_arriveWhole_data()
{
    // entry is the source text put into the tag copy. mode is the route expected for that copy:
    // rows marked "process" hold text the session cannot carry.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("mode");
    QTest::newRow("quote and spaces") << "/in/my \"best\" photo.jpg"
                                      << "session";
    QTest::newRow("shell characters") << "/in/it's $HOME; `id` & more.jpg"
                                      << "session";
    QTest::newRow("non-ASCII letters") << "/in/Ölfarben – Überfahrt 東京.jpg"
                                       << "session";
    QTest::newRow("relative with leading dash") << "-photo.jpg"
                                                << "session";
    QTest::newRow("option-like text") << "-tagsFromFile = x"
                                      << "session";
    QTest::newRow("relative with leading space") << " photo.jpg"
                                                 << "process";
    QTest::newRow("relative with leading #") << "#1.jpg"
                                             << "process";
    QTest::newRow("line break") << "/in/two\nlines.jpg"
                                << "process";
    QTest::newRow("carriage return") << "/in/photo.jpg\r"
                                     << "process";
}

void ExifToolRunnerTest::arguments_arriveWhole()
{
    FakeProgressBar bar;
    QFETCH(QString, entry);
    QFETCH(QString, mode);
    QVERIFY(m_tool->install());
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    const QString before = QStringLiteral("/out/a_0001.jpg");
    const QString piece = QStringLiteral("/out/a_0002.jpg");
    // A plain source is tagged first, so a session is already running when the odd entry arrives.
    tagPieces(runner, bar, QStringLiteral("/in/a.jpg"), {before});
    tagPieces(runner, bar, entry, {piece});
    runner.finish();

    const QList<FakeTool::Call> calls = m_tool->calls();
    const ToolCommand command = tagCopyCommand(m_tool->scriptPath(), entry, piece);
    QCOMPARE(m_tool->argumentLists(),
             argumentsOf(pairsFor(m_tool->scriptPath(), QStringLiteral("/in/a.jpg"), {before})
                         + pairsFor(m_tool->scriptPath(), entry, {piece})));
    // One unsendable copy goes out as its own process, and the delete after it goes back into the
    // same session; the session is not given up.
    QCOMPARE(modes(calls), (QStringList{QStringLiteral("session"), QStringLiteral("session"), mode,
                                        QStringLiteral("session")}));
    // Even for the "-photo.jpg" row, the argument after the first does not start with a dash. The
    // source can therefore not be read as an option.
    QVERIFY(!command.arguments[1].startsWith(u'-'));
}

void ExifToolRunnerTest::refusedSession_runsOneProcessPerCommand()
{
    FakeProgressBar bar;
    // The tool refuses the session, and every run of it yields 9, as the compare of results shows.
    QVERIFY(m_tool->install(FakeTool::Session::Refused, 0, 9));
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    const QList<ToolCommand> commands = pairsFor(m_tool->scriptPath(), Photo, photoPieces(2));

    QCOMPARE(tagPieces(runner, bar, Photo, photoPieces(2)), QList<qint32>(4, 9));
    // A refused session leaves no session id.
    QCOMPARE(runner.sessionProcessId(), 0);
    QCOMPARE(m_tool->argumentLists(), argumentsOf(commands));
    QCOMPARE(modes(m_tool->calls()), QStringList(4, QStringLiteral("process")));
}

void ExifToolRunnerTest::sessionDying_sendsTheRestThroughProcesses()
{
    FakeProgressBar bar;
    // The first three commands go through the session, and the tool then dies. The compare below
    // shows the remaining three go through processes and no new session is tried in this run.
    QVERIFY(m_tool->install(FakeTool::Session::DiesAfterCommands, 3));
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    const QList<ToolCommand> commands = pairsFor(m_tool->scriptPath(), Photo, photoPieces(3));

    tagPieces(runner, bar, Photo, photoPieces(3));
    QCOMPARE(m_tool->argumentLists(), argumentsOf(commands));
    QCOMPARE(modes(m_tool->calls()),
             (QStringList{QStringLiteral("session"), QStringLiteral("session"),
                          QStringLiteral("session"), QStringLiteral("process"),
                          QStringLiteral("process"), QStringLiteral("process")}));

    // The next run tries a session again.
    runner.finish();
    // calls() accumulates across runs, so mid(6) picks out only the second run's two commands.
    runner.beginRun(m_tool->scriptPath());
    tagPieces(runner, bar, Photo, photoPieces(1));
    QCOMPARE(modes(m_tool->calls()).mid(6),
             (QStringList{QStringLiteral("session"), QStringLiteral("session")}));
    runner.finish();
}

void ExifToolRunnerTest::sessionNotAllowed_runsOneProcessPerCommand()
{
    FakeProgressBar bar;
    QVERIFY(m_tool->install());
    ExifToolRunner runner([] {});
    // Set before beginRun so the run starts with sessions turned off.
    runner.setOptions(sessionAllowed(false));
    runner.beginRun(m_tool->scriptPath());
    tagPieces(runner, bar, Photo, photoPieces(2));
    QCOMPARE(modes(m_tool->calls()), QStringList(4, QStringLiteral("process")));
}

void ExifToolRunnerTest::missingTool_returnsTheStartErrorCode()
{
    FakeProgressBar bar;
    ExifToolRunner runner([] {});
    runner.beginRun(m_box->path(QStringLiteral("absent")));
    // All four calls give the same start error result, both the copies and the deletes.
    QCOMPARE(tagPieces(runner, bar, Photo, photoPieces(2)), QList<qint32>(4, startErrorResult(53)));
    runner.finish();
}

void ExifToolRunnerTest::progress_restoresTheTextAfterASessionCommand()
{
    QVERIFY(m_tool->install());
    int yields = 0;
    ExifToolRunner runner([&] { ++yields; });
    FakeProgressBar bar;
    runner.beginRun(m_tool->scriptPath());
    runner.beginSource(Photo, QByteArray());

    // A single piece with an explicit text, so every change the runner makes to the bar shows in
    // bar.texts and bar.values.
    runner.tagPiece(photoPieces(1).first(),
                    TagProgress{&bar, QStringLiteral("Processing: a.jpg"), 1, 1});
    // The bar received one text, the one passed in, and no value: after the session command the
    // runner restored only that text.
    QCOMPARE(bar.texts, QStringList{QStringLiteral("Processing: a.jpg")});
    QVERIFY(bar.values.isEmpty());
    // The runner called the yield callback at least twice while waiting for the session's answer.
    QVERIFY(yields >= 2);
    QCOMPARE(modes(m_tool->calls()), QStringList{QStringLiteral("session")});
    runner.finish();
}

void ExifToolRunnerTest::destroyedRunner_endsItsSession()
{
    QVERIFY(m_tool->install());
    qint64 session = 0;
    {
        ExifToolRunner runner([] {});
        runner.beginRun(m_tool->scriptPath());
        // settlePiece alone, without beginSource, is enough to start the session, as the live id
        // shows.
        runner.settlePiece(photoPieces(1).first());
        session = runner.sessionProcessId();
        QVERIFY(processAlive(session));
    }
    // Leaving the scope destroys the runner, and that ends the session process without a call to
    // finish.
    QVERIFY(!processAlive(session));
}

void ExifToolRunnerTest::sessionIgnoringTheStop_isEndedByFinish()
{
    const QString tool = m_box->path(QStringLiteral("stubborn"));
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script ignores SIGTERM, answers every -execute line with "{ready…}" plus the text after
    // -execute, and sleeps and loops when its input ends. Neither a TERM signal nor closing its
    // input ends it, yet finish must leave no live process.
    script.write("#!/bin/bash\n"
                 "trap '' TERM\n"
                 "while true; do\n"
                 "    IFS= read -r line || sleep 1\n"
                 "    case \"$line\" in -execute*) echo \"{ready${line#-execute}}\" ;; esac\n"
                 "done\n");
    script.close();
    // Without the owner execute bit the runner could not start the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExifToolRunner runner([] {});
    runner.beginRun(tool);
    QCOMPARE(runner.settlePiece(QStringLiteral("/out/a.jpg")), 0);
    const qint64 session = runner.sessionProcessId();
    QVERIFY(processAlive(session));

    runner.finish();
    QVERIFY(!processAlive(session));
}

void ExifToolRunnerTest::argumentFile_carries_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("carried");
    // Rows marked true: a plain path, inner and trailing spaces, and an option without "=".
    QTest::newRow("plain path") << "/in/photo.jpg" << true;
    QTest::newRow("inner spaces and trailing space") << "/in/a b.jpg " << true;
    QTest::newRow("option") << "-delete_original!" << true;
    // Rows marked false: empty text, leading whitespace, a leading "#", a line break, an option
    // holding "=", "-execute…", and "-stay_open" even in capitals.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading tab") << "\tphoto.jpg" << false;
    QTest::newRow("comment mark") << "#photo.jpg" << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("rewritten option") << "-Make = Canon" << false;
    QTest::newRow("execute") << "-execute12" << false;
    QTest::newRow("stay_open") << "-STAY_OPEN" << false;
}

void ExifToolRunnerTest::argumentFile_carries()
{
    QFETCH(QString, argument);
    QFETCH(bool, carried);
    QCOMPARE(argumentFileCanCarry(argument), carried);
}

void ExifToolRunnerTest::batching_copiesTheLaterPiecesTogether()
{
    FakeProgressBar bar;
    const QString tool = m_box->path(QStringLiteral("rewriter"));
    const QString log = m_box->path(QStringLiteral("commands"));
    QVERIFY(installRewritingTool(tool, log));
    const QString source = QStringLiteral("/in/photo.jpg");
    QStringList pieces;
    // Odd n gives width 30 and even n gives width 31, so pieces 1, 3, 5 and 7 share one size.
    for (int n = 1; n <= 8; ++n) // two widths, as a grid that does not divide evenly gives
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.png").arg(n), n % 2 ? 30 : 31, 20);
    ExifToolRunner runner([] {});
    runner.beginRun(tool);
    tagPieces(runner, bar, source, pieces);
    runner.finish();

    QMap<QString, int> copies;  // piece: the tag copies naming it
    QMap<QString, int> deletes; // piece: the backup deletes naming it
    int copyCommands = 0;
    int largestCopy = 0;
    // The argument count with no piece named, which is the index where piece names begin in a
    // recorded copy.
    const qsizetype piecesAt = pieceTagCopyArguments(source, {}).size();
    for (const QStringList& command : recordedCommands(log)) {
        // A delete command is "-delete_original!" followed only by piece names.
        if (command.first() == QLatin1String("-delete_original!")) {
            for (const QString& piece : command.mid(1))
                ++deletes[piece];
            continue;
        }
        ++copyCommands;
        const QStringList named = command.mid(piecesAt);
        // A copy must be the built copy for exactly the pieces it names, so batching only changes
        // the trailing list.
        QCOMPARE(command, pieceTagCopyArguments(source, named));
        largestCopy = qMax(largestCopy, int(named.size()));
        for (const QString& piece : named)
            ++copies[piece];
    }
    for (const QString& piece : pieces) {
        // Each of the eight pieces was named in exactly one copy and exactly one delete: none was
        // lost and none repeated.
        QCOMPARE(copies.value(piece), 1);
        QCOMPARE(deletes.value(piece), 1);
    }
    // Fewer copy commands than pieces means some copies named several pieces; the message shows
    // the count.
    QVERIFY2(copyCommands < pieces.size(), qPrintable(QString::number(copyCommands)));
    QVERIFY(largestCopy >= 2);
}

void ExifToolRunnerTest::batching_sessionDyingMidway_everyPieceStillGetsItsCommands()
{
    FakeProgressBar bar;
    const QString tool = m_box->path(QStringLiteral("rewriter"));
    const QString log = m_box->path(QStringLiteral("commands"));
    // With a count of 6, the session dies when it receives its seventh command.
    QVERIFY(installRewritingTool(tool, log, 6)); // dies on the second batch's copy
    QStringList pieces;
    for (int n = 1; n <= 8; ++n)
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.png").arg(n), 30, 20);
    ExifToolRunner runner([] {});
    runner.beginRun(tool);
    tagPieces(runner, bar, Photo, pieces);
    runner.finish();

    QSet<QString> copied;
    QSet<QString> deleted;
    for (const QStringList& command : recordedCommands(log)) {
        for (const QString& piece : pieces) {
            // Only presence is checked, so a piece named again after the session died still
            // passes.
            if (command.first() == QLatin1String("-tagsFromFile") && command.contains(piece))
                copied.insert(piece);
            if (command.first() == QLatin1String("-delete_original!") && command.contains(piece))
                deleted.insert(piece);
        }
    }
    const QSet<QString> all(pieces.cbegin(), pieces.cend());
    QCOMPARE(copied, all);
    QCOMPARE(deleted, all);
    // After finish no session id remains, whether or not a session was alive at the end.
    QCOMPARE(runner.sessionProcessId(), 0);
}

void ExifToolRunnerTest::jpegPieces_takeTheFirstPiecesSegments_data()
{
    // toolChangesThePicture adds the trailing byte to each rewritten piece, and copyingHeaders
    // goes into the runner's options.
    QTest::addColumn<bool>("toolChangesThePicture");
    QTest::addColumn<bool>("copyingHeaders");
    QTest::newRow("the tool changes the opening only") << false << true;
    QTest::newRow("the tool changes the picture too") << true << true;
    QTest::newRow("copying turned off") << false << false;
}

// When the tool changed nothing in the first JPEG piece but its opening segments, the later
// pieces get the same segments without a command; otherwise the tool copies into each.
void ExifToolRunnerTest::jpegPieces_takeTheFirstPiecesSegments()
{
    FakeProgressBar bar;
    QFETCH(bool, toolChangesThePicture);
    QFETCH(bool, copyingHeaders);
    const QString tool = m_box->path(QStringLiteral("segmenter"));
    const QString log = m_box->path(QStringLiteral("commands"));
    QVERIFY(installSegmentTool(tool, log, toolChangesThePicture));
    QStringList pieces;
    QList<QByteArray> untagged;
    for (int n = 1; n <= 6; ++n) {
        // Odd n gives width 31 and even n gives width 30, so the JPEG pieces are not all the same
        // size.
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.jpg").arg(n), 30 + n % 2, 20,
                                    "JPEG");
        // The bytes before tagging, kept to rebuild what each piece must become.
        untagged << contentsOf(pieces.last());
    }
    ExifToolRunner runner([] {});
    TaggingOptions options;
    options.copyingHeaders = copyingHeaders;
    runner.setOptions(options);
    runner.beginRun(tool);
    tagPieces(runner, bar, Photo, pieces);
    runner.finish();

    QSet<QString> named; // the pieces that tool commands named
    for (const QStringList& command : recordedCommands(log)) {
        // Skips the first argument and counts any later argument equal to a piece path, whether in
        // a copy or in a delete.
        for (const QString& piece : command.mid(1)) {
            if (pieces.contains(piece))
                named.insert(piece);
        }
    }
    const bool copied = copyingHeaders && !toolChangesThePicture;
    // With copying on and only the opening changed, the tool names one piece and the other five
    // get its segments without a command; otherwise all six are named.
    QCOMPARE(named.size(), copied ? 1 : pieces.size());
    const QByteArray segment("\xFF\xFE\x00\x08tagged", 10);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray expected =
            untagged[i].left(2) + segment + untagged[i].mid(2) + (toolChangesThePicture ? "x" : "");
        QCOMPARE(contentsOf(pieces[i]), expected);
    }
    // Only the six pieces remain in "out", hidden files included, so no working or backup file is
    // left behind.
    QCOMPARE(QDir(m_box->path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(),
             pieces.size());
}

// A tool that leaves the stand-in as it was gets each waiting piece's two commands, one
// piece after the other; the window closing in the middle of them loses none.
void ExifToolRunnerTest::standInLeftAlone_everyWaitingPieceGetsItsCommandsThoughTheWindowCloses()
{
    QVERIFY(m_tool->install());
    const QString tool = m_tool->scriptPath();
    const QString source = QStringLiteral("/in/photo.jpg");
    QStringList pieces;
    for (int n = 1; n <= 3; ++n)
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.jpg").arg(n), 30, 20, "JPEG");
    QByteArray standIn;
    QBuffer buffer(&standIn);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // standIn is a 1x1 JPEG encoded in memory and handed to beginSource.
    QVERIFY(QImage(1, 1, QImage::Format_RGB32).save(&buffer, "JPEG"));
    // The window closes once the first waiting piece's tag copy has reached the tool.
    ExifToolRunner runner([&] {
        // The callback runs during the runner's waits; from the third call the tool has seen,
        // every wait throws.
        if (m_tool->calls().size() >= 3)
            throw WindowClosing{};
    });
    FakeProgressBar bar;
    runner.beginRun(tool);
    runner.beginSource(source, standIn);
    tagPieces(runner, bar, source, pieces);

    bool left = false;
    try {
        runner.finish();
    } catch (const WindowClosing&) {
        left = true;
        // finish is called again after the exception, so the pieces still queued are sent then.
        runner.finish(); // as the window does before it quits
    }

    QVERIFY(left);
    for (const QString& piece : pieces) {
        int copies = 0;
        int deletes = 0;
        for (const FakeTool::Call& call : m_tool->calls()) {
            if (!call.arguments.contains(piece))
                continue;
            copies += call.arguments.first() == QLatin1String("-tagsFromFile") ? 1 : 0;
            deletes += call.arguments.first() == QLatin1String("-delete_original!") ? 1 : 0;
        }
        // At least one of each, because a command interrupted by the throw may be sent once more.
        QVERIFY2(copies >= 1 && deletes >= 1, qPrintable(piece));
    }
}

// The tool placed in the run's private folder, as a run places it, reaches the stand-in the
// run writes there: it tags it, and every piece then takes its segments without a command.
void ExifToolRunnerTest::placedTool_tagsTheStandInAndLaterPiecesTakeItsSegments()
{
    const ToolPlacement placement;
    // ToolPlacement places the tool when constructed, and toolPath() then names the placed copy
    // the segment tool is installed over.
    QVERIFY(placement.isPlaced());
    const QString log = m_box->path(QStringLiteral("commands"));
    QVERIFY(installSegmentTool(toolPath(), log, false));
    QStringList pieces;
    QList<QByteArray> untagged;
    for (int n = 1; n <= 4; ++n) {
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.jpg").arg(n), 30, 20, "JPEG");
        untagged << contentsOf(pieces.last());
    }
    QByteArray standIn;
    QBuffer buffer(&standIn);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(QImage(1, 1, QImage::Format_RGB32).save(&buffer, "JPEG"));
    ExifToolRunner runner([] {});
    FakeProgressBar bar;
    runner.beginRun(toolPath());
    runner.beginSource(Photo, standIn);
    tagPieces(runner, bar, Photo, pieces);
    runner.finish();

    const QList<QStringList> commands = recordedCommands(log);
    // No piece was named in any command.
    QCOMPARE(commands.size(), 2); // the stand-in's copy and its backup's delete
    // The copy's last argument lies in a "/standins-" folder, so the tool worked on the standIn
    // written there.
    QVERIFY(commands.first().last().contains(QLatin1String("/standins-")));
    const QByteArray segment("\xFF\xFE\x00\x08tagged", 10);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        QCOMPARE(contentsOf(pieces[i]), untagged[i].left(2) + segment + untagged[i].mid(2));
}

// The previous picture's batches, waited for when the next picture's stand-in comes, leave
// the bar showing the next picture.
void ExifToolRunnerTest::nextPicturesStandIn_leavesItsNameOnTheBar()
{
    const QString tool = m_box->path(QStringLiteral("rewriter"));
    QVERIFY(installRewritingTool(tool, m_box->path(QStringLiteral("commands"))));
    QStringList pieces;
    for (int n = 1; n <= 4; ++n)
        pieces << m_box->writeImage(QStringLiteral("out/first_%1.png").arg(n), 30, 20);
    ExifToolRunner runner([] {});
    runner.beginRun(tool);
    FakeProgressBar bar;
    bar.setText(QStringLiteral("Processing: first.jpg"));
    // The first picture's batches may still be with the slow tool when this returns.
    tagPieces(runner, bar, QStringLiteral("/in/first.jpg"), pieces);
    QByteArray standIn;
    QBuffer buffer(&standIn);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(QImage(1, 1, QImage::Format_RGB32).save(&buffer, "JPEG"));

    bar.setText(QStringLiteral("Processing: second.jpg"));
    // This waits for the first picture's batches. The compare checks that the text set just before
    // the call is still on the bar afterwards.
    runner.beginSource(QStringLiteral("/in/second.jpg"), standIn);

    QCOMPARE(bar.text(), QStringLiteral("Processing: second.jpg"));
    runner.finish();
}

void ExifToolRunnerTest::windowClosingDuringACopy_leavesNothingBesideThePiece_data()
{
    QTest::addColumn<bool>("session");
    QTest::newRow("one process per command") << false;
    QTest::newRow("session") << true;
}

void ExifToolRunnerTest::windowClosingDuringACopy_leavesNothingBesideThePiece()
{
    QFETCH(bool, session);
    const QString tool = m_box->path(QStringLiteral("filetool"));
    // The session argument decides whether the file tool accepts a session; the same value is
    // passed to sessionAllowed below.
    QVERIFY(FakeTool::installFileTool(tool, session));
    m_box->writeFile(QStringLiteral("out/a_0001.jpg"), "piece");
    const QString piece = m_box->path(QStringLiteral("out/a_0001.jpg"));
    bool closed = false;
    ExifToolRunner runner([&] {
        if (closed)
            throw WindowClosing{};
    });
    runner.setOptions(sessionAllowed(session));
    runner.beginRun(tool);
    runner.beginSource(QStringLiteral("/in/a.jpg"), QByteArray());
    FakeProgressBar bar;

    // From here every yield throws, so the first wait inside tagPiece unwinds out of it.
    closed = true; // the window closes while the copy is waited for
    bool left = false;
    try {
        runner.tagPiece(piece, TagProgress{&bar, bar.text(), bar.value(), 1});
    } catch (const WindowClosing&) {
        left = true;
        runner.finish(); // as the window does before it quits
    }

    QVERIFY(left);
    // Only the piece remains under its name, with no temporary or backup file beside it.
    QCOMPARE(QDir(m_box->path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a_0001.jpg")});
    // After finish the piece holds the tag copy's output, even though tagPiece was left by the
    // throw.
    QCOMPARE(contentsOf(piece), QByteArray("piece tagged"));
}

// A tool that fails every tag copy as the test says: body is the bash run for each command.
bool installFailingTool(const QString& path, const QString& body, bool session)
{
    // The script refuses a session with exit 1 unless session is "yes". Outside a session it runs
    // act once, and the script's exit status is act's status.
    return FakeTool::installBashScript(
        path, QStringLiteral("act() {\n%1\n}\n"
                             "if [ \"$1\" = -stay_open ]; then\n"
                             "    [ %2 = yes ] || exit 1\n"
                             "    serve_session\n"
                             "fi\n"
                             "act \"$@\"\n")
                  .arg(body, session ? QStringLiteral("yes") : QStringLiteral("no")));
}

// Small JPEG pieces at the paths, as a run writes them.
void writePieces(const QStringList& paths)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (const QString& path : paths)
        QVERIFY(image.save(path, "JPEG"));
}

void ExifToolRunnerTest::failedCopies_areToldWithTheToolsFirstErrorLine_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("reason"); // "<piece>" stands for the first piece's path

    // ${!#} expands to the last argument, the piece path, so the message names the piece. The
    // error line is printed for tag copies only.
    const QString saysError = QStringLiteral(
        "[ \"$1\" = -tagsFromFile ] && echo \"Error: Not a valid JPG - ${!#}\" >&2; exit 1");
    QTest::newRow("session says an error")
        << QString(saysError).replace(QStringLiteral("exit 1"), QStringLiteral("return 0")) << true
        << "Error: Not a valid JPG - <piece>";
    QTest::newRow("process says an error")
        << saysError << false << "Error: Not a valid JPG - <piece>";
    QTest::newRow("interpreter without its modules")
        << QStringLiteral("echo \"Can't locate Image/ExifTool.pm in @INC\" >&2; exit 2") << false
        << "Can't locate Image/ExifTool.pm in @INC";
    // The tool prints nothing, so the reason is built from the exit status alone.
    QTest::newRow("silent exit status")
        << QStringLiteral("exit 3") << false << "the tool ended with status 3";
    // An empty body means no script is installed and the runner is pointed at a path that does not
    // exist.
    QTest::newRow("tool missing") << QString() << false
                                  << "the tool cannot be started: File not found";
}

// Each piece the copy left without its tags is told, with its own name and the entry; the
// piece is still given its name.
void ExifToolRunnerTest::failedCopies_areToldWithTheToolsFirstErrorLine()
{
    QFETCH(QString, body);
    QFETCH(bool, session);
    QFETCH(QString, reason);
    FakeProgressBar bar;
    const QString tool =
        body.isEmpty() ? m_box->path(QStringLiteral("missing")) : m_tool->scriptPath();
    // The install is skipped for the "tool missing" row.
    QVERIFY(body.isEmpty() || installFailingTool(tool, body, session));
    const QStringList pieces{m_box->path(QStringLiteral("a_0001.jpg")),
                             m_box->path(QStringLiteral("a_0002.jpg"))};
    ExifToolRunner runner([] {});
    runner.beginRun(tool);
    runner.beginSource(Photo, QByteArray());
    for (const QString& piece : pieces) {
        // The piece is written under the path the runner names for writing, which need not be the
        // piece's own name.
        writePieces({runner.writingPath(piece)});
        runner.tagPiece(piece, TagProgress{&bar, bar.text(), bar.value(), 1});
        runner.settlePiece(piece);
    }
    runner.endSource();

    const QList<TagFailure> failures = runner.takeFailures();
    // One failure per piece, and the first names the source and the reason with its own piece path
    // filled in.
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.first().source, Photo);
    QCOMPARE(failures.first().reason,
             QString(reason).replace(QStringLiteral("<piece>"), pieces[0]));
    // takeFailures empties the list, so a second call returns nothing.
    QCOMPARE(runner.takeFailures().size(), 0);
    runner.finish();
    QCOMPARE(m_box->path(QStringLiteral("a_0002.jpg")), pieces[1]);
    // After finish, each piece loads as an image under its own name even though its tags were not
    // copied.
    for (const QString& piece : pieces)
        QVERIFY2(!QImage(piece).isNull(), qPrintable(piece));
    // No hidden file with "pantilo" in its name is left in the sandbox.
    QCOMPARE(
        QDir(m_box->path()).entryList({QStringLiteral(".*pantilo*")}, QDir::Files | QDir::Hidden),
        QStringList());
}

// Pieces are tagged under hidden working names; under their own, they are always tagged.
void ExifToolRunnerTest::workingNames_piecesAppearUnderTheirNamesOnlyTagged()
{
    FakeProgressBar bar;
    // Each rewrite appends " tagged" to the piece, and every command takes 0.2 seconds, so tags
    // can still be pending between the calls below.
    QVERIFY(installRecordingTool(m_tool->scriptPath(), m_box->path(QStringLiteral("log")),
                                 QStringLiteral(R"({ cat -- "$piece"; printf ' tagged'; })"),
                                 QStringLiteral("0.2")));
    // Creates the "out" folder before the working files are written into it.
    m_box->fill({QStringLiteral("out/")});
    const QString out = m_box->path(QStringLiteral("out"));
    QStringList pieces;
    for (int n = 1; n <= 4; ++n)
        pieces << out + QStringLiteral("/a_000%1.jpg").arg(n);
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    runner.beginSource(Photo, QByteArray());
    const auto untaggedUnderTheirNames = [&] {
        QStringList untagged;
        for (const QString& piece : pieces) {
            // A piece not yet present under its own name does not count; only a visible piece
            // without " tagged" does.
            if (QFile::exists(piece) && !contentsOf(piece).endsWith(" tagged"))
                untagged << piece;
        }
        return untagged;
    };
    for (const QString& piece : pieces) {
        const QString working = runner.writingPath(piece);
        // A working name keeps the piece's folder and the ".jpg" extension and adds a leading dot,
        // which hides it.
        QVERIFY(working.startsWith(out + QStringLiteral("/.a_000")));
        QVERIFY(working.endsWith(QLatin1String(".jpg")));
        writePieces({working});
        runner.tagPiece(piece, TagProgress{&bar, bar.text(), bar.value(), 1});
        // Checked after both tagPiece and settlePiece: at no point is a piece visible under its
        // own name untagged.
        QCOMPARE(untaggedUnderTheirNames(), QStringList());
        runner.settlePiece(piece);
        QCOMPARE(untaggedUnderTheirNames(), QStringList());
    }
    runner.endSource();

    QCOMPARE(runner.takeFailures().size(), 0);
    runner.finish();
    // After finish only the four final names remain, with no hidden working file.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"a_0001.jpg", "a_0002.jpg", "a_0003.jpg", "a_0004.jpg"}));
    QCOMPARE(untaggedUnderTheirNames(), QStringList());
}

// The tool cannot write BMP files: their pieces are no failure, and cost no command.
void ExifToolRunnerTest::bmpPieces_getNoCommandAndNoFailure()
{
    FakeProgressBar bar;
    QVERIFY(m_tool->install());
    const QString piece = m_box->path(QStringLiteral("a_0001.bmp"));
    ExifToolRunner runner([] {});
    runner.beginRun(m_tool->scriptPath());
    // A BMP piece is written under its own name, with no working name.
    QCOMPARE(runner.writingPath(piece), piece);
    m_box->writeImage(QStringLiteral("a_0001.bmp"), 4, 4, "BMP");
    tagPieces(runner, bar, Photo, {piece});
    runner.endSource();

    QCOMPARE(runner.takeFailures().size(), 0);
    runner.finish();
    // The tool was never called, neither for a copy nor for a delete.
    QCOMPARE(m_tool->calls().size(), 0);
}

void ExifToolRunnerTest::stopNow_endsTheToolInHandAndStartsNoMore_data()
{
    QTest::addColumn<bool>("session");
    QTest::newRow("one process per command") << false;
    QTest::newRow("session, pieces in batches") << true;
}

// A signal or Esc in the middle of a tag copy that would take ten minutes: the copy in hand
// is ended within a poll, the pieces still queued get no command, and finishing the run
// (which waits for every batch) does not wait either.
void ExifToolRunnerTest::stopNow_endsTheToolInHandAndStartsNoMore()
{
    QFETCH(bool, session);
    // Clears the stop request when the test leaves, whether it passes or fails, so the request
    // stays set for no later code.
    const QScopeGuard clear([] { clearStopNow(); });
    const QString tool = m_box->path(QStringLiteral("slowtool"));
    const QString log = m_box->path(QStringLiteral("commands"));
    // As ExifTool writes: the tagged piece goes to "<piece>_exiftool_tmp" first.
    QVERIFY(QDir().mkpath(log));
    // Each tag copy copies its pieces to "<piece>_exiftool_tmp" and then sleeps 600 seconds, so
    // only a stop can end it in time.
    QVERIFY(FakeTool::installBashScript(tool, QStringLiteral(R"SCRIPT(act() {
    printf '%s\0' "$@" > "$(mktemp '@LOG@/XXXXXXXX')"
    [ "$1" = -tagsFromFile ] || return 0
    for piece in "${@:3}"; do
        case "$piece" in -*) continue ;; esac
        cp -- "$piece" "${piece}_exiftool_tmp"
    done
    sleep 600
}
if [ "$1" != -stay_open ]; then
    act "$@"
    exit 0
fi
serve_session
)SCRIPT")
                                                  .replace(QStringLiteral("@LOG@"), log)));
    QStringList pieces;
    for (int n = 1; n <= 6; ++n)
        pieces << m_box->writeImage(QStringLiteral("out/photo_%1.png").arg(n), 30, 20);
    // Set after construction, because the callback needs the runner it is passed to.
    ExifToolRunner* running = nullptr;
    qint64 sessionId = 0;
    ExifToolRunner runner([&] {
        // The callback does nothing until the first command is recorded, so the stop arrives while
        // a copy is in hand.
        if (recordedCommands(log).isEmpty()) // no command is with the tool yet
            return;
        // The largest session id seen is kept, because the runner may have ended the session and
        // reported 0 by the end.
        sessionId = qMax(sessionId, running->sessionProcessId());
        // The stop is requested on every wait after the first command, not just once.
        requestStopNow();
    });
    running = &runner;
    runner.setOptions(sessionAllowed(session));
    runner.beginRun(tool);
    FakeProgressBar bar;
    QElapsedTimer elapsed;
    elapsed.start();

    tagPieces(runner, bar, Photo, pieces);
    runner.finish();

    // Far below the 600 seconds the copy would sleep; the message shows the elapsed milliseconds.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    // Only the first copy reached the tool, and no delete or later batch was started.
    QCOMPARE(recordedCommands(log).size(), 1);
    // A session id was seen only in the session row.
    QCOMPARE(sessionId > 0, session);
    // In the process row the id is 0, which processAlive always reports as not alive.
    QVERIFY(!processAlive(sessionId));
    QStringList expected;
    for (int n = 1; n <= 6; ++n)
        expected << QStringLiteral("photo_%1.png").arg(n);
    const QStringList inOut =
        QDir(m_box->path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    // Only the six pieces remain, hidden files included, so the "_exiftool_tmp" copy was not left
    // beside them.
    QVERIFY2(inOut == expected, qPrintable(inOut.join(u' ')));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ExifToolRunnerTest)
#include "tst_exiftoolrunner.moc"
