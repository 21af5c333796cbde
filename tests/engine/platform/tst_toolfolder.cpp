#include "engine/platform/nativepath.h"
#include "engine/platform/toolfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace pantilo;

namespace {

const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")};

// The id of a process that has been killed and reaped: no process has it now.
qint64 deadProcessId()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    if (!sleeper.waitForStarted())
        return 0;
    const qint64 processId = sleeper.processId();
    ::kill(pid_t(processId), SIGKILL);
    sleeper.waitForFinished();
    return processId;
}

bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder as a run leaves it: the tool, and a folder with a file in it.
bool fillLikeARun(const QString& folder)
{
    return QDir().mkpath(folder + QStringLiteral("/lib"))
           && writeFile(folder + QStringLiteral("/exiftool"))
           && writeFile(folder + QStringLiteral("/lib/module.pm"));
}

// Runs the shell command as another user; false when that user cannot be had here.
bool runAsNobody(const QString& command, const QStringList& arguments)
{
    QProcess process;
    process.start(
        QStringLiteral("setpriv"),
        asNobody
            + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), command, QStringLiteral("sh")}
            + arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

} // namespace

class ToolFolderTest : public QObject {
    Q_OBJECT
private slots:
    void newFolder_isPrivateAndNamedForThisProcess();
    void endingFolder_removesItWithWhatItHolds();
    void folderSwappedByAnotherUser_heldPathStillNamesOurs();
    void processIdOfName_data();
    void processIdOfName();
    void staleFolders_onlyThoseOfOursLeftByDeadRunsGo_data();
    void staleFolders_onlyThoseOfOursLeftByDeadRunsGo();
};

void ToolFolderTest::newFolder_isPrivateAndNamedForThisProcess()
{
    QTemporaryDir base;
    const mode_t previousMask = ::umask(0); // nothing taken away: the folder is still closed
    const std::unique_ptr<ToolFolder> folder = ToolFolder::create(base.path());
    ::umask(previousMask);
    QVERIFY(folder);
    QCOMPARE(QFileInfo(folder->path()).path(), base.path());
    QCOMPARE(toolFolderProcessId(QFileInfo(folder->path()).fileName()), qint64(::getpid()));
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(folder->path()).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(folder->heldPath(), QStringLiteral("/proc/self/fd/%1").arg(folder->descriptor()));
    QVERIFY(writeFile(folder->heldPath() + QStringLiteral("/exiftool")));
    QVERIFY(QFile::exists(folder->path() + QStringLiteral("/exiftool")));
}

void ToolFolderTest::endingFolder_removesItWithWhatItHolds()
{
    QTemporaryDir base;
    QString path;
    {
        const std::unique_ptr<ToolFolder> folder = ToolFolder::create(base.path());
        QVERIFY(folder);
        path = folder->path();
        QVERIFY(fillLikeARun(folder->heldPath()));
    }
    QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// TEMP open to everybody without the sticky bit: another user may rename our folder and put
// one of theirs under its name. The held path still leads to ours, and the end removes
// nothing of theirs.
void ToolFolderTest::folderSwappedByAnotherUser_heldPathStillNamesOurs()
{
    QTemporaryDir base;
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::Permissions(0x7777)));
    auto folder = ToolFolder::create(base.path());
    QVERIFY(folder);
    const QString moved = base.filePath(QStringLiteral("moved"));
    if (!runAsNobody(QStringLiteral("mv \"$1\" \"$2\" && mkdir \"$1\" && touch \"$1/theirs\""),
                     {folder->path(), moved}))
        QSKIP("no other user to swap the folder as (needs root and setpriv)");

    QVERIFY(writeFile(folder->heldPath() + QStringLiteral("/exiftool")));
    QVERIFY(QFile::exists(moved + QStringLiteral("/exiftool")));
    QVERIFY(!QFile::exists(folder->path() + QStringLiteral("/exiftool")));
    const QString theirs = folder->path();
    folder.reset();
    QVERIFY2(QFile::exists(theirs + QStringLiteral("/theirs")), "their folder was touched");
    QVERIFY(!QFile::exists(moved + QStringLiteral("/exiftool")));
}

void ToolFolderTest::processIdOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("processId");
    QTest::newRow("tool folder") << "pantilo-4711-a8Zk2q" << qint64(4711);
    QTest::newRow("suffix too short") << "pantilo-4711-a8Zk2" << qint64(0);
    QTest::newRow("suffix with a dot") << "pantilo-4711-a8Z.2q" << qint64(0);
    QTest::newRow("no number") << "pantilo-x-a8Zk2q" << qint64(0);
    QTest::newRow("number zero") << "pantilo-0-a8Zk2q" << qint64(0);
    QTest::newRow("another program's") << "other-4711-a8Zk2q" << qint64(0);
    QTest::newRow("before the pid was in the name") << "pantilo-a8Zk2q" << qint64(0);
}

void ToolFolderTest::processIdOfName()
{
    QFETCH(QString, name);
    QFETCH(qint64, processId);
    QCOMPARE(toolFolderProcessId(name), processId);
}

void ToolFolderTest::staleFolders_onlyThoseOfOursLeftByDeadRunsGo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("left by a killed run") << "dead" << true;
    QTest::newRow("of a run still going") << "running" << false;
    QTest::newRow("of this process") << "own" << false;
    QTest::newRow("another user's, of a dead run") << "other user" << false;
    QTest::newRow("link to a killed run's folder") << "link" << false;
    QTest::newRow("file under a tool folder's name") << "file" << false;
    QTest::newRow("another name") << "other name" << false;
}

void ToolFolderTest::staleFolders_onlyThoseOfOursLeftByDeadRunsGo()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    QProcess running;
    qint64 processId = deadProcessId();
    if (kind == QLatin1String("running")) {
        running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(running.waitForStarted());
        processId = running.processId();
    } else if (kind == QLatin1String("own")) {
        processId = ::getpid();
    }
    QVERIFY(processId > 0);
    const QString name = kind == QLatin1String("other name")
                             ? QStringLiteral("pantilo-%1").arg(processId)
                             : QStringLiteral("pantilo-%1-Ab3dE9").arg(processId);
    const QString path = base.filePath(name);
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    if (kind == QLatin1String("link")) {
        QVERIFY(fillLikeARun(target));
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path));
    } else {
        QVERIFY(fillLikeARun(path));
    }
    if (kind == QLatin1String("other user")
        && (::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0))
        QSKIP("giving the folder to another user needs root");

    QCOMPARE(removeStaleToolFolders(base.path()), removed ? 1 : 0);

    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    if (kind == QLatin1String("link"))
        QVERIFY2(QFile::exists(target + QStringLiteral("/lib/module.pm")), "the link was followed");
    running.kill();
    running.waitForFinished();
}

QTEST_GUILESS_MAIN(ToolFolderTest)
#include "tst_toolfolder.moc"
