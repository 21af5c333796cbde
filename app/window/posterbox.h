#pragma once

#include "engine/poster/posteroptions.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pantilo {

class Settings;

// A PDF poster instead of pieces: the paper and its direction, how large the poster is (sheets
// across and down, a width, or the picture's own pixels at a resolution), the glue strip and
// what the printer cannot print. Every choice is kept under a key of its own as it changes.
class PosterBox : public QWidget {
    Q_OBJECT
public:
    PosterBox(Settings& settings, QWidget* parent = nullptr);

    // True when Start makes posters.
    bool makesPosters() const;
    // The poster the choices ask for, or why they give none (in plain words).
    PosterOptions request() const;

signals:
    void changed();

private:
    void createControls();
    void restore();
    void connectSaving();
    void showWhatApplies();
    PosterOptionTexts optionTexts() const;

    Settings& m_settings;
    QCheckBox* m_posterCheck = nullptr;
    QComboBox* m_paperChoice = nullptr;
    QComboBox* m_turnChoice = nullptr;
    QComboBox* m_sizeKindChoice = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    QLineEdit* m_glueEdit = nullptr;
    QLineEdit* m_marginEdit = nullptr;
};

} // namespace pantilo
