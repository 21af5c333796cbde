/*
 * Tests the running of an external program and the wait for it to end. runProcessAndWait yields
 * once per poll. runProcessAndWaitWithProgress also drives a progress bar, and CommandWait holds
 * the per-poll logic both of them use. Small shell scripts in a sandbox stand in for tools, and
 * runPolls drives a CommandWait with an end check that counts calls, so exact poll counts can be
 * tested without sleeping. The tests cover exit codes, argument passing, start failures, the wait
 * text and value a bar receives over the polls, yields per poll, errors thrown by the bar or the
 * yield, and the stop-now request. The stop-now flag is shared state that the last test clears
 * with a scope guard.
 */
#include "engine/errors/runtimeerror.h"
#include "engine/platform/stopnow.h"
#include "engine/tool/processwait.h"
#include "tests/support/fakesplithost.h"
#include "tests/support/sandbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <signal.h>

using namespace pantilo;

namespace {

// Writes an executable shell script and returns its path.
QString writeScript(const SandBox& box, const QString& name, const QByteArray& body)
{
    // The "#!/bin/sh" line and the owner read, write and execute bits are what let the process
    // start the file. Tests that need a start failure use other files instead.
    const QString path = box.path(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

ToolCommand commandFor(const QString& program, const QStringList& arguments = {})
{
    // The command is built from the program path twice, once wrapped in double quotes and once
    // bare, followed by the arguments.
    return ToolCommand{QStringLiteral("\"%1\"").arg(program), program, arguments};
}

// Runs a wait whose command ends after the given number of polls, without sleeping.
void runPolls(CommandWait& wait, int pollsUntilEnd)
{
    int reads = 0;
    // The end check counts calls, so it turns true on poll number pollsUntilEnd. The second
    // callable receives an int that these tests ignore.
    wait.run([&] { return ++reads >= pollsUntilEnd; }, [](int) {});
}

// A bar whose every change fails, as a closed vendor control may.
class FailingBar : public FakeProgressBar {
public:
    // Both changes throw the same RuntimeError, so any write to the bar fails from the very first
    // one.
    void setText(const QString&) override { throw RuntimeError(Overflow); }
    void setValue(int) override { throw RuntimeError(Overflow); }
};

QStringList numbered(const QString& prefix, int first, int last)
{
    // Appends first through last to the prefix. For example, ("x", 0, 3) gives x0, x1, x2 and x3.
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts << prefix + QString::number(n);
    return texts;
}

} // namespace

class ProcessWaitTest : public QObject {
    Q_OBJECT
private slots:
    void exitCode_isReturned();
    void arguments_arriveWhole_data();
    void arguments_arriveWhole();
    void startFailure_returnsErrorCodeAtOnce_data();
    void startFailure_returnsErrorCodeAtOnce();
    void shortRun_leavesTextAndValue();
    void waitText_fromThe50thPoll_data();
    void waitText_fromThe50thPoll();
    void creepingValue_stepsEvery150PollsUpToItsCap_data();
    void creepingValue_stepsEvery150PollsUpToItsCap();
    void plainWait_yieldsOncePerPoll();
    void failingBar_waitsForTheEndThenRaises();
    void failingYield_stillWaitsForTheProcess();
    void windowClosingDuringAWait_leavesAtOnce();
    void stopNow_endsTheCommandAtOnce_data();
    void stopNow_endsTheCommandAtOnce();
};

void ProcessWaitTest::exitCode_isReturned()
{
    SandBox box;
    const QString tool = writeScript(box, QStringLiteral("tool"), "exit 7");
    // The script's exit status, 7, comes back unchanged from both forms of the wait.
    QCOMPARE(runProcessAndWait(commandFor(tool), [] {}), 7);
    FakeProgressBar bar;
    QCOMPARE(
        runProcessAndWaitWithProgress(commandFor(tool), &bar, QStringLiteral("x"), 1, 1, [] {}), 7);
}

void ProcessWaitTest::arguments_arriveWhole_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("quote and spaces") << QStringLiteral("/tmp/my \"best\" photo.jpg");
    QTest::newRow("leading dash") << QStringLiteral("-delete_original!");
    QTest::newRow("shell characters") << QStringLiteral("a'b$(touch x);c`d`|e&f>g*");
    QTest::newRow("non-ASCII letters") << QStringLiteral("Ölfarben – Überfahrt 東京.jpg");
    QTest::newRow("line break") << QStringLiteral("two\nlines");
    QTest::newRow("percent codes") << QStringLiteral("50%d %f.jpg");
}

void ProcessWaitTest::arguments_arriveWhole()
{
    QFETCH(QString, argument);
    SandBox box;
    // Writes each argument followed by a NUL byte into a file next to the script. This lets the
    // test compare the exact bytes received, including newlines and non-ASCII text in UTF-8.
    const QString tool = writeScript(box, QStringLiteral("tool"),
                                     "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/arguments\"");
    runProcessAndWait(commandFor(tool, {QStringLiteral("first"), argument}), [] {});

    QFile record(box.path(QStringLiteral("arguments")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll(), "first" + QByteArray(1, '\0') + argument.toUtf8() + '\0');
    // The "$(touch x)" text in one row would create x if the arguments had passed through a shell.
    QVERIFY(!QFile::exists(box.path(QStringLiteral("x"))));
}

void ProcessWaitTest::startFailure_returnsErrorCodeAtOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<qint32>("result");
    QTest::newRow("no file") << "absent" << qint32(0x80040035);       // 53 + 0x80040000
    QTest::newRow("not executable") << "plain" << qint32(0x80040046); // 70 + 0x80040000
    // A folder fails to start with the same code as a file that is not executable.
    QTest::newRow("a folder") << "folder" << qint32(0x80040046);
}

void ProcessWaitTest::startFailure_returnsErrorCodeAtOnce()
{
    QFETCH(QString, program);
    QFETCH(qint32, result);
    SandBox box;
    // Creates an empty regular file "plain" and a folder "folder". "absent" is never created.
    box.fill({QStringLiteral("plain"), QStringLiteral("folder/")});
    FakeProgressBar bar;
    int yields = 0;

    const qint32 returned =
        runProcessAndWaitWithProgress(commandFor(box.path(program)), &bar,
                                      QStringLiteral("Processing: a.jpg"), 1, 1, [&] { ++yields; });
    QCOMPARE(returned, result);
    // A start failure gives a negative code straight away: no yields are made and the bar gets no
    // text.
    QVERIFY(returned < 0);
    QCOMPARE(yields, 0);
    QVERIFY(bar.texts.isEmpty());
    QCOMPARE(runProcessAndWait(commandFor(box.path(program))), result);
}

void ProcessWaitTest::shortRun_leavesTextAndValue()
{
    SandBox box;
    const QString tool = writeScript(box, QStringLiteral("tool"), "exit 0");
    FakeProgressBar bar;
    // The bar starts at value 3, and the record of values is cleared so that only changes made by
    // the run are seen.
    bar.setValue(3);
    bar.values.clear();

    runProcessAndWaitWithProgress(commandFor(tool), &bar, QStringLiteral("Processing: a.jpg"), 3, 4,
                                  [] {});
    // A run that ends before the 50th poll sets only the given text, once, and never touches the
    // value.
    QCOMPARE(bar.texts, QStringList{QStringLiteral("Processing: a.jpg")});
    QVERIFY(bar.values.isEmpty());
}

void ProcessWaitTest::waitText_fromThe50thPoll_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("restored");
    QTest::newRow("with text") << "Processing: Holiday.JPG"
                               << "Processing: Holiday.JPG, Please wait.. "
                               << "Processing: Holiday.JPG";
    QTest::newRow("empty text") << ""
                                << "Please wait.. "
                                << "Progress Bar";
}

void ProcessWaitTest::waitText_fromThe50thPoll()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QFETCH(QString, restored);
    FakeProgressBar bar;
    // The bar is given the text, a starting value of 2 and a count of 4.
    CommandWait wait([] {}, &bar, given, 2, 4);

    // From poll 50 onward, each poll shows the wait text with a counter: polls 50 to 53 give
    // counters 0 to 3. When the run ends, the text is set back to the given one, or to "Progress
    // Bar" when the given text was empty.
    runPolls(wait, 53);
    QCOMPARE(wait.polls(), 53);
    QCOMPARE(bar.texts, numbered(shown, 0, 3) << restored);
    QCOMPARE(bar.values, QList<int>{2}); // the first creep, at the 50th poll
    QCOMPARE(bar.value(), 2);            // not set back
}

void ProcessWaitTest::creepingValue_stepsEvery150PollsUpToItsCap_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("values");
    // count 4: step 2.5 → 2 (half to even), cap 25 + 2 − 2 = 25
    QTest::newRow("count 4 value 2")
        << 2 << 4 << QList<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25, 25};
    // count 3: step 3.33 → 3, cap 33.33 + 1 − 3 → 31
    QTest::newRow("count 3 value 1")
        << 1 << 3 << QList<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 31, 31, 31};
    // count 40: step 0.25 → 0, so the value stays
    QTest::newRow("count 40 value 7") << 7 << 40 << QList<int>(14, 7);
    // count 0: nothing to share out, only the text moves
    QTest::newRow("count 0") << 5 << 0 << QList<int>();
}

void ProcessWaitTest::creepingValue_stepsEvery150PollsUpToItsCap()
{
    QFETCH(int, value);
    QFETCH(int, count);
    QFETCH(QList<int>, values);
    FakeProgressBar bar;
    CommandWait wait([] {}, &bar, QStringLiteral("t"), value, count);

    // 2000 polls give wait texts on polls 50 through 2000, which is 1951 of them, plus the
    // restored text. The value creeps at poll 50 and every 150 polls after that, giving 14 creeps.
    // The first creep writes the starting value, and each later one adds the step until the cap is
    // reached.
    runPolls(wait, 50 + 13 * 150);
    QCOMPARE(bar.values, values);
    QCOMPARE(bar.texts.size(), 13 * 150 + 1 + 1);
    QCOMPARE(bar.texts.last(), QStringLiteral("t"));
}

void ProcessWaitTest::plainWait_yieldsOncePerPoll()
{
    int yields = 0;
    CommandWait plain([&] { ++yields; });
    // Without a bar or count, the wait yields once per poll.
    runPolls(plain, 5);
    QCOMPARE(yields, 5);

    yields = 0;
    CommandWait withoutBar([&] { ++yields; }, nullptr, QString(), 0, 1);
    // With a count but no bar, the wait yields twice per poll: 5 polls give 10 yields.
    runPolls(withoutBar, 5);
    QCOMPARE(yields, 10);

    yields = 0;
    FakeProgressBar bar;
    CommandWait withBar([&] { ++yields; }, &bar, QString(), 0, 1);
    // With a bar it yields four times per poll, so polls 1 to 49 give 196 yields and poll 50, the
    // first to show the wait text, gives 6.
    runPolls(withBar, 50);
    QCOMPARE(yields, 49 * 4 + 6); // two more yields on the polls that show the wait text
}

void ProcessWaitTest::failingBar_waitsForTheEndThenRaises()
{
    FailingBar bar;
    CommandWait wait([] {}, &bar, QStringLiteral("t"), 0, 1);
    int reads = 0;
    try {
        // The bar first fails on poll 50. The wait keeps polling until the command ends at poll 80
        // and only then throws the bar's error, so reads must reach 80.
        wait.run([&] { return ++reads >= 80; }, [](int) {});
        QFAIL("the bar's error was swallowed");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(Overflow));
    }
    QCOMPARE(reads, 80);
}

void ProcessWaitTest::failingYield_stillWaitsForTheProcess()
{
    SandBox box;
    // The script sleeps and then leaves a file behind. The file's existence after the call shows
    // that the wait outlived the failing yield.
    const QString tool =
        writeScript(box, QStringLiteral("tool"), "sleep 0.3; touch \"$(dirname \"$0\")/finished\"");
    int yields = 0;
    const auto failingYield = [&] {
        ++yields;
        throw RuntimeError(DivisionByZero);
    };
    QVERIFY_THROWS_EXCEPTION(RuntimeError, runProcessAndWait(commandFor(tool), failingYield));
    QVERIFY(QFile::exists(box.path(QStringLiteral("finished"))));
    // After the yield has thrown once, it is not called again while the wait finishes.
    QCOMPARE(yields, 1);
}

void ProcessWaitTest::windowClosingDuringAWait_leavesAtOnce()
{
    // Closing the window mid-run makes the yield throw something that is not a run-time
    // error: the wait must end then, not when a tool that may never end has ended.
    struct WindowClosed {};
    SandBox box;
    // exec replaces the shell with sleep, so the tool would run for ten minutes unless the wait
    // leaves early.
    const QString tool = writeScript(box, QStringLiteral("tool"), "exec sleep 600");
    int yields = 0;
    const auto closingYield = [&] {
        if (++yields == 3)
            throw WindowClosed{};
    };
    // Any exception that is not a RuntimeError leaves the wait on the yield that threw it. Here
    // that is the third yield.
    QVERIFY_THROWS_EXCEPTION(WindowClosed, runProcessAndWait(commandFor(tool), closingYield));
    QCOMPARE(yields, 3);
}

void ProcessWaitTest::stopNow_endsTheCommandAtOnce_data()
{
    QTest::addColumn<bool>("withProgress");
    QTest::addColumn<bool>("windowCloses"); // the yield throws after the request
    QTest::newRow("plain wait") << false << false;
    QTest::newRow("wait with progress") << true << false;
    QTest::newRow("window closing") << false << true;
}

// A signal, Esc or closing the window asks to stop now: a tool that would take ten minutes
// is ended within a poll, not waited for (nor given the ten seconds a left command gets).
void ProcessWaitTest::stopNow_endsTheCommandAtOnce()
{
    QFETCH(bool, withProgress);
    QFETCH(bool, windowCloses);
    struct WindowClosed {};
    // The stop-now request is shared state. The guard clears it even when a check below fails, so
    // later tests do not start out stopped.
    const QScopeGuard clear([] { clearStopNow(); });
    SandBox box;
    const QString pidFile = box.path(QStringLiteral("pid"));
    const QString tool = writeScript(box, QStringLiteral("tool"),
                                     "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 600");
    int yields = 0;
    const auto stoppingYield = [&] {
        // The stop is requested only from the third yield on, and only once the pid file exists,
        // so the process has surely started and recorded itself.
        if (++yields < 3 || !QFile::exists(pidFile))
            return;
        requestStopNow();
        if (windowCloses)
            throw WindowClosed{};
    };
    FakeProgressBar bar;
    QElapsedTimer elapsed;
    elapsed.start();

    try {
        const qint32 result = withProgress ? runProcessAndWaitWithProgress(commandFor(tool), &bar,
                                                                           {}, 0, 1, stoppingYield)
                                           : runProcessAndWait(commandFor(tool), stoppingYield);
        QVERIFY(!windowCloses);
        // When the yield does not throw, a stopped command returns the start-error code for
        // InvalidCall rather than an exit status.
        QCOMPARE(result, startErrorResult(InvalidCall));
    } catch (const WindowClosed&) {
        QVERIFY(windowCloses);
    }

    // Five seconds is far below the ten-minute sleep, so passing this check shows the command was
    // ended and not waited out.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    // Signal 0 only checks whether the pid exists. ESRCH therefore means the process has ended and
    // has also been reaped, because a process that has ended but not been reaped would still be
    // found.
    QCOMPARE(::kill(pid_t(pid.readAll().trimmed().toInt()), 0), -1); // ended and reaped
    QCOMPARE(errno, ESRCH);
}

QTEST_GUILESS_MAIN(ProcessWaitTest)
#include "tst_processwait.moc"
