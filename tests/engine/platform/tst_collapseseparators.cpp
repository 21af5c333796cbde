#include "engine/platform/collapseseparators.h"

#include <QTest>

using pantilo::collapseDoubledSeparators;

class CollapseSeparatorsTest : public QObject {
    Q_OBJECT
private slots:
    void collapse_data();
    void collapse();
    void nativeSeparatorIsTheDefault();
};

void CollapseSeparatorsTest::collapse_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar backslash(u'\\');
    QTest::newRow("drive path: two after the drive, three before the name")
        << R"(C:\\Pics\\\a.jpg)" << backslash << R"(C:\Pics\\a.jpg)";
    QTest::newRow("four leading, server, two, share")
        << R"(\\\\server\\share)" << backslash << R"(\\server\share)";
    QTest::newRow("one leading backslash gains a second")
        << R"(\a.jpg)" << backslash << R"(\\a.jpg)";
    QTest::newRow("share path kept")
        << R"(\\srv\share\a.jpg)" << backslash << R"(\\srv\share\a.jpg)";
    QTest::newRow("run of four becomes two") << R"(C:\a\\\\b)" << backslash << R"(C:\a\\b)";
    QTest::newRow("only backslashes") << R"(\\\\\)" << backslash << R"(\\)";
    QTest::newRow("empty, backslash") << QString() << backslash << QString();
    QTest::newRow("root join collapsed") << R"(C:\\a.jpg)" << backslash << R"(C:\a.jpg)";

    const QChar slash(u'/');
    QTest::newRow("native: leading pair gets no prefix") << "//tmp//a.jpg" << slash << "/tmp/a.jpg";
    QTest::newRow("native: root join") << "//a.jpg" << slash << "/a.jpg";
    QTest::newRow("native: run of three becomes two") << "/a///b" << slash << "/a//b";
    QTest::newRow("native: root alone") << "/" << slash << "/";
    QTest::newRow("native: backslashes are letters") << R"(/a\\b)" << slash << R"(/a\\b)";
    QTest::newRow("native: empty") << QString() << slash << QString();
}

void CollapseSeparatorsTest::collapse()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    const QString before = path;
    QCOMPARE(collapseDoubledSeparators(path, separator), expected);
    QCOMPARE(path, before);
}

void CollapseSeparatorsTest::nativeSeparatorIsTheDefault()
{
    QCOMPARE(collapseDoubledSeparators("//home//me/a.jpg"), QString("/home/me/a.jpg"));
}

QTEST_GUILESS_MAIN(CollapseSeparatorsTest)
#include "tst_collapseseparators.moc"
