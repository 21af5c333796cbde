#pragma once

#include "dialogs.h"
#include "exiftoolrunner.h"
#include "filelistview.h"
#include "picturecutter.h"
#include "settings.h"
#include "splithost.h"
#include "splitrun.h"
#include "startuproutines.h"
#include "textprogressbar.h"

#include <QCursor>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pantilo {

class PointerHover;

// Where the window finds its installation data and the user's desktop folder.
struct Form1Environment {
    QString programFolder;
    DesktopFolderSource desktopFolder;

    // The running program's folder and the platform's desktop folder.
    static Form1Environment system();
};

// The main window. Its controls keep their designed names, as object names too; its
// handlers carry the names that the error reports quote. Constructing it runs the start-up
// sequence (Form_Load); closing it ends the program, also in the middle of a long task.
class Form1 : public QWidget, public SplitHost {
    Q_OBJECT
public:
    Form1(Settings& settings, Dialogs& dialogs, Form1Environment environment,
          QWidget* parent = nullptr);
    ~Form1() override;

    // SplitHost
    int entryCount() const override;
    QString entryText(int position) const override;
    QString rowsText() const override;
    QString columnsText() const override;
    QString outputFolderText() const override;
    QString qualityText() const override;
    bool saveAsBmp() const override;
    ProgressBar& progressBar() override { return m_progress; }
    // Processes pending events; once the window has been closed it ends the task that
    // yielded by unwinding it back to its click handler.
    void yield() override;

    // MainWindowPointer: 0 arrow, 11 hourglass, 99 the hand from HAND-M.CUR (the arrow
    // when none was loaded).
    int mousePointer() const override { return m_mousePointer; }
    void setMousePointer(int pointer) override;

    bool hasCustomPointer() const { return m_hasCustomCursor; }
    bool isClosing() const { return m_closing; }
    const SplitRun& splitRun() const { return m_splitRun; }

    FileListView* ListView1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};
    QLabel* Label2 = nullptr;
    QLineEdit* txtRows = nullptr;
    QLineEdit* txtCols = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    TextProgressBar* ProgressBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // form1layout.cpp
    void createControls();
    void createButtons();
    void createFrames();
    void arrangeTabOrder();
    void setAccessibleNames();
    void watchPointerHover();
    // form1load.cpp
    void Form_Load();
    void restoreOptionFields(StepTrap& trap);
    void setOptionValue(QRadioButton* option, bool selected);
    void connectOptionFields();
    void Option1_Click();
    void Option2_Click();
    void PushButton3_Click();
    // form1.cpp
    void connectButtons();
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void runClosable(const std::function<void()>& task);
    void centreOnScreen();

    Settings& m_settings;
    Dialogs& m_dialogs;
    Form1Environment m_environment;

    int m_mousePointer = DefaultPointer;
    QCursor m_customCursor;
    bool m_hasCustomCursor = false;
    bool m_closing = false;
    int m_closableDepth = 0; // tasks under way that stop when the window closes
    QString m_lastFolder;

    ProgressBarAdapter m_progress;
    PictureCutter m_cutter;
    ExifToolRunner m_toolRunner;
    SplitRun m_splitRun;
    PointerHover* m_hover = nullptr;
};

} // namespace pantilo
