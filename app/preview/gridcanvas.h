#pragma once

#include "engine/image/decode/previewdecoder.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <optional>

class QPainter;

namespace pantilo {

// The grid that a split run cuts for the texts of the rows and columns fields.
struct GridCounts {
    int rows = 0;
    int columns = 0;
    // The cells the run writes, numbered from 1: fewer than rows × columns when the texts
    // hold fractions, since the run counts rows × columns unrounded: "1.5" × "1.5" is a
    // 2 × 2 grid of which cells 1 and 2 are written.
    int cutCells = 0;
};

// The size of the grid's cells in a picture of that size: floor(width ÷ columns) ×
// floor(height ÷ rows), as the cutter cuts them.
QSize cellSize(const GridCounts& grid, const QSize& pictureSize);

// The picture scaled to fit, the grid over it, each written cell's number in its corner;
// the dropped edges and the cells the run does not write are shaded.
class GridCanvas : public QWidget {
public:
    explicit GridCanvas(QWidget* parent);

    void setPicture(const PreviewPicture& picture);
    void setGrid(std::optional<GridCounts> grid);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect pictureRect() const;
    void drawGrid(QPainter& painter, const QRect& target, const GridCounts& grid) const;

    PreviewPicture m_picture;
    std::optional<GridCounts> m_grid;
    QImage m_scaled; // the picture at its size on screen, kept between paints
};

} // namespace pantilo
