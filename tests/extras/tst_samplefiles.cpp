/*
 * Tests recording the sample-file list into settings and loading it back into the file list.
 * recordSampleFiles writes one "Snapshot" value: the paths of the files directly in the Samples
 * folder, in name order, joined with "|" and scrambled with sampleListKey. loadSampleFiles reads
 * that value with "False" as its default. It adds each listed file that still exists and is not
 * already an entry, then asks whether to open the Samples folder and opens it on Yes. Each test
 * records first and loads after, with the sandbox as program folder.
 */
#include "engine/errors/runtimeerror.h"
#include "extras/samplefiles.h"
#include "extras/scrambler.h"
#include "filelist/filelistview.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/memorysettings.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QtTest>

using namespace pantilo;

namespace {

// Passed wherever a yield callback is wanted; it does nothing, so the code under test runs
// straight through.
const Yield noYield = [] {};

const QString question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?");

// Records the pointer the file list sets and returns it on request; the file list needs one to be
// built.
class FakePointer : public MainWindowPointer {
public:
    pantilo::MousePointer mousePointer() const override { return value; }
    void setMousePointer(pantilo::MousePointer pointer) override { value = pointer; }
    MousePointer value = MousePointer::Default;
};

// A settings store that also remembers every read with its default.
class ReadLoggingSettings : public MemorySettings {
public:
    // Logs the key and its default before answering from the stored values, so a test can check
    // which default the loader asked for.
    QString value(const QString& key, const QString& defaultValue) const override
    {
        reads.append({key, defaultValue});
        return MemorySettings::value(key, defaultValue);
    }
    mutable QList<QPair<QString, QString>> reads;
};

// Positions run from 1 up to entryCount, so the list counts its entries from 1.
QStringList entriesOf(const FileListView& list)
{
    QStringList texts;
    for (int position = 1; position <= list.entryCount(); ++position)
        texts << list.entryText(position);
    return texts;
}

} // namespace

class SampleFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void record_threeFiles_storesTheirScrambledPathsInOrder();
    void load_addsTheSamplesInOrderAndAsks();
    void load_yes_opensTheSamplesFolder();
    void load_secondPress_addsNothingAndAsksAgain();
    void load_entryDifferingOnlyInCase_doesNotBlockTheSample();
    void load_deletedSampleIsSkipped_laterFileNeverOffered();
    void missingSamplesFolder_recordsEmptyAndIsListedAgain();
    void load_withoutRecordedList_readsFalseAndAddsNothing();
    void load_overlongStoredList_raisesOverflowBeforeAsking();
    void listContainsText_data();
    void listContainsText();

private:
    // The path as the recorded list holds it: program folder, then "/Samples/", then the file
    // name.
    QString samplePath(const QString& name) const
    {
        return m_box->path() + QStringLiteral("/Samples/") + name;
    }
    void loadSamples() { loadSampleFiles(*m_list, m_settings, m_dialogs, m_box->path(), noYield); }
    QStringList questionsAsked() const;

    SandBox* m_box = nullptr;
    FakeDialogs m_dialogs;
    FakePointer m_pointer;
    ReadLoggingSettings m_settings;
    FileListView* m_list = nullptr;
};

// Runs before each test; the dialogs and settings are set back to their empty state because QTest
// keeps one test object for all tests. The samples are made out of name order and with one file in
// a subfolder, which recording must sort and skip.
void SampleFilesTest::init()
{
    m_box = new SandBox;
    m_dialogs = FakeDialogs();
    m_settings = ReadLoggingSettings();
    m_list = new FileListView(m_dialogs, m_pointer);
    m_box->fill({QStringLiteral("Samples/b-meadow.jpg"), QStringLiteral("Samples/a-harbour.png"),
                 QStringLiteral("Samples/c-tiles.jpg"), QStringLiteral("Samples/inner/d.jpg")});
}

// The list is deleted before the sandbox it may hold paths into.
void SampleFilesTest::cleanup()
{
    delete m_list;
    delete m_box;
}

// Texts of the dialogs shown as questions, in the order they were shown.
QStringList SampleFilesTest::questionsAsked() const
{
    QStringList texts;
    for (const FakeDialogs::Shown& shown : m_dialogs.shown) {
        if (shown.kind == QLatin1String("question"))
            texts << shown.text;
    }
    return texts;
}

void SampleFilesTest::record_threeFiles_storesTheirScrambledPathsInOrder()
{
    // The three top-level files come back in name order though they were made b, a, c, and
    // inner/d.jpg is left out; all of it goes in one write.
    recordSampleFiles(m_settings, m_box->path(), noYield);

    const QString expected = samplePath("a-harbour.png") + u'|' + samplePath("b-meadow.jpg") + u'|'
                             + samplePath("c-tiles.jpg");
    QCOMPARE(m_settings.writes.size(), 1);
    QCOMPARE(m_settings.writes.first().first, QStringLiteral("Snapshot"));
    QCOMPARE(m_settings.writes.first().second, scrambleText(expected, sampleListKey(), noYield));
}

void SampleFilesTest::load_addsTheSamplesInOrderAndAsks()
{
    recordSampleFiles(m_settings, m_box->path(), noYield);
    // Cleared so the last check sees only what loading wrote.
    m_settings.writes.clear();
    m_list->addListEntry(QStringLiteral("/already/there.jpg"));

    loadSamples();

    QCOMPARE(entriesOf(*m_list),
             QStringList({QStringLiteral("/already/there.jpg"), samplePath("a-harbour.png"),
                          samplePath("b-meadow.jpg"), samplePath("c-tiles.jpg")}));
    QCOMPARE(questionsAsked(), QStringList{question});
    QCOMPARE(m_dialogs.shown.first().title, QStringLiteral("Pantilo"));
    QCOMPARE(m_dialogs.shown.size(), 1); // answered No: no folder opened
    QVERIFY(m_settings.writes.isEmpty());
}

// Even with no recorded list the question is asked, and a Yes answer opens the Samples folder path
// with its trailing slash.
void SampleFilesTest::load_yes_opensTheSamplesFolder()
{
    m_dialogs.yesNoAnswers.enqueue(true);
    loadSamples();

    QCOMPARE(m_dialogs.shown.size(), 2);
    QCOMPARE(m_dialogs.shown.last().kind, QStringLiteral("open"));
    QCOMPARE(m_dialogs.shown.last().text, m_box->path() + QStringLiteral("/Samples/"));
}

// A second load finds every sample already listed and adds none, yet asks the question again.
void SampleFilesTest::load_secondPress_addsNothingAndAsksAgain()
{
    recordSampleFiles(m_settings, m_box->path(), noYield);
    loadSamples();
    const QStringList afterFirstPress = entriesOf(*m_list);

    loadSamples();

    QCOMPARE(entriesOf(*m_list), afterFirstPress);
    QCOMPARE(questionsAsked(), QStringList({question, question}));
}

// Matching is case-sensitive: the upper-case entry takes position 1 and does not stop
// a-harbour.png going in at 2, for 4 entries in all.
void SampleFilesTest::load_entryDifferingOnlyInCase_doesNotBlockTheSample()
{
    recordSampleFiles(m_settings, m_box->path(), noYield);
    m_list->addListEntry(samplePath("A-HARBOUR.PNG"));

    loadSamples();

    QCOMPARE(m_list->entryCount(), 4);
    QCOMPARE(m_list->entryText(2), samplePath("a-harbour.png"));
}

// Loading follows the recorded list, not the folder: the removed b-meadow.jpg is skipped, and
// 0-new.jpg, made after recording, is never offered.
void SampleFilesTest::load_deletedSampleIsSkipped_laterFileNeverOffered()
{
    recordSampleFiles(m_settings, m_box->path(), noYield);
    QVERIFY(QFile::remove(samplePath("b-meadow.jpg")));
    m_box->fill({QStringLiteral("Samples/0-new.jpg")});

    loadSamples();

    QCOMPARE(entriesOf(*m_list),
             QStringList({samplePath("a-harbour.png"), samplePath("c-tiles.jpg")}));
    QCOMPARE(questionsAsked().size(), 1);
}

// Start-up records the list again while the stored value is empty, so samples installed
// after a start without them are still found.
void SampleFilesTest::missingSamplesFolder_recordsEmptyAndIsListedAgain()
{
    const SandBox emptyProgramFolder;
    recordSampleFiles(m_settings, emptyProgramFolder.path(), noYield);
    // The "absent" default shows the key was written, and that its value is empty.
    QCOMPARE(m_settings.values.value(QStringLiteral("Snapshot"), QStringLiteral("absent")),
             QString());

    loadSampleFiles(*m_list, m_settings, m_dialogs, emptyProgramFolder.path(), noYield);
    QCOMPARE(m_list->entryCount(), 0);
    QCOMPARE(questionsAsked(), QStringList{question});

    // Recording again with samples present replaces the empty value; three paths give two
    // separators.
    recordSampleFiles(m_settings, m_box->path(), noYield);
    QCOMPARE(unscrambleText(m_settings.values.value(QStringLiteral("Snapshot")), sampleListKey(),
                            noYield)
                 .count(u'|'),
             2);
}

// Without a recorded list the single read is of Snapshot with "False" as default; nothing is added
// or written, and the question is still asked.
void SampleFilesTest::load_withoutRecordedList_readsFalseAndAddsNothing()
{
    loadSamples();

    QCOMPARE(m_settings.reads.size(), 1);
    QCOMPARE(m_settings.reads.first().first, QStringLiteral("Snapshot"));
    QCOMPARE(m_settings.reads.first().second, QStringLiteral("False"));
    QCOMPARE(m_list->entryCount(), 0);
    QCOMPARE(questionsAsked(), QStringList{question});
    QVERIFY(m_settings.writes.isEmpty());
}

void SampleFilesTest::load_overlongStoredList_raisesOverflowBeforeAsking()
{
    // An overlong stored value makes loading raise Overflow before any dialog is shown, so neither
    // the question nor the folder appears.
    m_settings.values.insert(QStringLiteral("Snapshot"), QString(40000, u'x'));
    try {
        loadSamples();
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(Overflow));
    }
    QVERIFY(m_dialogs.shown.isEmpty());
}

// A match must be whole and in the same letter case: a repeated entry still counts, while another
// case or a prefix does not, and an empty list holds nothing.
void SampleFilesTest::listContainsText_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    const QStringList entries{QStringLiteral("/a/x.jpg"), QStringLiteral("/a/y.jpg"),
                              QStringLiteral("/a/x.jpg")};
    QTest::newRow("empty list") << QStringList() << QStringLiteral("/a/x.jpg") << false;
    QTest::newRow("last entry") << entries << QStringLiteral("/a/y.jpg") << true;
    QTest::newRow("entry standing twice") << entries << QStringLiteral("/a/x.jpg") << true;
    QTest::newRow("other letter case") << entries << QStringLiteral("/a/X.jpg") << false;
    QTest::newRow("prefix of an entry") << entries << QStringLiteral("/a/x") << false;
}

void SampleFilesTest::listContainsText()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    for (const QString& entry : entries)
        m_list->addListEntry(entry);
    QCOMPARE(pantilo::listContainsText(*m_list, text), expected);
}

QTEST_MAIN(SampleFilesTest)
#include "tst_samplefiles.moc"
