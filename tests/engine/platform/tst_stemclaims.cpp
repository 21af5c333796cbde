#include "engine/platform/atomicfile.h"
#include "engine/platform/stemclaims.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <sys/syscall.h>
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

QTEST_GUILESS_MAIN(StemClaimsTest)
#include "tst_stemclaims.moc"
