/*
 * Checks the command line's error and progress text in two ways: by running the program inside a
 * sandbox under failure conditions, and by calling its message helpers directly. The process tests
 * write an input picture into a fresh SandBox. They may send output to a small mounted file
 * system, run the program under another account, or run it with few descriptors, then compare the
 * exit code and the lines on standard error. The direct tests build a PictureInHand or a raw
 * string and compare what plainDescription and printableText return. Each test slot reads its rows
 * from the matching _data slot.
 */
#include "app/console/consolereport.h"
#include "app/console/plainerrors.h"
#include "engine/errors/runtimeerror.h"
#include "engine/platform/nativepath.h"
#include "tests/app/console/pantiloprocess.h"
#include "tests/support/sandbox.h"
#include "tests/support/smallfilesystem.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace pantilo;

namespace {

// Where the pieces of a run go, and who runs it.
enum class Output { Folder, FullDisk, ReadOnlyDisk, SomeoneElsesFolder };

// An ordinary user's account for the run, whose folders' permissions hold.
const QStringList asNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};

} // namespace

// Registers Output with Qt's meta-type system so a QTest column can hold it and QFETCH can read it
// back.
Q_DECLARE_METATYPE(Output)

// The command line tells what is wrong in plain words where the window keeps the engine's
// texts, and shows every file name so that a terminal cannot be steered by it.
class ConsoleMessagesTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs each _data slot before its namesake, then runs the test once per row it added.
    void failuresAreToldInPlainWords_data();
    void failuresAreToldInPlainWords();
    void plainDescription_data();
    void plainDescription();
    void namesAreShownEscaped_data();
    void namesAreShownEscaped();
    void printableText_data();
    void printableText();
    void fewDescriptors_onlyTheProgramsOwnWords_data();
    void fewDescriptors_onlyTheProgramsOwnWords();
};

// Each row gives a picture size, extra options, where output goes, and one line that must appear
// on standard error; an invalid size stands for a truncated JPEG. In the first row 5000 columns
// over 800 px leave less than a pixel per column. In the second, one column of a 65501 px wide
// picture makes a piece one pixel past the JPEG side limit.
void ConsoleMessagesTest::failuresAreToldInPlainWords_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("line");

    // One BMP piece per picture, so the grid is valid and only writing the piece can fail.
    const QStringList bmp{"-f", "bmp", "-r", "1", "-c", "1"};
    QTest::newRow("grid finer than the picture")
        << QSize(800, 600) << QStringList{"-r", "2", "-c", "5000"} << Output::Folder
        << QString::fromUtf8("pantilo: p.png: 2 rows \u00d7 5000 columns is finer than the picture "
                             "(800 \u00d7 600 px)");
    QTest::newRow("JPEG piece past the format's limit")
        << QSize(65501, 2) << QStringList{"-r", "1", "-c", "1"} << Output::Folder
        << QString::fromUtf8("pantilo: p.png: a JPEG piece can be at most 65,500 px a side; "
                             "these would be 65501 \u00d7 2 px (choose more rows or columns, "
                             "or --format png)");
    QTest::newRow("truncated file")
        << QSize() << QStringList{"-r", "2", "-c", "2"} << Output::Folder
        << "pantilo: p.jpg: the file is truncated: its data ends before the picture does";
    QTest::newRow("full disk") << QSize(300, 200) << bmp << Output::FullDisk
                               << "pantilo: p.png: cannot write the pieces: No space left on "
                                  "device";
    // At quality 100 a 600 × 400 piece goes into the 16k file system, so the JPEG writer meets the
    // full disk as well.
    QTest::newRow("JPEG on a full disk")
        << QSize(600, 400) << QStringList{"-q", "100", "-r", "1", "-c", "1"} << Output::FullDisk
        << "pantilo: p.png: cannot write the pieces: No space left on device";
    QTest::newRow("read-only file system")
        << QSize(300, 200) << bmp << Output::ReadOnlyDisk
        << "pantilo: p.png: cannot write the pieces: Read-only file system";
    QTest::newRow("someone else's folder")
        << QSize(300, 200) << bmp << Output::SomeoneElsesFolder
        << "pantilo: p.png: cannot write the pieces: Permission denied";
}

void ConsoleMessagesTest::failuresAreToldInPlainWords()
{
    QFETCH(QSize, picture);
    QFETCH(QStringList, options);
    QFETCH(Output, output);
    QFETCH(QString, line);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QString input = QStringLiteral("p.png");
    if (picture.isValid()) {
        box.writeImage(input, picture.width(), picture.height());
    } else {
        input = QStringLiteral("p.jpg");
        // Writes a 200 × 100 JPEG and cuts it to half its bytes, so its data ends before the
        // picture does; a failed resize fails the row.
        QFile whole(box.writeImage(input, 200, 100, "JPEG"));
        QVERIFY(whole.resize(whole.size() / 2));
    }
    // Only full-disk rows get the 16k size; the 1m file system is created for every row but
    // becomes the output folder only in the two disk rows.
    SmallFileSystem disk(output == Output::FullDisk ? "16k" : "1m");
    QString folder = box.path(QStringLiteral("out"));
    QStringList launcher;
    if (output == Output::FullDisk || output == Output::ReadOnlyDisk) {
        // Mounting needs root, so the disk rows are skipped rather than failed when the file
        // system is not mounted.
        if (!disk.isMounted())
            QSKIP("a small file system cannot be mounted here (root is needed)");
        if (output == Output::ReadOnlyDisk)
            QVERIFY(disk.makeReadOnly());
        folder = disk.path();
    } else if (output == Output::SomeoneElsesFolder) {
        // The sandbox is open to all but the output folder, which only its owner may write.
        QVERIFY(::chmod(QFile::encodeName(box.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(box.path(QStringLiteral("temp"))).constData(), 0777)
                == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        launcher = asNobody;
    }

    // The program gets --split, --no-metadata, -o and the folder, then the row's options, then the
    // input name; the launcher list is empty except in the other-account row.
    const Outcome outcome = runPantilo(QStringList{"--split", "--no-metadata", "-o", folder}
                                           + options + QStringList{input},
                                       box.path(), box.path(QStringLiteral("temp")), launcher);

    // Every failure must end with exit code 1, the expected text must be one whole line among the
    // error lines, and the engine's raw "GDI+" wording must not appear anywhere.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errLines().contains(line), qPrintable(outcome.err));
    QVERIFY2(!outcome.err.contains(QLatin1String("GDI+")), qPrintable(outcome.err));
}

// The picture in hand is always 4 rows × 2 columns, so 3 px of height over 4 rows is finer than
// the picture and is rewritten, while 800 × 600 and an unknown size keep the engine's text. 131000
// px over 2 columns is exactly 65500, at the JPEG limit, so the raw text stays. 262008 over 2 is
// 131004, past that limit, but as PNG the text also stays.
void ConsoleMessagesTest::plainDescription_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QString>("plain");

    const QString gdi7 = QStringLiteral("Cannot save the image. GDI+ Error:7");
    const int jpeg = int(PieceFormat::Jpeg);
    const int png = int(PieceFormat::Png);
    // A system error number takes over from the engine's text: EDQUOT becomes "cannot write the
    // pieces" followed by the system's own wording.
    QTest::newRow("quota exceeded")
        << gdi7 << int(InvalidCall) << int(EDQUOT) << QSize(8, 8) << jpeg << false
        << "cannot write the pieces: Disk quota exceeded";
    QTest::newRow("grid finer in height")
        << standardDescription(InvalidPropertyValue) << int(InvalidPropertyValue) << 0
        << QSize(8000, 3) << png << false
        << QString::fromUtf8(
               "4 rows \u00d7 2 columns is finer than the picture (8000 \u00d7 3 px)");
    QTest::newRow("grid that fits")
        << standardDescription(InvalidPropertyValue) << int(InvalidPropertyValue) << 0
        << QSize(800, 600) << png << false << standardDescription(InvalidPropertyValue);
    QTest::newRow("no picture yet")
        << standardDescription(InvalidPropertyValue) << int(InvalidPropertyValue) << 0 << QSize()
        << png << false << standardDescription(InvalidPropertyValue);
    QTest::newRow("JPEG piece at the limit")
        << "Cannot save the image. GDI+ Error:1" << int(InvalidCall) << 0 << QSize(131000, 8)
        << jpeg << false << "Cannot save the image. GDI+ Error:1";
    QTest::newRow("PNG piece past the JPEG limit")
        << standardDescription(InvalidCall) << int(InvalidCall) << 0 << QSize(262008, 8) << png
        << false << standardDescription(InvalidCall);
    // The truncated flag alone picks the truncated wording; the same engine number without it
    // keeps "Invalid picture".
    QTest::newRow("truncated") << "Invalid picture" << int(InvalidPicture) << 0 << QSize(8, 8)
                               << jpeg << true
                               << "the file is truncated: its data ends before the picture does";
    QTest::newRow("damaged, not truncated") << "Invalid picture" << int(InvalidPicture) << 0
                                            << QSize(8, 8) << jpeg << false << "Invalid picture";
    QTest::newRow("missing file") << "File not found" << int(FileNotFound) << 0 << QSize() << jpeg
                                  << false << "File not found";
}

void ConsoleMessagesTest::plainDescription()
{
    QFETCH(QString, description);
    QFETCH(int, number);
    QFETCH(int, systemError);
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(bool, truncated);
    QFETCH(QString, plain);
    // The 4 and 2 here are the rows and columns the expected grid text repeats.
    const PictureInHand picture{QString(), size, 4, 2, PieceFormat(format), truncated};
    QCOMPARE(pantilo::plainDescription(description, number, systemError, picture), plain);
}

void ConsoleMessagesTest::namesAreShownEscaped_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("line");
    // Escape shows as \x1b and the newline as \x0a, so both the progress line and the not-found
    // line keep the name on one line.
    QTest::newRow("picture split") << true << "[1/1] a\\x1b[31mred\\x0ab.png: 1 pieces";
    QTest::newRow("picture missing") << false << "pantilo: a\\x1b[31mred\\x0ab.png: File not found";
}

void ConsoleMessagesTest::namesAreShownEscaped()
{
    QFETCH(bool, exists);
    QFETCH(QString, line);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    // The name holds an escape sequence that would colour a terminal red and a newline that would
    // split the line.
    const QString name = QStringLiteral("a\x1b[31mred\nb.png");
    if (exists)
        box.writeImage(name, 40, 30);

    const Outcome outcome =
        runPantilo({"--split", "--no-metadata", "-r1", "-c1", "-o", "out", name}, box.path(),
                   box.path(QStringLiteral("temp")));

    QCOMPARE(outcome.exitCode, exists ? 0 : 1);
    QVERIFY2(outcome.errLines().contains(line), qPrintable(outcome.err));
    // No raw escape character may reach standard error in either row.
    QVERIFY(!outcome.err.contains(u'\x1b'));
    // The pieces keep the name as it is.
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))),
             exists ? QStringList{QStringLiteral("a\x1b[31mred\nb_0001.jpg")} : QStringList());
}

void ConsoleMessagesTest::printableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printable");
    QTest::newRow("plain path") << "photos/IMG_0001.JPG"
                                << "photos/IMG_0001.JPG";
    QTest::newRow("escape sequence") << "a\x1b]0;title\x07.jpg"
                                     << "a\\x1b]0;title\\x07.jpg";
    QTest::newRow("newline and carriage return") << "a\nb\rc.jpg"
                                                 << "a\\x0ab\\x0dc.jpg";
    QTest::newRow("tab and delete") << "a\tb\x7f.jpg"
                                    << "a\\x09b\\x7f.jpg";
    QTest::newRow("C1 control sequence introducer")
        << QString::fromUtf8("a\u009b31mb.jpg") << "a\\u009b31mb.jpg";
    // pathFromNative turns raw native bytes into a QString; printableText must give each byte that
    // is not UTF-8 back as \x of that byte.
    QTest::newRow("bytes that are not UTF-8")
        << pathFromNative("old/\xff\xfe.jpg") << "old/\\xff\\xfe.jpg";
    QTest::newRow("letters of any script")
        << QString::fromUtf8("caf\u00e9 \u65e5\u672c \U0001F304 \U0001F480.jpg")
        << QString::fromUtf8("caf\u00e9 \u65e5\u672c \U0001F304 \U0001F480.jpg");
}

void ConsoleMessagesTest::printableText()
{
    QFETCH(QString, text);
    QFETCH(QString, printable);
    QCOMPARE(pantilo::printableText(text), printable);
}

// Every row must fail under the descriptor limit: a 10 × 10 grid with and without metadata, and
// two pictures cut 2 × 2 with metadata.
void ConsoleMessagesTest::fewDescriptors_onlyTheProgramsOwnWords_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("pictures");
    QTest::newRow("with metadata, 10 x 10") << QStringList{"-r10", "-c10"} << 1;
    QTest::newRow("without metadata, 10 x 10") << QStringList{"--no-metadata", "-r10", "-c10"} << 1;
    QTest::newRow("with metadata, two pictures") << QStringList{"-r2", "-c2"} << 2;
}

// With a dozen descriptors a run can neither start the tool nor hold a row of pieces open:
// it says so in one plain line, and nothing of what Qt says of it ("Cannot create pipe",
// "Unable to remove") shows.
void ConsoleMessagesTest::fewDescriptors_onlyTheProgramsOwnWords()
{
    QFETCH(QStringList, options);
    QFETCH(int, pictures);
    SandBox box;
    box.fill({QStringLiteral("out/"), QStringLiteral("temp/")});
    QStringList names;
    // Writes p1.jpg, p2.jpg and so on as 200 × 150 JPEGs and passes only their file names, like
    // the relative out folder.
    for (int n = 1; n <= pictures; ++n)
        names << QFileInfo(box.writeImage(QStringLiteral("p%1.jpg").arg(n), 200, 150, "JPEG"))
                     .fileName();
    // sh -c takes "sh" as $0 and the program with its arguments as $@, so ulimit -n 12 caps open
    // descriptors before exec replaces the shell with the program.
    const QStringList fewDescriptors{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                     QStringLiteral("ulimit -n 12 && exec \"$@\""),
                                     QStringLiteral("sh")};

    const Outcome outcome =
        runPantilo(QStringList{"--split", "-o", "out"} + options + names, box.path(),
                   box.path(QStringLiteral("temp")), fewDescriptors);

    // Exactly one error line, opening with the program's prefix and the system's wording, and no
    // piece may be left in out.
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.errLines().size(), 1);
    QVERIFY2(outcome.err.startsWith(QLatin1String("pantilo: Too many open files")),
             qPrintable(outcome.err));
    QCOMPARE(fileNames(box.path(QStringLiteral("out"))), QStringList());
}

// Builds main around a QCoreApplication, so no display is needed; the moc include supplies
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(ConsoleMessagesTest)
#include "tst_consolemessages.moc"
