#include "engine/join/joinplan.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/exiforientation.h"
#include "engine/image/decode/nativeimagereader.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/regularfile.h"

#include <QStringList>

namespace pantilo {

namespace {

constexpr int ProblemsNamed = 5; // pieces named in one message; the rest are counted

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

bool hasAlpha(QImage::Format format)
{
    return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
}

// What is wrong with the file of a piece, empty when it is a file of the manifest's format
// and of its rectangle's size; pixelFormat is then the one it decodes to.
QString pieceProblem(const JoinPlan& plan, const ManifestPiece& piece, QImage::Format& pixelFormat)
{
    const QString path = plan.piecePath(piece);
    try {
        checkRegularFile(path);
    } catch (const RuntimeError& error) {
        if (error.number() == FileNotFound)
            return QStringLiteral("%1 is missing").arg(piece.fileName);
        return QStringLiteral("%1 cannot be read (%2)").arg(piece.fileName, error.description());
    }
    NativeImageReader file(path);
    QImageReader& reader = file.reader();
    const QString expected = pieceFormatName(plan.manifest.format).toUpper();
    if (QString::fromLatin1(reader.format()).toUpper() != expected)
        return QStringLiteral("%1 is no %2 file, so no piece of this cut")
            .arg(piece.fileName, expected);
    // A piece cut from a turned JPEG's blocks keeps them and its orientation: it is as large
    // as shown once turned.
    const bool transposed = pictureTransformation(path) & QImageIOHandler::TransformationRotate90;
    const QSize size = transposed ? reader.size().transposed() : reader.size();
    if (size != piece.place.rect.size())
        return QStringLiteral("%1 is %2, not the %3 the cut made it")
            .arg(piece.fileName, sizeText(size), sizeText(piece.place.rect.size()));
    pixelFormat = reader.imageFormat();
    return {};
}

// A plain message when the manifest's pieces are not the pieces of its grid; the plan's
// size, counts and own spans otherwise.
QString layOut(JoinPlan& plan)
{
    const Manifest& manifest = plan.manifest;
    const QSize picture = manifest.pictureSize;
    const QString mismatch = QStringLiteral("its pieces do not fit its grid (piece %1)");
    if (manifest.grid.pieceCount(picture) != manifest.pieces.size())
        return mismatch.arg(qMin(manifest.grid.pieceCount(picture), manifest.pieces.size()) + 1);
    plan.rows = manifest.grid.rowsIn(picture);
    plan.columns = manifest.grid.columnsIn(picture);
    QRect covered;
    for (qsizetype index = 0; index < manifest.pieces.size(); ++index) {
        QRect rect;
        try {
            rect = manifest.grid.pieceRect(index, picture);
        } catch (const RuntimeError&) { // a grid finer than the picture
        }
        if (rect.isEmpty() || rect != manifest.pieces[index].place.rect)
            return mismatch.arg(index + 1);
        covered |= rect;
    }
    plan.size = covered.size();
    for (int row = 0; row < plan.rows; ++row)
        plan.rowTops.append(manifest.grid.cellRect(qint64(row) * plan.columns, picture).top());
    for (int column = 0; column < plan.columns; ++column)
        plan.columnLefts.append(manifest.grid.cellRect(column, picture).left());
    return {};
}

// The own spans along one axis of pieces whose starts are given in order, the last reaching
// length: each begins where its piece begins and ends where the next begins, which lies
// within the piece (pieces may overlap, never leave a gap). Empty when they do not tile.
QVector<int> ownStarts(const QVector<QRect>& spans, int length)
{
    QVector<int> starts;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const QRect& span = spans[i];
        const bool fits = i == 0
                              ? span.x() == 0
                              : span.x() > spans[i - 1].x() && span.x() <= spans[i - 1].right() + 1;
        if (!fits || span.isEmpty())
            return {};
        starts.append(span.x());
    }
    if (spans.isEmpty() || spans.last().right() + 1 != length)
        return {};
    return starts;
}

// The layout of pieces cut on a JPEG source's block lines, which are not the grid's: the
// pieces of a row share their top and height, those of a column their left and width, and
// together they cover the picture.
QString layOutBlockPieces(JoinPlan& plan)
{
    const QVector<ManifestPiece>& pieces = plan.manifest.pieces;
    const QSize picture = plan.manifest.pictureSize;
    qsizetype columns = 0;
    while (columns < pieces.size() && pieces[columns].place.row == 0)
        ++columns;
    if (columns == 0 || pieces.size() % columns != 0)
        return QStringLiteral("its pieces do not fit together (row 1)");
    plan.columns = int(columns);
    plan.rows = int(pieces.size() / columns);
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const PiecePlace& place = pieces[index].place;
        const QRect& rowFirst = pieces[index - index % columns].place.rect;
        const QRect& columnFirst = pieces[index % columns].place.rect;
        if (place.row != index / columns || place.column != index % columns
            || place.rect.y() != rowFirst.y() || place.rect.height() != rowFirst.height()
            || place.rect.x() != columnFirst.x() || place.rect.width() != columnFirst.width())
            return QStringLiteral("its pieces do not fit together (piece %1)").arg(index + 1);
    }
    QVector<QRect> across;
    QVector<QRect> down;
    for (int column = 0; column < plan.columns; ++column)
        across.append(pieces[column].place.rect);
    for (int row = 0; row < plan.rows; ++row) {
        const QRect rect = pieces[qsizetype(row) * columns].place.rect;
        down.append(QRect(rect.y(), rect.x(), rect.height(), rect.width()));
    }
    plan.columnLefts = ownStarts(across, picture.width());
    plan.rowTops = ownStarts(down, picture.height());
    if (plan.columnLefts.isEmpty() || plan.rowTops.isEmpty())
        return QStringLiteral("its pieces do not cover the picture of %1 with no gap")
            .arg(sizeText(picture));
    plan.size = picture;
    return {};
}

// Checks every piece's file; the problems found, and the pixel format all pieces fit.
QStringList checkPieces(JoinPlan& plan)
{
    QStringList problems;
    bool allGray = true;
    bool anyAlpha = false;
    for (const ManifestPiece& piece : plan.manifest.pieces) {
        if (piece.skipped)
            continue;
        QImage::Format format = QImage::Format_Invalid;
        const QString problem = pieceProblem(plan, piece, format);
        if (!problem.isEmpty()) {
            problems.append(problem);
            continue;
        }
        if (problems.isEmpty() && plan.iccProfile.isEmpty())
            plan.iccProfile = sourceIccProfile(plan.piecePath(piece), QImage());
        allGray = allGray && format == QImage::Format_Grayscale8;
        anyAlpha = anyAlpha || hasAlpha(format);
    }
    plan.pixelFormat = anyAlpha  ? QImage::Format_ARGB32
                       : allGray ? QImage::Format_Grayscale8
                                 : QImage::Format_RGB32;
    return problems;
}

QString listed(const QStringList& problems)
{
    QString text = problems.mid(0, ProblemsNamed).join(QStringLiteral("; "));
    if (problems.size() > ProblemsNamed)
        text += QStringLiteral("; and %1 more").arg(problems.size() - ProblemsNamed);
    return text;
}

} // namespace

const ManifestPiece& JoinPlan::piece(int row, int column) const
{
    return manifest.pieces[qsizetype(row) * columns + column];
}

QString JoinPlan::piecePath(const ManifestPiece& piece) const
{
    return folder + pathSeparator() + piece.fileName;
}

int JoinPlan::rowBottom(int row) const
{
    return row + 1 < rows ? rowTops[row + 1] : size.height();
}

int JoinPlan::columnRight(int column) const
{
    return column + 1 < columns ? columnLefts[column + 1] : size.width();
}

std::variant<JoinPlan, QString> planJoin(const Manifest& manifest, const QString& manifestPath)
{
    JoinPlan plan;
    plan.manifest = manifest;
    plan.folder = folderOfPath(manifestPath);
    const QString misfit = manifest.blockAligned ? layOutBlockPieces(plan) : layOut(plan);
    if (!misfit.isEmpty())
        return misfit;
    const QStringList problems = checkPieces(plan);
    if (!problems.isEmpty())
        return listed(problems);
    return plan;
}

} // namespace pantilo
