#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"
#include "tests/support/faketool.h"
#include "tests/support/splitrunrig.h"
#include "tests/support/workingpaths.h"

#include <QDir>
#include <QTest>

using namespace pantilo;

// Names that a shell or a command-line parser would take apart reach the pieces and the
// metadata tool whole: the real runner drives a recording tool at the tool's place.
class OddNamesTest : public QObject {
    Q_OBJECT
private slots:
    void oddNames_areSplit_andReachTheToolAsOneArgumentEach_data();
    void oddNames_areSplit_andReachTheToolAsOneArgumentEach();
};

void OddNamesTest::oddNames_areSplit_andReachTheToolAsOneArgumentEach_data()
{
    QTest::addColumn<QString>("folder"); // of the entries and of the pieces, in the sandbox
    QTest::addColumn<QStringList>("names");
    const QStringList names = {
        QStringLiteral("say \"cheese\".png"),
        QStringLiteral("two  spaces .png"),
        QStringLiteral("-leading dash.png"),
        QStringLiteral("it's.png"),
        QStringLiteral("$HOME and $(touch owned) `id`.png"),
        QStringLiteral("semi;colon & pipe|.png"),
        QStringLiteral("new\nline.png"),
        QStringLiteral("Ærøskøbing ünïcödé 東京.png"),
        QStringLiteral("-tagsFromFile.png"),
    };
    QTest::newRow("odd file names") << QStringLiteral("plain") << names;
    QTest::newRow("odd folder names")
        << QStringLiteral("-in \"quoted\" $dir; 'x'\nÆ") << QStringList{QStringLiteral("a.png")};
    // The sandbox folder comes first, so the name is made to end near 260 characters.
    QTest::newRow("path near 260 characters") << QStringLiteral("long") << QStringList{};
}

void OddNamesTest::oddNames_areSplit_andReachTheToolAsOneArgumentEach()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    ExifToolRunner runner([] {});
    SplitRunRig run(&runner);
    FakeTool tool(toolPath(), run.temp.filePath(QStringLiteral("log")));
    QVERIFY(tool.install());
    const QString inputs = run.box.path(folder);
    if (names.isEmpty()) {
        const qsizetype room = 256 - inputs.size() - QStringLiteral("/.png").size();
        QVERIFY2(room > 10, "the sandbox path is too long for this case");
        names << QString(room, u'n') + QStringLiteral(".png");
    }
    run.host.outputFolder = inputs + QStringLiteral(" out");
    QVERIFY(QDir().mkpath(run.host.outputFolder));
    for (const QString& name : names)
        run.host.entries << run.box.writeImage(folder + u'/' + name, 20, 10);
    run.host.rows = QStringLiteral("1");
    run.host.bmp = false; // JPEG pieces, which the tool tags

    run.start();

    QCOMPARE(run.dialogs.errorReports(), QStringList());
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    QList<QStringList> expected;
    QStringList pieces;
    for (const QString& entry : run.host.entries) {
        for (int number = 1; number <= 3; ++number) {
            const QString piece =
                QStringLiteral("%1/%2_%3.jpg")
                    .arg(run.host.outputFolder, QFileInfo(entry).fileName().section(u'.', 0, 0))
                    .arg(number, 4, 10, QChar(u'0'));
            QVERIFY2(QFile::exists(piece), qPrintable(piece));
            pieces << piece;
            expected << pieceTagCopyArguments(entry, {piece})
                     << QStringList{QStringLiteral("-delete_original!"), piece};
        }
    }
    // Besides the pieces, stand-ins of the runner's own in a folder of its own.
    QList<QStringList> pieceArguments;
    for (const QStringList& arguments : tool.argumentLists()) {
        if (arguments.last().startsWith(run.host.outputFolder + u'/'))
            pieceArguments << withOwnNames(arguments);
    }
    // A name near the longest leaves no room for itself in the piece's working name.
    for (qsizetype i = 0; i < qMin(pieceArguments.size(), expected.size()); ++i) {
        if (isNamelessWorkingPath(pieceArguments[i].last()))
            pieceArguments[i].last() = expected[i].last();
    }
    QCOMPARE(pieceArguments, expected);
    QCOMPARE(run.outputNames().size(), pieces.size());
    QVERIFY(!QFile::exists(run.box.path(QStringLiteral("owned"))));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("owned"))));
}

QTEST_GUILESS_MAIN(OddNamesTest)
#include "tst_oddnames.moc"
