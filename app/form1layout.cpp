// The designed layout of the main window: positions and sizes in twips, frames, fonts,
// tab order and the names assistive tools announce.
#include "form1.h"

#include "appearance.h"
#include "twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pantilo {

namespace {

// The client area in twips; createControls turns it into a fixed pixel size, so the window cannot
// be resized.
constexpr int clientWidth = 8040;
constexpr int clientHeight = 7110;

// The window's font, which every control inherits; only the buttons change it.
QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

// Same face and weight as the window's font, only larger.
QFont buttonFont()
{
    QFont font = windowFont();
    font.setPointSizeF(11.25);
    return font;
}

// Names the control and sets its geometry from twips in one step, returning the same pointer so a
// control is created and placed in one expression.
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

QLineEdit* field(QWidget* parent, const char* name, const QString& text, QRect twipsRect)
{
    return place(new QLineEdit(text, parent), name, twipsRect);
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

void Form1::createControls()
{
    // The size comes from twips, not from the controls' size hints.
    setFixedSize(pixelsFromTwips(clientWidth), pixelsFromTwips(clientHeight));
    // No maximize button is requested, in line with the fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    // autoFillBackground makes the palette's white Window colour actually get painted behind the
    // controls.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // The list gets the dialogs and this window as its host, with the window as its parent.
    ListView1 =
        place(new FileListView(m_dialogs, *this, this), "ListView1", {120, 120, 7800, 1995});
    createButtons();
    createFrames();
    // ProgressBar1 was already created in the constructor's initializer list; here it is only
    // named and placed.
    place(ProgressBar1, "ProgressBar1", {120, 6590, 7800, 405});
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
    ProgressBar1->setValue(0);
    // Both steps come last because they refer to every control created above.
    arrangeTabOrder();
    setAccessibleNames();
}

void Form1::createButtons()
{
    PushButton1 =
        button(this, "PushButton1", QStringLiteral("Add Image File(s)"), {120, 2210, 3840, 405});
    PushButton4 = button(this, "PushButton4", QStringLiteral("Add All Image File(s) In Folder"),
                         {4080, 2210, 3840, 405});
    PushButton5 = button(this, "PushButton5", QStringLiteral("Clear List"), {120, 2720, 3840, 405});
    PushButton6 = button(this, "PushButton6", QStringLiteral("Load Sample/Example Files"),
                         {4080, 2720, 3840, 405});
    PushButton2 =
        button(this, "PushButton2", QStringLiteral("Start Splitting"), {120, 6070, 7800, 405});
}

void Form1::createFrames()
{
    Frame1 = place(new QGroupBox(QStringLiteral("Row and Column Option"), this), "Frame1",
                   {120, 3165, 7800, 795});
    // The fields are children of Frame1, so their twips are measured from the frame; the grid
    // starts at 2 rows by 3 columns.
    txtRows = field(Frame1, "txtRows", QStringLiteral("2"), {850, 300, 780, 345});
    txtCols = field(Frame1, "txtCols", QStringLiteral("3"), {2760, 300, 780, 345});
    // Both labels share the object name "Label1"; the "Index" property set below tells them apart.
    Label1[0] = label(Frame1, "Label1", QStringLiteral("Rows:"), {240, 345, 525, 225}, txtRows);
    Label1[1] = label(Frame1, "Label1", QStringLiteral("Columns:"), {1840, 345, 795, 225}, txtCols);
    for (int index = 0; index < 2; ++index)
        Label1[index]->setProperty("Index", index);

    Frame3 = place(new QGroupBox(QStringLiteral("Image Quality Option"), this), "Frame3",
                   {120, 4020, 7800, 1080});
    Option1 = place(new QRadioButton(QStringLiteral("Save as BMP"), Frame3), "Option1",
                    {240, 300, 1530, 255});
    Option2 = place(new QRadioButton(QStringLiteral("Save as JPG"), Frame3), "Option2",
                    {240, 650, 1455, 255});
    // BMP is the starting choice, which is why the quality field starts disabled.
    Option1->setChecked(true);
    Text4 = field(Frame3, "Text4", QStringLiteral("80"), {3720, 600, 780, 330});
    Text4->setEnabled(false);
    Label2 = label(Frame3, "Label2", QStringLiteral("JPG Quality (1 - 100):"),
                   {1800, 630, 1755, 225}, Text4);

    Frame2 = place(new QGroupBox(QStringLiteral("Save To This Folder"), this), "Frame2",
                   {120, 5160, 7800, 800});
    Text3 = field(Frame2, "Text3", QString(), {240, 300, 6615, 345});
    PushButton3 = button(Frame2, "PushButton3", QStringLiteral("..."), {6960, 300, 570, 345});
}

// The designed tab indices 0 to 19; frames and the progress bar take no focus.
void Form1::arrangeTabOrder()
{
    // Thirteen controls in focus order; frames, labels and the progress bar are left out.
    QWidget* const order[] = {ListView1,   PushButton1, PushButton4, txtRows, txtCols,
                              Option1,     Option2,     Text4,       Text3,   PushButton3,
                              PushButton2, PushButton5, PushButton6};
    // setTabOrder(a, b) puts b after a, so linking each neighbouring pair from index 1 gives the
    // whole sequence.
    for (std::size_t index = 1; index < std::size(order); ++index)
        QWidget::setTabOrder(order[index - 1], order[index]);
    // The group boxes take no focus by default; the bar is excluded explicitly.
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
}

void Form1::setAccessibleNames()
{
    ListView1->setAccessibleName(QStringLiteral("Image Files"));
    txtRows->setAccessibleName(QStringLiteral("Rows"));
    txtCols->setAccessibleName(QStringLiteral("Columns"));
    Text3->setAccessibleName(QStringLiteral("Save To This Folder"));
    Text4->setAccessibleName(QStringLiteral("JPG Quality (1 - 100)"));
    PushButton3->setAccessibleName(QStringLiteral("Choose the output folder"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
}

// The pointer turns into the hand over the push buttons and back into the arrow over the
// window, its frames, the row and column labels and fields and the output folder.
void Form1::watchPointerHover()
{
    // Parented to the window, so Qt deletes it along with the window; m_hover only refers to it.
    m_hover = new PointerHover(*this, this);
    QWidget* const hands[] = {PushButton1, PushButton2, PushButton3,
                              PushButton4, PushButton5, PushButton6};
    QWidget* const arrows[] = {this,      Frame1, Frame2,  Frame3, Label1[0],
                               Label1[1], Text3,  txtRows, txtCols};
    for (QWidget* widget : hands) {
        // Mouse tracking sends move events to the watcher even when no button is held.
        widget->setMouseTracking(true);
        // setMousePointer shows the hand for CustomPointer only when the custom cursor was loaded,
        // and the arrow otherwise.
        m_hover->watch(widget, CustomPointer);
    }
    for (QWidget* widget : arrows) {
        widget->setMouseTracking(true);
        m_hover->watch(widget, DefaultPointer);
    }
}

} // namespace pantilo
