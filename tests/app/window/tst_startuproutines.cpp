/*
 * Tests the routines the window uses at start-up: the title cut from a product name, the proposed
 * output folder and where it comes from, the cleaning of a browsed folder's path, and
 * ProgressBarAdapter's handling of values and text over a TextProgressBar. Refused input raises a
 * RuntimeError whose number is InvalidCall.
 */
#include "app/window/qtdialogs.h"
#include "app/window/startuproutines.h"
#include "app/window/textprogressbar.h"
#include "engine/errors/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace pantilo;

class StartupRoutinesTest : public QObject {
    Q_OBJECT

private slots:
    void applicationTitle_data();
    void applicationTitle();
    void defaultOutputFolder_endsWithSeparator();
    void defaultOutputFolder_noDesktop_isInvalidCall();
    void systemDesktopFolder_isTheFirstFolderThatExists();
    void browsedFolder_data();
    void browsedFolder();
    void progressBar_valueAboveMaximumShowsFull();
    void progressBar_textDrawnAsItIs();
};

// Each name is cut at its last blank at least once, then again while it is over 40 characters: the
// long row loses words, more and and in turn, ending at ok with exactly 40 characters.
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
    // An empty source gives an empty path here, while defaultOutputFolder treats it as an error.
    QCOMPARE(desktopFolderPath(DesktopFolderSource()), QString());
}

// A home without a desktop folder (many Linux desktops) proposes the pictures folder, and a
// home with neither proposes itself; the XDG user folder is asked first.
void StartupRoutinesTest::systemDesktopFolder_isTheFirstFolderThatExists()
{
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME are pointed at an empty temporary home; the guard restores them,
    // unsetting XDG_CONFIG_HOME if it was unset, even when a check fails and returns early.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // Neither folder exists yet, so the home itself is proposed.
    QCOMPARE(systemDesktopFolder(), home.path());
    QVERIFY(QDir(home.path()).mkdir("Pictures"));
    QCOMPARE(systemDesktopFolder(), home.path() + "/Pictures");
    QVERIFY(QDir(home.path()).mkdir("Desktop"));
    QCOMPARE(systemDesktopFolder(), home.path() + "/Desktop");
    QVERIFY(QDir(home.path()).mkpath(".config") && QDir(home.path()).mkdir("Schreibtisch"));
    QFile dirs(home.path() + "/.config/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // $HOME in user-dirs.dirs is read as the home folder, and this entry wins over Desktop.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    QCOMPARE(systemDesktopFolder(), home.path() + "/Schreibtisch");
}

void StartupRoutinesTest::defaultOutputFolder_noDesktop_isInvalidCall()
{
    // Both an empty path and an empty source raise InvalidCall.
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
        // A name with no blank cannot be cut and raises InvalidCall.
        applicationTitleFrom(QStringLiteral("Pantilo"));
        QFAIL("no error raised for a name without a blank");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(InvalidCall));
    }
}

// Cancelling returns an empty path that stays empty; one trailing separator is dropped unless the
// path is the root, and commas and blanks are kept as they are.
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
    // The adapter keeps 5, while the bar shows at most its maximum, 3.
    adapter.setValue(5);
    QCOMPARE(adapter.value(), 5);
    QCOMPARE(bar.value(), 3);
    adapter.setMaximum(10);
    // Raising the maximum to 10 lets the bar show the kept 5.
    QCOMPARE(bar.value(), 5);
    adapter.setValue(0);
    QCOMPARE(bar.value(), 0);
}

void StartupRoutinesTest::progressBar_textDrawnAsItIs()
{
    TextProgressBar bar;
    ProgressBarAdapter adapter(bar);
    // In a QProgressBar format, %p, %v, %m and %% would be replaced; here the text is drawn
    // exactly as given.
    adapter.setText(QStringLiteral("Processing: 100%p %v%m%%.jpg"));
    QCOMPARE(adapter.text(), QStringLiteral("Processing: 100%p %v%m%%.jpg"));
    QCOMPARE(bar.text(), QStringLiteral("Processing: 100%p %v%m%%.jpg"));
}

// QTEST_MAIN is used because TextProgressBar is a widget and needs a QApplication.
QTEST_MAIN(StartupRoutinesTest)
#include "tst_startuproutines.moc"
