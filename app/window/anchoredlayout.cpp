/*
 * Places registered widgets at their designed rectangles and, on arrange, moves and stretches each
 * by its anchor shares of the extra room.
 */
#include "app/window/anchoredlayout.h"

#include <QWidget>

#include <cmath>

namespace pantilo {

namespace {

int share(double part, int extra)
{
    // std::lround rounds halves away from zero: a share of 0.5 of 3 extra pixels gives 2.
    return int(std::lround(part * extra));
}

} // namespace

QRect anchoredRect(const QRect& designed, const Anchors& anchors, const QSize& extra)
{
    const int left = designed.left() + share(anchors.left, extra.width());
    const int top = designed.top() + share(anchors.top, extra.height());
    // Width comes from the difference of the moved edges: designed x 10 and width 100, right
    // anchor 1, extra 50, gives left 10, right 160, width 150.
    const int right = designed.left() + designed.width() + share(anchors.right, extra.width());
    const int bottom = designed.top() + designed.height() + share(anchors.bottom, extra.height());
    return QRect(left, top, right - left, bottom - top);
}

void AnchoredLayout::add(QWidget* control, const QRect& designed, const Anchors& anchors)
{
    m_items.append({control, designed, anchors});
    control->setGeometry(designed);
}

void AnchoredLayout::arrange(const QSize& extra) const
{
    for (const Item& item : m_items)
        item.control->setGeometry(anchoredRect(item.designed, item.anchors, extra));
}

} // namespace pantilo
