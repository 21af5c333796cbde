#include "engine/split/splitrun.h"
#include "engine/tool/toolfile.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <unistd.h>

using namespace pantilo;

namespace {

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
    void cells_holdTheirPartOfThePicture();
    void pieceNames_followTheEntryAndFolder_data();
    void pieceNames_followTheEntryAndFolder();
    void numbersPast9999_keepAllDigits();
    void brokenEntries_areReportedAndSkipped_data();
    void brokenEntries_areReportedAndSkipped();
    void unwritableFolder_reportsEveryPiece();
    void columnsAbc_reportsTwiceAndWritesNothing();
    void halfRows_asksForAFifthCellOfFour();
    void qualityErrors_areReportedAtTheJpegStep_data();
    void qualityErrors_areReportedAtTheJpegStep();
    void fieldChangedWhileYielding_takesEffectAtTheNextRead();
    void secondClickDuringRun_isIgnored();
    void entriesAddedDuringRun_areNotSplit();
    void existingTool_isUsedUnchangedAndDeleted();
    void toolOthersCanWrite_isNeverRun();
    void toolPlantedWhileTheRunYields_isNeverRun();

private:
    QString errorStep(int report) const;

    RecordingToolRunner m_tool;
    std::unique_ptr<SplitRunRig> m_rig;
};

void SplitRunTest::init()
{
    m_rig.reset();
    m_tool = RecordingToolRunner();
    m_rig = std::make_unique<SplitRunRig>(m_tool);
}

QString SplitRunTest::errorStep(int report) const
{
    return m_rig->reportSteps().value(report);
}

void SplitRunTest::refusedOptions_showOnlyTheFirstFailure_data()
{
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
    QTest::newRow("folder is a file") << true << "3"
                                      << "2"
                                      << "a.png"
                                      << "Folder does not exist. Please select another folder.";
}

void SplitRunTest::refusedOptions_showOnlyTheFirstFailure()
{
    QFETCH(bool, hasEntry);
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    const QString image = m_rig->box.writeImage("a.png", 30, 20);
    if (hasEntry)
        m_rig->host.entries << image;
    m_rig->host.columns = columns;
    m_rig->host.rows = rows;
    m_rig->host.outputFolder = m_rig->box.path(folder);

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.messages(), QStringList{message});
    QCOMPARE(m_rig->dialogs.shown.first().caption, QStringLiteral("Pantilo"));
    QCOMPARE(m_rig->host.pointer, int(DefaultPointer));
    QVERIFY(!m_rig->run.inProgress());
    QVERIFY(m_tool.commandLines.isEmpty());
    QVERIFY(!QFile::exists(toolPath()));
}

void SplitRunTest::twoEntries_sixPiecesEach_withCommandPairsAndProgress()
{
    m_rig->host.entries << m_rig->box.writeImage("in/Holiday.JPG", 60, 40, "JPEG")
                        << m_rig->box.writeImage("in/beach.png", 30, 20);

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    QCOMPARE(m_rig->host.bar.maximum(), 2);
    QCOMPARE(m_rig->host.bar.values.mid(0, 2), (QList<int>{1, 2}));
    QCOMPARE(m_rig->host.bar.value(), 0);
    QCOMPARE(m_rig->host.bar.text(), QStringLiteral("Progress Bar"));
    QVERIFY(m_rig->host.bar.texts.contains("Processing: Holiday.JPG"));
    QCOMPARE(m_rig->host.pointerHistory, (QList<int>{HourglassPointer, DefaultPointer}));
    QStringList expected;
    for (const QString base : {"Holiday", "beach"})
        for (int n = 1; n <= 6; ++n)
            expected << QStringLiteral("%1_000%2.bmp").arg(base).arg(n);
    expected.sort();
    QCOMPARE(fileNames(m_rig->host.outputFolder), expected);

    QCOMPARE(m_tool.commandLines.size(), 24);
    const QString tool = toolPath();
    const QString piece = m_rig->host.outputFolder + "/Holiday_0001.bmp";
    QCOMPARE(m_tool.commandLines[0], QStringLiteral("\"%1\" -tagsFromFile \"%2\" \"%3\"")
                                         .arg(tool, m_rig->host.entries[0], piece));
    QCOMPARE(m_tool.commandLines[1],
             QStringLiteral("\"%1\" -delete_original! \"%2\"").arg(tool, piece));
    QVERIFY(m_tool.commandLines[23].endsWith("beach_0006.bmp\""));
    QVERIFY(m_tool.styles.count(0) == 24);
    QCOMPARE(m_tool.progressArguments.first(), QStringLiteral("Processing: Holiday.JPG|1|2"));
    QCOMPARE(m_tool.finishCalls, 1);
    QVERIFY2(!QFile::exists(tool), "the tool is deleted at the end of the run");
    QVERIFY(!m_rig->run.inProgress());
}

void SplitRunTest::cells_holdTheirPartOfThePicture()
{
    // 31 × 21 in 2 × 3: cells of 10 × 10; the last column and row of pixels are left out.
    m_rig->host.entries << m_rig->box.writeImage("g.png", 31, 21);
    m_rig->run.start();
    const QImage source = gradientImage(31, 21);
    for (int index = 0; index < 6; ++index) {
        const QImage piece(m_rig->host.outputFolder
                           + QStringLiteral("/g_000%1.bmp").arg(index + 1));
        QCOMPARE(piece.size(), QSize(10, 10));
        const QRect rect((index % 3) * 10, (index / 3) * 10, 10, 10);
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
    QTest::newRow("upper-case extension") << "Holiday.JPG" << true << ""
                                          << "Holiday_0001.bmp";
    QTest::newRow("several dots, jpeg") << "my.beach.photo.png" << false << ""
                                        << "my_0001.jpg";
    QTest::newRow("no extension") << "page" << true << ""
                                  << "page_0001.bmp";
    QTest::newRow("leading dot") << ".hidden.png" << true << ""
                                 << "_0001.bmp";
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
    QVERIFY(m_tool.commandLines.first().endsWith(
        QStringLiteral("\"%1/%2%3\"").arg(m_rig->box.path("out"), folderSuffix, firstPiece)));
}

void SplitRunTest::numbersPast9999_keepAllDigits()
{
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
    QString broken = m_rig->box.path("missing.png");
    if (!name.isEmpty()) {
        m_rig->box.writeFile(name, content);
        broken = m_rig->box.path(name);
    }
    m_rig->host.entries << m_rig->box.writeImage("first.png", 30, 20) << broken
                        << m_rig->box.writeImage("last.png", 30, 20);

    m_rig->run.start();

    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("150"));
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
    const QStringList names = fileNames(m_rig->host.outputFolder);
    QCOMPARE(names.size(), 12);
    QVERIFY(names.contains("first_0006.bmp") && names.contains("last_0006.bmp"));
    QCOMPARE(m_tool.commandLines.size(), 24);
}

void SplitRunTest::unwritableFolder_reportsEveryPiece()
{
    // A folder nobody may write to; for root, whom permissions do not stop, /proc.
    QFile::setPermissions(m_rig->host.outputFolder, QFile::ReadOwner | QFile::ExeOwner);
    const bool root = ::geteuid() == 0;
    if (root)
        m_rig->host.outputFolder = QStringLiteral("/proc");
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports().size(), 6);
    if (!root)
        QVERIFY(m_rig->dialogs.errorReports().first().startsWith("Permission denied"));
    for (int report = 0; report < 6; ++report)
        QCOMPARE(errorStep(report), QStringLiteral("168"));
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
    QFile::setPermissions(m_rig->box.path("out"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SplitRunTest::columnsAbc_reportsTwiceAndWritesNothing()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->host.columns = QStringLiteral("abc");
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports().size(), 2);
    QVERIFY(m_rig->dialogs.errorReports()[0].startsWith("Type mismatch"));
    QCOMPARE(errorStep(0), QStringLiteral("108"));
    QVERIFY(m_rig->dialogs.errorReports()[1].startsWith("Invalid property value"));
    QCOMPARE(errorStep(1), QStringLiteral("116"));
    QVERIFY(fileNames(m_rig->host.outputFolder).isEmpty());
    QVERIFY(m_tool.commandLines.isEmpty());
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void SplitRunTest::halfRows_asksForAFifthCellOfFour()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 20, 20);
    m_rig->host.rows = QStringLiteral("2.5");
    m_rig->host.columns = QStringLiteral("2");
    m_rig->run.start();
    QCOMPARE(m_rig->cutter.rows(), qint16(2));
    QCOMPARE(fileNames(m_rig->host.outputFolder).size(), 4);
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("168"));
    QCOMPARE(m_tool.commandLines.size(), 10); // the tool still runs for the fifth piece
}

void SplitRunTest::qualityErrors_areReportedAtTheJpegStep_data()
{
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("description");
    QTest::newRow("not a number") << "abc"
                                  << "Type mismatch";
    QTest::newRow("above a byte") << "300"
                                  << "Overflow";
    QTest::newRow("negative") << "-5"
                              << "Overflow";
}

void SplitRunTest::qualityErrors_areReportedAtTheJpegStep()
{
    QFETCH(QString, quality);
    QFETCH(QString, description);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->host.bmp = false;
    m_rig->host.quality = quality;
    m_rig->host.rows = m_rig->host.columns = QStringLiteral("1");
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QVERIFY(m_rig->dialogs.errorReports()[0].startsWith(description));
    QCOMPARE(errorStep(0), QStringLiteral("172"));
    QVERIFY(fileNames(m_rig->host.outputFolder).isEmpty());
}

void SplitRunTest::fieldChangedWhileYielding_takesEffectAtTheNextRead()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20)
                        << m_rig->box.writeImage("b.png", 30, 20);
    m_rig->host.onYield = [this] {
        if (m_rig->host.bar.value() == 2) // entry 2 has started
            m_rig->host.columns = QStringLiteral("1");
    };
    m_rig->run.start();
    const QStringList names = fileNames(m_rig->host.outputFolder);
    QCOMPARE(names.filter("a_").size(), 6);
    QCOMPARE(names.filter("b_").size(), 2);
    QCOMPARE(QImage(m_rig->host.outputFolder + "/b_0001.bmp").width(), 10); // the grid is kept
}

void SplitRunTest::secondClickDuringRun_isIgnored()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    int clicks = 0;
    m_rig->host.onYield = [&] {
        if (clicks++ == 3)
            m_rig->run.start();
    };
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Done."});
    QCOMPARE(m_tool.commandLines.size(), 12);
}

void SplitRunTest::entriesAddedDuringRun_areNotSplit()
{
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    const QString late = m_rig->box.writeImage("late.png", 30, 20);
    m_rig->host.onYield = [&] {
        if (m_rig->host.bar.value() == 1 && m_rig->host.entries.size() == 1) // entry 1 has started
            m_rig->host.entries << late;
    };
    m_rig->run.start();
    QCOMPARE(fileNames(m_rig->host.outputFolder).filter("late").size(), 0);
    QCOMPARE(m_rig->host.bar.maximum(), 1);
}

void SplitRunTest::existingTool_isUsedUnchangedAndDeleted()
{
    QFile tool(toolPath());
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n# placed before the run\n");
    tool.close();
    QFile::setPermissions(tool.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QByteArray seenContent;
    m_rig->host.onYield = [&] {
        QFile f(toolPath());
        if (seenContent.isEmpty() && f.open(QIODevice::ReadOnly))
            seenContent = f.readAll();
    };
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->run.start();
    QCOMPARE(seenContent, QByteArray("#!/bin/sh\n# placed before the run\n"));
    QCOMPARE(m_tool.commandLines.size(), 12);
    QVERIFY(!QFile::exists(toolPath()));
}

void SplitRunTest::toolOthersCanWrite_isNeverRun()
{
    QFile tool(toolPath());
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    QFile::setPermissions(tool.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::WriteOther | QFile::ExeOther);
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
    m_rig->run.start();
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("130"));
    QVERIFY(m_tool.commandLines.isEmpty());
    QCOMPARE(fileNames(m_rig->host.outputFolder).size(), 6);
    QVERIFY2(QFile::exists(toolPath()), "a file the run did not trust is left alone");
}

void SplitRunTest::toolPlantedWhileTheRunYields_isNeverRun()
{
    // The tool is written after a yield: a file planted in that moment must not be run.
    m_rig->host.entries << m_rig->box.writeImage("a.png", 30, 20);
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
    QCOMPARE(m_rig->dialogs.errorReports().size(), 1);
    QCOMPARE(errorStep(0), QStringLiteral("130"));
    QVERIFY(m_tool.commandLines.isEmpty());
}

QTEST_GUILESS_MAIN(SplitRunTest)
#include "tst_splitrun.moc"
