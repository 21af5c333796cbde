/*
 * Runs a headless QTest object for input formats that declares no test slots.
 */
#include <QTest>

class InputFormatsTest : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(InputFormatsTest)
#include "tst_inputformats.moc"
