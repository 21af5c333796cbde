#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

namespace pantilo {

// Scales a region of the source (in its pixels, fractions allowed) down to target with a
// Lanczos filter of three lobes, widened by the reduction so that no detail finer than the
// target's pixels aliases. A reduction below one half first averages whole blocks of
// pixels, so that the filter never spans more than a few pixels. Pixels outside the region
// but inside the source feed the filter near the region's edges; beyond the source, the
// edge pixels repeat. The source's format decides the target's: Grayscale8 stays gray, one
// with alpha becomes ARGB32_Premultiplied (filtered premultiplied, so that transparent
// pixels lend no colour), others RGB32. Raises out of memory (7) when the target or the
// filter's rows cannot be held.
QImage resampleRegion(const QImage& source, const QRectF& region, const QSize& target);

} // namespace pantilo
