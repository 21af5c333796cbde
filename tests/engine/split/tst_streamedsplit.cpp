#include "engine/platform/stopnow.h"
#include "engine/split/splitrun.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pantilo;

Q_DECLARE_METATYPE(jpegfixture::Layout)

// A split run over JPEG entries, which the cutter streams: failures reach the run's error
// report at the steps a user knows, and nothing else about the run changes.
class StreamedSplitTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void truncatedJpeg_isReportedAtTheDecodeStepAndSkipped();
    void jpegCutShortDuringTheRun_isReportedOnceAndTheRestSkipped_data();
    void jpegCutShortDuringTheRun_isReportedOnceAndTheRestSkipped();
    void stopRequestDuringDecoding_endsTheRunAsStopped_data();
    void stopRequestDuringDecoding_endsTheRunAsStopped();

private:
    QString writeJpeg(const QString& name, int quality = 85);
    QStringList pieces() const
    {
        return QDir(m_rig->host.outputFolder).entryList(QDir::Files, QDir::Name);
    }

    RecordingTagger m_tool;
    std::unique_ptr<SplitRunRig> m_rig;
};

void StreamedSplitTest::init()
{
    m_rig.reset();
    m_tool = RecordingTagger();
    m_rig = std::make_unique<SplitRunRig>(m_tool);
}

QString StreamedSplitTest::writeJpeg(const QString& name, int quality)
{
    const QString path = m_rig->box.path(name);
    const QImage picture = jpegfixture::detailedImage(300, 200);
    jpegfixture::write(path, jpegfixture::encode(picture, jpegfixture::Layout::Colour420, quality));
    return path;
}

void StreamedSplitTest::truncatedJpeg_isReportedAtTheDecodeStepAndSkipped()
{
    const QString cut = writeJpeg("cut.jpg");
    QVERIFY(QFile::resize(cut, QFileInfo(cut).size() / 2));
    m_rig->host.entries << writeJpeg("first.jpg") << cut << writeJpeg("last.jpg");

    m_rig->run.start();

    const QStringList reports = m_rig->dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().startsWith(QLatin1String("Invalid picture\r\n")));
    QVERIFY(reports.first().contains(QLatin1String("PushButton2_Click at line 150\r")));
    QCOMPARE(pieces().size(), 12);
    QVERIFY(!pieces().contains(QLatin1String("cut_0001.bmp")));
    QCOMPARE(int(m_tool.calls.size()), 24);
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void StreamedSplitTest::jpegCutShortDuringTheRun_isReportedOnceAndTheRestSkipped_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QString>("step");
    QTest::newRow("bmp pieces") << true << "168";
    QTest::newRow("jpeg pieces") << false << "172";
}

void StreamedSplitTest::jpegCutShortDuringTheRun_isReportedOnceAndTheRestSkipped()
{
    QFETCH(bool, bmp);
    QFETCH(QString, step);
    m_rig->host.bmp = bmp;
    const QString changing = writeJpeg("changing.jpg", 95);
    m_rig->host.entries << changing << writeJpeg("last.jpg");
    // Someone cuts the file short while the run yields before its first piece.
    bool cut = false;
    m_rig->host.onYield = [&] {
        if (!cut && m_rig->host.bar.text() == QLatin1String("Processing: changing.jpg")
            && m_rig->host.yields > 3) {
            cut = QFile::resize(changing, 1000);
        }
    };

    m_rig->run.start();

    QVERIFY(cut);
    const QStringList reports = m_rig->dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().startsWith(QLatin1String("Invalid picture\r\n")));
    QVERIFY(reports.first().contains(QStringLiteral(" at line %1\r").arg(step)));
    const QString extension = bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    QVERIFY(!pieces().contains(QStringLiteral("changing_0001") + extension));
    QCOMPARE(pieces().size(), 6); // all of last.jpg's
    // No tool command for the piece never written, nor for any later piece.
    QCOMPARE(int(m_tool.calls.size()), 12);
    QCOMPARE(m_rig->dialogs.messages().last(), QStringLiteral("Done."));
}

void StreamedSplitTest::stopRequestDuringDecoding_endsTheRunAsStopped_data()
{
    QTest::addColumn<jpegfixture::Layout>("layout");
    // The decoder meets the request while the picture is loaded (a progressive file is read
    // whole then) or at its first band.
    QTest::newRow("progressive, while loading") << jpegfixture::Layout::Progressive;
    QTest::newRow("sequential, at the first piece") << jpegfixture::Layout::Colour420;
}

// A stop requested from outside the run (a signal, the window's Esc) while the decoder works
// ends the run as the run's own stop does: no report, no piece, how far it came.
void StreamedSplitTest::stopRequestDuringDecoding_endsTheRunAsStopped()
{
    QFETCH(jpegfixture::Layout, layout);
    const QString path = m_rig->box.path("photo.jpg");
    jpegfixture::write(path, jpegfixture::encode(jpegfixture::detailedImage(300, 200), layout));
    m_rig->host.entries << path << writeJpeg("later.jpg");
    m_rig->host.rows = QStringLiteral("2");
    m_rig->host.columns = QStringLiteral("2");
    clearStopNow();
    m_rig->host.onYield = [] { requestStopNow(); };

    m_rig->run.start();
    clearStopNow();

    QCOMPARE(m_rig->dialogs.errorReports(), QStringList());
    QCOMPARE(pieces(), QStringList());
    QCOMPARE(m_rig->dialogs.messages(), QStringList{"Stopped after 0 of 8 pieces."});
}

QTEST_GUILESS_MAIN(StreamedSplitTest)
#include "tst_streamedsplit.moc"
