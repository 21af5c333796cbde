/*
 * Builds the panel for the pieces' exact shape, fills it from the settings and writes each change
 * back under its key, emitting changed after every save. The owner calls followGrid whenever the
 * grid kind or the lossless cut changes: a change of grid kind refills the edge list, and either
 * way showWhatApplies recomputes which controls are enabled. applyTo copies only the choices that
 * apply into SplitOptions. problem checks those options, so it is meant to run after applyTo has
 * filled them.
 */
#include "app/window/pieceshapebox.h"

#include "app/window/savedfields.h"
#include "engine/host/settingkeys.h"
#include "engine/image/piecegridnotes.h"
#include "engine/image/slides/slidelayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace pantilo {

namespace {

// One row of the edge list: the caption is shown, and the name is both the combo item's data and
// the text saved under the edge key.
struct EdgeChoice {
    QString caption;
    QString name; // as the settings keep it; empty for the grid's own default
};

// A grid of rows and columns and a grid of piece size handle the leftover pixels differently, so
// each has its own list. The first entry of each is the default that fillEdges falls back to.
const QList<EdgeChoice>& edgeChoices(bool byPieceSize)
{
    static const QList<EdgeChoice> ofRowsAndColumns = {
        {QStringLiteral("Leave out the rest (default)"), QString()},
        {QStringLiteral("Spread over the pieces"), QStringLiteral("spread")},
        {QStringLiteral("Add to the last row and column"), QStringLiteral("keep")},
    };
    static const QList<EdgeChoice> ofPieceSize = {
        {QStringLiteral("Smaller last pieces (default)"), QString()},
        {QStringLiteral("Pad to full size"), QStringLiteral("pad")},
        {QStringLiteral("Whole pieces only"), QStringLiteral("drop")},
        {QStringLiteral("Whole pieces, centred"), QStringLiteral("centre")},
    };
    return byPieceSize ? ofPieceSize : ofRowsAndColumns;
}

// Indexed by the anchor combo's position, so its order must follow the combo's items. restore and
// applyTo also turn that position into a SlideAnchor and back by plain casts, so it follows that
// enum's order too.
const QString anchorNames[] = {QStringLiteral("centre"), QStringLiteral("top"),
                               QStringLiteral("bottom"), QStringLiteral("left"),
                               QStringLiteral("right")};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QSpinBox* pixelBox(const char* name, int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

} // namespace

// Restoring comes before the connections, so setting the controls from the settings saves nothing
// back and emits no changed signal.
PieceShapeBox::PieceShapeBox(Settings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    createControls();
    restore();
    connectSaving();
}

void PieceShapeBox::createControls()
{
    m_edgeChoice = new QComboBox(this);
    m_edgeChoice->setObjectName(QStringLiteral("Edge"));
    m_backgroundEdit = new QLineEdit(this);
    m_backgroundEdit->setObjectName(QStringLiteral("PadBackground"));
    m_backgroundEdit->setPlaceholderText(QStringLiteral("white; transparent in PNG"));
    m_marginBox = pixelBox("SheetMargin", 65500, this);
    m_spacingBox = pixelBox("SheetSpacing", 65500, this);
    m_skipBlankCheck = new QCheckBox(QStringLiteral("Leave out blank pieces"), this);
    m_skipBlankCheck->setObjectName(QStringLiteral("CheckSkipBlank"));
    m_toleranceBox = new QSpinBox(this);
    m_toleranceBox->setObjectName(QStringLiteral("BlankTolerance"));
    m_toleranceBox->setRange(0, 255);
    m_toleranceBox->setPrefix(QStringLiteral("within "));
    m_toleranceBox->setSuffix(QStringLiteral(" levels"));
    m_slidesCheck = new QCheckBox(QStringLiteral("Fit slides of"), this);
    m_slidesCheck->setObjectName(QStringLiteral("CheckSlides"));
    m_slidesCheck->setToolTip(QStringLiteral(
        "Each picture is scaled and cropped so that every piece is exactly this size"));
    m_slideSizeEdit = new QLineEdit(this);
    m_slideSizeEdit->setObjectName(QStringLiteral("SlideSize"));
    m_slideSizeEdit->setPlaceholderText(QStringLiteral("1080x1350"));
    m_anchorChoice = new QComboBox(this);
    m_anchorChoice->setObjectName(QStringLiteral("SlideAnchor"));
    m_anchorChoice->addItems({QStringLiteral("Centre"), QStringLiteral("Top"),
                              QStringLiteral("Bottom"), QStringLiteral("Left"),
                              QStringLiteral("Right")});

    auto* blankRow = new QHBoxLayout;
    blankRow->addWidget(m_skipBlankCheck);
    blankRow->addWidget(m_toleranceBox);
    auto* slideRow = new QHBoxLayout;
    slideRow->addWidget(m_slidesCheck);
    slideRow->addWidget(m_slideSizeEdit, 1);
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("&Edges:"), m_edgeChoice);
    form->addRow(QStringLiteral("Bac&kground:"), m_backgroundEdit);
    form->addRow(QStringLiteral("Margin:"), m_marginBox);
    form->addRow(QStringLiteral("Spacing:"), m_spacingBox);
    form->addRow(blankRow);
    form->addRow(slideRow);
    form->addRow(QStringLiteral("Held at:"), m_anchorChoice);
}

void PieceShapeBox::restore()
{
    m_backgroundEdit->setText(readSetting(m_settings, SettingKeys::PadBackground));
    m_marginBox->setValue(readSetting(m_settings, SettingKeys::SheetMargin).toInt());
    m_spacingBox->setValue(readSetting(m_settings, SettingKeys::SheetSpacing).toInt());
    m_skipBlankCheck->setChecked(readSetting(m_settings, SettingKeys::SkipBlank) == u'1');
    m_toleranceBox->setValue(readSetting(m_settings, SettingKeys::BlankTolerance).toInt());
    m_slidesCheck->setChecked(readSetting(m_settings, SettingKeys::FitSlides) == u'1');
    m_slideSizeEdit->setText(readSetting(m_settings, SettingKeys::SlideSize));
    const auto anchor = slideAnchorNamed(readSetting(m_settings, SettingKeys::SlideAnchor));
    m_anchorChoice->setCurrentIndex(int(anchor.value_or(SlideAnchor::Centre)));
    // Edges come last because fillEdges picks the stored edge from the list for the current grid
    // kind and then runs showWhatApplies, which reads the check boxes restored above.
    fillEdges();
}

void PieceShapeBox::connectSaving()
{
    // Text fields save only on the user's edits and number boxes on every value change. The combos
    // save on activated, which Qt emits only for a user's choice, so fillEdges setting the index
    // writes nothing.
    const auto saveText = [this](QLineEdit* edit, const SettingKey& key) {
        saveTextAsEdited(edit, m_settings, key, [this] { emit changed(); });
    };
    const auto saveNumber = [this](QSpinBox* box, const SettingKey& key) {
        const QString name = key.name;
        connect(box, &QSpinBox::valueChanged, this, [this, name](int value) {
            m_settings.setValue(name, QString::number(value));
            emit changed();
        });
    };
    const auto saveFlag = [this](QCheckBox* check, const SettingKey& key) {
        const QString name = key.name;
        // A flag can change what applies: the blank check enables the tolerance, and the slides
        // check turns the edge, background, margin and spacing off.
        connect(check, &QCheckBox::toggled, this, [this, name](bool on) {
            m_settings.setValue(name, flag(on));
            showWhatApplies();
            emit changed();
        });
    };
    // The combo's data is saved, not its caption. The background field depends on whether the edge
    // is Pad, so the enabled states are recomputed.
    connect(m_edgeChoice, &QComboBox::activated, this, [this] {
        m_settings.setValue(SettingKeys::Edge.name, m_edgeChoice->currentData().toString());
        showWhatApplies();
        emit changed();
    });
    connect(m_anchorChoice, &QComboBox::activated, this, [this](int index) {
        m_settings.setValue(SettingKeys::SlideAnchor.name, anchorNames[index]);
        emit changed();
    });
    saveText(m_backgroundEdit, SettingKeys::PadBackground);
    saveText(m_slideSizeEdit, SettingKeys::SlideSize);
    saveNumber(m_marginBox, SettingKeys::SheetMargin);
    saveNumber(m_spacingBox, SettingKeys::SheetSpacing);
    saveNumber(m_toleranceBox, SettingKeys::BlankTolerance);
    saveFlag(m_skipBlankCheck, SettingKeys::SkipBlank);
    saveFlag(m_slidesCheck, SettingKeys::FitSlides);
}

// The edges that the grid's choice knows, the stored one chosen when it is one of them.
void PieceShapeBox::fillEdges()
{
    const QString stored = readSetting(m_settings, SettingKeys::Edge);
    const QSignalBlocker blocker(m_edgeChoice);
    m_edgeChoice->clear();
    for (const EdgeChoice& choice : edgeChoices(m_byPieceSize))
        m_edgeChoice->addItem(choice.caption, choice.name);
    // findData gives -1 when the stored name is not in this list, such as "pad" stored while the
    // grid is by rows and columns. qMax then selects the default at position 0, and the stored
    // setting is left as it is until the user picks an edge.
    m_edgeChoice->setCurrentIndex(qMax(0, m_edgeChoice->findData(stored)));
    showWhatApplies();
}

void PieceShapeBox::followGrid(bool byPieceSize, bool lossless)
{
    // Only a change of grid kind rebuilds the list, for example from the three row-and-column
    // edges to the four piece-size ones; otherwise the list and its selection stay.
    const bool gridChanged = byPieceSize != m_byPieceSize;
    m_byPieceSize = byPieceSize;
    m_lossless = lossless;
    if (gridChanged)
        fillEdges();
    else
        showWhatApplies();
}

// The lossless cut keeps the picture's blocks: nothing here applies to it. Slides are
// exactly their size: no edge or margin moves them; a piece size makes no slides.
bool PieceShapeBox::slidesChosen() const
{
    return !m_lossless && !m_byPieceSize && m_slidesCheck->isChecked();
}

// With the lossless cut every control is off. With slides on a rows-and-columns grid, only the
// blank check, its tolerance (when checked), the slides check, the slide size and the anchor are
// on.
void PieceShapeBox::showWhatApplies()
{
    const bool slides = slidesChosen();
    const bool shaped = !m_lossless && !slides;
    m_edgeChoice->setEnabled(shaped);
    m_backgroundEdit->setEnabled(shaped && chosenEdge() == GridEdge::Pad);
    m_marginBox->setEnabled(shaped);
    m_spacingBox->setEnabled(shaped && m_byPieceSize);
    m_skipBlankCheck->setEnabled(!m_lossless);
    m_toleranceBox->setEnabled(!m_lossless && m_skipBlankCheck->isChecked());
    m_slidesCheck->setEnabled(!m_lossless && !m_byPieceSize);
    m_slideSizeEdit->setEnabled(slides);
    m_anchorChoice->setEnabled(slides);
}

std::optional<GridEdge> PieceShapeBox::chosenEdge() const
{
    return gridEdgeNamed(m_edgeChoice->currentData().toString());
}

void PieceShapeBox::applyTo(SplitOptions& options) const
{
    if (m_lossless)
        return;
    // The blank tolerance is set before the slides branch, so it applies with slides as well.
    if (m_skipBlankCheck->isChecked())
        options.blankTolerance = m_toleranceBox->value();
    const std::optional<QSize> slide = slideSizeOfText(m_slideSizeEdit->text());
    if (slidesChosen()) {
        // Slides need both a size that parses and a grid of counts: "1080x1350" on 2 rows and 3
        // columns gives SlideFit{1080x1350, 2, 3, anchor}. Without either, options.slides stays as
        // it was, and the return still skips the edge, margin and spacing.
        if (slide && options.grid.counts)
            options.slides =
                SlideFit{*slide, options.grid.counts->rows, options.grid.counts->columns,
                         SlideAnchor(m_anchorChoice->currentIndex())};
        return;
    }
    options.edge = chosenEdge();
    // The background colour is read only for the Pad edge. Empty text gives an invalid QColor,
    // which problem does not report.
    if (options.edge == GridEdge::Pad)
        options.padBackground = QColor::fromString(m_backgroundEdit->text().trimmed());
    options.margin = m_marginBox->value();
    if (m_byPieceSize)
        options.spacing = m_spacingBox->value();
}

QString PieceShapeBox::problem(const SplitOptions& options) const
{
    // The checks run in order and the first that fails is reported: a slide size that does not
    // parse, then slides together with an overlap, then a background that is not empty yet no
    // colour. The last two read options, so they rely on applyTo having filled them.
    if (slidesChosen() && !slideSizeOfText(m_slideSizeEdit->text()))
        return QStringLiteral("The slides' size must be WIDTHxHEIGHT in whole pixels from 1 to "
                              "65500, such as 1080x1350.");
    if (options.slides && options.grid.overlap > 0)
        return QStringLiteral("Slides are exactly their size: set the overlap to 0 to fit "
                              "slides.");
    if (options.edge == GridEdge::Pad && !m_backgroundEdit->text().trimmed().isEmpty()
        && !options.padBackground.isValid())
        return QStringLiteral("The background \"%1\" is not a colour: give a name such as "
                              "white or a code such as #ff8800.")
            .arg(m_backgroundEdit->text().trimmed());
    return {};
}

} // namespace pantilo
