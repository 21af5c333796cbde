#include "form1.h"

#include "addfiles.h"
#include "appearance.h"
#include "errorreport.h"
#include "folderimport.h"
#include "samplefiles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace pantilo {

namespace {

// Thrown by yield() once the window has been closed: it unwinds the task that yielded back
// to its click handler. It is no run-time error, so no step of the task traps it.
struct WindowClosing {};

} // namespace

Form1Environment Form1Environment::system()
{
    return {QCoreApplication::applicationDirPath(), systemDesktopFolder};
}

Form1::Form1(Settings& settings, Dialogs& dialogs, Form1Environment environment, QWidget* parent)
    : QWidget(parent), ProgressBar1(new TextProgressBar(this)), m_settings(settings),
      m_dialogs(dialogs), m_environment(std::move(environment)), m_progress(*ProgressBar1),
      m_toolRunner([this] { yield(); }), m_splitRun(*this, dialogs, m_cutter, m_toolRunner)
{
    createControls();
    connectOptionFields();
    connectButtons();
    watchPointerHover();
    Form_Load();
    centreOnScreen();
}

Form1::~Form1() = default;

int Form1::entryCount() const
{
    return ListView1->entryCount();
}
QString Form1::entryText(int position) const
{
    return ListView1->entryText(position);
}
QString Form1::rowsText() const
{
    return txtRows->text();
}
QString Form1::columnsText() const
{
    return txtCols->text();
}
QString Form1::outputFolderText() const
{
    return Text3->text();
}
QString Form1::qualityText() const
{
    return Text4->text();
}
bool Form1::saveAsBmp() const
{
    return Option1->isChecked();
}

void Form1::yield()
{
    QCoreApplication::processEvents();
    if (m_closing)
        throw WindowClosing{};
}

void Form1::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    if (pointer == HourglassPointer)
        setCursor(Qt::WaitCursor);
    else if (pointer == CustomPointer && m_hasCustomCursor)
        setCursor(m_customCursor);
    else
        unsetCursor();
}

void Form1::connectButtons()
{
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    ListView1->setDragPointerFile(m_environment.programFolder + QStringLiteral("/drag.ico"));
}

void Form1::PushButton1_Click()
{
    AddImageFiles(*ListView1, m_dialogs);
}

void Form1::PushButton2_Click()
{
    runClosable([this] { m_splitRun.start(); });
}

void Form1::PushButton4_Click()
{
    runClosable([this] {
        ImportFolder(*ListView1, m_dialogs, m_settings, *this, m_lastFolder, [this] { yield(); });
    });
}

void Form1::PushButton5_Click()
{
    StepTrap trap(m_dialogs, formContext(QStringLiteral("PushButton5_Click")));
    trap.step(1, [&] { ListView1->clearEntries(); });
}

void Form1::PushButton6_Click()
{
    runClosable([this] {
        StepTrap trap(m_dialogs, formContext(QStringLiteral("PushButton6_Click")));
        trap.step(1, [&] {
            LoadSampleFiles(*ListView1, m_settings, m_dialogs, m_environment.programFolder,
                            [this] { yield(); });
        });
    });
}

// A task that yields can see the window closed under it: it then stops where it yielded,
// the tool process it started ends, and the program quits.
// Tasks nest when one is started while another yields: only the outermost ends the tool
// session, once every task that may still be using it has left.
void Form1::runClosable(const std::function<void()>& task)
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
void Form1::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    event->accept();
    QCoreApplication::quit();
}

void Form1::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace pantilo
