/*
 * A Qt Test class with no test slots, so its generated main checks nothing.
 */
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
