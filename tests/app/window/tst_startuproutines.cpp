#include "app/window/qtdialogs.h"
#include "app/window/startuproutines.h"
#include "app/window/textprogressbar.h"
#include "engine/errors/runtimeerror.h"

#include <QTest>

using namespace pantilo;

class StartupRoutinesTest : public QObject {
    Q_OBJECT

private slots:
    void applicationTitle_data();
    void applicationTitle();
    void defaultOutputFolder_endsWithSeparator();
    void defaultOutputFolder_noDesktop_isInvalidCall();
    void browsedFolder_data();
    void browsedFolder();
    void progressBar_valueAboveMaximumShowsFull();
    void progressBar_textDrawnAsItIs();
};

void StartupRoutinesTest::applicationTitle_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    QTest::newRow("product name") << "Pantilo Software"
                                  << "Pantilo";
    QTest::newRow("cut once even when short") << "A B C"
                                              << "A B";
    QTest::newRow("cut again while above 40")
        << "Forty characters of name exactly here ok and more words"
        << "Forty characters of name exactly here ok";
    QTest::newRow("trailing blank") << "Pantilo "
                                    << "Pantilo";
}

void StartupRoutinesTest::applicationTitle()
{
    QFETCH(QString, product);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFrom(product), title);
    QVERIFY(title.size() <= 40);
}

void StartupRoutinesTest::defaultOutputFolder_endsWithSeparator()
{
    QCOMPARE(defaultOutputFolder([] { return QStringLiteral("/home/ann/Desktop"); }),
             QStringLiteral("/home/ann/Desktop/"));
    QCOMPARE(desktopFolderPath([] { return QStringLiteral("/d"); }), QStringLiteral("/d"));
    QCOMPARE(desktopFolderPath(DesktopFolderSource()), QString());
}

void StartupRoutinesTest::defaultOutputFolder_noDesktop_isInvalidCall()
{
    for (const DesktopFolderSource& source :
         {DesktopFolderSource([] { return QString(); }), DesktopFolderSource()}) {
        try {
            defaultOutputFolder(source);
            QFAIL("no error raised");
        } catch (const RuntimeError& error) {
            QCOMPARE(error.number(), int(InvalidCall));
        }
    }
    try {
        applicationTitleFrom(QStringLiteral("Pantilo"));
        QFAIL("no error raised for a name without a blank");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidCall));
    }
}

void StartupRoutinesTest::browsedFolder_data()
{
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cancelled") << ""
                               << "";
    QTest::newRow("root keeps its separator") << "/"
                                              << "/";
    QTest::newRow("trailing separator dropped") << "/data/out/"
                                                << "/data/out";
    QTest::newRow("plain folder") << "/data/out"
                                  << "/data/out";
    QTest::newRow("comma and blanks kept") << "/data/a, b "
                                           << "/data/a, b ";
}

void StartupRoutinesTest::browsedFolder()
{
    QFETCH(QString, returned);
    QFETCH(QString, expected);
    QCOMPARE(browsedFolderPath(returned), expected);
}

void StartupRoutinesTest::progressBar_valueAboveMaximumShowsFull()
{
    TextProgressBar bar;
    ProgressBarAdapter adapter(bar);
    adapter.setMaximum(3);
    adapter.setValue(5);
    QCOMPARE(adapter.value(), 5);
    QCOMPARE(bar.value(), 3);
    adapter.setMaximum(10);
    QCOMPARE(bar.value(), 5);
    adapter.setValue(0);
    QCOMPARE(bar.value(), 0);
}

void StartupRoutinesTest::progressBar_textDrawnAsItIs()
{
    TextProgressBar bar;
    ProgressBarAdapter adapter(bar);
    adapter.setText(QStringLiteral("Processing: 100%p %v%m%%.jpg"));
    QCOMPARE(adapter.text(), QStringLiteral("Processing: 100%p %v%m%%.jpg"));
    QCOMPARE(bar.text(), QStringLiteral("Processing: 100%p %v%m%%.jpg"));
}

QTEST_MAIN(StartupRoutinesTest)
#include "tst_startuproutines.moc"
