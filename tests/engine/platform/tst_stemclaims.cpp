#include "engine/platform/atomicfile.h"
#include "engine/platform/runlock.h"
#include "engine/platform/stemclaims.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <climits>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pantilo;

namespace {

bool locksFail = false; // as on a network file system without locks

} // namespace

// The program's locks go through here: the system's, unless the test takes them away.
extern "C" int flock(int descriptor, int operation)
{
    if (locksFail) {
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_flock, descriptor, operation));
}

// Claims on piece names between runs writing into one folder at once. Two claim holders in
// one process stand for two runs: the system's locks tell apart each opening of the file.
class StemClaimsTest : public QObject {
    Q_OBJECT

private slots:
    void claim_isHeldByOneRunAtATime();
    void claimOfAKilledRun_passesOnAndItsFileIsRemoved();
    void folderWithoutLocks_claimsNothingAndLeavesNoFile();
    void claimFileNotOursOrWithoutLock_isHeld_data();
    void claimFileNotOursOrWithoutLock_isHeld();
    void stemTooLongForAClaimName_isClaimedUnderAHashedName();
    void folderWithoutLocks_leftoversGoOnlyWhenADayOld_data();
    void folderWithoutLocks_leftoversGoOnlyWhenADayOld();
};

void StemClaimsTest::claim_isHeldByOneRunAtATime()
{
    SandBox box;
    const QString stem = box.path(QStringLiteral("IMG_0001"));
    const QString claimFile = box.path(QStringLiteral(".IMG_0001.pantilo-claim"));
    StemClaims first;
    StemClaims second;

    QVERIFY(first.claim(stem));
    QVERIFY(first.claim(stem)); // held already
    QVERIFY(QFileInfo::exists(claimFile));
    QVERIFY(!second.claim(stem));
    QVERIFY(second.claim(box.path(QStringLiteral("IMG_0002"))));

    first.release(stem);
    QVERIFY(!QFileInfo::exists(claimFile));
    QVERIFY(second.claim(stem));
    second.releaseAll();
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void StemClaimsTest::claimOfAKilledRun_passesOnAndItsFileIsRemoved()
{
    SandBox box;
    const QString stem = box.path(QStringLiteral("IMG_0001"));
    const pid_t child = ::fork();
    if (child == 0) { // a run that claims and ends without giving the claim up
        StemClaims claims;
        ::_exit(claims.claim(stem) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFileInfo::exists(box.path(QStringLiteral(".IMG_0001.pantilo-claim"))));
    StemClaims live;
    QVERIFY(live.claim(box.path(QStringLiteral("IMG_0002"))));

    removeLeftoversOfEndedRuns(box.path());
    RunLock::releaseAll(); // the sweeping run's own lock file, given up at its end

    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral(".IMG_0002.pantilo-claim")});
    StemClaims next;
    QVERIFY(next.claim(stem));
}

void StemClaimsTest::folderWithoutLocks_claimsNothingAndLeavesNoFile()
{
    SandBox box;
    const QString stem = box.path(QStringLiteral("IMG_0001"));
    locksFail = true;
    const auto locksBack = qScopeGuard([] { locksFail = false; });
    StemClaims first;
    StemClaims second;

    QVERIFY(first.claim(stem));
    QVERIFY(second.claim(stem)); // no run can hold a claim here: both go on
    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void StemClaimsTest::claimFileNotOursOrWithoutLock_isHeld_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("locksWork");
    QTest::addColumn<bool>("claimed");

    QTest::newRow("own unheld claim file") << uint(::geteuid()) << true << true;
    QTest::newRow("another user's claim file") << 65534u << true << false;
    QTest::newRow("claim file that takes no lock") << uint(::geteuid()) << false << false;
}

void StemClaimsTest::claimFileNotOursOrWithoutLock_isHeld()
{
    QFETCH(uint, owner);
    QFETCH(bool, locksWork);
    QFETCH(bool, claimed);
    SandBox box;
    box.fill({QStringLiteral(".IMG_0001.pantilo-claim")});
    const QByteArray claimFile =
        QFile::encodeName(box.path(QStringLiteral(".IMG_0001.pantilo-claim")));
    QCOMPARE(::chown(claimFile.constData(), owner, owner), 0);
    locksFail = !locksWork;
    const auto locksBack = qScopeGuard([] { locksFail = false; });
    StemClaims claims;

    QCOMPARE(claims.claim(box.path(QStringLiteral("IMG_0001"))), claimed);
    const QStringList notes = claims.takeNotes();
    QCOMPARE(notes.size(), claimed ? 0 : 1);
    if (!claimed)
        QVERIFY(
            notes.first().startsWith(QString::fromUtf8(claimFile) + QStringLiteral(" is claimed")));
    QVERIFY(QFileInfo::exists(QString::fromUtf8(claimFile)));
}

void StemClaimsTest::stemTooLongForAClaimName_isClaimedUnderAHashedName()
{
    SandBox box;
    const QString start(120, u'\u00e9'); // 240 bytes
    const QString stem = box.path(start + QStringLiteral("_first"));
    const QString otherStem = box.path(start + QStringLiteral("_other"));
    StemClaims first;
    StemClaims second;

    QVERIFY(first.claim(stem));
    QVERIFY(!second.claim(stem));
    QVERIFY(second.claim(otherStem)); // a stem of the same start has a claim of its own
    const QStringList files = QDir(box.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 2);
    for (const QString& file : files) {
        QVERIFY(file.endsWith(QLatin1String(".pantilo-claim")));
        QVERIFY(QFile::encodeName(file).size() <= NAME_MAX);
    }
}

void StemClaimsTest::folderWithoutLocks_leftoversGoOnlyWhenADayOld_data()
{
    QTest::addColumn<int>("ageInHours");
    QTest::addColumn<bool>("removed");

    QTest::newRow("made an hour ago") << 1 << false;
    QTest::newRow("made two days ago") << 48 << true;
}

// Where the file system takes no locks, whether another run still goes cannot be told: its
// files are taken for leftovers only when old.
void StemClaimsTest::folderWithoutLocks_leftoversGoOnlyWhenADayOld()
{
    QFETCH(int, ageInHours);
    QFETCH(bool, removed);
    SandBox box;
    const QStringList names{QStringLiteral(".a_0001.jpg.pantilo-4000000-abcdef12-abcdef.jpg"),
                            QStringLiteral(".pantilo-4000000-abcdef12.lock")};
    box.fill(names);
    const time_t then = ::time(nullptr) - ageInHours * 3600;
    const struct timeval times[2] = {{then, 0}, {then, 0}};
    for (const QString& name : names)
        QCOMPARE(::utimes(QFile::encodeName(box.path(name)).constData(), times), 0);
    locksFail = true;
    const auto locksBack = qScopeGuard([] { locksFail = false; });

    removeLeftoversOfEndedRuns(box.path());
    RunLock::releaseAll();

    for (const QString& name : names)
        QCOMPARE(QFileInfo::exists(box.path(name)), !removed);
}

QTEST_GUILESS_MAIN(StemClaimsTest)
#include "tst_stemclaims.moc"
