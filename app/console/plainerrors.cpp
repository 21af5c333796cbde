/*
 * Turns an engine failure into a line for the command line about the picture being split.
 * plainDescription tries its cases in a fixed order. A system error comes first, then a grid finer
 * than the picture, a JPEG cell past the size limit, a path that is no regular file, a truncated
 * file, and a tag-copy message with its first letter lowered. Anything else keeps the engine's own
 * description. cellSize and isFinerThanPicture both give nothing until rows, columns and size are
 * known, so neither case fires before the first picture. isTruncatedPicture runs the data check
 * and reports only its InvalidPicture outcome.
 */
#include "app/console/plainerrors.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/piecegrid.h"
#include "engine/split/gridfields.h"
#include "engine/tool/piecetagger.h"

#include <cstring>

namespace pantilo {

namespace {

QSize cellSize(const PictureInHand& picture)
{
    // Without a grid or a picture size the cell stays empty (0 × 0), so the JPEG size case below
    // cannot match.
    if (picture.rows < 1 || picture.columns < 1 || picture.size.isEmpty())
        return {};
    return PieceGrid(picture.rows, picture.columns).cellSize(picture.size);
}

// More columns than the picture has pixels across, or more rows than down.
bool isFinerThanPicture(const PictureInHand& picture)
{
    // Example: 5 columns across a picture 4 px wide is finer; 4 columns across 4 px is not.
    return picture.rows >= 1 && picture.columns >= 1 && !picture.size.isEmpty()
           && (picture.columns > picture.size.width() || picture.rows > picture.size.height());
}

QString sizeText(int width, int height)
{
    return QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
}

} // namespace

QString plainDescription(const QString& description, int errorNumber, int systemError,
                         const PictureInHand& picture)
{
    // A nonzero system error wins over every other case, whatever errorNumber holds.
    if (systemError != 0)
        return QStringLiteral("cannot write the pieces: ")
               + QString::fromLocal8Bit(std::strerror(systemError));
    const QSize cell = cellSize(picture);
    if (errorNumber == InvalidPropertyValue && isFinerThanPicture(picture))
        return QStringLiteral("%1 is finer than the picture (%2 px)")
            .arg(rowsAndColumnsText(picture.rows, picture.columns),
                 sizeText(picture.size.width(), picture.size.height()));
    // Either side alone is enough: a cell of 70000 × 400 px picks this case by its width.
    if (errorNumber == InvalidCall && picture.format == PieceFormat::Jpeg
        && (cell.width() > LargestJpegSide || cell.height() > LargestJpegSide))
        return QStringLiteral("a JPEG piece can be at most 65,500 px a side; these would be "
                              "%1 px (choose more rows or columns, or --format png)")
            .arg(sizeText(cell.width(), cell.height()));
    if (errorNumber == InvalidPicture && picture.notRegularFile)
        return QStringLiteral("Not a regular file");
    if (errorNumber == InvalidPicture && picture.truncated)
        return QStringLiteral("the file is truncated: its data ends before the picture does");
    // "metadata not copied (Error: ...)", in the lower case of the other lines.
    if (description.startsWith(QLatin1String(MetadataNotCopied)))
        return description.at(0).toLower() + description.mid(1);
    return description;
}

bool isTruncatedPicture(const QString& path)
{
    try {
        // Any RuntimeError other than InvalidPicture counts as not truncated, as does a check that
        // throws nothing; exceptions of other types propagate.
        checkDataSuffices(path);
    } catch (const RuntimeError& error) {
        return error.number() == InvalidPicture;
    }
    return false;
}

} // namespace pantilo
