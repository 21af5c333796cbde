#pragma once

#include "engine/host/splitoptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace pantilo {

class Settings;

// How the pieces are named and what goes with them: a ready form of names (numbered, by row
// and column, in posting order) or a template of the user's own, the first number, the
// record of the cut, and whether the location is left out of the tags. Every choice is kept
// under a key of its own as it changes.
class PieceNamesBox : public QWidget {
    Q_OBJECT
public:
    PieceNamesBox(Settings& settings, QWidget* parent = nullptr);

    // Sets the naming, the record and the location's copy of the options.
    void applyTo(SplitOptions& options) const;
    // Why the names cannot be used (a custom template that could give two pieces one name);
    // empty when they can.
    QString problem() const;
    // Shows the names of the first and the last piece that the options give the picture at
    // path (of that size as shown); a hint of the form when there is no picture.
    void showExample(const QString& path, const QSize& pictureSize, const SplitOptions& options);

signals:
    void changed();

private:
    void restore();
    void connectSaving();
    void formChosen();
    QString templateText() const;
    PieceOrder order() const;

    Settings& m_settings;
    QComboBox* m_formChoice = nullptr;
    QLineEdit* m_templateEdit = nullptr;
    QComboBox* m_orderChoice = nullptr;
    QSpinBox* m_firstNumber = nullptr;
    QLabel* m_example = nullptr;
    QCheckBox* m_manifestCheck = nullptr;
    QCheckBox* m_leaveOutLocationCheck = nullptr;
};

} // namespace pantilo
