/*
 * Joins JPEG pieces into one JPEG by copying their coded blocks rather than pixels. surveyPieces
 * reads every header first and records what the first piece sets (colours, sampling, orientation,
 * block size, colour profile) and the largest piece's block bytes. writeByBlocks then checks the
 * memory, builds a BlockCanvas shaped like the first piece, and places each piece's own part in
 * stored top-to-bottom order. Refusals travel as an Outcome exception, which joinBlocks turns into
 * a BlockJoinOutcome alongside stops, memory and write errors.
 */
#include "engine/join/blockjoin.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/lossless/blockcanvas.h"
#include "engine/image/lossless/losslessjpeg.h"
#include "engine/platform/memory.h"
#include "engine/platform/stopnow.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pantilo {

namespace {

// Why the join block for block gave up before anything was named.
struct Outcome {
    BlockJoinOutcome::Kind kind;
    QString reason;
};

// What every piece must share with the first, and what the first tells of the picture.
struct PieceKind {
    // The first piece's header, which every other piece is checked against.
    LosslessJpegProbe probe;
    BlockLayout layout; // of the whole picture, as the pieces are stored
    // Only the first piece's profile is written to the result.
    QByteArray iccProfile;
    // The most coefficient bytes of any one piece; only one piece is read at a time, so this feeds
    // the peak estimate.
    qint64 largestPieceBytes = 0;
};

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

// A piece unlike the others: not the piece cut when the manifest knows its blocks, otherwise
// merely unfit for a join block for block.
[[noreturn]] void unlike(const ManifestPiece& piece, const QString& what)
{
    // With a digest, a mismatch means the file is not what was cut, so the join fails. Without
    // one, the pieces are only reported as unlike.
    if (!piece.blockDigest.isEmpty())
        throw Outcome{
            BlockJoinOutcome::Kind::Failed,
            QStringLiteral("%1 is not the piece the cut wrote (%2)").arg(piece.fileName, what)};
    throw Outcome{BlockJoinOutcome::Kind::NotAlike,
                  QStringLiteral("%1 %2").arg(piece.fileName, what)};
}

BlockLayout pictureLayout(const QSize& shown, const QSize& blockSize, int orientation)
{
    // When the orientation turns the picture, stored sides are the shown ones swapped: shown 3000
    // × 4000 is stored as 4000 × 3000.
    BlockLayout layout{shown, blockSize, orientation};
    if (layout.shownSize() != shown)
        layout.storedSize = shown.transposed();
    return layout;
}

// Whether the stored rectangle starts on block lines and ends on them or at the picture's edge.
bool onBlockLines(const QRect& stored, const BlockLayout& layout)
{
    const QSize block = layout.blockSize;
    // A partial block is allowed only at the right or bottom edge. With 16-pixel blocks in a
    // stored width of 1000, a piece at 992, 8 wide, ends at the edge and passes; a piece at 480,
    // 100 wide, fails (100 % 16 = 4).
    const bool across =
        stored.right() + 1 == layout.storedSize.width() || stored.width() % block.width() == 0;
    const bool down =
        stored.bottom() + 1 == layout.storedSize.height() || stored.height() % block.height() == 0;
    return stored.x() % block.width() == 0 && stored.y() % block.height() == 0 && across && down;
}

std::unique_ptr<LosslessJpeg> openPiece(const JoinPlan& plan, const ManifestPiece& piece)
{
    try {
        // Only RuntimeError becomes a Failed outcome naming the piece; other exceptions go on to
        // joinBlocks.
        return std::make_unique<LosslessJpeg>(plan.piecePath(piece));
    } catch (const RuntimeError& error) {
        throw Outcome{
            BlockJoinOutcome::Kind::Failed,
            QStringLiteral("%1 cannot be read (%2)").arg(piece.fileName, error.description())};
    }
}

// Checks the piece's header against the first's kind and its place in the picture.
void checkPiece(const ManifestPiece& piece, const LosslessJpegProbe& probe, const PieceKind& kind)
{
    // The first failing check raises, so a piece is reported for one reason only.
    if (probe.colours != kind.probe.colours || probe.sampling != kind.probe.sampling)
        unlike(piece, QStringLiteral("has other colours or sampling than the first piece"));
    if (probe.layout.orientation != kind.layout.orientation)
        unlike(piece, QStringLiteral("is turned otherwise than the first piece"));
    const QRect stored = kind.layout.storedRect(piece.place.rect);
    // The piece's stored size must equal its place in the picture, measured in the picture's
    // stored orientation.
    if (probe.layout.storedSize != stored.size())
        unlike(piece, QStringLiteral("is stored as %1, not %2")
                          .arg(sizeText(probe.layout.storedSize), sizeText(stored.size())));
    if (!onBlockLines(stored, kind.layout))
        unlike(piece, QStringLiteral("does not lie on whole blocks of %1")
                          .arg(sizeText(kind.layout.blockSize)));
}

// Reads every piece's header: what they share, or why they cannot be joined by blocks.
PieceKind surveyPieces(const JoinPlan& plan)
{
    PieceKind kind;
    for (const ManifestPiece& piece : plan.manifest.pieces) {
        // Any skipped piece ends the survey before a file is opened for it.
        if (piece.skipped)
            throw Outcome{BlockJoinOutcome::Kind::NotAlike, QStringLiteral("a piece was skipped")};
        const std::unique_ptr<LosslessJpeg> jpeg = openPiece(plan, piece);
        const LosslessJpegProbe& probe = jpeg->probe();
        // Matched by address, so the first piece sets the kind and is then checked against it like
        // the others, including its size and block lines.
        if (&piece == &plan.manifest.pieces.first()) {
            kind.probe = probe;
            kind.layout =
                pictureLayout(plan.size, probe.layout.blockSize, probe.layout.orientation);
            kind.iccProfile = jpeg->blocks().iccProfile;
        }
        checkPiece(piece, probe, kind);
        kind.largestPieceBytes = std::max(kind.largestPieceBytes, probe.coefficientBytes);
    }
    return kind;
}

// The quantisation table of each component in turn, as bytes.
QByteArray quantisation(const SourceBlocks& blocks)
{
    QByteArray tables;
    // The tables are joined in component order, so comparing the arrays also compares which table
    // each component uses. A component without a table adds nothing.
    for (int component = 0; component < blocks.info->num_components; ++component) {
        const JQUANT_TBL* table =
            blocks.info->quant_tbl_ptrs[blocks.info->comp_info[component].quant_tbl_no];
        if (table)
            tables.append(reinterpret_cast<const char*>(table->quantval), sizeof(table->quantval));
    }
    return tables;
}

// A piece's own part of the picture as stored: where no piece before it in the grid's
// order has it.
QRect ownStoredRect(const JoinPlan& plan, const BlockLayout& layout, int index)
{
    // Indices run row by row: with 3 columns, index 5 is row 1, column 2.
    const int row = index / plan.columns;
    const int column = index % plan.columns;
    const QRect shown(plan.columnLefts[column], plan.rowTops[row],
                      plan.columnRight(column) - plan.columnLefts[column],
                      plan.rowBottom(row) - plan.rowTops[row]);
    return layout.storedRect(shown);
}

// The pieces' indices in the order their own parts lie in the picture as stored, top to
// bottom: the canvas's rows are filled in order.
QVector<int> storedOrder(const JoinPlan& plan, const BlockLayout& layout)
{
    QVector<int> order(plan.manifest.pieces.size());
    for (int index = 0; index < order.size(); ++index)
        order[index] = index;
    // The comparison recomputes both rectangles each time. Ties in position keep grid order, since
    // the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRect first = ownStoredRect(plan, layout, a);
        const QRect second = ownStoredRect(plan, layout, b);
        return std::make_pair(first.y(), first.x()) < std::make_pair(second.y(), second.x());
    });
    return order;
}

void placePiece(const JoinPlan& plan, const PieceKind& kind, int index, BlockCanvas& canvas,
                const QByteArray& tables)
{
    const ManifestPiece& piece = plan.manifest.pieces[index];
    const std::unique_ptr<LosslessJpeg> jpeg = openPiece(plan, piece);
    // The file is opened again, so its header is checked again before its blocks are read.
    checkPiece(piece, jpeg->probe(), kind);
    try {
        jpeg->readBlocks();
    } catch (const RuntimeError& error) {
        // Out of memory stays a RuntimeError so that joinBlocks reports it as memory; other read
        // errors fail naming the piece.
        if (error.number() == OutOfMemory)
            throw;
        throw Outcome{
            BlockJoinOutcome::Kind::Failed,
            QStringLiteral("%1 cannot be read (%2)").arg(piece.fileName, error.description())};
    }
    const SourceBlocks& blocks = jpeg->blocks();
    // Blocks quantised differently would decode wrongly next to the first piece's, so the tables
    // must match byte for byte.
    if (quantisation(blocks) != tables)
        unlike(piece, QStringLiteral("has other quantisation tables than the first piece"));
    const QSize storedSize = jpeg->probe().layout.storedSize;
    // The digest covers the whole stored piece, including parts that other pieces own.
    if (!piece.blockDigest.isEmpty()
        && blockDigest(blocks, QRect(QPoint(0, 0), storedSize)) != piece.blockDigest)
        throw Outcome{
            BlockJoinOutcome::Kind::Failed,
            QStringLiteral("%1 holds other blocks than the cut wrote there").arg(piece.fileName)};
    const QRect own = ownStoredRect(plan, kind.layout, index);
    const QRect pieceStored = kind.layout.storedRect(piece.place.rect);
    // The source rectangle is the own part in the piece's coordinates; it lands at the own part's
    // place on the canvas, so overlapping parts are written once.
    canvas.place(blocks, own.translated(-pieceStored.topLeft()), own.topLeft());
}

QString megabytes(qint64 bytes)
{
    // Rounds up to whole megabytes: 1 byte gives "1", 1048577 bytes give "2".
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

void writeByBlocks(const JoinPlan& plan, const QString& path)
{
    // Every header is read before any blocks, so a mismatch found in headers costs no block
    // decoding.
    const PieceKind kind = surveyPieces(plan);
    std::unique_ptr<LosslessJpeg> first = openPiece(plan, plan.manifest.pieces.first());
    first->readBlocks();
    // The peak is estimated from the first piece's blocks before the canvas is made, so a join
    // that cannot fit fails without allocating it.
    const qint64 peak = blockJoinPeakBytes(
        BlockCanvas::bytesFor(first->blocks(), kind.layout.storedSize), kind.largestPieceBytes);
    const QString tooLarge = blockJoinMemoryProblem(peak, availableMemoryBytes());
    if (!tooLarge.isEmpty())
        throw Outcome{BlockJoinOutcome::Kind::Failed, tooLarge};
    BlockCanvas canvas(first->blocks(), kind.layout.storedSize);
    const QByteArray tables = quantisation(first->blocks());
    // The first piece is read again in its turn, so keeping its blocks would only add to the peak.
    first.reset(); // its blocks are read again in turn
    for (int index : storedOrder(plan, kind.layout)) {
        // The stop is checked before each piece; joinBlocks reports it as a stopped join.
        if (stopNowRequested())
            throw DecodingStopped();
        placePiece(plan, kind, index, canvas, tables);
    }
    canvas.write(path, kind.layout.orientation, kind.iccProfile);
}

} // namespace

qint64 blockJoinPeakBytes(qint64 pictureBlockBytes, qint64 largestPieceBlockBytes)
{
    // The whole picture's blocks, one piece's blocks and the fixed writer and program costs, all
    // held at once.
    return pictureBlockBytes + largestPieceBlockBytes + PieceWriterBytes + ProgramOverheadBytes;
}

QString blockJoinMemoryProblem(qint64 peakBytes, qint64 availableBytes)
{
    // An empty string means the join fits.
    if (pictureFitsInMemory(peakBytes, availableBytes))
        return {};
    return QStringLiteral("putting the pieces together block for block needs %1 MB, more than "
                          "the memory available allows (a .png or .bmp result needs about a "
                          "row of pieces)")
        .arg(megabytes(peakBytes));
}

BlockJoinOutcome joinBlocks(const JoinPlan& plan, const QString& path, const QString& shownPath)
{
    // Every exit becomes an outcome. Memory failures, thrown or raised as error 7, share one
    // message. Any other RuntimeError is reported against shownPath, with the system's text when a
    // system error is set.
    try {
        writeByBlocks(plan, path);
    } catch (const Outcome& outcome) {
        return BlockJoinOutcome{outcome.kind, outcome.reason};
    } catch (const DecodingStopped&) {
        return BlockJoinOutcome{BlockJoinOutcome::Kind::Failed,
                                QStringLiteral("the join was stopped")};
    } catch (const std::bad_alloc&) {
        return BlockJoinOutcome{
            BlockJoinOutcome::Kind::Failed,
            QStringLiteral("there is not enough memory for the picture's blocks")};
    } catch (const RuntimeError& error) {
        if (error.number() == OutOfMemory)
            return BlockJoinOutcome{
                BlockJoinOutcome::Kind::Failed,
                QStringLiteral("there is not enough memory for the picture's blocks")};
        const QString why = error.systemError() != 0
                                ? QString::fromLocal8Bit(std::strerror(error.systemError()))
                                : error.description();
        return BlockJoinOutcome{BlockJoinOutcome::Kind::Failed,
                                QStringLiteral("%1 cannot be written (%2)").arg(shownPath, why)};
    }
    // Joined carries an empty reason.
    return BlockJoinOutcome{BlockJoinOutcome::Kind::Joined, {}};
}

} // namespace pantilo
