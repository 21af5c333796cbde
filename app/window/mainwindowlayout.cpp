// The designed layout of the main window: positions and sizes in twips, frames, fonts,
// tab order and the names assistive tools announce.
#include "app/window/mainwindow.h"

#include "app/window/twips.h"
#include "extras/appearance.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace pantilo {

namespace {

constexpr int clientWidth = 8040;
constexpr int clientHeight = 7110;

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font = windowFont();
    font.setPointSizeF(11.25);
    return font;
}

template <typename Control>
Control* place(Control* control, const char* name, const QRect& twipsRect)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(
        rectFromTwips(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect twipsRect)
{
    auto* pushButton = place(new QPushButton(caption, parent), name, twipsRect);
    pushButton->setFont(buttonFont());
    return pushButton;
}

// No length limit: a stored text comes back whole, and is never saved back cut.
QLineEdit* field(QWidget* parent, const char* name, const QString& text, QRect twipsRect)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setText(text);
    return place(edit, name, twipsRect);
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QRect twipsRect,
              QWidget* buddy)
{
    auto* text = place(new QLabel(caption, parent), name, twipsRect);
    text->setBuddy(buddy);
    // The design's widths are tight; where the font renders wider, the caption still shows
    // whole (the space up to the next control allows it).
    text->resize(qMax(text->width(), text->sizeHint().width()), text->height());
    return text;
}

} // namespace

void MainWindow::createControls()
{
    setFixedSize(pixelsFromTwips(clientWidth), pixelsFromTwips(clientHeight));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_fileList =
        place(new FileListView(m_dialogs, *this, this), "ListView1", {120, 120, 7800, 1995});
    createButtons();
    createFrames();
    place(m_progressBar, "ProgressBar1", {120, 6590, 7800, 405});
    m_progressBar->setFormat(QStringLiteral("Progress Bar"));
    m_progressBar->setValue(0);
    arrangeTabOrder();
    setAccessibleNames();
}

void MainWindow::createButtons()
{
    m_addFilesButton =
        button(this, "PushButton1", QStringLiteral("Add Image File(s)"), {120, 2210, 3840, 405});
    m_addFolderButton =
        button(this, "PushButton4", QStringLiteral("Add All Image File(s) In Folder"),
               {4080, 2210, 3840, 405});
    m_clearListButton =
        button(this, "PushButton5", QStringLiteral("Clear List"), {120, 2720, 3840, 405});
    m_addSamplesButton = button(this, "PushButton6", QStringLiteral("Load Sample/Example Files"),
                                {4080, 2720, 3840, 405});
    m_startButton =
        button(this, "PushButton2", QStringLiteral("Start Splitting"), {120, 6070, 7800, 405});
}

void MainWindow::createFrames()
{
    m_gridFrame = place(new QGroupBox(QStringLiteral("Row and Column Option"), this), "Frame1",
                        {120, 3165, 7800, 795});
    m_rowsEdit = field(m_gridFrame, "txtRows", QStringLiteral("2"), {850, 300, 780, 345});
    m_columnsEdit = field(m_gridFrame, "txtCols", QStringLiteral("3"), {2760, 300, 780, 345});
    // The two labels share one designed name and tell themselves apart by an index.
    m_rowsLabel =
        label(m_gridFrame, "Label1", QStringLiteral("Rows:"), {240, 345, 525, 225}, m_rowsEdit);
    m_rowsLabel->setProperty("Index", 0);
    m_columnsLabel = label(m_gridFrame, "Label1", QStringLiteral("Columns:"), {1840, 345, 795, 225},
                           m_columnsEdit);
    m_columnsLabel->setProperty("Index", 1);

    m_formatFrame = place(new QGroupBox(QStringLiteral("Image Quality Option"), this), "Frame3",
                          {120, 4020, 7800, 1080});
    m_bmpOption = place(new QRadioButton(QStringLiteral("Save as BMP"), m_formatFrame), "Option1",
                        {240, 300, 1530, 255});
    m_jpegOption = place(new QRadioButton(QStringLiteral("Save as JPG"), m_formatFrame), "Option2",
                         {240, 650, 1455, 255});
    m_bmpOption->setChecked(true);
    m_qualityEdit = field(m_formatFrame, "Text4", QStringLiteral("80"), {3720, 600, 780, 330});
    m_qualityEdit->setEnabled(false);
    m_qualityLabel = label(m_formatFrame, "Label2", QStringLiteral("JPG Quality (1 - 100):"),
                           {1800, 630, 1755, 225}, m_qualityEdit);

    m_outputFrame = place(new QGroupBox(QStringLiteral("Save To This Folder"), this), "Frame2",
                          {120, 5160, 7800, 800});
    m_outputFolderEdit = field(m_outputFrame, "Text3", QString(), {240, 300, 6615, 345});
    m_outputFolderButton =
        button(m_outputFrame, "PushButton3", QStringLiteral("..."), {6960, 300, 570, 345});
}

// The designed tab indices 0 to 19; frames and the progress bar take no focus.
void MainWindow::arrangeTabOrder()
{
    QWidget* const order[] = {m_fileList,           m_addFilesButton, m_addFolderButton,
                              m_rowsEdit,           m_columnsEdit,    m_bmpOption,
                              m_jpegOption,         m_qualityEdit,    m_outputFolderEdit,
                              m_outputFolderButton, m_startButton,    m_clearListButton,
                              m_addSamplesButton};
    for (std::size_t index = 1; index < std::size(order); ++index)
        QWidget::setTabOrder(order[index - 1], order[index]);
    m_progressBar->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::setAccessibleNames()
{
    m_fileList->setAccessibleName(QStringLiteral("Image Files"));
    m_rowsEdit->setAccessibleName(QStringLiteral("Rows"));
    m_columnsEdit->setAccessibleName(QStringLiteral("Columns"));
    m_outputFolderEdit->setAccessibleName(QStringLiteral("Save To This Folder"));
    m_qualityEdit->setAccessibleName(QStringLiteral("JPG Quality (1 - 100)"));
    m_outputFolderButton->setAccessibleName(QStringLiteral("Choose the output folder"));
    m_progressBar->setAccessibleName(QStringLiteral("Progress"));
}

// The pointer turns into the hand over the push buttons and back into the arrow over the
// window, its frames, the row and column labels and fields and the output folder.
void MainWindow::watchPointerHover()
{
    m_hover = new PointerHover(*this, this);
    QWidget* const hands[] = {m_addFilesButton,  m_startButton,     m_outputFolderButton,
                              m_addFolderButton, m_clearListButton, m_addSamplesButton};
    QWidget* const arrows[] = {this,         m_gridFrame,    m_outputFrame,      m_formatFrame,
                               m_rowsLabel,  m_columnsLabel, m_outputFolderEdit, m_rowsEdit,
                               m_columnsEdit};
    for (QWidget* widget : hands) {
        widget->setMouseTracking(true);
        m_hover->watch(widget, MousePointer::Custom);
    }
    for (QWidget* widget : arrows) {
        widget->setMouseTracking(true);
        m_hover->watch(widget, MousePointer::Default);
    }
}

} // namespace pantilo
