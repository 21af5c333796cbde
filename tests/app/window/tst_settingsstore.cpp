/*
 * Checks SettingsStore against files in a sandbox. It covers where the user's store lives and
 * whether each value written by one store object is read back unchanged by a new one over the same
 * file. It also checks that a write reaches disk at once under the Pantilo%20Software section and
 * that reads never create or change a file. Hand-edited, damaged, unreadable or misplaced files
 * must give the caller's default.
 */
#include "app/window/settingsstore.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using pantilo::SettingsStore;

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_box.isValid()); }

    void userStore_isVendrikFileInUserConfig();
    void savedValue_comesBackExactInNextRun_data();
    void savedValue_comesBackExactInNextRun();
    void save_isOnDiskAtOnceUnderTheSection();
    void read_neverWrites();
    void handEditedFile_readsAsTextOrDefault_data();
    void handEditedFile_readsAsTextOrDefault();
    void unreadableFile_readsDefaults();
    void folderInPlaceOfFile_readsDefaults();

private:
    // Each name gets its own .conf path in the sandbox, so rows named by their data tag never
    // share a file.
    QString freshFile(const QString& name) { return m_box.path(name + QStringLiteral(".conf")); }
    SandBox m_box;
};

void SettingsStoreTest::userStore_isVendrikFileInUserConfig()
{
    // Test mode moves the standard locations to a test folder, so the user's real configuration is
    // never touched.
    QStandardPaths::setTestModeEnabled(true);
    const SettingsStore store;
    const QString configFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QCOMPARE(store.fileName(), configFolder + QStringLiteral("/Vendrik/Vendrik.conf"));
}

// Each row holds text that INI storage treats specially or could easily lose: comma lists, a
// leading @ for serialised values, percent escapes, backslashes, control characters and NUL,
// section and comment syntax, blanks at either end, characters outside Latin-1 including one
// beyond the BMP, the empty string, and 100 004 characters.
void SettingsStoreTest::savedValue_comesBackExactInNextRun_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("comma") << QStringLiteral("1,2");
    QTest::newRow("comma and blank") << QStringLiteral("C:/a, b/c");
    QTest::newRow("only a comma") << QStringLiteral(",");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\" and 'single'");
    QTest::newRow("unbalanced quote") << QStringLiteral("a\"");
    QTest::newRow("leading at sign") << QStringLiteral("@Variant(\\0\\0\\0\\x7f)");
    QTest::newRow("at sign and comma") << QStringLiteral("@a,b");
    QTest::newRow("percent") << QStringLiteral("%41%20%");
    QTest::newRow("control characters") << QStringLiteral("a\x01\tb\r\nc\x1b[0m\x7f");
    QTest::newRow("NUL inside") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("backslashes") << QStringLiteral("\\\\server\\x41\\");
    QTest::newRow("ini syntax") << QStringLiteral("[Section]\nkey=value;#comment");
    QTest::newRow("blanks around") << QStringLiteral("  padded  ");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße/Ørsted/日本/\U0001F600");
    QTest::newRow("empty") << QString();
    QTest::newRow("very long") << QString(100000, u'x').append(QStringLiteral(",end"));
}

// The next run reads the value from the file, not from memory.
void SettingsStoreTest::savedValue_comesBackExactInNextRun()
{
    QFETCH(QString, value);
    const QString file = freshFile(QString::fromLatin1(QTest::currentDataTag()));
    // The temporary store is gone by the end of this statement, so nextRun has only the file to
    // read.
    SettingsStore(file).setValue(QStringLiteral("Text3"), value);

    const SettingsStore nextRun(file);
    const QString read = nextRun.value(QStringLiteral("Text3"), QStringLiteral("default"));
    QCOMPARE(read, value);
    // Reading such a value also leaves the store's status at NoError.
    QCOMPARE(nextRun.status(), QSettings::NoError);
}

void SettingsStoreTest::save_isOnDiskAtOnceUnderTheSection()
{
    const QString file = freshFile(QStringLiteral("section"));
    SettingsStore store(file);
    store.setValue(QStringLiteral("txtRows"), QStringLiteral("12"));

    // Still the same store object: the file holds the value without waiting for its end.
    QFile onDisk(file);
    QVERIFY(onDisk.open(QIODevice::ReadOnly));
    const QByteArray text = onDisk.readAll();
    // The section name is stored percent-encoded, with its space becoming %20.
    QVERIFY2(text.contains("[Pantilo%20Software]"), text.constData());
    QVERIFY2(text.contains("txtRows=12"), text.constData());
}

void SettingsStoreTest::read_neverWrites()
{
    const QString file = freshFile(QStringLiteral("readonly"));
    {
        const SettingsStore store(file);
        QCOMPARE(store.value(QStringLiteral("Extension"), QStringLiteral("jpg")),
                 QStringLiteral("jpg"));
    }
    // Reading a key from a missing file creates no file.
    QVERIFY(!QFileInfo::exists(file));

    SettingsStore(file).setValue(QStringLiteral("txtRows"), QStringLiteral("4"));
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        const SettingsStore store(file);
        QCOMPARE(store.value(QStringLiteral("txtCols"), QStringLiteral("3")), QStringLiteral("3"));
    }
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Reading another key leaves the bytes on disk exactly as they were.
    QCOMPARE(after.readAll(), before);
}

void SettingsStoreTest::handEditedFile_readsAsTextOrDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // Each row gives a file's raw bytes and what txtRows reads with default 2: only plain text
    // inside the Pantilo%20Software section is taken, and serialised or broken values give the
    // default.
    QTest::newRow("key outside the section")
        << QByteArray("[General]\ntxtRows=9\n") << QStringLiteral("2");
    QTest::newRow("unquoted comma")
        << QByteArray("[Pantilo%20Software]\ntxtRows=1,2\n") << QStringLiteral("1,2");
    QTest::newRow("serialised rectangle")
        << QByteArray("[Pantilo%20Software]\ntxtRows=@Rect(1 2 3 4)\n") << QStringLiteral("2");
    QTest::newRow("broken serialised value")
        << QByteArray("[Pantilo%20Software]\ntxtRows=@Variant(\\0\\0\\0\\x7f\\xff\\xff)\n")
        << QStringLiteral("2");
    QTest::newRow("huge serialised list")
        << QByteArray("[Pantilo%20Software]\ntxtRows=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
        << QStringLiteral("2");
    QByteArray garbage;
    // The bytes are deterministic: 131 is odd and shares no factor with 256, so each run of 256
    // indices yields every byte value once, sixteen times over.
    for (int index = 0; index < 4096; ++index)
        garbage.append(char((index * 131 + 7) % 256));
    QTest::newRow("binary garbage") << garbage << QStringLiteral("2");
    QTest::newRow("garbage inside the section")
        << (QByteArray("[Pantilo%20Software]\n") + garbage) << QStringLiteral("2");
}

void SettingsStoreTest::handEditedFile_readsAsTextOrDefault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString name = QStringLiteral("edited ") + QString::fromLatin1(QTest::currentDataTag());
    m_box.writeFile(name + QStringLiteral(".conf"), content);
    const SettingsStore store(freshFile(name));
    QCOMPARE(store.value(QStringLiteral("txtRows"), QStringLiteral("2")), expected);
    // Text4 appears in none of the files, so it always reads its default.
    QCOMPARE(store.value(QStringLiteral("Text4"), QStringLiteral("85")), QStringLiteral("85"));
}

void SettingsStoreTest::unreadableFile_readsDefaults()
{
    const QString stored = freshFile(QStringLiteral("unreadable"));
    SettingsStore(stored).setValue(QStringLiteral("txtRows"), QStringLiteral("7"));
    // The file is made write-only for the owner, so an ordinary user cannot read it.
    QFile::setPermissions(stored, QFileDevice::WriteOwner);
    // Root reads every file: a store whose folder is a file cannot be read by anyone.
    const QString file =
        QFile(stored).open(QIODevice::ReadOnly) ? stored + QStringLiteral("/Vendrik.conf") : stored;

    const SettingsStore store(file);
    QCOMPARE(store.value(QStringLiteral("txtRows"), QStringLiteral("2")), QStringLiteral("2"));
    // Read permission is given back after the check.
    QFile::setPermissions(stored, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void SettingsStoreTest::folderInPlaceOfFile_readsDefaults()
{
    // folder.conf is made a folder, standing where the store expects its file.
    m_box.fill({QStringLiteral("folder.conf/")});
    const SettingsStore store(freshFile(QStringLiteral("folder")));
    QCOMPARE(store.value(QStringLiteral("Text4"), QStringLiteral("85")), QStringLiteral("85"));
}

// No widgets are needed, so a QCoreApplication runs the tests.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
