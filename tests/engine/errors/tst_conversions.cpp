/*
 * Data-driven tests of the text and number conversions: each _data slot fills a table pairing an
 * input with the value expected or the error number expected, and its test slot runs the
 * conversion inside a try, so that a thrown RuntimeError is compared with the expected number
 * instead of failing the test. Strict parsing, leading-number parsing, rounding to 16-bit and byte
 * ranges, boolean parsing and the positive-number check each have one pair of slots. QTest runs
 * each test slot once per row of its table.
 */
#include "engine/errors/conversions.h"
#include "engine/errors/runtimeerror.h"

#include <QTest>

using namespace pantilo;

class ConversionsTest : public QObject {
    Q_OBJECT
private slots:
    void strictNumber_data();
    void strictNumber();
    void leadingNumber_data();
    void leadingNumber();
    void rounding_data();
    void rounding();
    void boolean_data();
    void boolean();
    void positiveNumber_data();
    void positiveNumber();
};

// expected error 0: the conversion succeeds with the value.
void ConversionsTest::strictNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("error");
    QTest::newRow("whole number") << "12" << 12.0 << 0;
    QTest::newRow("blanks around") << "  3  " << 3.0 << 0;
    QTest::newRow("decimal point") << "2.5" << 2.5 << 0;
    QTest::newRow("negative") << "-4" << -4.0 << 0;
    QTest::newRow("exponent") << "1e2" << 100.0 << 0;
    QTest::newRow("letters") << "abc" << 0.0 << int(TypeMismatch);
    QTest::newRow("empty") << "" << 0.0 << int(TypeMismatch);
    QTest::newRow("number then letters") << "3x" << 0.0 << int(TypeMismatch);
    QTest::newRow("comma is no decimal point") << "2,5" << 0.0 << int(TypeMismatch);
}

// A row with an expected error fails here if the conversion returns, at QCOMPARE(error, 0); a row
// expecting success that throws has the caught number compared with 0 instead.
void ConversionsTest::strictNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, error);
    try {
        const double result = toDoubleStrict(text);
        QCOMPARE(error, 0);
        QCOMPARE(result, value);
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), error);
    }
}

// Unlike the strict conversion, leadingNumberValue is expected to take the number at the start,
// after any blanks, and drop the rest: "3abc" gives 3 and "  10 rows" gives 10, while text with no
// leading number, empty text included, gives 0 rather than an error.
void ConversionsTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << "7" << 7.0;
    QTest::newRow("number then letters") << "3abc" << 3.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading blanks") << "  10 rows" << 10.0;
}

void ConversionsTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(leadingNumberValue(text), value);
}

void ConversionsTest::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("int16"); // -99999: overflow
    QTest::addColumn<int>("byte");  // -1: overflow
    QTest::newRow("half to even down") << 2.5 << 2 << 2;
    QTest::newRow("half to even up") << 3.5 << 4 << 4;
    QTest::newRow("below a half") << 0.4 << 0 << 0;
    // One value can fit one range and not the other: 32767 fits 16 bits but overflows a byte,
    // while 256 and -1 fit 16 bits and fall outside 0 to 255.
    QTest::newRow("int16 maximum") << 32767.0 << 32767 << -1;
    QTest::newRow("int16 overflow") << 32768.0 << -99999 << -1;
    QTest::newRow("byte maximum") << 255.0 << 255 << 255;
    QTest::newRow("byte overflow") << 256.0 << 256 << -1;
    QTest::newRow("negative byte") << -1.0 << -1 << -1;
}

// The two conversions are tried in separate blocks, so an overflow in the first still lets the
// second run; a throw passes only when its row holds that column's overflow sentinel and the error
// is Overflow.
void ConversionsTest::rounding()
{
    QFETCH(double, value);
    QFETCH(int, int16);
    QFETCH(int, byte);
    try {
        QCOMPARE(int(roundToInt16(value)), int16);
    } catch (const RuntimeError& e) {
        QCOMPARE(int16, -99999);
        QCOMPARE(e.number(), int(Overflow));
    }
    try {
        QCOMPARE(int(roundToByte(value)), byte);
    } catch (const RuntimeError& e) {
        QCOMPARE(byte, -1);
        QCOMPARE(e.number(), int(Overflow));
    }
}

void ConversionsTest::boolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 type mismatch
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("zero") << "0" << 0;
    // -1 is expected true as well as 1; the words true and false pass in any capitals, while other
    // words such as yes, and empty text, are expected to raise TypeMismatch.
    QTest::newRow("minus one") << "-1" << 1;
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("true in capitals") << "TRUE" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
}

void ConversionsTest::boolean()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    try {
        QCOMPARE(int(toBoolean(text)), expected);
    } catch (const RuntimeError& e) {
        QCOMPARE(expected, -1);
        QCOMPARE(e.number(), int(TypeMismatch));
    }
}

// Unlike leadingNumberValue, trailing text makes the check fail ("3abc" is false) while blanks
// around the number are allowed; fractions below one still count as positive, and zero does not.
void ConversionsTest::positiveNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("positive");
    QTest::newRow("whole number") << "3" << true;
    QTest::newRow("blanks around") << " 3 " << true;
    QTest::newRow("fraction") << "2.5" << true;
    QTest::newRow("small fraction") << "0.4" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("negative") << "-2" << false;
    QTest::newRow("no number") << "abc" << false;
    QTest::newRow("number then text") << "3abc" << false;
    QTest::newRow("empty") << "" << false;
}

void ConversionsTest::positiveNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, positive);
    QCOMPARE(isPositiveNumber(text), positive);
}

QTEST_GUILESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"
