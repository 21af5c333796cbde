// The start-up sequence of the main window and the option fields' handlers.
#include "form1.h"

#include "addfolder.h"
#include "appearance.h"
#include "apptitle.h"
#include "conversions.h"
#include "cursorfile.h"
#include "errorreport.h"
#include "pathroutines.h"
#include "samplefiles.h"
#include "settingkeys.h"
#include "twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pantilo {

namespace {

QString read(const Settings& settings, const SettingKey& key)
{
    return settings.GetSetting(key.name, key.defaultValue);
}

QIcon applicationIcon(const QString& programFolder)
{
    const QString path = programFolder + QStringLiteral("/pantilo.png");
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

// Each numbered step is reported and skipped on its own; the window is always shown.
void Form1::Form_Load()
{
    StepTrap trap(m_dialogs, formContext(QStringLiteral("Form_Load")));
    const QString& programFolder = m_environment.programFolder;
    trap.step(1, [&] { ApplySkin(*this, programFolder); });
    const QString cursorPath = programFolder + QStringLiteral("/HAND-M.CUR");
    bool cursorPresent = false;
    trap.step(2, [&] { cursorPresent = PathExists(cursorPath); });
    if (cursorPresent) {
        trap.step(3, [&] {
            m_customCursor = LoadCursorFile(cursorPath);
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
        const QString title = ApplicationTitleFrom(productName());
        setApplicationTitle(title);
        // The name the desktop shows for the program; never the display name, which Qt
        // would append to every window caption.
        QApplication::setApplicationName(title);
    });
    for (int line : {7, 8}) {
        trap.step(line, [&] {
            if (read(m_settings, SettingKeys::Snapshot).isEmpty())
                RecordSampleFiles(m_settings, programFolder);
        });
    }
    trap.step(9, [&] { ListView1->setHeaderLabels({QStringLiteral("Image Files")}); });
    trap.step(10, [&] { ListView1->setColumnWidth(0, pixelsFromTwips(7000)); });
    restoreOptionFields(trap);
}

// Setting a field's text runs its change handling, which saves a changed text straight
// back; selecting an option runs its click handling.
void Form1::restoreOptionFields(StepTrap& trap)
{
    trap.step(11, [&] {
        const QString folder = DefaultOutputFolder(m_environment.desktopFolder);
        Text3->setText(m_settings.GetSetting(SettingKeys::OutputFolder.name, folder));
    });
    trap.step(12, [&] { Text4->setText(read(m_settings, SettingKeys::Quality)); });
    trap.step(13, [&] { txtRows->setText(read(m_settings, SettingKeys::Rows)); });
    trap.step(14, [&] { txtCols->setText(read(m_settings, SettingKeys::Columns)); });
    trap.step(
        15, [&] { setOptionValue(Option1, toBoolean(read(m_settings, SettingKeys::SaveAsBmp))); });
    trap.step(
        16, [&] { setOptionValue(Option2, toBoolean(read(m_settings, SettingKeys::SaveAsJpg))); });
}

// As the program sets it: an option that becomes selected runs its click handling; one that
// is already selected, or is cleared, runs nothing. Clearing may leave neither selected.
void Form1::setOptionValue(QRadioButton* option, bool selected)
{
    if (selected) {
        if (option->isChecked())
            return;
        option->setChecked(true);
        if (option == Option1)
            Option1_Click();
        else
            Option2_Click();
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void Form1::connectOptionFields()
{
    const auto saveOnChange = [this](QLineEdit* field, const SettingKey& key) {
        const QString name = key.name;
        connect(field, &QLineEdit::textChanged, this,
                [this, name](const QString& text) { m_settings.SaveSetting(name, text); });
    };
    saveOnChange(txtRows, SettingKeys::Rows);
    saveOnChange(txtCols, SettingKeys::Columns);
    saveOnChange(Text3, SettingKeys::OutputFolder);
    saveOnChange(Text4, SettingKeys::Quality);
    connect(Option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form1::Option2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
}

void Form1::Option1_Click()
{
    Text4->setEnabled(false);
    m_settings.SaveSetting(SettingKeys::SaveAsBmp.name, QStringLiteral("1"));
    m_settings.SaveSetting(SettingKeys::SaveAsJpg.name, QStringLiteral("0"));
}

void Form1::Option2_Click()
{
    Text4->setEnabled(true);
    m_settings.SaveSetting(SettingKeys::SaveAsBmp.name, QStringLiteral("0"));
    m_settings.SaveSetting(SettingKeys::SaveAsJpg.name, QStringLiteral("1"));
}

// Chooses the output folder. The browser opens at the folder last chosen for a folder
// import; the store's copy of it is never written here.
void Form1::PushButton3_Click()
{
    StepTrap trap(m_dialogs, formContext(QStringLiteral("PushButton3_Click")));
    QString folder;
    trap.step(1, [&] { m_lastFolder = read(m_settings, SettingKeys::LastFolder); });
    trap.step(2, [&] {
        folder = BrowseForFolder(m_dialogs, folderPrompt(), m_lastFolder);
    });
    bool cancelled = false;
    trap.step(3, [&] { cancelled = folder.isEmpty(); });
    if (cancelled)
        return;
    trap.step(4, [&] { Text3->setText(folder); });
}

} // namespace pantilo
