/*
 * Builds the poster panel, fills it from the settings and saves each change under its key,
 * emitting changed. Parallel name tables turn combo positions into stored names, and the same
 * tables turn stored names back into positions on restore. optionTexts gathers the choices as
 * texts for readPosterOptions. request parses those texts and rewrites the option names in any
 * problem into the panel's field labels.
 */
#include "app/window/posterbox.h"

#include "app/window/savedfields.h"
#include "engine/host/settingkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace pantilo {

namespace {

// Paper captions and stored names alike: the combo is filled from this table, so a position names
// the same paper in both.
const QString paperNames[] = {QStringLiteral("A0"),    QStringLiteral("A1"),
                              QStringLiteral("A2"),    QStringLiteral("A3"),
                              QStringLiteral("A4"),    QStringLiteral("A5"),
                              QStringLiteral("A6"),    QStringLiteral("Letter"),
                              QStringLiteral("Legal"), QStringLiteral("Tabloid")};
// As the settings keep the sheets' direction: the one that needs fewer sheets, or fixed.
const QString turnNames[] = {QString(), QStringLiteral("portrait"), QStringLiteral("landscape")};
// How the poster's size is given; the size field holds "3x2", "1.2m" or "150".
const QString sizeKinds[] = {QStringLiteral("pages"), QStringLiteral("width"),
                             QStringLiteral("dpi")};
// Parallel to sizeKinds: the field's placeholder for each kind, and the size used when the field
// is left empty.
const QString sizeHints[] = {QStringLiteral("3x2"), QStringLiteral("1.2m"), QStringLiteral("150")};

// Case-insensitive lookup of a stored name, giving -1 when it is absent. restore turns -1 into
// position 0, so a stored "a4" selects A4 and an unknown paper selects A0.
int positionOf(const QString* names, int count, const QString& name)
{
    for (int position = 0; position < count; ++position) {
        if (names[position].compare(name, Qt::CaseInsensitive) == 0)
            return position;
    }
    return -1;
}

QComboBox* choice(const char* name, const QStringList& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    return box;
}

// A length field whose placeholder shows an example of the text it expects.
QLineEdit* lengthField(const char* name, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    return edit;
}

} // namespace

// Restoring before connecting keeps the restored values from being saved back or signalled.
PosterBox::PosterBox(Settings& settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    createControls();
    restore();
    connectSaving();
}

void PosterBox::createControls()
{
    m_posterCheck = new QCheckBox(QStringLiteral("Save as PDF poster"), this);
    m_posterCheck->setObjectName(QStringLiteral("CheckPoster"));
    m_posterCheck->setToolTip(QStringLiteral(
        "Start makes one PDF per picture: the poster's sheets, each with its part of the "
        "picture, cut marks, glue strips and a label"));
    QStringList papers;
    for (const QString& name : paperNames)
        papers << name;
    m_paperChoice = choice("PosterPaper", papers, this);
    m_turnChoice = choice(
        "PosterTurn",
        {QStringLiteral("Fewest sheets"), QStringLiteral("Portrait"), QStringLiteral("Landscape")},
        this);
    m_sizeKindChoice =
        choice("PosterSizeBy",
               {QStringLiteral("Sheets across × down"), QStringLiteral("Poster width"),
                QStringLiteral("Picture's dots per inch")},
               this);
    // The first hint fits the first kind; showWhatApplies later sets the hint of the chosen kind.
    m_sizeEdit = lengthField("PosterSize", sizeHints[0], this);
    m_glueEdit = lengthField("PosterGlue", QStringLiteral("8mm"), this);
    m_marginEdit = lengthField("PosterMargin", QStringLiteral("5mm"), this);

    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(m_posterCheck);
    form->addRow(QStringLiteral("Paper:"), m_paperChoice);
    form->addRow(QStringLiteral("Sheets:"), m_turnChoice);
    form->addRow(QStringLiteral("Size by:"), m_sizeKindChoice);
    form->addRow(QStringLiteral("Size:"), m_sizeEdit);
    form->addRow(QStringLiteral("Glue strip:"), m_glueEdit);
    form->addRow(QStringLiteral("Printer's margin:"), m_marginEdit);
}

void PosterBox::restore()
{
    m_posterCheck->setChecked(readSetting(m_settings, SettingKeys::Poster) == u'1');
    m_paperChoice->setCurrentIndex(
        qMax(0, positionOf(paperNames, int(std::size(paperNames)),
                           readSetting(m_settings, SettingKeys::PosterPaper))));
    m_turnChoice->setCurrentIndex(
        qMax(0, positionOf(turnNames, int(std::size(turnNames)),
                           readSetting(m_settings, SettingKeys::PosterTurn))));
    m_sizeKindChoice->setCurrentIndex(
        qMax(0, positionOf(sizeKinds, int(std::size(sizeKinds)),
                           readSetting(m_settings, SettingKeys::PosterSizeBy))));
    m_sizeEdit->setText(readSetting(m_settings, SettingKeys::PosterSize));
    m_glueEdit->setText(readSetting(m_settings, SettingKeys::PosterGlue));
    m_marginEdit->setText(readSetting(m_settings, SettingKeys::PosterMargin));
    // Restore runs before the connections, so the enabled states and the placeholder are set here
    // rather than by the check box's signal.
    showWhatApplies();
}

void PosterBox::connectSaving()
{
    const auto saveText = [this](QLineEdit* edit, const SettingKey& key) {
        saveTextAsEdited(edit, m_settings, key, [this] { emit changed(); });
    };
    // Saves the table's name at the chosen position, not the caption, so each table needs an entry
    // for each item of its combo.
    const auto saveChoice = [this](QComboBox* box, const SettingKey& key, const QString* names) {
        const QString name = key.name;
        connect(box, &QComboBox::activated, this, [this, name, names](int position) {
            m_settings.setValue(name, names[position]);
            showWhatApplies();
            emit changed();
        });
    };
    connect(m_posterCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.setValue(SettingKeys::Poster.name,
                            on ? QStringLiteral("1") : QStringLiteral("0"));
        showWhatApplies();
        emit changed();
    });
    saveChoice(m_paperChoice, SettingKeys::PosterPaper, paperNames);
    saveChoice(m_turnChoice, SettingKeys::PosterTurn, turnNames);
    saveChoice(m_sizeKindChoice, SettingKeys::PosterSizeBy, sizeKinds);
    saveText(m_sizeEdit, SettingKeys::PosterSize);
    saveText(m_glueEdit, SettingKeys::PosterGlue);
    saveText(m_marginEdit, SettingKeys::PosterMargin);
}

void PosterBox::showWhatApplies()
{
    const bool poster = m_posterCheck->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_paperChoice, m_turnChoice, m_sizeKindChoice, m_sizeEdit, m_glueEdit, m_marginEdit})
        control->setEnabled(poster);
    // qMax keeps the index inside the table when the combo has no current item (-1).
    m_sizeEdit->setPlaceholderText(sizeHints[qMax(0, m_sizeKindChoice->currentIndex())]);
}

bool PosterBox::makesPosters() const
{
    return m_posterCheck->isChecked();
}

PosterOptionTexts PosterBox::optionTexts() const
{
    PosterOptionTexts texts;
    // A fixed direction is added to the paper after a comma, as in "A4,landscape". Fewest sheets
    // stores an empty name and leaves the paper text alone.
    texts.paper = paperNames[m_paperChoice->currentIndex()];
    if (!turnNames[m_turnChoice->currentIndex()].isEmpty())
        texts.paper += u',' + turnNames[m_turnChoice->currentIndex()];
    const QString size = m_sizeEdit->text().trimmed();
    const int kind = m_sizeKindChoice->currentIndex();
    // Ordered as sizeKinds, so the size text lands in exactly one of pages, posterWidth and dpi,
    // and the other two keep their defaults. An empty field takes the kind's hint, so Poster width
    // with nothing typed gives "1.2m".
    QString* sized[] = {&texts.pages, &texts.posterWidth, &texts.dpi};
    *sized[kind] = size.isEmpty() ? sizeHints[kind] : size;
    // Glue and margin are passed trimmed and may be empty, leaving readPosterOptions to decide
    // what that means.
    texts.glue = m_glueEdit->text().trimmed();
    texts.printMargin = m_marginEdit->text().trimmed();
    return texts;
}

// The reasons name the fields as the panel shows them.
PosterOptions PosterBox::request() const
{
    PosterOptions options = readPosterOptions(optionTexts());
    // The order matters because "--poster" begins "--poster-width": replacing it first would turn
    // "--poster-width" into "Paper-width".
    const std::pair<const char*, const char*> wordings[] = {{"--print-margin", "Printer's margin"},
                                                            {"--poster-width", "Poster width"},
                                                            {"--glue", "Glue strip"},
                                                            {"--pages", "Sheets across × down"},
                                                            {"--dpi", "Dots per inch"},
                                                            {"--poster", "Paper"}};
    for (const auto& [option, field] : wordings)
        options.problem.replace(QLatin1String(option), QString::fromUtf8(field));
    return options;
}

} // namespace pantilo
