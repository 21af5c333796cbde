#include "engine/split/gridfields.h"

#include "engine/errors/conversions.h"
#include "engine/errors/runtimeerror.h"

#include <algorithm>

namespace pantilo {

namespace {

std::optional<int> countOfField(const QString& text)
{
    if (!isPositiveNumber(text))
        return std::nullopt;
    try {
        const qint16 count = gridCountOfField(text);
        return count >= 1 ? std::optional<int>(count) : std::nullopt;
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// Goes no further than the grid has pieces; a product beyond 32 bits writes them all.
int cutCellCount(const QString& rowsText, const QString& columnsText, int gridCells)
{
    try {
        return std::clamp(lastPieceIndexOfFields(rowsText, columnsText) + 1, 0, gridCells);
    } catch (const RuntimeError&) {
        return gridCells;
    }
}

} // namespace

qint16 gridCountOfField(const QString& text)
{
    return roundToInt16(leadingNumberValue(text));
}

qint32 lastPieceIndexOfFields(const QString& rowsText, const QString& columnsText)
{
    return roundToInt32(leadingNumberValue(columnsText) * leadingNumberValue(rowsText) - 1);
}

std::optional<GridCounts> gridOfFields(const QString& rowsText, const QString& columnsText)
{
    const std::optional<int> rows = countOfField(rowsText);
    const std::optional<int> columns = countOfField(columnsText);
    if (!rows || !columns)
        return std::nullopt;
    return GridCounts{*rows, *columns, cutCellCount(rowsText, columnsText, *rows * *columns)};
}

} // namespace pantilo
