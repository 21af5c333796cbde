#pragma once

#include "engine/host/splitoptions.h"
#include "engine/poster/posteroptions.h"

#include <QGroupBox>

class QTabWidget;

namespace pantilo {

class PieceNamesBox;
class PosterBox;
class PieceShapeBox;
class Settings;

// The options beyond the window's designed ones, in a panel at its right that the "More
// Options" button shows and hides: the pieces' names and tags, their exact sizes, and a PDF
// poster in place of pieces.
class MoreOptionsPanel : public QGroupBox {
    Q_OBJECT
public:
    MoreOptionsPanel(Settings& settings, QWidget* parent = nullptr);

    // The panel's width in pixels, which the window grows by while it shows it.
    static int panelWidth();

    // The grid is given by a piece size (or by rows and columns); the lossless cut is chosen.
    void followGrid(bool byPieceSize, bool lossless);
    // Sets the options that the panel holds.
    void applyTo(SplitOptions& options) const;
    // Why a run cannot start with the options (the panel's already applied), in a sentence
    // for a message box; empty when it can.
    QString problem(const SplitOptions& options) const;
    // Shows the names the options give the pieces of the picture at path (of that size as
    // shown; empty when unknown).
    void showNamesFor(const QString& path, const QSize& pictureSize, const SplitOptions& options);
    // True when Start makes a PDF poster of each picture instead of its pieces.
    bool makesPosters() const;
    // The poster asked for, or why none can be made.
    PosterOptions posterRequest() const;

signals:
    // An option changed that the grid preview or the names shown follow.
    void changed();

private:
    QTabWidget* m_tabs = nullptr;
    PieceNamesBox* m_names = nullptr;
    PieceShapeBox* m_shape = nullptr;
    PosterBox* m_poster = nullptr;
};

} // namespace pantilo
