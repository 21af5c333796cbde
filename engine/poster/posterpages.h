#pragma once

#include "engine/poster/posterlayout.h"

#include <QImage>
#include <QString>

class QPainter;

namespace pantilo {

// Draws the pages of a poster. The painter's unit is the millimetre from the page's top left
// (see PageUnits); text is drawn at its own size in points whatever that scale.
class PosterPages {
public:
    // dotsPerMm: the device's units in a millimetre.
    PosterPages(QPainter& painter, const PosterLayout& layout, double dotsPerMm,
                QString pictureName);

    // The first page: the whole picture with the sheets' grid and labels over it, and the
    // finished size below it (with a warning below LowDotsPerInch).
    void drawOverview(const QImage& reduced);
    // A sheet's page: its part of the picture, the cut marks at the kept part's corners, the
    // glue strips its right and lower neighbours cover (dashed line at their inner edge), and
    // its label below ("B2  Holiday.jpg  sheet 5 of 12").
    void drawSheet(const PosterSheet& sheet, const QImage& pixels);

    // Where the overview shows the picture, on its page.
    static QRectF overviewPictureMm(const PosterLayout& layout);
    // The lines under the overview's picture.
    static QStringList overviewLines(const PosterLayout& layout, const QString& pictureName);

private:
    // What the printer prints of a page.
    static QRectF printableAreaMm(const PosterLayout& layout);
    QRectF printableMm() const;
    void drawSheetLabel(const PosterSheet& sheet, const QPointF& baselineMm);
    double textWidthMm(const QString& text, double points, bool bold) const;
    void drawText(const QPointF& baselineMm, const QString& text, double points, bool bold);
    void drawCutMarks(const QRectF& keptMm);
    void drawGlueEdges(const PosterSheet& sheet);
    void drawOverviewGrid(const QRectF& pictureMm);

    QPainter& m_painter;
    const PosterLayout& m_layout;
    double m_dotsPerMm;
    QString m_pictureName;
};

} // namespace pantilo
