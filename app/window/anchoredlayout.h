#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace pantilo {

// How a control follows the window when it is larger than designed: each edge moves by its
// share of the extra width or height (0 stays, 1 moves by all of it). A control with both
// horizontal shares 0 keeps its place; 0 and 1 stretches it; 1 and 1 moves it along.
struct Anchors {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The designed rectangle moved and stretched by the extra room, in pixels. Edges are
// rounded one by one, so two controls that share an edge's share keep their gap.
QRect anchoredRect(const QRect& designed, const Anchors& anchors, const QSize& extra);

// Keeps controls at their designed places and sizes, giving each its share of the room
// the window has beyond its designed size. Controls inside a frame take their extra room
// from the frame's.
class AnchoredLayout {
public:
    // Places the control at its designed rectangle (pixels, relative to its parent).
    void add(QWidget* control, const QRect& designed, const Anchors& anchors = {});
    // Places every control for a window that is `extra` larger than designed.
    void arrange(const QSize& extra) const;

private:
    struct Item {
        QWidget* control;
        QRect designed;
        Anchors anchors;
    };
    QList<Item> m_items;
};

} // namespace pantilo
