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
    // Pieces that lie elsewhere than the grid's cells (a lossless cut on the picture's
    // blocks, an edge, margin or spacing, slides, a poster's sheets): drawn in place of the
    // grid while given, the pixels no piece gets shaded, the parts that reach past the
    // picture hatched, each labelled (by its number when labels is empty).
    void setPieces(QList<QRect> pieces, QStringList labels = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect pictureRect() const;
    void drawGrid(QPainter& painter, const QRect& target, const GridCounts& grid) const;

    PreviewPicture m_picture;
    std::optional<GridCounts> m_grid;
    QList<QRect> m_pieces;
    QStringList m_labels;
    void drawPieces(QPainter& painter, const QRect& target) const;
    template <typename Shown> void drawPieceLabels(QPainter& painter, Shown shown) const;
    QImage m_scaled; // the picture at its size on screen, kept between paints
};

} // namespace pantilo
