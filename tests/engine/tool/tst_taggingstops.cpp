#include "engine/platform/stopnow.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"
#include "tests/support/faketool.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace pantilo;

// A run stopped while the tool works: whatever the moment, a piece is seen under its name
// only with its tags, nothing is left under hidden names, and a command the stop ended is
// no failure of the tool's.

namespace {

// The moment of a stop, judged at each yield of the run.
using StopMoment = std::function<bool(const SplitRunRig&)>;

bool anyName(const SplitRunRig& rig, const std::function<bool(const QString&)>& test)
{
    const QStringList names = rig.outputNames();
    return std::any_of(names.cbegin(), names.cend(), test);
}

bool copyInHand(const SplitRunRig& rig)
{
    return anyName(
        rig, [](const QString& name) { return name.endsWith(QLatin1String("_exiftool_tmp")); });
}

bool pieceNamed(const SplitRunRig& rig)
{
    return anyName(rig, [](const QString& name) { return !name.startsWith(u'.'); });
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(StopMoment)

class TaggingStopsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearStopNow(); }
    void cleanup() { clearStopNow(); }
    void stopAtAnyMoment_namesOnlyTaggedPieces_data();
    void stopAtAnyMoment_namesOnlyTaggedPieces();
};

void TaggingStopsTest::stopAtAnyMoment_namesOnlyTaggedPieces_data()
{
    QTest::addColumn<StopMoment>("moment");
    QTest::addColumn<bool>("fromTheWindow"); // Esc or a close: the run is asked too; else a signal

    const StopMoment start = [](const SplitRunRig& rig) { return rig.host.piecesWritten > 0; };
    const StopMoment secondPicture = [](const SplitRunRig& rig) {
        return rig.host.bar.text() == QLatin1String("Processing: b.jpg");
    };
    const StopMoment laterCopy = [](const SplitRunRig& rig) {
        return copyInHand(rig) && pieceNamed(rig);
    };
    QTest::newRow("Esc while the tool starts") << start << true;
    QTest::newRow("signal while the tool starts") << start << false;
    QTest::newRow("Esc during the first copy") << StopMoment(copyInHand) << true;
    QTest::newRow("signal during the first copy") << StopMoment(copyInHand) << false;
    QTest::newRow("Esc once a piece is named") << StopMoment(pieceNamed) << true;
    QTest::newRow("signal during a later batch") << laterCopy << false;
    QTest::newRow("window closing at the second picture") << secondPicture << true;
}

void TaggingStopsTest::stopAtAnyMoment_namesOnlyTaggedPieces()
{
    QFETCH(StopMoment, moment);
    QFETCH(bool, fromTheWindow);
    SplitRunRig* running = nullptr;
    // The tool's waits yield as the window's event loop does, where Esc arrives.
    ExifToolRunner runner([&] { running->host.yield(); });
    SplitRunRig rig(runner);
    running = &rig;
    // Slowed: the session takes a while to load, each copy a while to write.
    QVERIFY(
        FakeTool::installFileTool(toolPath(), true, QStringLiteral("0.2"), QStringLiteral("0.4")));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        rig.host.entries << rig.box.writeImage(QLatin1String(name), 200, 150, "JPEG");
    rig.host.bmp = false;
    rig.host.rows = QStringLiteral("2");
    rig.host.columns = QStringLiteral("2");
    rig.host.onYield = [&] {
        if (stopNowRequested() || !moment(rig))
            return;
        if (fromTheWindow)
            rig.run.requestStop();
        requestStopNow();
    };
    rig.host.onPieceWritten = rig.host.onYield;

    rig.start();

    QVERIFY(stopNowRequested());
    QVERIFY(rig.lastMessage().startsWith(QLatin1String("Stopped after")));
    QCOMPARE(rig.reportDescriptions(), QStringList());
    QCOMPARE(runner.sessionProcessId(), 0);
    for (const QString& name : rig.outputNames()) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name + QStringLiteral(" is left")));
        const QByteArray piece = contentsOf(rig.host.outputFolder + u'/' + name);
        QVERIFY2(piece.endsWith(" tagged"), qPrintable(name + QStringLiteral(" is untagged")));
    }
}

QTEST_GUILESS_MAIN(TaggingStopsTest)
#include "tst_taggingstops.moc"
