/*
 * Tests ToolFolder, a private folder made under a base folder for one run, and
 * removeStaleToolFolders, which sweeps such folders left by earlier runs. A ToolFolder comes from
 * create, carries the process id in its name, is reached both by path() and by heldPath() through
 * its open descriptor, and removes itself with its contents when destroyed. The sweep goes by the
 * name as toolFolderProcessId reads it, by the owner, by a .pantilo-lock file and whether it is
 * locked, and by the age of folders that have no lock file. One test swaps the folder as another
 * user through setpriv, and it is skipped where that cannot be done.
 */
#include "engine/platform/nativepath.h"
#include "engine/platform/toolfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace pantilo;

namespace {

// setpriv options that run the command under user and group id 65534 with no supplementary groups.
const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")};

bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    // False when the file cannot be opened or not every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder as a run leaves it: the tool, and a folder with a file in it.
bool fillLikeARun(const QString& folder)
{
    // Stops at the first step that fails, so true means the tool file and lib/module.pm both
    // exist.
    return QDir().mkpath(folder + QStringLiteral("/lib"))
           && writeFile(folder + QStringLiteral("/exiftool"))
           && writeFile(folder + QStringLiteral("/lib/module.pm"));
}

// Runs the shell command as another user; false when that user cannot be had here.
bool runAsNobody(const QString& command, const QStringList& arguments)
{
    QProcess process;
    // The "sh" after the command fills $0, so the arguments that follow become $1, $2 and so on
    // for the command.
    process.start(
        QStringLiteral("setpriv"),
        asNobody
            + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), command, QStringLiteral("sh")}
            + arguments);
    // False on a timeout after ten seconds, a crash or a nonzero exit, including when setpriv
    // itself is missing or not allowed.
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
    // With no mask in force, the mode checked below is the one create sets itself, not one
    // narrowed by the mask.
    const mode_t previousMask = ::umask(0); // nothing taken away: the folder is still closed
    const std::unique_ptr<ToolFolder> folder = ToolFolder::create(base.path());
    ::umask(previousMask);
    QVERIFY(folder);
    QCOMPARE(QFileInfo(folder->path()).path(), base.path());
    // The name must yield this process's own id.
    QCOMPARE(toolFolderProcessId(QFileInfo(folder->path()).fileName()), qint64(::getpid()));
    struct stat info {};
    // lstat is used so that a link in the folder's place would not pass as a folder.
    QCOMPARE(::lstat(QFile::encodeName(folder->path()).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    // Masking with 07777 also covers the setuid, setgid and sticky bits, so the mode must be
    // exactly 0700.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    QCOMPARE(info.st_uid, ::geteuid());
    // The held path goes through the open descriptor, so it reaches this folder even after its
    // name is moved, as the swap test relies on.
    QCOMPARE(folder->heldPath(), QStringLiteral("/proc/self/fd/%1").arg(folder->descriptor()));
    // A file written through the held path shows up under the folder's name.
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
        // A subfolder with a file in it checks that removal goes deeper than the top level.
        QVERIFY(fillLikeARun(folder->heldPath()));
    }
    // The folder was removed when its owner left the scope above.
    QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    // Nothing at all is left in the base folder.
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// TEMP open to everybody without the sticky bit: another user may rename our folder and put
// one of theirs under its name. The held path still leads to ours, and the end removes
// nothing of theirs.
void ToolFolderTest::folderSwappedByAnotherUser_heldPathStillNamesOurs()
{
    QTemporaryDir base;
    // In Qt's flags, 0x7777 sets every read, write and execute bit, which leaves no sticky bit on
    // the base folder.
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::Permissions(0x7777)));
    auto folder = ToolFolder::create(base.path());
    QVERIFY(folder);
    const QString moved = base.filePath(QStringLiteral("moved"));
    // As the other user, the command moves our folder to "moved" and puts a folder of theirs, with
    // a file in it, under the old name.
    if (!runAsNobody(QStringLiteral("mv \"$1\" \"$2\" && mkdir \"$1\" && touch \"$1/theirs\""),
                     {folder->path(), moved}))
        QSKIP("no other user to swap the folder as (needs root and setpriv)");

    // Writing through the held path lands in our moved folder, not in theirs under our old name.
    QVERIFY(writeFile(folder->heldPath() + QStringLiteral("/exiftool")));
    QVERIFY(QFile::exists(moved + QStringLiteral("/exiftool")));
    QVERIFY(!QFile::exists(folder->path() + QStringLiteral("/exiftool")));
    const QString theirs = folder->path();
    // Destroying the folder must clean up ours through the descriptor and leave theirs alone.
    folder.reset();
    QVERIFY2(QFile::exists(theirs + QStringLiteral("/theirs")), "their folder was touched");
    // The tool file in our own folder, now under "moved", is gone.
    QVERIFY(!QFile::exists(moved + QStringLiteral("/exiftool")));
}

void ToolFolderTest::processIdOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("processId");
    // A name must be the prefix, a nonzero number and a suffix of six characters without a dot;
    // every other row below gives 0.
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
    QTest::newRow("left by a killed run") << "lock free" << true;
    QTest::newRow("of a run holding its lock") << "lock held" << false;
    QTest::newRow("of this process") << "own" << false;
    QTest::newRow("made just now, no lock file yet") << "new" << false;
    QTest::newRow("without a lock file, two days old") << "old" << true;
    QTest::newRow("another user's, of a killed run") << "other user" << false;
    QTest::newRow("link to a killed run's folder") << "link" << false;
    QTest::newRow("file under a tool folder's name") << "file" << false;
    QTest::newRow("another name") << "other name" << false;
}

// Whose the folders are is told by their lock files alone: a process id says nothing of a run
// in another process namespace or on another host.
void ToolFolderTest::staleFolders_onlyThoseOfOursLeftByDeadRunsGo()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    std::unique_ptr<ToolFolder> own;
    // The "other name" row has no suffix, so the sweep must not take it for a tool folder.
    QString path = base.filePath(kind == QLatin1String("other name")
                                     ? QStringLiteral("pantilo-4000000")
                                     : QStringLiteral("pantilo-4000000-Ab3dE9"));
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    if (kind == QLatin1String("own")) {
        own = ToolFolder::create(base.path());
        QVERIFY(own);
        path = own->path();
    } else if (kind == QLatin1String("link")) {
        QVERIFY(fillLikeARun(target));
        // The link's target has its own lock file, so only the link being a link keeps it from
        // going.
        QVERIFY(writeFile(target + QStringLiteral("/.pantilo-lock")));
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path));
    } else {
        QVERIFY(fillLikeARun(path));
        // The "new" and "old" rows get no lock file, so only their age can decide.
        if (kind != QLatin1String("new") && kind != QLatin1String("old"))
            QVERIFY(writeFile(path + QStringLiteral("/.pantilo-lock")));
    }
    // Declared outside the branch so that the file stays open, and its lock held, until the sweep
    // below has run.
    QFile lock(path + QStringLiteral("/.pantilo-lock"));
    if (kind == QLatin1String("lock held"))
        QVERIFY(lock.open(QIODevice::ReadWrite) && ::flock(lock.handle(), LOCK_EX) == 0);
    if (kind == QLatin1String("old")) {
        // Both access and change times are set two days back, past the day a folder without a lock
        // file is given.
        const struct timeval twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0},
                                              {::time(nullptr) - 2 * 86400, 0}};
        QCOMPARE(::utimes(QFile::encodeName(path).constData(), twoDaysAgo), 0);
    }
    if (kind == QLatin1String("other user"))
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    // The sweep returns how many folders it removed, one or none here.
    QCOMPARE(removeStaleToolFolders(base.path()), removed ? 1 : 0);

    // isSymLink also catches a link kept in place, whatever its target.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    if (kind == QLatin1String("link"))
        QVERIFY2(QFile::exists(target + QStringLiteral("/lib/module.pm")), "the link was followed");
}

QTEST_GUILESS_MAIN(ToolFolderTest)
#include "tst_toolfolder.moc"
