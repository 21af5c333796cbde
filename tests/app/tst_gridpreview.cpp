/*
 * A Qt Test class with no test slots, so its generated main checks nothing.
 */
#include <QTest>

class GridPreviewTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(GridPreviewTest)
#include "tst_gridpreview.moc"
