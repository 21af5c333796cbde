/*
 * Checks that an ExifTool session ends each command's output only at that command's own "{readyN}"
 * line, even when the answer or the echoed arguments hold text that looks like an end line. A bash
 * script is installed as the tool. It gathers argument lines until an "-execute" line and then
 * prints those arguments, the test row's lines and the end line for that command. The test sends
 * two commands before waiting. It waits only on the second, then takes each command's output by
 * its serial and checks that the two outputs did not bleed into each other.
 */
#include "engine/tool/exiftoolsession.h"
#include "engine/tool/toollauncher.h"
#include "tests/support/faketool.h"
#include "tests/support/sandbox.h"

#include <QTest>

using namespace pantilo;

// A tool session: where each command's answer ends, whatever the answers hold.

namespace {

// Answers each command with its arguments, one a line, and the lines the row gives
// ("@N@" stands for the command's own number, "@NEXT@" for the next one's), then its end line.
QString echoingTool(const QString& lines)
{
    // The placeholders become shell expansions, so the script prints whatever number follows
    // "-execute". For example, "{ready@N@}x" becomes "{ready$n}x" and prints "{ready3}x" for
    // "-execute3". The text goes inside double quotes in the script, where $n and $((n + 1))
    // expand and braces stay literal.
    QString printed = lines;
    printed.replace(QStringLiteral("@N@"), QStringLiteral("$n"))
        .replace(QStringLiteral("@NEXT@"), QStringLiteral("$((n + 1))"));
    // The number after "-execute" becomes n. Argument lines pile up until that line and are
    // cleared after each answer, so each answer echoes only its own arguments. A "-stay_open" line
    // makes the script exit.
    return QStringLiteral(R"(n=0
act() { :; }
while IFS= read -r line; do
    case "$line" in
    -execute*)
        n=${line#-execute}
        printf '%s\n' "${arguments[@]}"
        printf '%s' ")")
           + printed + QStringLiteral(R"("
        printf '{ready%s}\n' "$n"
        arguments=() ;;
    -stay_open) exit 0 ;;
    *) arguments+=("$line") ;;
    esac
done
)");
}

} // namespace

class ExifToolSessionTest : public QObject {
    Q_OBJECT

private slots:
    void answers_endOnlyAtTheirOwnEndLine_data();
    void answers_endOnlyAtTheirOwnEndLine();
};

// Each row puts mark-like text where a splitter that looked for "{ready" loosely would stop too
// early: inside a line, with text after it, without a number, with the next command's number, or
// with unrelated numbers.
void ExifToolSessionTest::answers_endOnlyAtTheirOwnEndLine_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("own mark inside a line") << QStringLiteral("Warning: x - a{ready@N@}.png\n");
    QTest::newRow("own mark followed on its line") << QStringLiteral("{ready@N@}x\n");
    QTest::newRow("bare mark alone") << QStringLiteral("{ready}\n");
    QTest::newRow("next command's mark alone") << QStringLiteral("{ready@NEXT@}\n");
    QTest::newRow("small marks alone") << QStringLiteral("{ready1}\n{ready9999}\n");
}

void ExifToolSessionTest::answers_endOnlyAtTheirOwnEndLine()
{
    QFETCH(QString, answer);
    SandBox box;
    const QString tool = box.path(QStringLiteral("exiftool"));
    QVERIFY(FakeTool::installBashScript(tool, echoingTool(answer)));
    const ToolLauncher launcher(tool);
    ExifToolSession session;
    QVERIFY(session.start(launcher));

    // Values and names holding marks and line breaks are sent as they are.
    const QStringList first{QStringLiteral("-Comment={ready1}"), QStringLiteral("{ready}.png")};
    const QStringList second{QStringLiteral("-Title=x"), QStringLiteral("b.png")};
    // Both commands are sent before any wait, so their answers arrive back to back in one stream.
    // Waiting on the second alone must still leave the first one's output separable.
    const int firstSerial = session.send(first, true);
    const int secondSerial = session.send(second, true);
    CommandWait wait([] {});
    QVERIFY(session.wait(secondSerial, wait));

    // For the first command, "@NEXT@" becomes the second's serial. This matches the script's n + 1
    // because the two serials follow one another, so that mark really does appear in the stream
    // before the second command's own end.
    QString expected = answer;
    expected.replace(QStringLiteral("@N@"), QString::number(firstSerial))
        .replace(QStringLiteral("@NEXT@"), QString::number(secondSerial));
    // The expected output is the echoed argument lines, each ending in a newline, followed by the
    // row's lines. The command's own end line is not part of what takeOutput returns.
    QCOMPARE(QString::fromUtf8(session.takeOutput(firstSerial)),
             first.join(u'\n') + u'\n' + expected);
    expected = answer;
    // For the second command, "@NEXT@" names a serial that is never sent, so that mark must be
    // taken as plain text as well.
    expected.replace(QStringLiteral("@N@"), QString::number(secondSerial))
        .replace(QStringLiteral("@NEXT@"), QString::number(secondSerial + 1));
    QCOMPARE(QString::fromUtf8(session.takeOutput(secondSerial)),
             second.join(u'\n') + u'\n' + expected);
}

QTEST_GUILESS_MAIN(ExifToolSessionTest)
#include "tst_exiftoolsession.moc"
