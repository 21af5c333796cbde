#pragma once

#include "app/preview/shapedpieces.h"
#include "app/window/anchoredlayout.h"
#include "app/window/startuproutines.h"
#include "app/window/textprogressbar.h"
#include "engine/host/dialogs.h"
#include "engine/host/settings.h"
#include "engine/host/splithost.h"
#include "engine/image/picturecutter.h"
#include "engine/split/gridfields.h"
#include "engine/split/splitrun.h"
#include "engine/tool/exiftoolrunner.h"
#include "filelist/filelistview.h"

#include <QCursor>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pantilo {

class GridPreviewController;
class MoreOptionsPanel;
class PointerHover;

// Where the window finds its installation data and the user's desktop folder.
struct MainWindowEnvironment {
    QString programFolder;
    DesktopFolderSource desktopFolder;

    // The running program's folder and the platform's desktop folder.
    static MainWindowEnvironment system();
};

// The main window: the file list, the buttons that fill it, the grid and format options,
// the output folder and the progress bar. Constructing it runs the start-up sequence
// (runStartup); closing it ends the program, also in the middle of a long task.
class MainWindow : public QWidget, public SplitHost {
    Q_OBJECT
public:
    MainWindow(Settings& settings, Dialogs& dialogs, MainWindowEnvironment environment,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // SplitHost (mainwindowrun.cpp): the list, the options of the fields as they stand, and
    // what the run tells shown on the bar and in message boxes.
    int entryCount() const override;
    QString entryPath(int position) const override;
    SplitOptions options() const override;
    ProgressBar& progressBar() override { return m_progress; }
    // Processes pending events; once the window has been closed it ends the task that
    // yielded by unwinding it back to its click handler.
    void yield() override;
    void runStarted(int entryCount) override;
    void entryStarted(int position, const QString& path) override;
    void stepFailed(const StepFailure& failure) override;
    void runEnded(const RunEnd& end) override;

    // The option fields' texts.
    QString rowsText() const;
    QString columnsText() const;
    bool cutsByPieceSize() const;
    QString pieceWidthText() const;
    QString pieceHeightText() const;
    QString overlapText() const;
    QString outputFolderText() const;
    QString qualityText() const;
    bool saveAsBmp() const;
    bool saveAsPng() const;
    bool cutsJpegLosslessly() const;
    bool saveAsJpeg() const;
    GridFieldTexts gridFieldTexts() const;

    // MainWindowPointer: 0 arrow, 11 hourglass, 99 the hand from HAND-M.CUR (the arrow
    // when none was loaded).
    MousePointer mousePointer() const override { return m_mousePointer; }
    void setMousePointer(MousePointer pointer) override;

    // "Open with": the files join the list as if added by hand.
    void openFiles(const QStringList& paths);

    bool hasCustomPointer() const { return m_hasCustomCursor; }
    bool isClosing() const { return m_closing; }
    const SplitRun& splitRun() const { return m_splitRun; }
    // "Open Output Folder" in the list's context menu, also Ctrl+Shift+O.
    QAction* openOutputFolderAction() const { return m_openOutputFolderAction; }

    // The size the window opens at, and its smallest.
    static QSize designedSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // mainwindowlayout.cpp
    void createControls();
    void createButtons();
    void createFrames();
    void createGridChoice();
    void createFormatFrame();
    void createMoreOptions();
    void arrangeTabOrder();
    void setAccessibleNames();
    void watchPointerHover();
    // mainwindowstartup.cpp
    void runStartup();
    void restoreOptionFields(StepTrap& trap);
    void setOptionValue(QRadioButton* option, bool selected);
    void connectOptionFields();
    void saveGridField(const QLineEdit* field, const QString& text);
    void gridChoiceChanged();
    void bmpOptionChosen();
    void jpegOptionChosen();
    void pngOptionChosen();
    void showQualityUse();
    void losslessChanged(bool lossless);
    void saveFormat(bool bmp, bool jpeg, bool png);
    void chooseOutputFolder();
    // moreoptions: the panel of options beyond the designed ones
    void showMoreOptions(bool shown);
    void followGridInMoreOptions();
    void showPieceNames();
    QSize pictureSizeForNames(const QString& path);
    bool refusedByMoreOptions();
    PreviewExtras previewExtras() const;
    // mainwindowposters.cpp
    void makePosters();
    // mainwindowrun.cpp
    void resetProgressBar();
    // mainwindow.cpp
    void connectButtons();
    void addFiles();
    void startSplitting();
    void stopSplitting();
    void importFolder();
    void clearList();
    void addSampleFiles();
    void createOpenOutputFolderAction();
    void openOutputFolder();
    void runClosable(const std::function<void()>& task);
    void centreOnScreen();

    // The controls; their object names are the designed ones.
    FileListView* m_fileList = nullptr;
    QPushButton* m_addFilesButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_outputFolderButton = nullptr;
    QPushButton* m_addFolderButton = nullptr;
    QPushButton* m_clearListButton = nullptr;
    QPushButton* m_addSamplesButton = nullptr;
    QGroupBox* m_gridFrame = nullptr;
    QGroupBox* m_outputFrame = nullptr;
    QGroupBox* m_formatFrame = nullptr;
    QLabel* m_rowsLabel = nullptr;
    QLabel* m_columnsLabel = nullptr;
    QLabel* m_qualityLabel = nullptr;
    QLineEdit* m_rowsEdit = nullptr;
    QLineEdit* m_columnsEdit = nullptr;
    QLineEdit* m_outputFolderEdit = nullptr;
    QLineEdit* m_qualityEdit = nullptr;
    QRadioButton* m_bmpOption = nullptr;
    QRadioButton* m_jpegOption = nullptr;
    QRadioButton* m_pngOption = nullptr;
    QCheckBox* m_losslessCheck = nullptr; // JPEG pieces of JPEG pictures from their blocks
    QPushButton* m_moreOptionsButton = nullptr;
    MoreOptionsPanel* m_moreOptions = nullptr;
    bool m_moreOptionsShown = false; // the window is wider by the panel's width
    bool m_postersInProgress = false;
    std::pair<QString, QSize> m_namesPicture; // the picture whose pieces' names are shown
    // "Rows and columns" or "Piece size": which the rows and columns fields hold.
    QRadioButton* m_rowsAndColumnsOption = nullptr;
    QRadioButton* m_pieceSizeOption = nullptr;
    QLabel* m_overlapLabel = nullptr;
    QLineEdit* m_overlapEdit = nullptr;
    bool m_fieldsHoldPieceSize = false; // the keys the two grid fields are saved under
    GridPreviewController* m_preview = nullptr;
    TextProgressBar* m_progressBar = nullptr;
    QAction* m_openOutputFolderAction = nullptr;
    AnchoredLayout m_layout; // the controls' designed places and their share of extra room

    Settings& m_settings;
    Dialogs& m_dialogs;
    MainWindowEnvironment m_environment;

    MousePointer m_mousePointer = MousePointer::Default;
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

// What a caption shows: its mnemonic marks taken out ("&Start Splitting" shows "Start
// Splitting", "&&" shows "&"); what assistive tools announce.
QString shownText(const QString& caption);

} // namespace pantilo
