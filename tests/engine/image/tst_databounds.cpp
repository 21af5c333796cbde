/*
 * Builds DataBoundsTest, which declares no test slots, as a GUI-less Qt Test program.
 */
#include <QTest>

class DataBoundsTest : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(DataBoundsTest)
#include "tst_databounds.moc"
