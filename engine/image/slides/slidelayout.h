#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// Which part of the picture slides keep when its shape differs from theirs: the middle, or
// the top, bottom, left or right edge (top and bottom where the height is cut, left and
// right where the width is).
enum class SlideAnchor { Centre, Top, Bottom, Left, Right };
// "centre" (also "center"), "top", "bottom", "left", "right", in any case; none for another.
std::optional<SlideAnchor> slideAnchorNamed(const QString& name);
// "1920x1080" (or with × or X): a slide's size; none unless both sides are whole numbers
// from 1 to 65500.
std::optional<QSize> slideSizeOfText(const QString& text);

// Rows × columns slides of one size, cut from the picture scaled to cover them all.
struct SlideFit {
    QSize slide;
    int rows = 1;
    int columns = 1;
    SlideAnchor anchor = SlideAnchor::Centre;

    // The size of all the slides together: (columns × width) × (rows × height).
    QSize total() const;
};

// Where the slides come from: the region of the picture (in its pixels) that is scaled to
// the slides' total size, by scale (at most 1).
struct SlideLayout {
    QRectF region;
    double scale = 1;
};

// The region of a picture of pictureSize that covers the slides at the smallest scale, cut
// where the anchor says; none when the picture would have to be enlarged (or the fit has
// no slide). A 4000 × 3000 picture for 3 slides of 1920 × 1080 (5760 × 1080 in all),
// centred: scale 1.44 would enlarge it, so none; a 12000 × 8000 one: scale 0.48, the
// region 12000 × 2250 at (0, 2875).
std::optional<SlideLayout> slideLayout(const QSize& pictureSize, const SlideFit& fit);

// "The 4000 × 3000 px picture is smaller than 1 × 3 slides of 1920 × 1080 px need (5760 ×
// 1080 px); it would have to be enlarged 1.44 times."
QString tooSmallForSlides(const QSize& pictureSize, const SlideFit& fit);

} // namespace pantilo
