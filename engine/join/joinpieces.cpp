#include "engine/join/joinpieces.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/decode/decodingstopped.h"
#include "engine/image/decode/picturedecoder.h"
#include "engine/image/encode/piecestream.h"
#include "engine/join/blockjoin.h"
#include "engine/join/joinplan.h"
#include "engine/join/jointagging.h"
#include "engine/join/pngrowstream.h"
#include "engine/platform/pathroutines.h"
#include "engine/platform/stopnow.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <vector>

namespace pantilo {

namespace {

constexpr int BandRows = 64; // rows handed to the writer at once

// Why a join gave up half way; nothing has been named yet.
struct JoinFailure {
    QString message;
};

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

QString failed(const QString& manifestPath, const QString& why)
{
    return QStringLiteral("Cannot join the pieces of %1: %2. Nothing was written.")
        .arg(manifestPath, why);
}

std::unique_ptr<PieceStream> openWriter(PieceFormat format, const JoinRequest& request,
                                        const JoinPlan& plan)
{
    const QString folder = folderOfPath(request.outputPath);
    if (format == PieceFormat::Png)
        return std::make_unique<PngRowStream>(folder, plan.size, plan.pixelFormat, plan.iccProfile);
    PieceSettings settings;
    settings.format = format;
    settings.quality = request.quality;
    settings.folder = folder;
    settings.profile = plan.iccProfile;
    return PieceStream::open(settings, plan.size, plan.pixelFormat);
}

// The picture of a piece file: through the program's row sources where they read the file
// (JPEG with libjpeg-turbo, PNG with its fast inflater), with the very pixels the whole
// picture decoder gives; through that decoder otherwise.
QImage pictureOfPiece(const QString& path)
{
    const std::unique_ptr<RowSource> source = openRowSource(path);
    if (!source)
        return decodePicture(path);
    QImage picture(source->size(), source->format());
    if (picture.isNull())
        throw std::bad_alloc();
    std::vector<uchar*> rows(size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        rows[size_t(y)] = picture.scanLine(y);
    if (!source->rewind() || !source->readRows(rows.data(), picture.height()))
        throw RuntimeError(InvalidPicture);
    return picture;
}

// The decoded piece in the plan's pixel format; a null image for a skipped piece.
QImage decodedPiece(const JoinPlan& plan, const ManifestPiece& piece)
{
    if (piece.skipped)
        return QImage();
    QImage decoded;
    try {
        decoded = pictureOfPiece(plan.piecePath(piece));
    } catch (const RuntimeError& error) {
        throw JoinFailure{
            QStringLiteral("%1 cannot be decoded (%2)").arg(piece.fileName, error.description())};
    }
    if (decoded.size() != piece.place.rect.size())
        throw JoinFailure{
            QStringLiteral("%1 is %2, not the %3 the cut made it")
                .arg(piece.fileName, sizeText(decoded.size()), sizeText(piece.place.rect.size()))};
    if (!piece.pixelDigest.isEmpty() && pixelDigest(decoded) != piece.pixelDigest)
        throw JoinFailure{
            QStringLiteral("%1 holds other pixels than the cut wrote there").arg(piece.fileName)};
    return decoded.convertToFormat(plan.pixelFormat);
}

// The decoded pieces of one row of the grid, the right half decoded on a second thread
// while this one decodes the left half; memory holds this row of pieces only.
std::vector<QImage> rowOfPieces(const JoinPlan& plan, int row)
{
    std::vector<QImage> pieces(size_t(plan.columns));
    const auto decodeColumns = [&](int first, int end) {
        for (int column = first; column < end; ++column)
            pieces[size_t(column)] = decodedPiece(plan, plan.piece(row, column));
    };
    const int half = plan.columns / 2;
    std::future<void> rightHalf = std::async(std::launch::async, decodeColumns, half, plan.columns);
    decodeColumns(0, half);
    rightHalf.get();
    return pieces;
}

// Paints count pixels of the format in the colour.
void paint(uchar* out, int count, QRgb colour, QImage::Format format)
{
    if (format == QImage::Format_Grayscale8) {
        std::memset(out, qGray(colour), size_t(count));
        return;
    }
    if (format == QImage::Format_RGB32)
        colour |= 0xff000000;
    std::fill_n(reinterpret_cast<QRgb*>(out), count, colour);
}

// Fills band rows top to top + count - 1 of the picture from the row's pieces, each column
// from the piece whose cell holds it; a skipped piece's part is painted in its colour.
void fillBand(const JoinPlan& plan, int row, const std::vector<QImage>& pieces, int top, int count,
              QImage& band)
{
    const int depth = QImage::toPixelFormat(plan.pixelFormat).bitsPerPixel() / 8;
    for (int line = 0; line < count; ++line) {
        uchar* out = band.scanLine(line);
        for (int column = 0; column < plan.columns; ++column) {
            const int left = plan.columnLefts[column];
            const qsizetype bytes = qsizetype(plan.columnRight(column) - left) * depth;
            const QImage& piece = pieces[size_t(column)];
            if (piece.isNull()) {
                paint(out + qsizetype(left) * depth, plan.columnRight(column) - left,
                      plan.piece(row, column).fill, plan.pixelFormat);
                continue;
            }
            const QRect rect = plan.piece(row, column).place.rect;
            const uchar* in =
                piece.constScanLine(top + line - rect.y()) + qsizetype(left - rect.x()) * depth;
            std::memcpy(out + qsizetype(left) * depth, in, size_t(bytes));
        }
    }
}

void writePicture(const JoinPlan& plan, PieceStream& writer)
{
    QImage band(plan.size.width(), BandRows, plan.pixelFormat);
    if (band.isNull())
        throw std::bad_alloc();
    for (int row = 0; row < plan.rows; ++row) {
        if (stopNowRequested())
            throw JoinFailure{QStringLiteral("the join was stopped")};
        const std::vector<QImage> pieces = rowOfPieces(plan, row);
        const int bottom = plan.rowBottom(row);
        for (int top = plan.rowTops[row]; top < bottom; top += BandRows) {
            const int count = qMin(BandRows, bottom - top);
            fillBand(plan, row, pieces, top, count, band);
            writer.writeRows(band.constBits(), band.bytesPerLine(), count);
        }
    }
}

// The rows a writer of the format takes: a PNG file keeps an alpha channel, BMP and JPEG
// files have none (the colours stay as they are).
QImage::Format rowFormatFor(PieceFormat format, QImage::Format pieces)
{
    if (format == PieceFormat::Png || pieces == QImage::Format_Grayscale8)
        return pieces;
    return QImage::Format_RGB32;
}

QString writeFailure(const RuntimeError& error)
{
    if (error.systemError() != 0)
        return QString::fromLocal8Bit(std::strerror(error.systemError()));
    return error.description();
}

// The pieces of the plan written at path, for the request's: a message when it failed.
QString writeJoined(const JoinPlan& plan, PieceFormat format, const JoinRequest& request,
                    const QString& path)
{
    try {
        std::unique_ptr<PieceStream> writer = openWriter(format, request, plan);
        writePicture(plan, *writer);
        writer->commit(path);
    } catch (const JoinFailure& failure) {
        return failure.message;
    } catch (const DecodingStopped&) {
        return QStringLiteral("the join was stopped");
    } catch (const RuntimeError& error) {
        return QStringLiteral("%1 cannot be written (%2)")
            .arg(request.outputPath, writeFailure(error));
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there is not enough memory for a row of pieces");
    }
    return {};
}

// The picture written at path: block for block where the pieces allow it, else encoded
// again. A message when it failed.
QString writeResult(const JoinPlan& plan, PieceFormat format, const JoinRequest& request,
                    const QString& path, JoinResult& result)
{
    if (plan.manifest.blockAligned && format == PieceFormat::Jpeg) {
        const BlockJoinOutcome outcome = joinBlocks(plan, path, request.outputPath);
        if (outcome.kind == BlockJoinOutcome::Kind::Joined) {
            result.byBlocks = true;
            return {};
        }
        if (outcome.kind == BlockJoinOutcome::Kind::Failed)
            return outcome.reason;
        result.note = QStringLiteral("%1: the pieces are not put together block for block (%2): "
                                     "they are decoded and encoded again at quality %3")
                          .arg(request.manifestPath, outcome.reason)
                          .arg(request.quality);
    }
    return writeJoined(plan, format, request, path);
}

bool isOnePieceOf(const JoinPlan& plan, const QString& path)
{
    const QString target = absoluteCleanPath(path);
    for (const ManifestPiece& piece : plan.manifest.pieces) {
        if (!piece.skipped && absoluteCleanPath(plan.piecePath(piece)) == target)
            return true;
    }
    return false;
}

} // namespace

std::optional<PieceFormat> joinedFormatOf(const QString& outputPath)
{
    const QString name = fileNameOfPath(outputPath).toLower();
    if (name.endsWith(QLatin1String(".png")))
        return PieceFormat::Png;
    if (name.endsWith(QLatin1String(".bmp")))
        return PieceFormat::Bmp;
    for (const char* extension : {".jpg", ".jpeg", ".jpe"}) {
        if (name.endsWith(QLatin1String(extension)))
            return PieceFormat::Jpeg;
    }
    return std::nullopt;
}

JoinResult joinPieces(const JoinRequest& request)
{
    JoinResult result;
    const std::optional<PieceFormat> format = joinedFormatOf(request.outputPath);
    if (!format) {
        result.message = QStringLiteral("Cannot tell the format of %1 from its name; end it in "
                                        ".png, .bmp or .jpg. Nothing was written.")
                             .arg(request.outputPath);
        return result;
    }
    auto manifest = readManifest(request.manifestPath);
    if (const QString* problem = std::get_if<QString>(&manifest)) {
        result.message = *problem + QStringLiteral(" Nothing was written.");
        return result;
    }
    result.sourcePath = std::get<Manifest>(manifest).sourcePath;
    auto planned = planJoin(std::get<Manifest>(manifest), request.manifestPath);
    if (const QString* problem = std::get_if<QString>(&planned)) {
        result.message = failed(request.manifestPath, *problem);
        return result;
    }
    JoinPlan& plan = std::get<JoinPlan>(planned);
    plan.pixelFormat = rowFormatFor(*format, plan.pixelFormat);
    if (isOnePieceOf(plan, request.outputPath)) {
        result.message = failed(request.manifestPath,
                                QStringLiteral("%1 is one of the pieces").arg(request.outputPath));
        return result;
    }
    JoinTagging tagging(request.tagger, plan.manifest.sourcePath, request.outputPath, *format);
    const QString problem = writeResult(plan, *format, request, tagging.writingPath(), result);
    tagging.finish(problem.isEmpty());
    if (!problem.isEmpty()) {
        result.message = failed(request.manifestPath, problem);
        return result;
    }
    result.joined = true;
    result.size = plan.size;
    result.tagsProblem = tagging.problem();
    result.message = QStringLiteral("Joined %1 pieces %2into %3 (%4).")
                         .arg(plan.manifest.pieces.size())
                         .arg(result.byBlocks ? QStringLiteral("block for block ") : QString(),
                              request.outputPath, sizeText(plan.size));
    return result;
}

} // namespace pantilo
