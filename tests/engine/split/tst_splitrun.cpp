/*
 * Tests of a whole split run through SplitRunRig. The rig pairs the run with a fake host (entry
 * list, grid and quality fields, progress bar, pointer), fake dialogs and a recording tagger. Each
 * test fills the host, calls run.start(), then checks the dialogs, the files in the output folder,
 * the tagger's recorded commands and the host's events. Failures are read as report steps: 130 for
 * a tool file the run will not use, 150 for an entry that does not load, 168 for a BMP piece not
 * written and 172 for a JPEG one, and 176 and 182 for the tagger's two commands. Hooks such as
 * onYield and onPieceWritten let a test act in the middle of a run, to stop it, change fields or
 * plant files.
 */
#include "engine/platform/runlock.h"
#include "engine/split/splitrun.h"
#include "engine/tool/toolfile.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QTest>

#include <unistd.h>

using namespace pantilo;

namespace {

// What stands in the way of the run's pieces in pieceWritten_countsOnlyThePiecesOnDisk.
enum class Obstacle { None, FolderAtAPiecePath, UnwritableFolder, UntrustedTool };

// Returns the regular files of a folder, hidden ones included and folders left out, sorted by name
// so the lists compare directly.
QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class SplitRunTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusedOptions_showOnlyTheFirstFailure_data();
    void refusedOptions_showOnlyTheFirstFailure();
    void twoEntries_sixPiecesEach_withCommandPairsAndProgress();
    void events_tellEntriesPiecesFailuresAndTheEnding();
    void taggerErrors_areReportedAtTheToolSteps_data();
    void taggerErrors_areReportedAtTheToolSteps();
    void failedCopies_areReportedOncePerEntryWithTheEntry();
    void piecesTaggedUnderWorkingNames_areWrittenThere();
    void leftoversOfEndedRuns_areClearedFromTheOutputFolder();
    void jpegPieces_aStandInBeforeAndAfterThePictureIsLoaded();
    void cells_holdTheirPartOfThePicture();
    void pieceNames_followTheEntryAndFolder_data();
    void pieceNames_followTheEntryAndFolder();
    void numbersPast9999_keepAllDigits();
    void todaysFormats_split_data();
    void todaysFormats_split();
    void brokenEntries_areReportedAndSkipped_data();
    void brokenEntries_areReportedAndSkipped();
    void unwritableFolder_reportsOncePerEntryAndRunsNoTool();
    void folderAtAPiecePath_getsNoToolCommand();
    void gridFinerThanThePicture_isReportedOnceAndSkipped_data();
    void gridFinerThanThePicture_isReportedOnceAndSkipped();
    void halfRows_asksForAFifthCellOfFour();
    void unusableQuality_isRefusedBeforeTheRun_data();
    void unusableQuality_isRefusedBeforeTheRun();
    void acceptedNumbers_runAsBefore_data();
    void acceptedNumbers_runAsBefore();
    void qualitySpoiledDuringTheRun_isReportedOncePerEntry();
    void sameBaseNames_getNumberedCopies_data();
    void sameBaseNames_getNumberedCopies();
    void fileThereBeforeTheRun_isReplaced();
    void stopRequest_endsAfterThePieceInHand();
    void stopRequestWhileIdle_changesNothing();
    void stoppedRun_letsGoOfPiecesWrittenAhead();
    void fieldChangedWhileYielding_takesEffectAtTheNextRead();
    void secondClickDuringRun_isIgnored();
    void entriesAddedDuringRun_areNotSplit();
    void existingTool_isUsedUnchangedAndDeleted();
    void toolOthersCanWrite_isNeverRun();
    void toolPlantedWhileTheRunYields_isNeverRun();
    void pieceWritten_isToldBeforeThePiecesToolCommands();
    void pieceWritten_countsOnlyThePiecesOnDisk_data();
    void pieceWritten_countsOnlyThePiecesOnDisk();

private:
    QString errorStep(int report) const;

    // Declared before m_rig, so it is destroyed after the rig built on it.
    RecordingTagger m_tool;
    std::unique_ptr<SplitRunRig> m_rig;
};

void SplitRunTest::init()
{
    // Runs before every test. The old rig goes first, then the tagger is cleared and a new rig is
    // built on it, so each test starts from a fresh rig and an empty record.
    m_rig.reset();
    m_tool = RecordingTagger();
    m_rig = std::make_unique<SplitRunRig>(m_tool);
}

// QList::value gives an empty string when there are fewer reports than asked for.
QString SplitRunTest::errorStep(int report) const
{
    return m_rig->reportSteps().value(report);
}

void SplitRunTest::refusedOptions_showOnlyTheFirstFailure_data()
{
    // Checks run in a fixed order: entry list, columns, rows, folder, and only the first failure
    // is shown. Columns and rows must read wholly as positive numbers, so "abc", "2 rows" and an
    // empty field are refused.
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("folder"); // relative to the sandbox
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list, columns 0") << false << "0"
                                           << "2"
                                           << "out"
                                           << "No files added.";
    QTest::newRow("columns and rows 0") << true << "0"
                                        << "0"
                                        << "out"
                                        << "Columns must be greater than zero.";
    QTest::newRow("rows negative") << true << "3"
                                   << "-1"
                                   << "out"
                                   << "Rows must be greater than zero.";
    QTest::newRow("folder missing") << true << "3"
                                    << "2"
                                    << "nowhere"
                                    << "Folder does not exist. Please select another folder.";
    // A path that names a file counts as a missing folder.
    QTest::newRow("folder is a file") << true << "3"
                                      << "2"
                                      << "a.png"
                                      << "Folder does not exist. Please select another folder.";
    QTest::newRow("columns not a number") << true << "abc"
                                          << "2"
                                          << "out"
                                          << "Columns must be greater than zero.";
    QTest::newRow("rows not a number") << true << "3"
                                       << "2 rows"
                                       << "out"
                                       << "Rows must be greater than zero.";
    QTest::newRow("both not numbers, columns first") << true << "x"
                                                     << "y"
                                                     << "nowhere"
                                                     << "Columns must be greater than zero.";
    QTest::newRow("rows empty before a missing folder") << true << "3"
                                                        << ""
                                                        << "nowhere"
                                                        << "Rows must be greater than zero.";
}

void SplitRunTest::refusedOptions_showOnlyTheFirstFailure()
{
    QFETCH(bool, hasEntry);
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    // The picture is written for every row but joins the entry list only where hasEntry is set.
    const QString image = m_rig->box.writeImage("a.png", 30, 20);
    if (hasEntry)
        m_rig->host.entries << image;
    m_rig->host.columns = columns;
    m_rig->host.rows = rows;
    m_rig->host.outputFolder = m_rig->box.path(folder);

    m_rig->run.start();

    // Exactly one message and no error report. A refusal leaves no output, no tagger call and no
    // tool file, and puts the pointer back.
    QCOMPARE(m_rig->dialogs.messages(), QStringList{message});
    QCOMPARE(m_rig->dialogs.errorReports(), QStringList());
    QVERIFY(m_rig->outputNames().isEmpty());
    QCOMPARE(m_rig->dialogs.shown.first().title, QStringLiteral("Pantilo"));
    QCOMPARE(m_rig->host.pointer, MousePointer::Default);
    QVERIFY(!m_rig->run.inProgress());
    QVERIFY(m_tool.calls.isEmpty());
    QVERIFY(!QFile::exists(toolPath()));
}

void SplitRunTest::twoEntries_sixPiecesEach_withCommandPairsAndProgress()
{
    // A 60 x 40 JPEG and a 30 x 20 PNG, each cut into the rig's six pieces.
    m_rig->host.entries << m_rig->box.writeImage("in/Holiday.JPG", 60, 40, "JPEG")
                        << m_rig->box.writeImage("in/beach.png", 30, 20);

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    // The bar counts entries, not pieces: maximum 2, set to 1 then 2, and reset to 0 with its
    // label restored at the end.
    QCOMPARE(m_rig->host.bar.maximum(), 2);
    QCOMPARE(m_rig->host.bar.values.mid(0, 2), (QList<int>{1, 2}));
    QCOMPARE(m_rig->host.bar.value(), 0);
    QCOMPARE(m_rig->host.bar.text(), QStringLiteral("Progress Bar"));
    QVERIFY(m_rig->host.bar.texts.contains("Processing: Holiday.JPG"));
    QCOMPARE(m_rig->host.pointerHistory,
             (QList<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));
    QStringList expected;
    // Six BMP pieces per entry, numbered from 0001.
    for (const QString base : {"Holiday", "beach"})
        for (int n = 1; n <= 6; ++n)
            expected << QStringLiteral("%1_000%2.bmp").arg(base).arg(n);
    expected.sort();
    QCOMPARE(fileNames(m_rig->host.outputFolder), expected);

    // Each piece gets two tagger commands, tag from the source then settle, so 12 pieces make 24
    // commands in piece order.
    QCOMPARE(m_tool.calls.size(), 24);
    const QString tool = toolPath();
    const QString piece = m_rig->host.outputFolder + "/Holiday_0001.bmp";
    QCOMPARE(m_tool.calls[0], QStringLiteral("tag %1 from %2").arg(piece, m_rig->host.entries[0]));
    QCOMPARE(m_tool.calls[1], QStringLiteral("settle ") + piece);
    QVERIFY(m_tool.calls[23].endsWith("beach_0006.bmp"));
    QCOMPARE(m_tool.calls[22], QStringLiteral("tag %1/beach_0006.bmp from %2")
                                   .arg(m_rig->host.outputFolder, m_rig->host.entries[1]));
    // The tool program is started once for the whole run and finished once. The progress argument
    // joins the bar text, the entry number and the entry count with |.
    QCOMPARE(m_tool.runs, 1);
    QCOMPARE(m_tool.program, tool);
    QCOMPARE(m_tool.sources, m_rig->host.entries); // BMP pieces: no stand-in
    QCOMPARE(m_tool.progressArguments.first(), QStringLiteral("Processing: Holiday.JPG|1|2"));
    QCOMPARE(m_tool.finishCalls, 1);
    QVERIFY2(!QFile::exists(tool), "the tool is deleted at the end of the run");
    QVERIFY(!m_rig->run.inProgress());
}

// What the run tells its host are values: the entry it starts, each piece with its place,
// a failure with its step and the entry it is about, and how the run ended with its counts.
void SplitRunTest::events_tellEntriesPiecesFailuresAndTheEnding()
{
    m_rig->box.writeFile("in/broken.png", "not a picture");
    const QString broken = m_rig->box.path("in/broken.png");
    m_rig->host.entries << m_rig->box.writeImage("in/Holiday.JPG", 60, 40, "JPEG") << broken;

    m_rig->run.start();

    const FakeSplitHost& host = m_rig->host;
    // Both entries are told as started, 1-based, the broken one included.
    QCOMPARE(host.startedEntries, (QList<int>{1, 2}));
    QCOMPARE(host.writtenPieces.size(), 6);
    QRegion covered;
    // Only Holiday's six pieces are told. Each index counts from 0, so index 0 is file _0001, and
    // a 60 x 40 picture in 2 x 3 gives 20 x 20 rects that must tile it exactly.
    for (const WrittenPiece& piece : host.writtenPieces) {
        QCOMPARE(piece.path, QStringLiteral("%1/Holiday_%2.bmp")
                                 .arg(host.outputFolder)
                                 .arg(piece.index + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(piece.rect.size(), QSize(20, 20));
        covered += piece.rect;
    }
    QCOMPARE(covered, QRegion(0, 0, 60, 40));
    QCOMPARE(host.failures.size(), 1);
    // The broken entry fails at load, step 150, and both the failure and its error name that file.
    QCOMPARE(host.failures.first().step, 150);
    QCOMPARE(host.failures.first().entryPath, broken);
    QCOMPARE(host.failures.first().error.subject(), broken);
    QCOMPARE(host.ends.size(), 1);
    // The run still ends Done, counting only the pieces written.
    QCOMPARE(host.ends.first().how, RunEnding::Done);
    QCOMPARE(host.ends.first().piecesDone, 6);
}

void SplitRunTest::taggerErrors_areReportedAtTheToolSteps_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QString>("step");
    // Beginning a source and the tag copy both report at 176; settling reports at 182.
    QTest::newRow("source begun, BMP pieces") << "source" << true << "176";
    QTest::newRow("source begun with its stand-ins") << "source" << false << "176";
    QTest::newRow("tag copy") << "tag" << true << "176";
    QTest::newRow("settling the piece") << "settle" << false << "182";
}

// What the tagger raises is reported at the tag copy's step or the backup delete's, once for
// the entry, and the run goes on with every piece.
void SplitRunTest::taggerErrors_areReportedAtTheToolSteps()
{
    QFETCH(QString, failing);
    QFETCH(bool, bmp);
    QFETCH(QString, step);
    m_tool.failing = failing;
    m_rig->host.bmp = bmp;
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);

    m_rig->run.start();

    // One report for the entry, however many pieces failed, and all six pieces are still written.
    QCOMPARE(m_rig->reportSteps(), QStringList{step});
    QCOMPARE(m_rig->reportDescriptions(), QStringList{"Permission denied"});
    QCOMPARE(m_rig->outputNames().size(), 6);
    QCOMPARE(m_rig->lastMessage(), QStringLiteral("Done."));
    QCOMPARE(m_tool.finishCalls, 1);
}

// A copy that left pieces without their tags is told once per entry, named in the report,
// while that entry is in hand; every piece is still written.
void SplitRunTest::failedCopies_areReportedOncePerEntryWithTheEntry()
{
    m_tool.copyFailure = QStringLiteral("Error: Not a valid JPG");
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);

    m_rig->run.start();

    QCOMPARE(m_rig->reportSteps(), (QStringList{"176", "176"}));
    // The tagger's copy failure text appears in brackets after the description.
    const QString description = QStringLiteral("Metadata not copied (Error: Not a valid JPG)");
    QCOMPARE(m_rig->reportDescriptions(), (QStringList{description, description}));
    const QStringList reports = m_rig->dialogs.errorReports();
    // The second CR-LF line of each report is the entry's path.
    QCOMPARE(reports[0].section(QStringLiteral("\r\n"), 1, 1), m_rig->host.entries[0]);
    QCOMPARE(reports[1].section(QStringLiteral("\r\n"), 1, 1), m_rig->host.entries[1]);
    // The bar text at each report names the entry in hand.
    QCOMPARE(m_rig->reportBarTexts, (QStringList{"Processing: a.png", "Processing: b.png"}));
    // Both sources are ended even though their copies failed.
    QCOMPARE(m_tool.sourcesEnded, 2);
    QCOMPARE(m_rig->outputNames().size(), 12);
    QCOMPARE(m_rig->lastMessage(), QStringLiteral("Done."));
}

namespace {

// A tagger that has its pieces written under a working name: "<piece>.working".
class WorkingNameTagger : public RecordingTagger {
public:
    QString writingPath(const QString& path) override { return path + QStringLiteral(".working"); }
};

} // namespace

void SplitRunTest::piecesTaggedUnderWorkingNames_areWrittenThere()
{
    // A rig of its own, built on this tagger instead of m_tool.
    WorkingNameTagger tagger;
    SplitRunRig rig(tagger);
    rig.host.entries << rig.box.writeImage("a.png", 20, 10);
    // One row of the rig's three columns: 20 / 3 truncates to cells 6 wide, each 10 tall.
    rig.host.rows = QStringLiteral("1");
    rig.host.bmp = false;

    rig.run.start();

    const QString piece = rig.host.outputFolder + QStringLiteral("/a_0001.jpg");
    // On disk there are only the working files, yet the tagger is told the final piece path.
    QCOMPARE(rig.outputNames(),
             (QStringList{"a_0001.jpg.working", "a_0002.jpg.working", "a_0003.jpg.working"}));
    QCOMPARE(tagger.calls.first(),
             QStringLiteral("tag %1 from %2").arg(piece, rig.host.entries[0]));
    QCOMPARE(QImage(piece + QStringLiteral(".working")).size(), QSize(6, 10));
}

// A run killed in the middle leaves hidden working files; the next run into the folder
// removes those whose run has ended, and no other file.
void SplitRunTest::leftoversOfEndedRuns_areClearedFromTheOutputFolder()
{
    // A shell that waits for input. Closing its input ends it, which leaves the id of a process
    // that has ended.
    QProcess ended;
    ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
    QVERIFY(ended.waitForStarted());
    const qint64 endedId = ended.processId();
    ended.closeWriteChannel();
    QVERIFY(ended.waitForFinished());
    const QString out = m_rig->host.outputFolder;
    // A hidden working file named with that ended id.
    const QString endedName =
        QStringLiteral(".a_0001.jpg.pantilo-%1-0a1b2c3d-0a1b2c.jpg").arg(endedId);
    const QStringList kept{
        QStringLiteral(".a_0002.jpg.%1-0a1b2c.jpg").arg(RunLock::runTag()), // a run still going
        QStringLiteral(".hidden"), QStringLiteral("notes.txt")};
    // Three leftovers of the ended run: the working file, a temporary file beside it, and a hidden
    // file named with the id.
    for (const QString& name :
         kept
             + QStringList{endedName, endedName + "_exiftool_tmp",
                           QStringLiteral(".pantilo-%1-0a1b2c3d-00112233445566ff").arg(endedId)})
        m_rig->box.writeFile(QStringLiteral("out/") + name, "x");
    // A folder with a leftover's name, which must stay.
    QDir().mkpath(out + QStringLiteral("/.b.jpg.pantilo-%1-0a1b2c3d-0a1b2c.jpg").arg(endedId));
    m_rig->host.entries << m_rig->box.writeImage("a.png", 20, 10);

    m_rig->run.start();

    // After the run the folder holds the kept files and the six new pieces, nothing more.
    QStringList expected = kept;
    for (int n = 1; n <= 6; ++n)
        expected << QStringLiteral("a_000%1.bmp").arg(n);
    expected.sort();
    QCOMPARE(m_rig->outputNames(), expected);
    QVERIFY2(QFileInfo(out + QStringLiteral("/.b.jpg.pantilo-%1-0a1b2c3d-0a1b2c.jpg").arg(endedId))
                 .isDir(),
             "a folder is nobody's leftover");
}

void SplitRunTest::jpegPieces_aStandInBeforeAndAfterThePictureIsLoaded()
{
    const QString entry = m_rig->box.writeImage("a.png", 30, 20);
    m_rig->host.entries << entry;
    m_rig->host.bmp = false;

    m_rig->run.start();

    QCOMPARE(m_tool.sources, QStringList(2, entry + " + stand-in"));
    QCOMPARE(m_tool.calls.size(), 12);
    QCOMPARE(m_tool.calls.first(),
             QStringLiteral("tag %1/a_0001.jpg from %2").arg(m_rig->host.outputFolder, entry));
}

void SplitRunTest::cells_holdTheirPartOfThePicture()
{
    // 31 × 21 in 2 × 3: cells of 10 × 10; the last column and row of pixels are left out.
    m_rig->host.entries << m_rig->box.writeImage("g.png", 31, 21);
    m_rig->run.start();
    // The expected pixels come from gradientImage of the same size.
    const QImage source = gradientImage(31, 21);
    for (int index = 0; index < 6; ++index) {
        const QImage piece(m_rig->host.outputFolder
                           + QStringLiteral("/g_000%1.bmp").arg(index + 1));
        QCOMPARE(piece.size(), QSize(10, 10));
        // The index runs across 3 columns: column index % 3, row index / 3.
        const QRect rect((index % 3) * 10, (index / 3) * 10, 10, 10);
        // Both sides are converted to RGB32, so only the pixels are compared, not the stored
        // format.
        QCOMPARE(piece.convertToFormat(QImage::Format_RGB32),
                 source.copy(rect).convertToFormat(QImage::Format_RGB32));
    }
}

void SplitRunTest::pieceNames_followTheEntryAndFolder_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("firstPiece");
    // One 12 x 12 entry in a single cell, so the folder holds just the first piece.
    QTest::newRow("upper-case extension") << "Holiday.JPG" << true << ""
                                          << "Holiday_0001.bmp";
    QTest::newRow("several dots, jpeg") << "my.beach.photo.png" << false << ""
                                        << "my_0001.jpg";
    QTest::newRow("no extension") << "page" << true << ""
                                  << "page_0001.bmp";
    // A leading dot leaves an empty base, so the piece is _0001.
    QTest::newRow("leading dot") << ".hidden.png" << true << ""
                                 << "_0001.bmp";
    // With a trailing slash the piece still lands in out.
    QTest::newRow("folder ending with separator") << "a.png" << true << "/"
                                                  << "a_0001.bmp";
}

void SplitRunTest::pieceNames_followTheEntryAndFolder()
{
    QFETCH(QString, entry);
    QFETCH(bool, bmp);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, firstPiece);
    m_rig->host.entries << m_rig->box.writeImage("in/" + entry, 12, 12);
    m_rig->host.bmp = bmp;
    m_rig->host.rows = m_rig->host.columns = QStringLiteral("1");
    m_rig->host.outputFolder += folderSuffix;

    m_rig->run.start();

    QCOMPARE(fileNames(m_rig->box.path("out")), QStringList{firstPiece});
    // The command is checked against the folder text as typed plus a slash, so with the suffix it
    // reads out//a_0001.bmp.
    QVERIFY(m_tool.calls.first().startsWith(
        QStringLiteral("tag %1/%2%3 from").arg(m_rig->box.path("out"), folderSuffix, firstPiece)));
}

void SplitRunTest::numbersPast9999_keepAllDigits()
{
    // 120 x 100 in 100 rows of 120 columns gives 12000 one-pixel pieces. Numbers past 9999 grow to
    // five digits.
    m_rig->host.entries << m_rig->box.writeImage("map.gif", 120, 100);
    m_rig->host.rows = QStringLiteral("100");
    m_rig->host.columns = QStringLiteral("120");
    m_rig->run.start();
    const QStringList names = fileNames(m_rig->host.outputFolder);
    QCOMPARE(names.size(), 12000);
    QVERIFY(names.contains("map_0001.bmp"));
    QVERIFY(names.contains("map_9999.bmp"));
    QVERIFY(names.contains("map_10000.bmp"));
    QVERIFY(names.contains("map_12000.bmp"));
    QVERIFY(m_rig->dialogs.errorReports().isEmpty());
}

void SplitRunTest::todaysFormats_split_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpeg extension") << "photo.jpeg" << QByteArray("JPEG");
    QTest::newRow("jpe extension") << "photo.jpe" << QByteArray("JPEG");
    QTest::newRow("tif") << "scan.tif" << QByteArray("TIFF");
    QTest::newRow("tiff") << "scan.tiff" << QByteArray("TIFF");
    QTest::newRow("webp") << "web.webp" << QByteArray("WEBP");
}

void SplitRunTest::todaysFormats_split()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    m_rig->host.entries << m_rig->box.writeImage("in/" + name, 30, 20, format.constData());
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports(), QStringList());
    // The base is the text before the first dot.
    const QString base = name.section(u'.', 0, 0);
    QCOMPARE(m_rig->outputNames().size(), 6);
    // The last piece, 10 x 10, checks that the picture was read to its end.
    QCOMPARE(QImage(m_rig->host.outputFolder + u'/' + base + "_0006.bmp").size(), QSize(10, 10));
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
}

void SplitRunTest::brokenEntries_areReportedAndSkipped_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name: the file is missing
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QByteArray() << "";
    QTest::newRow("zero bytes") << QByteArray() << "zero.jpg";
    QTest::newRow("text named jpg") << QByteArray("not a picture\n") << "notes.jpg";
    QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "cut.png";
}

void SplitRunTest::brokenEntries_areReportedAndSkipped()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    // With no name, the entry points at a file that is never written.
    QString broken = m_rig->box.path("missing.png");
    if (!name.isEmpty()) {
        m_rig->box.writeFile(name, content);
        broken = m_rig->box.path(name);
    }
    m_rig->host.entries << m_rig->box.writeImage("first.png", 30, 20) << broken
                        << m_rig->box.writeImage("last.png", 30, 20);

    m_rig->run.start();

    // The broken entry makes one report at step 150. The entries before and after it are split in
    // full: 12 files, 24 commands.
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("150"));
    // The report names the file below the usual description.
    const QString description = name.isEmpty() ? "File not found" : "Invalid picture";
    QCOMPARE(m_rig->reportDescriptions(), QStringList{description});
    QVERIFY(m_rig->dialogs.errorReports().first().startsWith(description + "\r\n" + broken
                                                             + "\r\nin Pantilo2021/08/31."));
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
    const QStringList names = fileNames(m_rig->host.outputFolder);
    QCOMPARE(names.size(), 12);
    QVERIFY(names.contains("first_0006.bmp") && names.contains("last_0006.bmp"));
    QCOMPARE(m_tool.calls.size(), 24);
}

void SplitRunTest::unwritableFolder_reportsOncePerEntryAndRunsNoTool()
{
    // A folder nobody may write to; for root, whom permissions do not stop, /proc.
    QFile::setPermissions(m_rig->host.outputFolder, QFile::ReadOwner | QFile::ExeOwner);
    const bool root = ::geteuid() == 0;
    if (root)
        m_rig->host.outputFolder = QStringLiteral("/proc");
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    m_rig->run.start();
    // One report per entry at step 168, not one per piece, and no tagger command for pieces never
    // written.
    QCOMPARE(m_rig->reportSteps(), (QStringList{"168", "168"}));
    // The description is checked only when permissions did the refusing.
    if (!root)
        QVERIFY(m_rig->dialogs.errorReports().first().startsWith("Permission denied"));
    QVERIFY(m_tool.calls.isEmpty());
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
    // Write access to out is given back at the end of the test.
    QFile::setPermissions(m_rig->box.path("out"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SplitRunTest::folderAtAPiecePath_getsNoToolCommand()
{
    m_rig->host.entries << m_rig->box.writeImage("holiday.png", 30, 20);
    // A folder where the second piece should go. That piece fails at 168, the other five are
    // written, and the tool gets commands only for those five.
    const QString folder = m_rig->host.outputFolder + "/holiday_0002.bmp";
    QVERIFY(QDir().mkpath(folder));

    m_rig->run.start();

    QCOMPARE(m_rig->reportSteps(), QStringList{"168"});
    QCOMPARE(m_rig->outputNames().size(), 5);
    QCOMPARE(m_tool.calls.size(), 10);
    for (const QString& command : std::as_const(m_tool.calls))
        QVERIFY2(!command.contains(folder), qPrintable(command));
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void SplitRunTest::gridFinerThanThePicture_isReportedOnceAndSkipped_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("step");
    // 60 x 40 cannot give 100 columns of at least a pixel each, so narrow.png is reported once and
    // skipped, while the 200 x 100 wide.png splits in full.
    QTest::newRow("more columns than pixels, bmp") << true << "1"
                                                   << "100"
                                                   << "168";
    // For JPEG output the same refusal of 50 rows on 40 pixels is reported at 172.
    QTest::newRow("more rows than pixels, jpeg") << false << "50"
                                                 << "2"
                                                 << "172";
}

void SplitRunTest::gridFinerThanThePicture_isReportedOnceAndSkipped()
{
    QFETCH(bool, bmp);
    QFETCH(QString, rows);
    QFETCH(QString, columns);
    QFETCH(QString, step);
    m_rig->host.bmp = bmp;
    m_rig->host.rows = rows;
    m_rig->host.columns = columns;
    m_rig->host.entries << m_rig->box.writeImage("narrow.png", 60, 40)
                        << m_rig->box.writeImage("wide.png", 200, 100);

    m_rig->run.start();

    QCOMPARE(m_rig->reportSteps(), QStringList{step});
    QCOMPARE(m_rig->reportDescriptions(), QStringList{"Invalid property value"});
    const QStringList names = m_rig->outputNames();
    QCOMPARE(names.filter("narrow_").size(), 0);
    // rows.toInt() * columns.toInt() gives the 100 pieces of the wide picture in both rows, with
    // two tagger commands each.
    QCOMPARE(names.filter("wide_").size(), rows.toInt() * columns.toInt());
    QCOMPARE(m_tool.calls.size(), 2 * rows.toInt() * columns.toInt());
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void SplitRunTest::halfRows_asksForAFifthCellOfFour()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 20, 20);
    // With rows "2.5" the cutter ends up with 2 rows, while the run asks for a fifth piece of the
    // 2 x 2 cells. That piece fails at 168 and gets no tool commands.
    m_rig->host.rows = QStringLiteral("2.5");
    m_rig->host.columns = QStringLiteral("2");
    m_rig->run.start();
    QCOMPARE(m_rig->cutter.rows(), qint16(2));
    QCOMPARE(fileNames(m_rig->host.outputFolder).size(), 4);
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("168"));
    QCOMPARE(m_tool.calls.size(), 8); // no tool for the fifth piece, never written
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void SplitRunTest::unusableQuality_isRefusedBeforeTheRun_data()
{
    // Quality is checked before anything is written, and only for JPEG output.
    QTest::addColumn<QString>("quality");
    QTest::newRow("not a number") << "abc";
    QTest::newRow("empty") << "";
    // 300 is above a byte's range and refused, unlike 150 in the accepted rows.
    QTest::newRow("above a byte") << "300";
    QTest::newRow("negative") << "-5";
}

void SplitRunTest::unusableQuality_isRefusedBeforeTheRun()
{
    QFETCH(QString, quality);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    m_rig->host.bmp = false;
    m_rig->host.quality = quality;

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.messages(), QStringList{"JPG Quality must be a number from 1 to 100."});
    QCOMPARE(m_rig->dialogs.shown.first().title, QStringLiteral("Pantilo"));
    QVERIFY(m_rig->outputNames().isEmpty());
    QVERIFY(m_tool.calls.isEmpty());
    QVERIFY(!QFile::exists(toolPath()));
    QCOMPARE(m_rig->host.pointer, MousePointer::Default);
    QVERIFY(!m_rig->run.inProgress());
}

void SplitRunTest::acceptedNumbers_runAsBefore_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<int>("pieces");
    // Rows " 3 " reads as 3, so 30 x 30 in 3 x 3 gives 9 pieces. 150 and 49.5 pass as JPEG
    // quality, and BMP output never reads the quality field.
    QTest::newRow("rows with blanks") << true << " 3 "
                                      << "85" << 9;
    QTest::newRow("quality above 100") << false << "1"
                                       << "150" << 3;
    QTest::newRow("bad quality unread for bmp") << true << "1"
                                                << "abc" << 3;
    QTest::newRow("quality with a fraction") << false << "1"
                                             << "49.5" << 3;
}

void SplitRunTest::acceptedNumbers_runAsBefore()
{
    QFETCH(bool, bmp);
    QFETCH(QString, rows);
    QFETCH(QString, quality);
    QFETCH(int, pieces);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 30);
    m_rig->host.bmp = bmp;
    m_rig->host.rows = rows;
    m_rig->host.quality = quality;

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    QCOMPARE(m_rig->outputNames().size(), pieces);
    // Every piece written gets its two tagger commands.
    QCOMPARE(m_tool.calls.size(), 2 * pieces);
}

void SplitRunTest::qualitySpoiledDuringTheRun_isReportedOncePerEntry()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    m_rig->host.bmp = false;
    // Once the first piece is on disk the quality field is spoiled; the field is read again for
    // later pieces.
    m_rig->host.onYield = [this] {
        if (m_rig->outputNames().size() == 1)
            m_rig->host.quality = QStringLiteral("abc");
    };

    m_rig->run.start();

    // Each entry reports once at 172 with Type mismatch. Only a_0001.jpg is written, with its two
    // commands.
    QCOMPARE(m_rig->reportSteps(), (QStringList{"172", "172"}));
    QCOMPARE(m_rig->reportDescriptions(), (QStringList{"Type mismatch", "Type mismatch"}));
    QCOMPARE(m_rig->outputNames(), QStringList{"a_0001.jpg"});
    QCOMPARE(m_tool.calls.size(), 2);
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void SplitRunTest::sameBaseNames_getNumberedCopies_data()
{
    // Entries sharing a base get " (k)" copies in entry order.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("bases");
    QTest::newRow("two cameras") << QStringList{"100CAM/IMG_0001.png", "101CAM/IMG_0001.png"}
                                 << QStringList{"IMG_0001", "IMG_0001 (2)"};
    QTest::newRow("same name, other format") << QStringList{"photo.png", "photo.gif", "photo.bmp"}
                                             << QStringList{"photo", "photo (2)", "photo (3)"};
    // x (2).png has base x (2), already used for b/x.png, so it becomes x (2) (2).
    QTest::newRow("a copy's name taken by a later entry")
        << QStringList{"a/x.png", "b/x.png", "x (2).png"} << QStringList{"x", "x (2)", "x (2) (2)"};
    QTest::newRow("different names untouched")
        << QStringList{"x.png", "y.png"} << QStringList{"x", "y"};
}

void SplitRunTest::sameBaseNames_getNumberedCopies()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, bases);
    m_rig->host.rows = QStringLiteral("1");
    m_rig->host.columns = QStringLiteral("2");
    // Each entry a different width, so that its pieces tell which entry wrote them.
    for (int n = 0; n < entries.size(); ++n)
        m_rig->host.entries << m_rig->box.writeImage("in/" + entries[n], 20 + 10 * n, 10);

    m_rig->run.start();

    QStringList expected;
    for (const QString& base : bases)
        expected << base + "_0001.bmp" << base + "_0002.bmp";
    expected.sort();
    QCOMPARE(m_rig->outputNames(), expected);
    for (int n = 0; n < bases.size(); ++n) {
        const QString piece = m_rig->host.outputFolder + u'/' + bases[n] + "_0002.bmp";
        // Entry n is 20 + 10n wide and split in 2 columns, so its second piece is half that: 10,
        // 15, 20.
        QCOMPARE(QImage(piece).width(), (20 + 10 * n) / 2);
        // The tagger settles each copy's piece under its numbered name.
        QVERIFY(m_tool.calls.contains(QStringLiteral("settle ") + piece));
    }
    QCOMPARE(m_rig->dialogs.errorReports(), QStringList());
}

void SplitRunTest::fileThereBeforeTheRun_isReplaced()
{
    // A file from before the run sits at the first entry's piece name. The run writes over it
    // rather than moving to a copy, and the second entry still gets (2).
    m_rig->box.writeFile("out/IMG_0001_0001.bmp", "from an earlier run");
    m_rig->host.rows = m_rig->host.columns = QStringLiteral("1");
    m_rig->host.entries << m_rig->box.writeImage("in/100CAM/IMG_0001.png", 30, 20)
                        << m_rig->box.writeImage("in/101CAM/IMG_0001.png", 40, 20);

    m_rig->run.start();

    QCOMPARE(m_rig->outputNames(), (QStringList{"IMG_0001 (2)_0001.bmp", "IMG_0001_0001.bmp"}));
    // Widths tell the entries apart: 30 for the first, 40 for the second.
    QCOMPARE(QImage(m_rig->host.outputFolder + "/IMG_0001_0001.bmp").width(), 30);
    QCOMPARE(QImage(m_rig->host.outputFolder + "/IMG_0001 (2)_0001.bmp").width(), 40);
}

// Esc during the third piece: that piece is finished with its tool commands, the run ends
// as usual (tool session ended, tool file deleted, bar reset) and says how far it came.
void SplitRunTest::stopRequest_endsAfterThePieceInHand()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    // Stop once two pieces are on disk. The yield comes during the third piece, which is still
    // finished.
    m_rig->host.onYield = [this] {
        if (m_rig->outputNames().size() == 2)
            m_rig->run.requestStop();
    };

    m_rig->run.start();

    QCOMPARE(m_rig->outputNames(), (QStringList{"a_0001.bmp", "a_0002.bmp", "a_0003.bmp"}));
    QCOMPARE(m_tool.calls.size(), 6);
    QVERIFY(m_tool.calls.last().endsWith("a_0003.bmp"));
    // 3 of the 12 pieces the two entries would have given.
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Stopped after 3 of 12 pieces."});
    QCOMPARE(m_rig->dialogs.shown.last().title, QStringLiteral("Pantilo"));
    QCOMPARE(m_tool.finishCalls, 1);
    QVERIFY(!QFile::exists(toolPath()));
    QCOMPARE(m_rig->host.bar.text(), QStringLiteral("Progress Bar"));
    QCOMPARE(m_rig->host.bar.value(), 0);
    QCOMPARE(m_rig->host.pointer, MousePointer::Default);
    QVERIFY(!m_rig->run.inProgress());

    m_rig->host.onYield = nullptr; // the next run is not stopped
    // A stop request does not carry into the next start, so all 12 pieces are written.
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
    QCOMPARE(m_rig->outputNames().size(), 12);
}

// A streamed picture's row of cells is written ahead into files that stay open until each
// piece is named; a run stopped in the middle of a row must close them.
void SplitRunTest::stoppedRun_letsGoOfPiecesWrittenAhead()
{
    // Counts the entries of /proc/self/fd the same way both times, so only a change in open
    // descriptors shows.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    m_rig->host.entries << m_rig->box.writeImage("a.jpg", 30, 20, "JPEG");
    m_rig->run.start(); // what a finished run leaves open (the cutter keeps its picture)
    const uint afterFinishedRun = openFiles();
    int piecesTold = 0;
    m_rig->host.onPieceWritten = [&] { ++piecesTold; };
    m_rig->host.onYield = [&] {
        // Stop at the first yield after one piece has been told.
        if (piecesTold == 1)
            m_rig->run.requestStop();
    };

    m_rig->run.start();

    // the piece in hand was the second; the third of its row had been written ahead
    QCOMPARE(piecesTold, 2);
    // No descriptor is left open beyond what a finished run leaves.
    QCOMPARE(openFiles(), afterFinishedRun);
}

void SplitRunTest::stopRequestWhileIdle_changesNothing()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    // A stop asked before the run starts is not kept.
    m_rig->run.requestStop();
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    QCOMPARE(m_rig->outputNames().size(), 6);
}

void SplitRunTest::fieldChangedWhileYielding_takesEffectAtTheNextRead()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    m_rig->host.onYield = [this] {
        // The bar reads 2 once entry 2 has started.
        if (m_rig->host.bar.value() == 2) // entry 2 has started
            m_rig->host.columns = QStringLiteral("1");
    };
    m_rig->run.start();
    const QStringList names = fileNames(m_rig->host.outputFolder);
    QCOMPARE(names.filter("a_").size(), 6);
    // b writes only 2 pieces after columns becomes 1, while its cells keep the width they had with
    // 3 columns, as the next check shows.
    QCOMPARE(names.filter("b_").size(), 2);
    QCOMPARE(QImage(m_rig->host.outputFolder + "/b_0001.bmp").width(), 10); // the grid is kept
}

void SplitRunTest::secondClickDuringRun_isIgnored()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    int clicks = 0;
    m_rig->host.onYield = [&] {
        // On the fourth yield a nested start is made. It must do nothing, leaving one Done and 12
        // commands.
        if (clicks++ == 3)
            m_rig->run.start();
    };
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    QCOMPARE(m_tool.calls.size(), 12);
}

void SplitRunTest::entriesAddedDuringRun_areNotSplit()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    const QString late = m_rig->box.writeImage("late.png", 30, 20);
    // Adds late.png once the first entry has started; the size check keeps it from being added
    // twice.
    m_rig->host.onYield = [&] {
        if (m_rig->host.bar.value() == 1 && m_rig->host.entries.size() == 1) // entry 1 has started
            m_rig->host.entries << late;
    };
    m_rig->run.start();
    QCOMPARE(fileNames(m_rig->host.outputFolder).filter("late").size(), 0);
    // The bar's maximum counts only the entries taken at start, so the late one is not split.
    QCOMPARE(m_rig->host.bar.maximum(), 1);
}

void SplitRunTest::existingTool_isUsedUnchangedAndDeleted()
{
    // An owner-only executable already at toolPath before the run.
    QFile tool(toolPath());
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n# placed before the run\n");
    tool.close();
    QFile::setPermissions(tool.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QByteArray seenContent;
    // Reads the tool file once during the run, to see what the run left in it.
    m_rig->host.onYield = [&] {
        QFile f(toolPath());
        if (seenContent.isEmpty() && f.open(QIODevice::ReadOnly))
            seenContent = f.readAll();
    };
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->run.start();
    // The run used the file as found, did not rewrite it, and deleted it at the end.
    QCOMPARE(seenContent, QByteArray("#!/bin/sh\n# placed before the run\n"));
    QCOMPARE(m_tool.calls.size(), 12);
    QVERIFY(!QFile::exists(toolPath()));
}

void SplitRunTest::toolOthersCanWrite_isNeverRun()
{
    QFile tool(toolPath());
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    // The file is writable by others, so the run refuses it: one report at 130, no tagger
    // commands, pieces still written, file left in place.
    QFile::setPermissions(tool.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::WriteOther | QFile::ExeOther);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("130"));
    QVERIFY(m_tool.calls.isEmpty());
    QCOMPARE(fileNames(m_rig->host.outputFolder).size(), 6);
    QVERIFY2(QFile::exists(toolPath()), "a file the run did not trust is left alone");
}

void SplitRunTest::toolPlantedWhileTheRunYields_isNeverRun()
{
    // The tool is written after a yield: a file planted in that moment must not be run.
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    // Plants a file writable by others at toolPath at the first yield where none exists yet.
    m_rig->host.onYield = [] {
        QFile planted(toolPath());
        if (!planted.exists() && planted.open(QIODevice::WriteOnly)) {
            planted.write("#!/bin/sh\n");
            planted.close();
            planted.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                   | QFile::WriteOther | QFile::ExeOther);
        }
    };
    m_rig->run.start();
    // The run notices the planted file and reports at 130 instead of running it.
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("130"));
    QVERIFY(m_tool.calls.isEmpty());
}

void SplitRunTest::pieceWritten_isToldBeforeThePiecesToolCommands()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    QList<qsizetype> commandsBefore;
    // Records how many tagger commands existed when each piece was told.
    m_rig->host.onPieceWritten = [&] { commandsBefore << m_tool.calls.size(); };
    m_rig->run.start();
    // Each piece's pair of commands (copy, delete the backup) comes after it is told.
    QCOMPARE(commandsBefore, (QList<qsizetype>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}));
    QCOMPARE(m_tool.calls.size(), 24);
}

void SplitRunTest::pieceWritten_countsOnlyThePiecesOnDisk_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<int>("written");
    QTest::newRow("nothing in the way") << Obstacle::None << 12;
    // A folder at b_0003.bmp stops one piece of the 12.
    QTest::newRow("folder at one piece's path") << Obstacle::FolderAtAPiecePath << 11;
    // /proc refuses every piece.
    QTest::newRow("output folder unwritable") << Obstacle::UnwritableFolder << 0;
    // The tool is refused, but the pieces are still written.
    QTest::newRow("tool not trusted") << Obstacle::UntrustedTool << 12;
}

void SplitRunTest::pieceWritten_countsOnlyThePiecesOnDisk()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(int, written);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    if (obstacle == Obstacle::FolderAtAPiecePath)
        QVERIFY(QDir().mkpath(m_rig->host.outputFolder + "/b_0003.bmp"));
    if (obstacle == Obstacle::UnwritableFolder)
        m_rig->host.outputFolder = QStringLiteral("/proc"); // unwritable for root too
    if (obstacle == Obstacle::UntrustedTool) {
        QFile tool(toolPath());
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::WriteOther | QFile::ExeOther));
    }
    m_rig->run.start();
    // piecesWritten counts the host's piece-written events, and every case still ends Done.
    QCOMPARE(m_rig->host.piecesWritten, written);
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

QTEST_GUILESS_MAIN(SplitRunTest)
#include "tst_splitrun.moc"
