#include "engine/image/picturecutter.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace pantilo;

namespace {

// What someone left at the path of a piece before the run.
enum class Planted { SymbolicLink, HardLink, NamedPipe };

const QByteArray victimBytes = "someone's file, not a picture";

bool plant(Planted planted, const QString& target, const QString& path)
{
    const QByteArray to = QFile::encodeName(target);
    const QByteArray at = QFile::encodeName(path);
    switch (planted) {
    case Planted::SymbolicLink:
        return ::symlink(to.constData(), at.constData()) == 0;
    case Planted::HardLink:
        return ::link(to.constData(), at.constData()) == 0;
    case Planted::NamedPipe:
        return ::mkfifo(at.constData(), 0644) == 0;
    }
    return false;
}

QString extensionOf(PieceFormat format)
{
    switch (format) {
    case PieceFormat::Bmp:
        return QStringLiteral(".bmp");
    case PieceFormat::Png:
        return QStringLiteral(".png");
    case PieceFormat::Jpeg:
        break;
    }
    return QStringLiteral(".jpg");
}

} // namespace

Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(PieceFormat)

// A piece takes its path by replacing whatever stands there with a file of its own: a link
// planted at the path (to a file the user can write, say) is never written through, a file
// linked elsewhere keeps its bytes under its other name, and a named pipe never blocks the
// run. Pieces of a picture decoded whole and of one streamed alike, in every format.
class PiecePlacementTest : public QObject {
    Q_OBJECT
private slots:
    void pieceReplacesWhatStandsAtItsPath_data();
    void pieceReplacesWhatStandsAtItsPath();
};

void PiecePlacementTest::pieceReplacesWhatStandsAtItsPath_data()
{
    QTest::addColumn<PieceFormat>("format");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<Planted>("planted");
    const std::pair<PieceFormat, const char*> formats[] = {
        {PieceFormat::Bmp, "bmp"}, {PieceFormat::Jpeg, "jpeg"}, {PieceFormat::Png, "png"}};
    const std::pair<Planted, const char*> plantings[] = {{Planted::SymbolicLink, "symbolic link"},
                                                         {Planted::HardLink, "hard link"},
                                                         {Planted::NamedPipe, "named pipe"}};
    for (const auto& [format, formatName] : formats)
        for (const bool streamed : {false, true})
            for (const auto& [planted, plantedName] : plantings)
                QTest::addRow("%s, %s, %s", formatName, streamed ? "streamed" : "whole",
                              plantedName)
                    << format << streamed << planted;
}

void PiecePlacementTest::pieceReplacesWhatStandsAtItsPath()
{
    QFETCH(PieceFormat, format);
    QFETCH(bool, streamed);
    QFETCH(Planted, planted);
    SandBox box;
    box.fill({QStringLiteral("out/")});
    box.writeFile(QStringLiteral("victim"), victimBytes);
    const QString piece = box.path(QStringLiteral("out/flower_0001") + extensionOf(format));
    QVERIFY(plant(planted, box.path(QStringLiteral("victim")), piece));
    PictureCutter cutter;
    cutter.setRows(1);
    cutter.setColumns(2);
    if (streamed)
        cutter.loadPicture(box.writeImage(QStringLiteral("flower.jpg"), 60, 40, "JPEG"));
    else
        cutter.setPicture(gradientImage(60, 40));

    cutter.writeCell(0, piece, format, 90);

    QFile victim(box.path(QStringLiteral("victim")));
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), victimBytes);
    struct stat info {};
    QVERIFY(::lstat(QFile::encodeName(piece).constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(QImage(piece).size(), QSize(30, 40));
}

QTEST_GUILESS_MAIN(PiecePlacementTest)
#include "tst_pieceplacement.moc"
