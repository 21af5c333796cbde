#pragma once

#include "engine/host/splitoptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace pantilo {

class Settings;

// The pieces' exact sizes: what the grid does with the pixels it does not divide evenly, a
// sprite sheet's margin and spacing, blank pieces left out, and slides of one size that the
// picture is scaled and cropped to. Which of them apply follows the grid's choice (rows and
// columns, or a piece size) and the lossless cut, which keeps the picture's own blocks; every
// choice is kept under a key of its own as it changes.
class PieceShapeBox : public QWidget {
    Q_OBJECT
public:
    PieceShapeBox(Settings& settings, QWidget* parent = nullptr);

    // The grid is given by a piece size (or by rows and columns); the lossless cut is chosen.
    void followGrid(bool byPieceSize, bool lossless);
    // Sets the edge, background, margin, spacing, blank pieces and slides of the options, as
    // far as they apply to the grid they hold.
    void applyTo(SplitOptions& options) const;
    // Why the choices cannot be cut together (slides with an overlap); empty when they can.
    QString problem(const SplitOptions& options) const;

signals:
    void changed();

private:
    void createControls();
    void restore();
    void connectSaving();
    void fillEdges();
    void showWhatApplies();
    std::optional<GridEdge> chosenEdge() const;
    bool slidesChosen() const;

    Settings& m_settings;
    bool m_byPieceSize = false;
    bool m_lossless = false;
    QComboBox* m_edgeChoice = nullptr;
    QLineEdit* m_backgroundEdit = nullptr;
    QSpinBox* m_marginBox = nullptr;
    QSpinBox* m_spacingBox = nullptr;
    QCheckBox* m_skipBlankCheck = nullptr;
    QSpinBox* m_toleranceBox = nullptr;
    QCheckBox* m_slidesCheck = nullptr;
    QLineEdit* m_slideSizeEdit = nullptr;
    QComboBox* m_anchorChoice = nullptr;
};

} // namespace pantilo
