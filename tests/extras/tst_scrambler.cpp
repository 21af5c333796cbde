/*
 * Tests the byte scrambler that the stored sample list passes through. scrambleBytes adds the key
 * byte to each text byte, taking the key cyclically from its first byte, and takes 255 off any sum
 * above 255; unscrambleBytes subtracts and adds 255 to any result below 1. scrambleText and
 * unscrambleText work on the UTF-8 form, one character of code 1 to 255 per byte. They call the
 * yield once per byte and raise Overflow from 32767 bytes up. Text with an empty key raises
 * InvalidCall.
 */
#include "engine/errors/runtimeerror.h"
#include "extras/scrambler.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace pantilo;

namespace {

// A yield that does nothing, for tests that do not count bytes.
const Yield noYield = [] {};

// Casts the code into a char so codes above 127 fit in one byte.
QByteArray oneByte(int code)
{
    return QByteArray(1, static_cast<char>(code));
}

// Reads the first byte as unsigned so codes above 127 come back as 128 to 255 rather than
// negative.
int onlyCode(const QByteArray& bytes)
{
    return static_cast<unsigned char>(bytes.at(0));
}

} // namespace

class ScramblerTest : public QObject {
    Q_OBJECT

private slots:
    void scramble_wrapsAbove255ByLosing255_data();
    void scramble_wrapsAbove255ByLosing255();
    void unscramble_wrapsBelow1ByGaining255_data();
    void unscramble_wrapsBelow1ByGaining255();
    void key_isUsedCyclicallyFromItsFirstByte();
    void roundTrip_givesTheTextBack_data();
    void roundTrip_givesTheTextBack();
    void scrambledText_survivesAnIniSettingsFile();
    void longText_raisesOverflow_data();
    void longText_raisesOverflow();
    void emptyKey_raisesInvalidCallOnlyWhenThereIsText();
};

// Sums above 255 lose 255, not 256, so results stay within 1 to 255: 200 + 100 = 300 gives 45, and
// the largest sum, 255 + 255 = 510, gives 255.
void ScramblerTest::scramble_wrapsAbove255ByLosing255_data()
{
    QTest::addColumn<int>("textCode");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain sum") << 10 << 108 << 118;
    QTest::newRow("sum of exactly 255 stays") << 155 << 100 << 255;
    QTest::newRow("sum of 256 gives 1") << 156 << 100 << 1;
    QTest::newRow("sum of 300 gives 45") << 200 << 100 << 45;
    QTest::newRow("largest sum 510 gives 255") << 255 << 255 << 255;
    QTest::newRow("zero byte gives the key") << 0 << 97 << 97;
}

void ScramblerTest::scramble_wrapsAbove255ByLosing255()
{
    QFETCH(int, textCode);
    QFETCH(int, keyCode);
    QFETCH(int, expected);
    QCOMPARE(onlyCode(scrambleBytes(oneByte(textCode), oneByte(keyCode), noYield)), expected);
}

// Mirror of the scramble rows: 45 - 100 = -55 gains 255 to give 200, and a difference of 0 gives
// 255, never 0.
void ScramblerTest::unscramble_wrapsBelow1ByGaining255_data()
{
    QTest::addColumn<int>("textCode");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain difference") << 118 << 108 << 10;
    QTest::newRow("difference of 1 stays") << 101 << 100 << 1;
    QTest::newRow("difference of 0 gives 255") << 100 << 100 << 255;
    QTest::newRow("difference of -55 gives 200") << 45 << 100 << 200;
    QTest::newRow("difference of -254 gives 1") << 1 << 255 << 1;
}

void ScramblerTest::unscramble_wrapsBelow1ByGaining255()
{
    QFETCH(int, textCode);
    QFETCH(int, keyCode);
    QFETCH(int, expected);
    QCOMPARE(onlyCode(unscrambleBytes(oneByte(textCode), oneByte(keyCode), noYield)), expected);
}

// Seventeen bytes against an eight-byte key: bytes 0 to 7 take key bytes 0 to 7, bytes 8 to 15
// repeat them, and byte 16 takes key byte 0 again; 'a' plus any of these letters stays below 256,
// so each is a plain sum.
void ScramblerTest::key_isUsedCyclicallyFromItsFirstByte()
{
    const QByteArray key = "lanterns";
    const QByteArray scrambled = scrambleBytes(QByteArray(17, 'a'), key, noYield);
    for (int i = 0; i < key.size(); ++i)
        QCOMPARE(onlyCode(scrambled.mid(i, 1)), 'a' + key.at(i));
    QCOMPARE(scrambled.mid(8, 8), scrambled.left(8));
    QCOMPARE(scrambled.at(16), scrambled.at(0));
}

void ScramblerTest::roundTrip_givesTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("three sample paths")
        << QStringLiteral("/opt/p/Samples/a.jpg|/opt/p/Samples/b.png|/opt/p/Samples/c.jpg");
    QTest::newRow("letters beyond ASCII")
        << QStringLiteral("/home/j\u00fcrgen/\u5199\u771f/\u00e9t\u00e9 \U0001F600.jpg");
    QTest::newRow("control characters") << QStringLiteral("\x01\t\n\r\x7f=;\"\\");
}

void ScramblerTest::roundTrip_givesTheTextBack()
{
    QFETCH(QString, text);
    const QString scrambled = scrambleText(text, sampleListKey(), noYield);
    // One character per UTF-8 byte, so a two-byte letter gives two characters, and each code lies
    // in 1 to 255.
    QCOMPARE(scrambled.size(), text.toUtf8().size());
    for (QChar c : scrambled)
        QVERIFY2(c.unicode() >= 1 && c.unicode() <= 255, qPrintable(QString::number(c.unicode())));
    QCOMPARE(unscrambleText(scrambled, sampleListKey(), noYield), text);
}

// The scrambled text is kept by the settings store; every character it can hold must come
// back from the file unchanged.
void ScramblerTest::scrambledText_survivesAnIniSettingsFile()
{
    QByteArray everyByte;
    for (int code = 1; code <= 255; ++code)
        everyByte.append(static_cast<char>(code));
    const QString stored = QString::fromLatin1(everyByte);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("store.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Pantilo Software/Snapshot"), stored);
    }
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Pantilo Software/Snapshot")).toString(), stored);
}

// bytesWalked is the number of yields: 32766 bytes pass, 32767 walk every byte before raising, and
// 32768 raise before the first byte.
void ScramblerTest::longText_raisesOverflow_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<int>("bytesWalked");
    QTest::newRow("32766 bytes") << 32766 << false << 32766;
    QTest::newRow("32767 bytes fail after the last byte") << 32767 << true << 32767;
    QTest::newRow("32768 bytes fail at once") << 32768 << true << 0;
}

void ScramblerTest::longText_raisesOverflow()
{
    QFETCH(int, length);
    QFETCH(bool, overflows);
    QFETCH(int, bytesWalked);
    // Two-byte letters: the limit counts bytes of the UTF-8 form, not letters.
    const QString text = QString(length / 2, QChar(0xe9)) + QString(length % 2, u'x');
    int yields = 0;
    try {
        const QString scrambled = scrambleText(text, sampleListKey(), [&] { ++yields; });
        QVERIFY(!overflows);
        QCOMPARE(scrambled.size(), length);
    } catch (const RuntimeError& error) {
        QVERIFY(overflows);
        QCOMPARE(error.number(), int(Overflow));
    }
    QCOMPARE(yields, bytesWalked);
}

// Empty text comes back empty even with an empty key; only non-empty text raises InvalidCall.
void ScramblerTest::emptyKey_raisesInvalidCallOnlyWhenThereIsText()
{
    QCOMPARE(scrambleText(QString(), QString(), noYield), QString());
    try {
        scrambleText(QStringLiteral("a"), QString(), noYield);
        QFAIL("an empty key was accepted");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidCall));
    }
}

QTEST_GUILESS_MAIN(ScramblerTest)
#include "tst_scrambler.moc"
