#include "engine/platform/nativepath.h"
#include "engine/tool/exiftoolrunner.h"
#include "engine/tool/toolfile.h"
#include "tests/support/splitrunrig.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <optional>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace pantilo;

namespace {

const QString artist = QStringLiteral("Ana Tester");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

// Runs the installed ExifTool (not the run's copy) on the files, named by their own bytes in
// an argument file; what it printed.
QByteArray runInstalledTool(const QStringList& options, const QList<QByteArray>& files,
                            const QString& argumentFile)
{
    QByteArray lines;
    for (const QByteArray& file : files)
        lines += file + '\n';
    if (!writeFile(argumentFile, lines))
        return {};
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               options + QStringList{QStringLiteral("-@"), argumentFile});
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

QList<QByteArray> nativeNamesIn(const QString& folder)
{
    QList<QByteArray> names;
    DIR* listing = ::opendir(nativePath(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// A real tagging run over a camera JPEG that carries an Artist tag, cut into 1 x 2 pieces
// by the real runner and the run's own copy of the tool, in the tool folder of a
// ToolPlacement made when the test says so (after it has set TEMP up).
class TaggedSplit {
public:
    explicit TaggedSplit(bool sessionAllowed = true)
    {
        TaggingOptions options;
        options.sessionAllowed = sessionAllowed;
        runner.setOptions(options);
        rig.host.rows = QStringLiteral("1");
        rig.host.columns = QStringLiteral("2");
        rig.host.bmp = false; // JPEG pieces, which carry tags
    }

    bool addSource(const QByteArray& name)
    {
        const QByteArray source = nativePath(rig.box.path(QString())) + '/' + name;
        rig.host.entries << pathFromNative(source);
        return writeJpeg(source, artist);
    }

    // A JPEG at the path of those bytes, with the Artist tag when one is given.
    bool writeJpeg(const QByteArray& path, const QString& artistTag = QString())
    {
        const QString made = rig.box.path(QStringLiteral("made.jpg"));
        if (!gradientImage(60, 40).save(made, "JPEG"))
            return false;
        if (!artistTag.isEmpty())
            runInstalledTool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                              QStringLiteral("-Artist=") + artistTag},
                             {QFile::encodeName(made)}, rig.box.path(QStringLiteral("made.args")));
        return ::rename(QFile::encodeName(made).constData(), path.constData()) == 0;
    }

    void place() { placement.emplace(); }
    void start()
    {
        if (!placement)
            place();
        rig.start();
    }

    // The Artist of every piece in the output folder, in name order.
    QStringList artistsOfPieces() const
    {
        QList<QByteArray> pieces;
        for (const QByteArray& name : nativeNamesIn(rig.host.outputFolder))
            pieces << nativePath(rig.host.outputFolder) + '/' + name;
        const QByteArray printed = runInstalledTool(
            {QStringLiteral("-q"), QStringLiteral("-p"), QStringLiteral("[$Artist]")}, pieces,
            rig.box.path(QStringLiteral("check.args")));
        return QString::fromUtf8(printed).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList expectedArtists(int pieces) const
    {
        return QStringList(pieces, u'[' + artist + u']');
    }
    QString marker() const { return rig.box.path(QStringLiteral("planted-code-ran")); }

    ExifToolRunner runner{[] {}};
    SplitRunRig rig{&runner};
    std::optional<ToolPlacement> placement;
};

// Sets an environment variable for the life of the object.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

QByteArray perlWritingMarker(const QString& marker, const QByteArray& package = QByteArray())
{
    const QByteArray opening = package.isEmpty() ? QByteArray() : "package " + package + ";\n";
    return opening + "open(my $marker, '>', '" + QFile::encodeName(marker) + "');\n1;\n";
}

} // namespace

// The run's own copy of ExifTool, started as Pantilo starts it, tags the pieces where TEMP
// forbids running programs, whatever others planted around it, and whatever the names.
class ToolTrustTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noexecTemp_piecesGetTheirTags();
    void plantedConfigurationAndModules_areNeverLoaded();
    void folderSwappedByAnotherUser_ourToolStillRuns();
    void perlOnThePath_isNotTheInterpreter();
    void nameNotUtf8_reachesTheTool_data();
    void nameNotUtf8_reachesTheTool();
};

void ToolTrustTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("ExifTool is not installed");
}

void ToolTrustTest::noexecTemp_piecesGetTheirTags()
{
    TaggedSplit split;
    QTemporaryDir mountPoint;
    const QByteArray temp = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", temp.constData(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV,
                "size=16m,mode=0700")
        != 0)
        QSKIP("a tmpfs cannot be mounted here (root is needed)");
    const auto unmount = qScopeGuard([&] { ::umount2(temp.constData(), MNT_DETACH); });
    struct statvfs info {};
    QVERIFY(::statvfs(temp.constData(), &info) == 0 && (info.f_flag & ST_NOEXEC) != 0);
    const EnvironmentValue noexecTemp("TEMP", temp);
    QVERIFY(split.addSource("photo.jpg"));

    split.start();

    QCOMPARE(split.rig.dialogs.errorReports(), QStringList());
    QCOMPARE(split.artistsOfPieces(), split.expectedArtists(2));
    QVERIFY(split.placement->isPlaced());
    QVERIFY(split.placement->folderPath().startsWith(mountPoint.path()));
}

// A .ExifTool_config in HOME and beside the tool, a module of ExifTool's name in TEMP's lib
// folder (beside where the tool used to be placed), and a module pulled in through Perl's
// environment: none is loaded, and the tags still arrive.
void ToolTrustTest::plantedConfigurationAndModules_areNeverLoaded()
{
    TaggedSplit split;
    const QString marker = split.marker();
    const QString home = split.rig.box.path(QStringLiteral("home"));
    const QString perlLib = split.rig.box.path(QStringLiteral("perl5lib"));
    QVERIFY(writeFile(home + QStringLiteral("/.ExifTool_config"), perlWritingMarker(marker)));
    QVERIFY(
        writeFile(perlLib + QStringLiteral("/Planted.pm"), perlWritingMarker(marker, "Planted")));
    QVERIFY(writeFile(split.rig.temp.filePath(QStringLiteral("lib/Image/ExifTool.pm")),
                      perlWritingMarker(marker, "Image::ExifTool")));
    QVERIFY(split.addSource("photo.jpg"));
    std::optional<EnvironmentValue> plantedHome(std::in_place, "HOME", QFile::encodeName(home));
    std::optional<EnvironmentValue> plantedLib(std::in_place, "PERL5LIB",
                                               QFile::encodeName(perlLib));
    std::optional<EnvironmentValue> plantedOption(std::in_place, "PERL5OPT", "-MPlanted");
    split.place();
    QVERIFY(split.placement->isPlaced());
    const QString toolFolder = QFileInfo(toolPath()).path();
    QVERIFY(writeFile(toolFolder + QStringLiteral("/.ExifTool_config"), perlWritingMarker(marker)));

    split.start();

    QVERIFY2(!QFile::exists(marker), "planted code was run");
    plantedHome.reset(); // the installed tool that reads the tags back loads them too
    plantedLib.reset();
    plantedOption.reset();
    QCOMPARE(split.rig.dialogs.errorReports(), QStringList());
    QCOMPARE(split.artistsOfPieces(), split.expectedArtists(2));
}

// TEMP open to everybody without the sticky bit: after the folder is placed, another user
// renames it and puts one of theirs, with a tool and an ExifTool module of their own, under
// its name. The run writes and runs its tool in its own folder all the same.
void ToolTrustTest::folderSwappedByAnotherUser_ourToolStillRuns()
{
    TaggedSplit split;
    const QString marker = split.marker();
    QVERIFY(QFile::setPermissions(split.rig.temp.path(), QFileDevice::Permissions(0x7777)));
    QVERIFY(split.addSource("photo.jpg"));
    split.place();
    QVERIFY(split.placement->isPlaced());
    const QString placed = split.placement->folderPath();
    QProcess swap;
    swap.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mv \"$1\" \"$1.moved\" && mkdir -p \"$1/lib/Image\" "
                               "&& printf %s \"$2\" > \"$1/exiftool\" "
                               "&& printf %s \"$3\" > \"$1/lib/Image/ExifTool.pm\""),
                QStringLiteral("sh"), placed,
                QString::fromUtf8("#!/usr/bin/perl\n" + perlWritingMarker(marker)),
                QString::fromUtf8(perlWritingMarker(marker, "Image::ExifTool"))});
    QVERIFY(swap.waitForFinished(10000));
    if (swap.exitCode() != 0)
        QSKIP("no other user to swap the folder as (needs root and setpriv)");
    QVERIFY(QFile::exists(placed + QStringLiteral("/lib/Image/ExifTool.pm")));

    split.start();

    QCOMPARE(split.rig.dialogs.errorReports(), QStringList());
    QCOMPARE(split.artistsOfPieces(), split.expectedArtists(2));
    QVERIFY2(!QFile::exists(marker), "the other user's tool or module was run");
}

void ToolTrustTest::perlOnThePath_isNotTheInterpreter()
{
    TaggedSplit split;
    const QString bin = split.rig.box.path(QStringLiteral("bin"));
    QVERIFY(writeFile(bin + QStringLiteral("/perl"),
                      "#!/bin/sh\ntouch '" + QFile::encodeName(split.marker()) + "'\nexit 1\n"));
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/perl"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const EnvironmentValue path("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    QVERIFY(split.addSource("photo.jpg"));

    split.start();

    QCOMPARE(split.artistsOfPieces(), split.expectedArtists(2));
    QVERIFY2(!QFile::exists(split.marker()), "the PATH's perl was run");
}

void ToolTrustTest::nameNotUtf8_reachesTheTool_data()
{
    QTest::addColumn<bool>("sessionAllowed");
    QTest::newRow("in a session") << true;
    QTest::newRow("one process per command") << false;
}

// "\xff" is no UTF-8: the names travel as their own bytes to the tool, in the session's
// argument lines or in an argument file. The runner is driven as a run drives it.
void ToolTrustTest::nameNotUtf8_reachesTheTool()
{
    QFETCH(bool, sessionAllowed);
    TaggedSplit split(sessionAllowed);
    QVERIFY(split.addSource("caf\xff.jpg"));
    const QByteArray out = nativePath(split.rig.host.outputFolder);
    const QList<QByteArray> names{"caf\xff_0001.jpg", "caf\xff_0002.jpg"};
    for (const QByteArray& name : names)
        QVERIFY(split.writeJpeg(out + '/' + name));
    const auto removeOddNames = qScopeGuard([&] { // QTemporaryDir cannot
        for (const QByteArray& name : names)
            ::unlink((out + '/' + name).constData());
        ::unlink(nativePath(split.rig.host.entries.first()).constData());
    });
    split.place();
    QVERIFY(writeFile(toolPath(), loadToolImage()));

    split.runner.beginRun(toolPath());
    split.runner.beginSource(split.rig.host.entries.first(), QByteArray());
    for (const QByteArray& name : names) {
        const QString piece = pathFromNative(out + '/' + name);
        QCOMPARE(split.runner.tagPiece(piece, TagProgress{}), 0);
        QCOMPARE(split.runner.settlePiece(piece), 0);
    }
    split.runner.finish();

    QCOMPARE(nativeNamesIn(split.rig.host.outputFolder), names); // no backup left
    QCOMPARE(split.artistsOfPieces(), split.expectedArtists(2));
}

QTEST_GUILESS_MAIN(ToolTrustTest)
#include "tst_tooltrust.moc"
