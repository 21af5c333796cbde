#include "engine/split/entryoutputs.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/pathroutines.h"
#include "engine/split/manifest.h"

#include <algorithm>

namespace pantilo {

namespace {

constexpr qint64 MostPiecesRecorded = 1 << 20;

} // namespace

void EntryOutputs::nameWith(const SplitOptions& options, const PieceGrid& grid,
                            const QSize& pictureSize, const QString& sourcePath)
{
    naming.nameTemplate = options.nameTemplate;
    naming.numbering = options.numbering;
    naming.grid = grid;
    naming.pictureSize = pictureSize;
    naming.extension = pieceExtension(format);
    const QString clash = naming.nameTemplate.clashIn(grid, pictureSize);
    if (!clash.isEmpty())
        throw RuntimeError(InvalidPropertyValue, clash);
    // Kept for the record of the cut only; a grid too fine for one gets none.
    const qint64 recorded = options.writeManifest ? naming.pieceCount() : 0;
    written = QVector<QRect>(int(std::clamp<qint64>(recorded, 0, MostPiecesRecorded)));
    worldFile = sourceWorldFile(sourcePath, pictureSize);
}

QString EntryOutputs::pieceBase(const QString& folder, const SourceName& named, qint64 index) const
{
    PiecePlace place;
    if (index < naming.pieceCount()) {
        place = naming.place(index);
    } else {
        // A cell past the grid (rows counted in halves ask for one) is named by its number
        // alone: its write, not its name, is what fails.
        place.number = naming.numbering.start + index;
    }
    return folder + pathSeparator() + naming.nameTemplate.pieceName(named, place);
}

void EntryOutputs::pieceWritten(qint64 index, const QRect& rect, const QString& path)
{
    if (index < written.size())
        written[int(index)] = rect;
    if (worldFile)
        writePieceWorldFile(*worldFile, rect, path, format);
}

void EntryOutputs::writeManifest(const QString& folder, const QString& sourcePath) const
{
    const bool allWritten = !written.isEmpty() && written.size() == naming.pieceCount()
                            && std::none_of(written.begin(), written.end(),
                                            [](const QRect& rect) { return rect.isNull(); });
    // Pieces cut on the source's block lines lie off the grid the record describes.
    if (!allWritten || !namedAs || fromBlocks)
        return;
    Manifest manifest = manifestOf(sourcePath, naming, *namedAs, format);
    for (int index = 0; index < manifest.pieces.size(); ++index)
        manifest.pieces[index].place.rect = written[index];
    pantilo::writeManifest(manifest, folder + pathSeparator() + manifestFileName(naming, *namedAs));
}

} // namespace pantilo
