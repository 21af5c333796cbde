/*
 * Builds and runs a GUI-less Qt test object that declares no test slots.
 */
#include <QTest>

class PreviewDecoderTest : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(PreviewDecoderTest)
#include "tst_previewdecoder.moc"
