#include "engine/platform/directorylisting.h"
#include "engine/platform/nativepath.h"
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
    void namesThatAreNotUtf8_nameTheirPiecesWithTheSameBytes_data();
    void namesThatAreNotUtf8_nameTheirPiecesWithTheSameBytes();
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

void OddNamesTest::namesThatAreNotUtf8_nameTheirPiecesWithTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("stem");
    QTest::addColumn<QByteArray>("format"); // of the entry
    QTest::addColumn<bool>("bmpPieces");    // else JPEG pieces
    QTest::newRow("byte 0xff, JPEG into JPEG")
        << QByteArray("old \xff\xfe card") << QByteArray("JPEG") << false;
    QTest::newRow("Latin-1 0xe9, PNG into BMP")
        << QByteArray("caf\xe9") << QByteArray("PNG") << true;
    QTest::newRow("Latin-1 0xe9, BMP into JPEG")
        << QByteArray("r\xe9sum\xe9") << QByteArray("BMP") << false;
}

// The list holds such a name as the folder import read it (pathFromNative); the run opens,
// decodes and names the pieces by the very bytes.
void OddNamesTest::namesThatAreNotUtf8_nameTheirPiecesWithTheSameBytes()
{
    QFETCH(QByteArray, stem);
    QFETCH(QByteArray, format);
    QFETCH(bool, bmpPieces);
    SplitRunRig run;
    const QByteArray extension = '.' + format.toLower();
    const QString written =
        run.box.writeImage(QStringLiteral("picture") + extension, 20, 10, format.constData());
    const QByteArray entry = nativePath(run.box.path()) + '/' + stem + extension;
    QCOMPARE(::rename(nativePath(written).constData(), entry.constData()), 0);
    run.host.entries << pathFromNative(entry);
    run.host.rows = QStringLiteral("1");
    run.host.bmp = bmpPieces;

    run.start();

    QCOMPARE(run.dialogs.errorReports(), QStringList());
    QCOMPARE(run.lastMessage(), QStringLiteral("Done."));
    QList<QByteArray> pieces;
    for (const DirectoryEntry& piece : readDirectory(run.host.outputFolder).entries)
        pieces << nativePath(piece.name);
    const QByteArray pieceExtension = bmpPieces ? ".bmp" : ".jpg";
    QCOMPARE(pieces,
             (QList<QByteArray>{stem + "_0001" + pieceExtension, stem + "_0002" + pieceExtension,
                                stem + "_0003" + pieceExtension}));
    // The tag work is handed the entry's own bytes too.
    QVERIFY(!run.recorder.sources.isEmpty());
    for (const QString& source : std::as_const(run.recorder.sources))
        QVERIFY(nativePath(source).startsWith(entry));
}

QTEST_GUILESS_MAIN(OddNamesTest)
#include "tst_oddnames.moc"
