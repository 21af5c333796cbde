#include <QTest>

class TagEquivalenceTest : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TagEquivalenceTest)
#include "tst_tagequivalence.moc"
