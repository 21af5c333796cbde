#include "app/window/mainwindow.h"

#include "app/preview/gridpreview.h"
#include "app/window/moreoptionspanel.h"
#include "engine/errors/errorreport.h"
#include "engine/host/settingkeys.h"
#include "engine/platform/stopnow.h"
#include "engine/split/gridfields.h"
#include "extras/appearance.h"
#include "extras/samplefiles.h"
#include "filelist/addfiles.h"
#include "filelist/folderimport.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>

namespace pantilo {

namespace {

// Thrown by yield() once the window has been closed: it unwinds the task that yielded back
// to its click handler. It is no run-time error, so no step of the task traps it.
struct WindowClosing {};

} // namespace

MainWindowEnvironment MainWindowEnvironment::system()
{
    return {QCoreApplication::applicationDirPath(), systemDesktopFolder};
}

MainWindow::MainWindow(Settings& settings, Dialogs& dialogs, MainWindowEnvironment environment,
                       QWidget* parent)
    : QWidget(parent), m_progressBar(new TextProgressBar(this)), m_settings(settings),
      m_dialogs(dialogs), m_environment(std::move(environment)), m_progress(*m_progressBar),
      m_toolRunner([this] { yield(); }), m_splitRun(*this, m_cutter, m_toolRunner)
{
    createControls();
    m_preview =
        new GridPreviewController(*m_fileList, *m_rowsEdit, *m_columnsEdit, m_settings, this);
    m_preview->setFieldSource([this] { return gridFieldTexts(); });
    m_preview->setLosslessSource([this] { return options().losslessJpeg; });
    m_preview->setExtrasSource([this] { return previewExtras(); });
    connectOptionFields();
    connectButtons();
    createOpenOutputFolderAction();
    watchPointerHover();
    runStartup();
    centreOnScreen();
}

MainWindow::~MainWindow() = default;

void MainWindow::yield()
{
    QCoreApplication::processEvents();
    if (m_closing)
        throw WindowClosing{};
}

void MainWindow::setMousePointer(MousePointer pointer)
{
    m_mousePointer = pointer;
    if (pointer == MousePointer::Hourglass)
        setCursor(Qt::WaitCursor);
    else if (pointer == MousePointer::Custom && m_hasCustomCursor)
        setCursor(m_customCursor);
    else
        unsetCursor();
}

void MainWindow::connectButtons()
{
    connect(m_addFilesButton, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::startSplitting);
    connect(m_addFolderButton, &QPushButton::clicked, this, &MainWindow::importFolder);
    connect(m_clearListButton, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(m_addSamplesButton, &QPushButton::clicked, this, &MainWindow::addSampleFiles);
    m_fileList->setDragPointerFile(m_environment.programFolder + QStringLiteral("/drag.ico"));
    // A dropped folder's walk stops like every other task when the window closes.
    m_fileList->setDropYield([this] { yield(); });
    m_fileList->setDropRunner([this](const std::function<void()>& task) { runClosable(task); });
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stopKey, &QShortcut::activated, this, &MainWindow::stopSplitting);
}

// Beside "Preview Grid" in the list's context menu, and a shortcut anywhere in the window:
// the output folder in the desktop's file manager, to see the pieces of a run.
void MainWindow::createOpenOutputFolderAction()
{
    m_openOutputFolderAction = new QAction(QStringLiteral("Open Output Folder"), m_fileList);
    m_openOutputFolderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    m_openOutputFolderAction->setShortcutContext(Qt::WindowShortcut);
    m_fileList->addAction(m_openOutputFolderAction);
    connect(m_openOutputFolderAction, &QAction::triggered, this, &MainWindow::openOutputFolder);
}

// A folder that is not there yet (typed by hand, or removed) is said so, not opened.
void MainWindow::openOutputFolder()
{
    const QString folder = m_outputFolderEdit->text();
    if (!QFileInfo(folder).isDir()) {
        m_dialogs.message(QStringLiteral("The output folder \"%1\" does not exist.").arg(folder),
                          m_dialogs.applicationTitle(), MessageIcon::None);
        return;
    }
    if (!m_dialogs.openFolder(folder))
        m_dialogs.message(
            QStringLiteral("No file manager could be started to show \"%1\".").arg(folder),
            m_dialogs.applicationTitle(), MessageIcon::None);
}

void MainWindow::addFiles()
{
    addImageFiles(*m_fileList, m_dialogs);
}

void MainWindow::startSplitting()
{
    if (m_postersInProgress)
        return;
    if (!m_splitRun.inProgress() && refusedByMoreOptions())
        return;
    if (!m_splitRun.inProgress() && m_moreOptions->makesPosters())
        return runClosable([this] { makePosters(); });
    const QString idleToolTip = m_startButton->toolTip();
    if (!m_splitRun.inProgress()) {
        clearStopNow(); // the stop of an earlier run is none of this one's
        m_startButton->setToolTip(QStringLiteral("Press Esc to stop"));
    }
    const QScopeGuard restore([&] {
        if (!m_splitRun.inProgress()) {
            clearStopNow(); // nothing else waits to be stopped: a preview decodes in full
            m_startButton->setToolTip(idleToolTip);
        }
    });
    runClosable([this] { m_splitRun.start(); });
}

// Esc: a run going stops within a second, also in the middle of a picture or a tool command;
// otherwise nothing happens.
void MainWindow::stopSplitting()
{
    if (m_postersInProgress)
        requestStopNow();
    if (!m_splitRun.inProgress())
        return;
    m_splitRun.requestStop();
    requestStopNow();
}

void MainWindow::importFolder()
{
    runClosable([this] {
        runFolderImport(*m_fileList, m_dialogs, m_settings, *this, m_lastFolder,
                        [this] { yield(); });
    });
}

void MainWindow::clearList()
{
    StepTrap trap(m_dialogs, mainWindowContext(QStringLiteral("PushButton5_Click")));
    trap.step(1, [&] { m_fileList->clearEntries(); });
}

void MainWindow::addSampleFiles()
{
    runClosable([this] {
        StepTrap trap(m_dialogs, mainWindowContext(QStringLiteral("PushButton6_Click")));
        trap.step(1, [&] {
            loadSampleFiles(*m_fileList, m_settings, m_dialogs, m_environment.programFolder,
                            [this] { yield(); });
        });
    });
}

// A task that yields can see the window closed under it: it then stops where it yielded,
// the tool process it started ends, and the program quits.
// Tasks nest when one is started while another yields: only the outermost ends the tool
// session, once every task that may still be using it has left.
void MainWindow::runClosable(const std::function<void()>& task)
{
    ++m_closableDepth;
    const QScopeGuard leave([this] { --m_closableDepth; });
    try {
        task();
    } catch (const WindowClosing&) {
        if (m_closableDepth == 1)
            m_toolRunner.finish();
        QCoreApplication::quit();
    }
}

// Closing ends the program at once; nothing is saved, every option was saved as it changed.
void MainWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    requestStopNow(); // a decode or a tool command in hand ends at once, not at the next yield
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::openFiles(const QStringList& paths)
{
    m_fileList->addListEntries(paths);
}

} // namespace pantilo
