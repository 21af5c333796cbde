// The start-up sequence of the main window and the option fields' handlers.
#include "app/window/mainwindow.h"

#include "app/preview/gridpreview.h"
#include "app/window/moreoptionspanel.h"
#include "app/window/twips.h"
#include "engine/errors/conversions.h"
#include "engine/errors/errorreport.h"
#include "engine/host/apptitle.h"
#include "engine/host/settingkeys.h"
#include "engine/platform/folderwalk.h"
#include "engine/platform/pathroutines.h"
#include "extras/appearance.h"
#include "extras/samplefiles.h"
#include "filelist/cursorfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pantilo {

namespace {

QIcon applicationIcon(const QString& programFolder)
{
    const QString path = programFolder + QStringLiteral("/pantilo.png");
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

// Each numbered step is reported and skipped on its own; the window is always shown.
void MainWindow::runStartup()
{
    StepTrap trap(m_dialogs, mainWindowContext(QStringLiteral("Form_Load")));
    const QString& programFolder = m_environment.programFolder;
    trap.step(1, [&] { applySkin(*this, programFolder); });
    const QString cursorPath = programFolder + QStringLiteral("/HAND-M.CUR");
    bool cursorPresent = false;
    trap.step(2, [&] { cursorPresent = pathExists(cursorPath); });
    if (cursorPresent) {
        trap.step(3, [&] {
            m_customCursor = loadCursorFile(cursorPath);
            m_hasCustomCursor = true;
        });
    }
    trap.step(4, [&] { setWindowTitle(productName()); });
    trap.step(5, [&] {
        const QIcon icon = applicationIcon(programFolder);
        setWindowIcon(icon);
        if (!icon.isNull()) // the message boxes carry it too
            QApplication::setWindowIcon(icon);
    });
    trap.step(6, [&] {
        const QString title = applicationTitleFrom(productName());
        m_dialogs.setApplicationTitle(title);
        // The name the desktop shows for the program; never the display name, which Qt
        // would append to every window title.
        QApplication::setApplicationName(title);
    });
    for (int line : {7, 8}) {
        trap.step(line, [&] {
            if (readSetting(m_settings, SettingKeys::Snapshot).isEmpty())
                recordSampleFiles(m_settings, programFolder);
        });
    }
    trap.step(9, [&] { m_fileList->setHeaderLabels({QStringLiteral("Image Files")}); });
    trap.step(10, [&] { m_fileList->setColumnWidth(0, pixelsFromTwips(7000)); });
    restoreOptionFields(trap);
}

// Setting a field's text runs its change handling, which saves a changed text straight
// back; selecting an option runs its click handling.
void MainWindow::restoreOptionFields(StepTrap& trap)
{
    trap.step(11, [&] {
        const QString folder = defaultOutputFolder(m_environment.desktopFolder);
        m_outputFolderEdit->setText(m_settings.value(SettingKeys::OutputFolder.name, folder));
    });
    trap.step(12, [&] { m_qualityEdit->setText(readSetting(m_settings, SettingKeys::Quality)); });
    trap.step(13, [&] { m_rowsEdit->setText(readSetting(m_settings, SettingKeys::Rows)); });
    trap.step(14, [&] { m_columnsEdit->setText(readSetting(m_settings, SettingKeys::Columns)); });
    trap.step(15, [&] {
        setOptionValue(m_bmpOption, toBoolean(readSetting(m_settings, SettingKeys::SaveAsBmp)));
    });
    trap.step(16, [&] {
        setOptionValue(m_jpegOption, toBoolean(readSetting(m_settings, SettingKeys::SaveAsJpg)));
    });
    // PNG was chosen when neither of the two older options was left selected.
    trap.step(17, [&] {
        const bool png = toBoolean(readSetting(m_settings, SettingKeys::SaveAsPng));
        if (!m_bmpOption->isChecked() && !m_jpegOption->isChecked())
            setOptionValue(m_pngOption, png);
    });
    // The piece size's width and height then take the two fields' place.
    trap.step(18, [&] {
        if (toBoolean(readSetting(m_settings, SettingKeys::CutByPieceSize)))
            m_pieceSizeOption->setChecked(true);
    });
    trap.step(19, [&] { m_overlapEdit->setText(readSetting(m_settings, SettingKeys::Overlap)); });
    m_losslessCheck->setChecked(toBoolean(readSetting(m_settings, SettingKeys::LosslessJpeg)));
    showQualityUse();
    showMoreOptions(readSetting(m_settings, SettingKeys::MoreOptionsShown) == u'1');
}

// As the program sets it: an option that becomes selected runs its click handling; one that
// is already selected, or is cleared, runs nothing. Clearing may leave neither selected.
void MainWindow::setOptionValue(QRadioButton* option, bool selected)
{
    if (selected) {
        if (option->isChecked())
            return;
        option->setChecked(true);
        if (option == m_bmpOption)
            bmpOptionChosen();
        else if (option == m_jpegOption)
            jpegOptionChosen();
        else
            pngOptionChosen();
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void MainWindow::connectOptionFields()
{
    const auto saveOnChange = [this](QLineEdit* field, const SettingKey& key) {
        const QString name = key.name;
        connect(field, &QLineEdit::textChanged, this,
                [this, name](const QString& text) { m_settings.setValue(name, text); });
    };
    for (QLineEdit* gridField : {m_rowsEdit, m_columnsEdit})
        connect(gridField, &QLineEdit::textChanged, this,
                [this, gridField](const QString& text) { saveGridField(gridField, text); });
    saveOnChange(m_outputFolderEdit, SettingKeys::OutputFolder);
    saveOnChange(m_qualityEdit, SettingKeys::Quality);
    saveOnChange(m_overlapEdit, SettingKeys::Overlap);
    connect(m_pieceSizeOption, &QRadioButton::toggled, this, &MainWindow::gridChoiceChanged);
    connect(m_overlapEdit, &QLineEdit::textChanged, m_preview,
            &GridPreviewController::followFields);
    connect(m_bmpOption, &QRadioButton::clicked, this, &MainWindow::bmpOptionChosen);
    connect(m_jpegOption, &QRadioButton::clicked, this, &MainWindow::jpegOptionChosen);
    connect(m_pngOption, &QRadioButton::clicked, this, &MainWindow::pngOptionChosen);
    connect(m_losslessCheck, &QCheckBox::toggled, this, &MainWindow::losslessChanged);
    connect(m_outputFolderButton, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    connect(m_moreOptionsButton, &QPushButton::toggled, this, &MainWindow::showMoreOptions);
    connect(m_moreOptions, &MoreOptionsPanel::changed, this, [this] {
        showPieceNames();
        m_preview->followFields();
    });
    for (QLineEdit* gridField : {m_rowsEdit, m_columnsEdit, m_overlapEdit})
        connect(gridField, &QLineEdit::textChanged, this, &MainWindow::showPieceNames);
    connect(m_fileList, &QTreeWidget::itemSelectionChanged, this, &MainWindow::showPieceNames);
    // With none selected, the names are the first entry's; an entry is named once made.
    connect(m_fileList->model(), &QAbstractItemModel::rowsInserted, this,
            &MainWindow::showPieceNames, Qt::QueuedConnection);
    connect(m_fileList->model(), &QAbstractItemModel::rowsRemoved, this,
            &MainWindow::showPieceNames, Qt::QueuedConnection);
}

// The two grid fields are kept under the keys of what they hold: rows and columns, or the
// piece size's width and height.
void MainWindow::saveGridField(const QLineEdit* field, const QString& text)
{
    const bool first = field == m_rowsEdit;
    const SettingKey& key = m_fieldsHoldPieceSize
                                ? (first ? SettingKeys::PieceWidth : SettingKeys::PieceHeight)
                                : (first ? SettingKeys::Rows : SettingKeys::Columns);
    m_settings.setValue(key.name, text);
}

// "Rows and columns" or "Piece size" chosen: the two fields show what the choice keeps,
// under captions that say so; the other pair waits in the store.
void MainWindow::gridChoiceChanged()
{
    const bool bySize = m_pieceSizeOption->isChecked();
    if (bySize == m_fieldsHoldPieceSize)
        return;
    m_fieldsHoldPieceSize = bySize;
    m_rowsLabel->setText(bySize ? QStringLiteral("&Width:") : QStringLiteral("&Rows:"));
    m_columnsLabel->setText(bySize ? QStringLiteral("&Height:") : QStringLiteral("C&olumns:"));
    m_rowsLabel->setAccessibleName(shownText(m_rowsLabel->text()));
    m_columnsLabel->setAccessibleName(shownText(m_columnsLabel->text()));
    m_rowsEdit->setAccessibleName(bySize ? QStringLiteral("Piece width in pixels")
                                         : QStringLiteral("Rows"));
    m_columnsEdit->setAccessibleName(bySize ? QStringLiteral("Piece height in pixels")
                                            : QStringLiteral("Columns"));
    m_rowsEdit->setText(
        readSetting(m_settings, bySize ? SettingKeys::PieceWidth : SettingKeys::Rows));
    m_columnsEdit->setText(
        readSetting(m_settings, bySize ? SettingKeys::PieceHeight : SettingKeys::Columns));
    m_settings.setValue(SettingKeys::CutByPieceSize.name,
                        bySize ? QStringLiteral("1") : QStringLiteral("0"));
    followGridInMoreOptions();
}

// The quality field takes input for JPEG only.
void MainWindow::bmpOptionChosen()
{
    m_qualityEdit->setEnabled(false);
    saveFormat(true, false, false);
    showQualityUse();
}

void MainWindow::jpegOptionChosen()
{
    m_qualityEdit->setEnabled(true);
    saveFormat(false, true, false);
    showQualityUse();
}

void MainWindow::pngOptionChosen()
{
    m_qualityEdit->setEnabled(false);
    saveFormat(false, false, true);
    showQualityUse();
}

// The lossless choice goes with JPG, and greys the quality, which it does not use.
void MainWindow::showQualityUse()
{
    const bool jpeg = m_jpegOption->isChecked();
    m_losslessCheck->setEnabled(jpeg);
    if (jpeg)
        m_qualityEdit->setEnabled(!m_losslessCheck->isChecked());
    if (m_preview)
        m_preview->followFields(); // the lines move to the blocks, or back
    followGridInMoreOptions();
}

void MainWindow::losslessChanged(bool lossless)
{
    m_settings.setValue(SettingKeys::LosslessJpeg.name,
                        lossless ? QStringLiteral("1") : QStringLiteral("0"));
    showQualityUse();
}

// BMP's and JPG's keys are always written as a pair; PNG's only when it changes, so a store
// that never saw PNG gets no key for it.
void MainWindow::saveFormat(bool bmp, bool jpeg, bool png)
{
    const auto flag = [](bool chosen) {
        return chosen ? QStringLiteral("1") : QStringLiteral("0");
    };
    m_settings.setValue(SettingKeys::SaveAsBmp.name, flag(bmp));
    m_settings.setValue(SettingKeys::SaveAsJpg.name, flag(jpeg));
    if (readSetting(m_settings, SettingKeys::SaveAsPng) != flag(png))
        m_settings.setValue(SettingKeys::SaveAsPng.name, flag(png));
}

// Chooses the output folder. The browser opens at the folder last chosen for a folder
// import; the store's copy of it is never written here.
void MainWindow::chooseOutputFolder()
{
    StepTrap trap(m_dialogs, mainWindowContext(QStringLiteral("PushButton3_Click")));
    QString folder;
    trap.step(1, [&] { m_lastFolder = readSetting(m_settings, SettingKeys::LastFolder); });
    trap.step(2, [&] { folder = browseForFolder(m_dialogs, folderPrompt(), m_lastFolder); });
    bool cancelled = false;
    trap.step(3, [&] { cancelled = folder.isEmpty(); });
    if (cancelled)
        return;
    trap.step(4, [&] { m_outputFolderEdit->setText(folder); });
}

} // namespace pantilo
