// The designed layout of the main window: positions and sizes in twips, frames, fonts,
// tab order and the names assistive tools announce, and how the controls share the room of
// an enlarged window.
#include "app/window/mainwindow.h"

#include "app/window/anchoredlayout.h"
#include "app/window/moreoptionspanel.h"
#include "app/window/twips.h"
#include "extras/appearance.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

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

// How the controls share the room of a window enlarged beyond its design: the list takes
// all of it, the rows below move down and stretch across, the buttons in pairs take half
// each, and the output folder's field widens with its frame.
constexpr Anchors stretchBoth{0, 1, 0, 1};
constexpr Anchors acrossBelow{0, 1, 1, 1};
constexpr Anchors leftHalfBelow{0, 0.5, 1, 1};
constexpr Anchors rightHalfBelow{0.5, 1, 1, 1};
constexpr Anchors acrossInFrame{0, 1, 0, 0};
constexpr Anchors rightInFrame{1, 1, 0, 0};

template <typename Control>
Control* place(AnchoredLayout& layout, Control* control, const char* name, const QRect& twipsRect,
               const Anchors& anchors = {})
{
    control->setObjectName(QLatin1String(name));
    layout.add(control,
               rectFromTwips(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()),
               anchors);
    return control;
}

// Enter clicks the button that has the focus, as Space does: a plain window gives its
// buttons no default behaviour of their own.
QPushButton* button(AnchoredLayout& layout, QWidget* parent, const char* name,
                    const QString& caption, QRect twipsRect, const Anchors& anchors)
{
    auto* pushButton = place(layout, new QPushButton(caption, parent), name, twipsRect, anchors);
    pushButton->setFont(buttonFont());
    pushButton->setAutoDefault(true);
    pushButton->setAccessibleName(shownText(caption));
    return pushButton;
}

QRadioButton* option(AnchoredLayout& layout, QWidget* parent, const char* name,
                     const QString& caption, QRect twipsRect)
{
    auto* radio = place(layout, new QRadioButton(caption, parent), name, twipsRect);
    radio->setAccessibleName(shownText(caption));
    return radio;
}

QGroupBox* frame(AnchoredLayout& layout, QWidget* parent, const char* name, const QString& caption,
                 QRect twipsRect)
{
    auto* group = place(layout, new QGroupBox(caption, parent), name, twipsRect, acrossBelow);
    group->setAccessibleName(shownText(caption));
    return group;
}

// No length limit: a stored text comes back whole, and is never saved back cut.
QLineEdit* field(AnchoredLayout& layout, QWidget* parent, const char* name, const QString& text,
                 QRect twipsRect, const Anchors& anchors = {})
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setText(text);
    return place(layout, edit, name, twipsRect, anchors);
}

QLabel* label(AnchoredLayout& layout, QWidget* parent, const char* name, const QString& caption,
              QRect twipsRect, QWidget* buddy)
{
    auto* text = new QLabel(caption, parent);
    text->setObjectName(QLatin1String(name));
    text->setBuddy(buddy);
    text->setAccessibleName(shownText(caption));
    // The design's widths are tight; where the font renders wider, the caption still shows
    // whole (the space up to the next control allows it).
    QRect pixels =
        rectFromTwips(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height());
    pixels.setWidth(qMax(pixels.width(), text->sizeHint().width()));
    layout.add(text, pixels);
    return text;
}

} // namespace

QSize MainWindow::designedSize()
{
    return {pixelsFromTwips(clientWidth), pixelsFromTwips(clientHeight)};
}

// The window opens at its designed size and may grow (never shrink) from there.
void MainWindow::createControls()
{
    setMinimumSize(designedSize());
    resize(designedSize());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    setBackgroundAndText(*this, Qt::white, Qt::black);
    setAutoFillBackground(true);

    m_fileList = place(m_layout, new FileListView(m_dialogs, *this, this), "ListView1",
                       {120, 120, 7800, 1995}, stretchBoth);
    createButtons();
    createFrames();
    place(m_layout, m_progressBar, "ProgressBar1", {120, 6590, 7800, 405}, acrossBelow);
    m_progressBar->setFormat(QStringLiteral("Progress Bar"));
    m_progressBar->setValue(0);
    arrangeTabOrder();
    setAccessibleNames();
}

// Each caption marks its mnemonic with "&": Alt and the letter presses the button.
void MainWindow::createButtons()
{
    m_addFilesButton = button(m_layout, this, "PushButton1", QStringLiteral("&Add Image File(s)"),
                              {120, 2210, 3840, 405}, leftHalfBelow);
    m_addFolderButton =
        button(m_layout, this, "PushButton4", QStringLiteral("A&dd All Image File(s) In Folder"),
               {4080, 2210, 3840, 405}, rightHalfBelow);
    m_clearListButton = button(m_layout, this, "PushButton5", QStringLiteral("&Clear List"),
                               {120, 2720, 3840, 405}, leftHalfBelow);
    m_addSamplesButton =
        button(m_layout, this, "PushButton6", QStringLiteral("&Load Sample/Example Files"),
               {4080, 2720, 3840, 405}, rightHalfBelow);
    m_startButton = button(m_layout, this, "PushButton2", QStringLiteral("&Start Splitting"),
                           {120, 6070, 7800, 405}, acrossBelow);
}

void MainWindow::createFrames()
{
    m_gridFrame = frame(m_layout, this, "Frame1", QStringLiteral("Row and Column Option"),
                        {120, 3165, 7800, 795});
    m_rowsEdit = field(m_layout, m_gridFrame, "txtRows", QStringLiteral("2"), {850, 300, 780, 345});
    m_columnsEdit =
        field(m_layout, m_gridFrame, "txtCols", QStringLiteral("3"), {2760, 300, 780, 345});
    // The two labels share one designed name and tell themselves apart by an index.
    // Wide enough for "Width:" too, which the label shows while the piece size is chosen.
    m_rowsLabel = label(m_layout, m_gridFrame, "Label1", QStringLiteral("&Rows:"),
                        {240, 345, 595, 225}, m_rowsEdit);
    m_rowsLabel->setProperty("Index", 0);
    m_columnsLabel = label(m_layout, m_gridFrame, "Label1", QStringLiteral("C&olumns:"),
                           {1840, 345, 795, 225}, m_columnsEdit);
    m_columnsLabel->setProperty("Index", 1);
    createGridChoice();
    createFormatFrame();
    createMoreOptions();

    m_outputFrame = frame(m_layout, this, "Frame2", QStringLiteral("Save To This &Folder"),
                          {120, 5160, 7800, 800});
    m_outputFolderEdit =
        field(m_layout, m_outputFrame, "Text3", QString(), {240, 300, 6615, 345}, acrossInFrame);
    m_outputFolderButton = button(m_layout, m_outputFrame, "PushButton3", QStringLiteral("..."),
                                  {6960, 300, 570, 345}, rightInFrame);
}

// Right of the two fields: whether they hold rows and columns or a piece size in pixels,
// and the overlap of the pieces.
void MainWindow::createGridChoice()
{
    m_rowsAndColumnsOption = option(m_layout, m_gridFrame, "Option4",
                                    QStringLiteral("Rows and col&umns"), {3720, 150, 2040, 255});
    m_pieceSizeOption = option(m_layout, m_gridFrame, "Option5", QStringLiteral("Piece si&ze"),
                               {3720, 450, 2040, 255});
    m_rowsAndColumnsOption->setChecked(true);
    m_overlapEdit =
        field(m_layout, m_gridFrame, "Text5", QStringLiteral("0"), {6960, 300, 570, 345});
    m_overlapEdit->setToolTip(
        QStringLiteral("Pixels each piece reaches into its neighbours on every side"));
    m_overlapLabel = label(m_layout, m_gridFrame, "Label3", QStringLiteral("O&verlap:"),
                           {6150, 345, 780, 225}, m_overlapEdit);
}

// BMP and JPG as designed; PNG beside BMP, above the quality that it does not use.
void MainWindow::createFormatFrame()
{
    m_formatFrame = frame(m_layout, this, "Frame3", QStringLiteral("Image Quality Option"),
                          {120, 4020, 7800, 1080});
    m_bmpOption = option(m_layout, m_formatFrame, "Option1", QStringLiteral("Save as &BMP"),
                         {240, 300, 1530, 255});
    m_jpegOption = option(m_layout, m_formatFrame, "Option2", QStringLiteral("Save as &JPG"),
                          {240, 650, 1455, 255});
    m_pngOption = option(m_layout, m_formatFrame, "Option3", QStringLiteral("Save as &PNG"),
                         {1800, 300, 1530, 255});
    m_bmpOption->setChecked(true);
    m_qualityEdit =
        field(m_layout, m_formatFrame, "Text4", QStringLiteral("80"), {3720, 600, 780, 330});
    m_qualityEdit->setEnabled(false);
    m_qualityLabel =
        label(m_layout, m_formatFrame, "Label2", QStringLiteral("JPG &Quality (1 - 100):"),
              {1800, 630, 1755, 225}, m_qualityEdit);
    // Beside PNG, above the quality it makes of no use.
    m_losslessCheck =
        place(m_layout,
              new QCheckBox(QStringLiteral("Lossless JP&G (cuts on 16-px blocks)"), m_formatFrame),
              "Check1", {3720, 300, 3960, 255});
    m_losslessCheck->setAccessibleName(QStringLiteral("Lossless JPG (cuts on 16-px blocks)"));
    m_losslessCheck->setToolTip(
        QStringLiteral("JPEG pictures are cut into JPEG pieces without encoding them again: "
                       "the pieces keep the very pixels, and the grid's lines move to the "
                       "nearest lines of the picture's 8 or 16 px blocks"));
    m_losslessCheck->setEnabled(false);
    // Right of the quality, where the frame has room: the panel of further options.
    m_moreOptionsButton = button(m_layout, m_formatFrame, "PushButton7",
                                 QStringLiteral("&More Options »"), {4680, 600, 3000, 330}, {});
    m_moreOptionsButton->setCheckable(true);
    m_moreOptionsButton->setFont(windowFont());
    m_moreOptionsButton->setAccessibleName(QStringLiteral("More Options"));
}

// The panel lies right of the designed controls, hidden until asked for.
void MainWindow::createMoreOptions()
{
    m_moreOptions = new MoreOptionsPanel(m_settings, this);
    m_moreOptions->hide();
}

// Tab goes through the controls as they are read, left to right and top to bottom; frames
// and the progress bar take no focus.
void MainWindow::arrangeTabOrder()
{
    QWidget* const order[] = {
        m_fileList,         m_addFilesButton,     m_addFolderButton, m_clearListButton,
        m_addSamplesButton, m_rowsEdit,           m_columnsEdit,     m_rowsAndColumnsOption,
        m_pieceSizeOption,  m_overlapEdit,        m_bmpOption,       m_pngOption,
        m_jpegOption,       m_losslessCheck,      m_qualityEdit,     m_moreOptionsButton,
        m_outputFolderEdit, m_outputFolderButton, m_startButton,     m_moreOptions};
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
    m_overlapEdit->setAccessibleName(QStringLiteral("Overlap in pixels"));
    m_outputFolderButton->setAccessibleName(QStringLiteral("Choose the output folder"));
    m_progressBar->setAccessibleName(QStringLiteral("Progress"));
}

// The list and the output folder take the room beyond the design; the list's column
// widens with the list, keeping any width the user gave it.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    const int listWidth = m_fileList->width();
    const int panelWidth = m_moreOptionsShown ? MoreOptionsPanel::panelWidth() : 0;
    m_layout.arrange((size() - designedSize() - QSize(panelWidth, 0)).expandedTo(QSize(0, 0)));
    if (m_moreOptionsShown)
        m_moreOptions->setGeometry(width() - panelWidth, pixelsFromTwips(120), panelWidth - 8,
                                   height() - 2 * pixelsFromTwips(120));
    const int widened = m_fileList->width() - listWidth;
    if (widened != 0 && m_fileList->columnCount() > 0)
        m_fileList->setColumnWidth(0, qMax(1, m_fileList->columnWidth(0) + widened));
    QWidget::resizeEvent(event);
}

// The pointer turns into the hand over the push buttons and back into the arrow over the
// window, its frames, the row and column labels and fields and the output folder.
void MainWindow::watchPointerHover()
{
    m_hover = new PointerHover(*this, this);
    QWidget* const hands[] = {m_addFilesButton,  m_startButton,     m_outputFolderButton,
                              m_addFolderButton, m_clearListButton, m_addSamplesButton};
    QWidget* const arrows[] = {this,          m_gridFrame,    m_outputFrame,      m_formatFrame,
                               m_rowsLabel,   m_columnsLabel, m_outputFolderEdit, m_rowsEdit,
                               m_columnsEdit, m_overlapLabel, m_overlapEdit};
    for (QWidget* widget : hands) {
        widget->setMouseTracking(true);
        m_hover->watch(widget, MousePointer::Custom);
    }
    for (QWidget* widget : arrows) {
        widget->setMouseTracking(true);
        m_hover->watch(widget, MousePointer::Default);
    }
}

QString shownText(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

} // namespace pantilo
