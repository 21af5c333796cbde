#pragma once

#include "engine/image/decode/previewdecoder.h"
#include "engine/split/gridfields.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <optional>

class QPainter;

namespace pantilo {

// The picture scaled to fit, the grid over it, each written cell's number in its corner;
// the dropped edges and the cells the run does not write are shaded, and the pixels that
// overlapping pieces share are tinted along the lines between them.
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
