/*
 * Runs the "Names and tags" tab, which picks a ready form of piece names or the user's own
 * template, the counting order, the first number, and whether a manifest is written and location
 * tags left out. The fields are filled from Settings first; only after that are the handlers
 * connected that save each edit straight back and, for the naming fields, emit changed. applyTo
 * and problem both parse the current template text, so a template that does not parse shows up in
 * problem and leaves the options' template untouched. showExample uses the same options to show
 * the first and last piece's file names for a picture.
 */
#include "app/window/piecenamesbox.h"

#include "app/window/savedfields.h"
#include "engine/host/settingkeys.h"
#include "engine/split/piecenames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <iterator>

namespace pantilo {

namespace {

// The ready forms of names; the last is the user's own template.
struct NameForm {
    QLatin1String key;
    QString caption;
    QString nameTemplate; // empty: the user's own
    PieceOrder order;
};

// The position is clamped into the table, so -1, as a combo box with no current item gives, yields
// the first form and anything past the end yields the user's own.
const NameForm& nameForm(int position)
{
    static const NameForm forms[] = {
        {QLatin1String("numbered"), QStringLiteral("Numbered (Holiday_0001)"),
         QStringLiteral("{base}_{n:4}"), PieceOrder::Rows},
        {QLatin1String("rowcolumn"), QStringLiteral("By row and column (Holiday_r01_c01)"),
         QStringLiteral("{base}_r{row:2}_c{col:2}"), PieceOrder::Rows},
        {QLatin1String("posting"), QStringLiteral("In posting order (last piece first)"),
         QStringLiteral("{base}_{n:4}"), PieceOrder::Reverse},
        {QLatin1String("custom"), QStringLiteral("Custom…"), QString(), PieceOrder::Rows},
    };
    return forms[qBound(0, position, int(std::size(forms)) - 1)];
}
// Must match the table's length: the combo box is filled from it, and CustomForm takes the user's
// own form to be the last entry.
constexpr int FormCount = 4;
constexpr int CustomForm = FormCount - 1;

// An index here, a row of the order combo box and a PieceOrder value are used as the same number:
// order() casts the row to PieceOrder, and formChosen sets the row from int(form.order).
const QLatin1String orderKeys[] = {QLatin1String("rows"), QLatin1String("columns"),
                                   QLatin1String("reverse")};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    return check;
}

} // namespace

PieceNamesBox::PieceNamesBox(Settings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_formChoice(new QComboBox(this)),
      m_templateEdit(new QLineEdit(this)), m_orderChoice(new QComboBox(this)),
      m_firstNumber(new QSpinBox(this)), m_example(new QLabel(this)),
      m_manifestCheck(checkBox("CheckManifest",
                               QStringLiteral("Write a record of the cut (.pieces.json)"), this)),
      m_leaveOutLocationCheck(
          checkBox("CheckNoLocation", QStringLiteral("Leave out location (GPS)"), this))
{
    m_formChoice->setObjectName(QStringLiteral("PieceNames"));
    for (int position = 0; position < FormCount; ++position)
        m_formChoice->addItem(nameForm(position).caption);
    m_templateEdit->setObjectName(QStringLiteral("NameTemplate"));
    m_templateEdit->setToolTip(
        QStringLiteral("Fields: {base} {name} {n} {row} {col} {rows} {cols} {x} {y} {w} {h}; "
                       "a number field takes a width, as in {n:4}"));
    m_orderChoice->setObjectName(QStringLiteral("NameOrder"));
    m_orderChoice->addItems({QStringLiteral("Row by row"), QStringLiteral("Column by column"),
                             QStringLiteral("Backwards (posting order)")});
    m_firstNumber->setObjectName(QStringLiteral("FirstNumber"));
    // The first number may be anything from 0 to 999999999; a stored number outside that is held
    // at the nearest end by the spin box.
    m_firstNumber->setRange(0, 999999999);
    m_example->setObjectName(QStringLiteral("NameExample"));
    m_example->setWordWrap(true);
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_leaveOutLocationCheck->setToolTip(
        QStringLiteral("Every other tag is copied into the pieces; the GPS position and the "
                       "location in the XMP tags are not"));

    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Piece &names:"), m_formChoice);
    form->addRow(QStringLiteral("&Template:"), m_templateEdit);
    form->addRow(QStringLiteral("Counted &in:"), m_orderChoice);
    form->addRow(QStringLiteral("First number:"), m_firstNumber);
    form->addRow(m_example);
    form->addRow(m_manifestCheck);
    form->addRow(m_leaveOutLocationCheck);
    // Restoring before the handlers are connected keeps the restored values from being saved back
    // or announced as changes.
    restore();
    connectSaving();
}

void PieceNamesBox::restore()
{
    const QString key = readSetting(m_settings, SettingKeys::PieceNames);
    // The search runs downward from the user's own form; for example, the key "posting" stops the
    // loop at position 2.
    int position = CustomForm;
    while (position > 0 && nameForm(position).key != key)
        --position; // an unknown key gives the first form
    m_formChoice->setCurrentIndex(position);
    const QString order = readSetting(m_settings, SettingKeys::NameOrder);
    // A stored order that matches none of the keys leaves the combo box where it stands.
    for (int index = 0; index < int(std::size(orderKeys)); ++index) {
        if (orderKeys[index] == order)
            m_orderChoice->setCurrentIndex(index);
    }
    // Text that is not a number reads as 0.
    m_firstNumber->setValue(readSetting(m_settings, SettingKeys::FirstNumber).toInt());
    m_manifestCheck->setChecked(readSetting(m_settings, SettingKeys::WriteManifest) == u'1');
    m_leaveOutLocationCheck->setChecked(readSetting(m_settings, SettingKeys::LeaveOutLocation)
                                        == u'1');
    // This sets the template and order fields to match the form just restored.
    formChosen();
}

void PieceNamesBox::connectSaving()
{
    connect(m_formChoice, &QComboBox::currentIndexChanged, this, [this](int position) {
        m_settings.setValue(SettingKeys::PieceNames.name, nameForm(position).key);
        formChosen();
        emit changed();
    });
    saveTextAsEdited(m_templateEdit, m_settings, SettingKeys::NameTemplate,
                     [this] { emit changed(); });
    // The order is stored only under the user's own form, so the order a ready form shows never
    // replaces the one the user chose for their own template.
    connect(m_orderChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_formChoice->currentIndex() == CustomForm)
            m_settings.setValue(SettingKeys::NameOrder.name, orderKeys[index]);
        emit changed();
    });
    connect(m_firstNumber, &QSpinBox::valueChanged, this, [this](int value) {
        m_settings.setValue(SettingKeys::FirstNumber.name, QString::number(value));
        emit changed();
    });
    // These two toggles are only saved; they emit no changed, since the names shown do not depend
    // on them.
    connect(m_manifestCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setValue(SettingKeys::WriteManifest.name, flag(on)); });
    connect(m_leaveOutLocationCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setValue(SettingKeys::LeaveOutLocation.name, flag(on)); });
}

// A ready form shows its template and order, greyed; the user's own are edited in place.
void PieceNamesBox::formChosen()
{
    const bool custom = m_formChoice->currentIndex() == CustomForm;
    m_templateEdit->setEnabled(custom);
    m_orderChoice->setEnabled(custom);
    // Blocking the order box keeps the index set below from running its save handler or emitting
    // changed; the handler for the form choice emits changed itself once this returns.
    const QSignalBlocker blockOrder(m_orderChoice);
    if (custom) {
        m_templateEdit->setText(readSetting(m_settings, SettingKeys::NameTemplate));
        const QString order = readSetting(m_settings, SettingKeys::NameOrder);
        // A stored order that names no PieceOrder gives row-by-row counting.
        m_orderChoice->setCurrentIndex(int(pieceOrderNamed(order).value_or(PieceOrder::Rows)));
        return;
    }
    const NameForm& form = nameForm(m_formChoice->currentIndex());
    m_templateEdit->setText(form.nameTemplate);
    m_orderChoice->setCurrentIndex(int(form.order));
}

QString PieceNamesBox::templateText() const
{
    return m_templateEdit->text();
}

PieceOrder PieceNamesBox::order() const
{
    return PieceOrder(m_orderChoice->currentIndex());
}

void PieceNamesBox::applyTo(SplitOptions& options) const
{
    // parse gives either a NameTemplate or a QString with the reason it failed; on failure the
    // options keep whatever template they already held.
    const auto parsed = NameTemplate::parse(templateText());
    if (const auto* nameTemplate = std::get_if<NameTemplate>(&parsed))
        options.nameTemplate = *nameTemplate;
    options.numbering = Numbering{m_firstNumber->value(), order()};
    options.writeManifest = m_manifestCheck->isChecked();
    options.leaveOutLocation = m_leaveOutLocationCheck->isChecked();
}

QString PieceNamesBox::problem() const
{
    const auto parsed = NameTemplate::parse(templateText());
    const auto* reason = std::get_if<QString>(&parsed);
    return reason ? *reason : QString();
}

void PieceNamesBox::showExample(const QString& path, const QSize& pictureSize,
                                const SplitOptions& options)
{
    const QString reason = problem();
    if (!reason.isEmpty()) {
        m_example->setText(QStringLiteral("These names cannot be used: %1").arg(reason));
        return;
    }
    // The prompt stands whenever there is no path, the picture's size is unknown, or the grid has
    // no counts to name pieces by.
    if (path.isEmpty() || pictureSize.isEmpty() || !options.grid.counts) {
        m_example->setText(
            QStringLiteral("Select a picture in the list to see its pieces' names."));
        return;
    }
    EntryNaming naming;
    naming.nameTemplate = options.nameTemplate;
    naming.numbering = options.numbering;
    naming.extension = pieceExtension(options.format);
    // With slides, the grid and the whole size come from the slides and not from the picture.
    if (options.slides) {
        naming.grid = PieceGrid(options.slides->rows, options.slides->columns);
        naming.pictureSize = options.slides->total();
    } else {
        naming.grid = options.shapedGrid(options.grid.counts->pieceGrid());
        naming.pictureSize = pictureSize;
    }
    // Pieces are numbered from 0, so a grid of 3 rows and 4 columns gives 12 pieces, and the names
    // shown are those of pieces 0 and 11.
    const qint64 count = naming.pieceCount();
    if (count < 1) {
        m_example->setText(QStringLiteral("The grid gives this picture no pieces."));
        return;
    }
    // Only the file name is passed on; the folder part of the path plays no part in the pieces'
    // names.
    const SourceName source = SourceName::of(QFileInfo(path).fileName());
    m_example->setText(
        QStringLiteral("Top left: %1\nBottom right: %2")
            .arg(naming.pieceFileName(source, 0), naming.pieceFileName(source, count - 1)));
}

} // namespace pantilo
