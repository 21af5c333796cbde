#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/piecetagger.h"
#include "engine/tool/toolfile.h"
#include "tests/support/faketool.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace pantilo;

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tool that tags pieces as the file tool does (" tagged" at their end, through a temporary
// file and a backup), but hangs, once its temporary files are written, on a tag copy from a
// source whose name holds "slow". It hangs in the shell itself (a read from a pipe nobody
// writes), so that ending it leaves no process of it behind. Each command's arguments are a
// line of the log.
bool installHangingTool(const QString& path, const QString& pipe, const QString& log)
{
    return FakeTool::installBashScript(path, QStringLiteral(R"SCRIPT(act() {
    printf '%s\n' "$*" >> '@LOG@'
    case "$1" in
    -tagsFromFile)
        local pieces=("${@:3}") piece
        for piece in "${pieces[@]}"; do
            case "$piece" in -*) continue ;; esac
            cp -- "$piece" "${piece}_exiftool_tmp"
            printf ' tagged' >> "${piece}_exiftool_tmp"
        done
        case "$2" in *slow*) read -r -t 600 <> '@PIPE@' ;; esac
        for piece in "${pieces[@]}"; do
            case "$piece" in -*) continue ;; esac
            mv -- "$piece" "${piece}_original"
            mv -- "${piece}_exiftool_tmp" "$piece"
        done ;;
    -delete_original!)
        local piece
        for piece in "${@:2}"; do rm -f -- "${piece}_original"; done ;;
    esac
}
[ -p '@PIPE@' ] || mkfifo '@PIPE@'
if [ "$1" = -stay_open ]; then
    serve_session
fi
act "$@"
)SCRIPT")
                                                 .replace(QStringLiteral("@PIPE@"), pipe)
                                                 .replace(QStringLiteral("@LOG@"), log));
}

} // namespace

// A tool command that runs past its time limit is ended; the copy is reported once for its
// entry, the pieces come out whole and untagged under their names, and the run goes on with
// the tool started afresh.
class ToolTimeLimitTest : public QObject {
    Q_OBJECT

private slots:
    void commandPastItsLimit_endsTheToolAndTheRunGoesOn_data();
    void commandPastItsLimit_endsTheToolAndTheRunGoesOn();
};

void ToolTimeLimitTest::commandPastItsLimit_endsTheToolAndTheRunGoesOn_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("session, the first entry hangs") << true << QStringList{"slow.jpg", "quick.jpg"};
    QTest::newRow("session, a later entry hangs")
        << true << QStringList{"quick.jpg", "slow.jpg", "later.jpg"};
    QTest::newRow("session, png pieces") << true << QStringList{"slow.png", "quick.png"};
    QTest::newRow("one process per command") << false << QStringList{"slow.jpg", "quick.jpg"};
}

void ToolTimeLimitTest::commandPastItsLimit_endsTheToolAndTheRunGoesOn()
{
    QFETCH(bool, session);
    QFETCH(QStringList, entries);
    ExifToolRunner runner;
    TaggingOptions options;
    options.sessionAllowed = session;
    options.timeLimit = CommandTimeLimit{2000, 0};
    runner.setOptions(options);
    SplitRunRig rig(runner);
    const QString log = rig.box.path(QStringLiteral("commands.log"));
    QVERIFY(installHangingTool(toolPath(), rig.box.path(QStringLiteral("pipe")), log));
    for (const QString& name : std::as_const(entries))
        rig.host.entries << rig.box.writeImage(name, 60, 40,
                                               name.endsWith(".png") ? "PNG" : "JPEG");
    rig.host.bmp = false;
    rig.host.png = entries.first().endsWith(QLatin1String(".png"));
    rig.host.rows = QStringLiteral("2");
    rig.host.columns = QStringLiteral("2");

    rig.start();

    QCOMPARE(rig.reportDescriptions(),
             QStringList{metadataNotCopied(QStringLiteral("the tool took too long"))});
    const QString slow = entries.filter(QStringLiteral("slow")).first();
    QCOMPARE(rig.reportBarTexts, QStringList{QStringLiteral("Processing: ") + slow});
    QVERIFY(rig.lastMessage().startsWith(QLatin1String("Done")));
    // Once ended, the tool is given nothing of that source again, not even a backup delete.
    const QStringList slowCommands =
        QString::fromUtf8(contentsOf(log)).split(u'\n').filter(QStringLiteral("slow"));
    QCOMPARE(slowCommands.size(), 1);
    QVERIFY2(slowCommands.first().startsWith(QLatin1String("-tagsFromFile")),
             qPrintable(slowCommands.first()));
    QCOMPARE(runner.sessionProcessId(), 0);
    const QStringList names = rig.outputNames();
    QCOMPARE(names.size(), 4 * entries.size()); // no working file or backup is left
    for (const QString& name : names) {
        const QString path = rig.host.outputFolder + u'/' + name;
        QVERIFY2(!QImage(path).isNull(), qPrintable(name + QStringLiteral(" is not whole")));
        const bool tagged = contentsOf(path).endsWith(" tagged");
        QVERIFY2(tagged != name.startsWith(QLatin1String("slow")), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(ToolTimeLimitTest)
#include "tst_tooltimelimit.moc"
