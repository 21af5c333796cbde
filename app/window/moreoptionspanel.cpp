/*
 * Builds the "More Options" group box as three tabs: names and tags, sizes, and poster. All three
 * boxes share one Settings store. Each box's own changed signal is passed on as the panel's
 * changed. The window goes through the panel for every option beyond its own fields. Split options
 * come from the names and sizes boxes, while the poster box answers only whether posters are made
 * and what they are.
 */
#include "app/window/moreoptionspanel.h"

#include "app/window/piecenamesbox.h"
#include "app/window/pieceshapebox.h"
#include "app/window/posterbox.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace pantilo {

MoreOptionsPanel::MoreOptionsPanel(Settings& settings, QWidget* parent)
    : QGroupBox(QStringLiteral("More Options"), parent), m_tabs(new QTabWidget(this)),
      m_names(new PieceNamesBox(settings, m_tabs)), m_shape(new PieceShapeBox(settings, m_tabs)),
      m_poster(new PosterBox(settings, m_tabs))
{
    setObjectName(QStringLiteral("Frame4"));
    setAccessibleName(title());
    m_tabs->setObjectName(QStringLiteral("MoreOptionsTabs"));
    m_tabs->addTab(m_names, QStringLiteral("Names && tags"));
    m_tabs->addTab(m_shape, QStringLiteral("Sizes"));
    m_tabs->addTab(m_poster, QStringLiteral("Poster"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Each box's changed is relayed as the panel's changed, so the window listens to one signal
    // rather than three.
    connect(m_names, &PieceNamesBox::changed, this, &MoreOptionsPanel::changed);
    connect(m_shape, &PieceShapeBox::changed, this, &MoreOptionsPanel::changed);
    connect(m_poster, &PosterBox::changed, this, &MoreOptionsPanel::changed);
}

int MoreOptionsPanel::panelWidth()
{
    return 360;
}

void MoreOptionsPanel::followGrid(bool byPieceSize, bool lossless)
{
    m_shape->followGrid(byPieceSize, lossless);
}

void MoreOptionsPanel::applyTo(SplitOptions& options) const
{
    // The poster box is left out here: its choices reach a run only through makesPosters and
    // posterRequest.
    m_names->applyTo(options);
    m_shape->applyTo(options);
}

QString MoreOptionsPanel::problem(const SplitOptions& options) const
{
    // With posters chosen, only the poster's problem counts and the names and sizes are not
    // checked; otherwise the names are checked before the sizes and the first non-empty reason
    // wins.
    if (makesPosters()) {
        const QString poster = posterRequest().problem;
        return poster.isEmpty() ? QString()
                                : QStringLiteral("The poster cannot be made: %1").arg(poster);
    }
    const QString names = m_names->problem();
    if (!names.isEmpty())
        return QStringLiteral("The pieces' names cannot be used: %1").arg(names);
    return m_shape->problem(options);
}

void MoreOptionsPanel::showNamesFor(const QString& path, const QSize& pictureSize,
                                    const SplitOptions& options)
{
    m_names->showExample(path, pictureSize, options);
}

bool MoreOptionsPanel::makesPosters() const
{
    return m_poster->makesPosters();
}

PosterOptions MoreOptionsPanel::posterRequest() const
{
    return m_poster->request();
}

} // namespace pantilo
