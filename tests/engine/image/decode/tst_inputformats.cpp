/*
 * Writes a 61 × 41 gradient under each extension and encoder through Qt's image writers, then runs
 * the real split run with a grid of 2 rows and 3 columns. Each of the six BMP pieces must equal
 * its cell of the picture as Qt's reader decodes that file. Both 61 / 3 and 41 / 2 round down to
 * 20, so every piece is 20 × 20 and the last column and row are in no piece.
 */
#include "tests/support/splitrunrig.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTest>

// Entries in the formats a user meets today go through the real split run: JPEG under
// every extension cameras and programs use, TIFF and WebP through the image plugins.
class InputFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void entry_isSplitIntoItsCells_data();
    void entry_isSplitIntoItsCells();
};

void InputFormatsTest::entry_isSplitIntoItsCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("quality"); // -1: the writer's default
    QTest::addColumn<bool>("lossless");
    QTest::newRow(".jpeg") << "a.jpeg" << QByteArray("JPEG") << 90 << false;
    QTest::newRow(".jpe") << "b.jpe" << QByteArray("JPEG") << 90 << false;
    QTest::newRow(".JPEG upper case") << "c.JPEG" << QByteArray("JPEG") << 90 << false;
    QTest::newRow(".tif") << "d.tif" << QByteArray("TIFF") << -1 << true;
    QTest::newRow(".tiff") << "e.tiff" << QByteArray("TIFF") << -1 << true;
    QTest::newRow(".webp lossless") << "f.webp" << QByteArray("WEBP") << 100 << true;
    QTest::newRow(".webp lossy") << "g.webp" << QByteArray("WEBP") << 80 << false;
}

void InputFormatsTest::entry_isSplitIntoItsCells()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, quality);
    QFETCH(bool, lossless);
    SplitRunRig rig;
    const QString path = rig.box.path(name);
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    QVERIFY2(writer.write(gradientImage(61, 41)), qPrintable(writer.errorString()));
    // What the program's decoder sees; pieces must carry exactly these pixels.
    QImageReader reader(path);
    // Auto-transform is off so the reference holds the stored pixels, which have no orientation
    // here.
    reader.setAutoTransform(false);
    const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!decoded.isNull());
    // Lossless rows must round-trip the gradient exactly. Lossy rows are only compared with their
    // own decode, because the pieces are cut from that decode.
    if (lossless)
        QCOMPARE(decoded, gradientImage(61, 41));
    rig.host.entries << path;
    rig.host.rows = QStringLiteral("2");
    rig.host.columns = QStringLiteral("3");

    rig.start();

    QCOMPARE(rig.reportDescriptions(), QStringList());
    QCOMPARE(rig.lastMessage(), QStringLiteral("Done."));
    // The base is the part before the first dot, so "c.JPEG" yields the pieces c_0001.bmp to
    // c_0006.bmp.
    const QString base = name.section(u'.', 0, 0);
    QStringList expectedNames;
    for (int piece = 1; piece <= 6; ++piece)
        expectedNames << QStringLiteral("%1_%2.bmp").arg(base).arg(piece, 4, 10, QLatin1Char('0'));
    QCOMPARE(rig.outputNames(), expectedNames);
    for (int index = 0; index < 6; ++index) {
        const QImage piece(rig.host.outputFolder + u'/' + expectedNames[index]);
        QCOMPARE(piece.size(), QSize(20, 20));
        // Index 4 is column 4 % 3 = 1 and row 4 / 3 = 1, so its cell is (20, 20, 20, 20).
        const QRect cell((index % 3) * 20, (index / 3) * 20, 20, 20);
        QCOMPARE(piece.convertToFormat(QImage::Format_RGB32), decoded.copy(cell));
    }
}

QTEST_GUILESS_MAIN(InputFormatsTest)
#include "tst_inputformats.moc"
