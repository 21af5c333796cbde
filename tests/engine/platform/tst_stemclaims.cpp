#include "engine/platform/stemclaims.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace pantilo;

// Claims on piece names between runs writing into one folder at once. Two claim holders in
// one process stand for two runs: the system's locks tell apart each opening of the file.
class StemClaimsTest : public QObject {
    Q_OBJECT

private slots:
    void claim_isHeldByOneRunAtATime();
    void claimOfAKilledRun_passesOnAndItsFileIsRemoved();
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

    removeUnheldStemClaims(box.path());

    QCOMPARE(QDir(box.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral(".IMG_0002.pantilo-claim")});
    StemClaims next;
    QVERIFY(next.claim(stem));
}

QTEST_GUILESS_MAIN(StemClaimsTest)
#include "tst_stemclaims.moc"
