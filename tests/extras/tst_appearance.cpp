/*
 * Tests applySkin, isNormalFile and PointerHover against a small window built like the main one.
 * applySkin is given a folder, and when its x/o.cjs is a normal file the tests expect several
 * things. The window, frame, label, option and check box take the application's button-face
 * background and button text colour. The field and push button keep their own colours, and the
 * file's text becomes the window's style sheet. A skin that is missing, hidden or a folder leaves
 * the designed white and no sheet, while an unreadable one raises PermissionDenied after the
 * recolouring. The hover tests send enter and move events straight to a widget and read back the
 * pointer from a fake that stores it.
 */
#include "engine/errors/runtimeerror.h"
#include "extras/appearance.h"
#include "tests/support/sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

using namespace pantilo;

namespace {

// Stands in for the main window's pointer: setMousePointer stores the value and mousePointer
// returns it, so a test can set the pointer before an event and read what PointerHover left there.
class FakePointer : public MainWindowPointer {
public:
    pantilo::MousePointer mousePointer() const override { return value; }
    void setMousePointer(pantilo::MousePointer pointer) override { value = pointer; }
    MousePointer value = MousePointer::Default;
};

// Reads the colour the widget's palette gives its background role, which is what applySkin is
// expected to change.
QColor backColour(const QWidget* widget)
{
    return widget->palette().color(widget->backgroundRole());
}

// Gives the widget's background role white and turns on auto-fill so the white is painted; this is
// the designed state that a present skin must replace and an absent one must keep.
void designWhite(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The Active button colour of the application palette, against which recoloured backgrounds are
// compared; it follows QApplication::setPalette, so a test that installs a dark palette sees that
// palette's face.
QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor textColour(const QWidget* widget)
{
    return widget->palette().color(widget->foregroundRole());
}

// A small window laid out like the main one: a frame with a label and an option button,
// a check box, an output-folder field and a push button. Its designed backgrounds are
// white; the push button and the field have colours of their own.
struct DesignedWindow {
    // The children take the window as parent, so the window owns them and they go with the struct;
    // the fixed geometries let each hover point fall inside its widget and clear of that widget's
    // children.
    DesignedWindow()
    {
        window.setGeometry(0, 0, 400, 300);
        frame = new QGroupBox(QStringLiteral("Row and Column Option"), &window);
        frame->setGeometry(10, 10, 200, 150);
        label = new QLabel(QStringLiteral("Rows:"), frame);
        label->setGeometry(10, 30, 60, 20);
        option = new QRadioButton(QStringLiteral("Save as BMP"), frame);
        option->setGeometry(10, 60, 120, 20);
        check = new QCheckBox(QStringLiteral("Check"), &window);
        check->setGeometry(10, 170, 120, 20);
        field = new QLineEdit(&window);
        field->setGeometry(10, 200, 200, 24);
        button = new QPushButton(QStringLiteral("Start Splitting"), &window);
        button->setGeometry(250, 10, 120, 30);
        // Only these five are painted white; the field and push button get colours of their own
        // below, which the skin test checks come through applySkin unchanged.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{&window, frame, label, option, check})
            designWhite(widget);
        QPalette fieldPalette = field->palette();
        fieldPalette.setColor(QPalette::Base, fieldColour);
        field->setPalette(fieldPalette);
        QPalette buttonPalette = button->palette();
        buttonPalette.setColor(QPalette::Button, buttonColour);
        button->setPalette(buttonPalette);
    }

    // The five widgets painted white in the constructor; window is mutable so this const member
    // can hand out a non-const pointer to it.
    QList<QWidget*> recoloured() const { return {&window, frame, label, option, check}; }

    const QColor fieldColour = QColor(0xff, 0xff, 0xf0);
    const QColor buttonColour = QColor(0x33, 0x66, 0x99);
    // A value member, so every child it parents is destroyed together with the DesignedWindow.
    mutable QWidget window;
    QGroupBox* frame = nullptr;
    QLabel* label = nullptr;
    QRadioButton* option = nullptr;
    QCheckBox* check = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

// Sends the event straight to target and returns once it is handled, so the pointer can be checked
// on the next line without running the event loop. An Enter event carries the point in target,
// window and screen coordinates; any other type is sent as a move with no button held.
void sendHover(QWidget* target, QEvent::Type type, QPoint position)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(position, target->mapTo(target->window(), position),
                          target->mapToGlobal(position));
        QApplication::sendEvent(target, &enter);
        return;
    }
    QMouseEvent move(QEvent::MouseMove, position, target->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void skinAbsent_keepsTheDesignedWhite();
    void skinPresent_recoloursAndAppliesTheSheet();
    void skinThatIsNoNormalFile_countsAsAbsent();
    void unreadableSkin_raisesAfterRecolouring();
    void shippedSkin_parsesAndKeepsTheRecolouring();
    void isNormalFile_data();
    void isNormalFile();
    void hover_data();
    void hover();
};

// The folder holds only an empty x folder, so applySkin finds no skin: every designed white stays
// and no sheet is set.
void AppearanceTest::skinAbsent_keepsTheDesignedWhite()
{
    DesignedWindow designed;
    SandBox box;
    box.fill({QStringLiteral("x/")});
    applySkin(designed.window, box.path());
    for (QWidget* widget : designed.recoloured())
        QCOMPARE(backColour(widget), QColor(Qt::white));
    QCOMPARE(designed.window.styleSheet(), QString());
}

void AppearanceTest::skinPresent_recoloursAndAppliesTheSheet()
{
    // A dark scheme, whose button text is not its window text.
    const QPalette system = QApplication::palette();
    QPalette dark = system;
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::WindowText, QColor(0xd0, 0xd0, 0xd0));
    QApplication::setPalette(dark);
    // Puts the system palette back when the test returns, even after a failed comparison, so later
    // tests do not run under the dark palette.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(system); });
    // With a white face a recoloured background could not be told apart from a designed one.
    QVERIFY(buttonFace() != QColor(Qt::white));
    DesignedWindow designed;
    SandBox box;
    const QByteArray sheet = "QPushButton { font-weight: bold; }\n";
    box.writeFile(QStringLiteral("x/o.cjs"), sheet);

    applySkin(designed.window, box.path());

    // Each background comes with the text colour made for it, whatever the colour scheme.
    const QColor buttonText = QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    for (QWidget* widget : designed.recoloured()) {
        QCOMPARE(backColour(widget), buttonFace());
        QCOMPARE(textColour(widget), buttonText);
    }
    // The field's Base and the push button's Button colour, set in DesignedWindow, must survive
    // the recolouring.
    QCOMPARE(designed.field->palette().color(QPalette::Base), designed.fieldColour);
    QCOMPARE(designed.button->palette().color(QPalette::Button), designed.buttonColour);
    QCOMPARE(designed.window.styleSheet(), QString::fromUtf8(sheet));
}

// A folder carrying the skin's name and a hidden file with a dot before that name are both passed
// over, as the isNormalFile rows also show.
void AppearanceTest::skinThatIsNoNormalFile_countsAsAbsent()
{
    DesignedWindow designed;
    SandBox box;
    box.fill({QStringLiteral("x/o.cjs/"), QStringLiteral("x/.o.cjs")});
    applySkin(designed.window, box.path());
    QCOMPARE(backColour(designed.frame), QColor(Qt::white));
    QCOMPARE(designed.window.styleSheet(), QString());
}

void AppearanceTest::unreadableSkin_raisesAfterRecolouring()
{
    DesignedWindow designed;
    SandBox box;
    const QString skin = box.path(QStringLiteral("x/o.cjs"));
    // Without superuser rights the skin is written and then left with only the owner's write
    // permission, so opening it for reading fails.
    if (::geteuid() != 0) {
        box.writeFile(QStringLiteral("x/o.cjs"), "QWidget { }");
        QVERIFY(QFile::setPermissions(skin, QFileDevice::WriteOwner));
    } else {
        // The superuser reads every file on disk, but not a write-only kernel setting.
        const QString writeOnly = QStringLiteral("/sys/bus/pci/rescan");
        QVERIFY(QFileInfo(writeOnly).isFile());
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("x"))));
        QVERIFY(QFile::link(writeOnly, skin));
    }
    try {
        applySkin(designed.window, box.path());
        QFAIL("no error raised");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), int(PermissionDenied));
    }
    // The label already has the button face, so the error came after the recolouring, and the
    // sheet stays empty because nothing could be read.
    QCOMPARE(backColour(designed.label), buttonFace());
    QCOMPARE(designed.window.styleSheet(), QString());
}

// The skin that we install: Qt must accept it, and it must leave the button-face
// backgrounds of the recoloured controls in place once the window is shown.
void AppearanceTest::shippedSkin_parsesAndKeepsTheRecolouring()
{
    // QFINDTESTDATA gives an empty string when the file cannot be found, which the next check
    // turns into a failure.
    const QString shipped = QFINDTESTDATA("../../resources/x/o.cjs");
    QVERIFY(!shipped.isEmpty());
    SandBox box;
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("x"))));
    QVERIFY(QFile::copy(shipped, box.path(QStringLiteral("x/o.cjs"))));
    // Any warning Qt prints from here on fails the test, which catches a sheet Qt cannot parse.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    DesignedWindow designed;

    applySkin(designed.window, box.path());
    // Showing the window and waiting until it is exposed lets the sheet be polished into the
    // widgets before their backgrounds are read, so a sheet rule that overrode the palette would
    // show here.
    designed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designed.window));

    QVERIFY(!designed.window.styleSheet().isEmpty());
    for (QWidget* widget : designed.recoloured())
        QCOMPARE(backColour(widget), buttonFace());
}

// A read-only file and a link to a file count as normal; a hidden name, a folder, a link to
// nothing and a missing path do not.
void AppearanceTest::isNormalFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("expected");
    QTest::newRow("regular file") << QStringLiteral("x/o.cjs") << true;
    QTest::newRow("read-only file") << QStringLiteral("x/read-only.cjs") << true;
    QTest::newRow("link to a file") << QStringLiteral("x/link.cjs") << true;
    QTest::newRow("hidden file") << QStringLiteral("x/.hidden.cjs") << false;
    QTest::newRow("folder") << QStringLiteral("x/folder.cjs") << false;
    QTest::newRow("dangling link") << QStringLiteral("x/dangling.cjs") << false;
    QTest::newRow("missing") << QStringLiteral("x/missing.cjs") << false;
}

void AppearanceTest::isNormalFile()
{
    QFETCH(QString, relative);
    QFETCH(bool, expected);
    SandBox box;
    box.fill({QStringLiteral("x/o.cjs"), QStringLiteral("x/read-only.cjs"),
              QStringLiteral("x/.hidden.cjs"), QStringLiteral("x/folder.cjs/")});
    QFile::setPermissions(box.path(QStringLiteral("x/read-only.cjs")), QFileDevice::ReadOwner);
    // The link points at x/o.cjs made above; the dangling one points at x/gone, which is never
    // created.
    QFile::link(box.path(QStringLiteral("x/o.cjs")), box.path(QStringLiteral("x/link.cjs")));
    QFile::link(box.path(QStringLiteral("x/gone")), box.path(QStringLiteral("x/dangling.cjs")));
    QCOMPARE(pantilo::isNormalFile(box.path(relative)), expected);
}

// Rows pair a target with the pointer before and after the event. The button is watched for Custom
// and the window, frame, label and field for Default, so hovering switches between them; the
// option button is not watched and keeps the hand, and under the Hourglass nothing changes.
void AppearanceTest::hover_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("eventType");
    QTest::addColumn<MousePointer>("before");
    QTest::addColumn<MousePointer>("after");
    const int move = QEvent::MouseMove;
    const MousePointer arrow = MousePointer::Default;
    const MousePointer hand = MousePointer::Custom;
    const MousePointer hourglass = MousePointer::Hourglass;
    QTest::newRow("button from the arrow") << "button" << move << arrow << hand;
    QTest::newRow("button entered") << "button" << int(QEvent::Enter) << arrow << hand;
    QTest::newRow("background from the hand") << "window" << move << hand << arrow;
    QTest::newRow("frame from the hand") << "frame" << move << hand << arrow;
    QTest::newRow("label from the hand") << "label" << move << hand << arrow;
    QTest::newRow("field from the hand") << "field" << move << hand << arrow;
    QTest::newRow("option button keeps the hand") << "option" << move << hand << hand;
    QTest::newRow("button under the hourglass") << "button" << move << hourglass << hourglass;
    QTest::newRow("button entered under the hourglass")
        << "button" << int(QEvent::Enter) << hourglass << hourglass;
    QTest::newRow("background under the hourglass") << "window" << move << hourglass << hourglass;
}

void AppearanceTest::hover()
{
    QFETCH(QString, target);
    QFETCH(int, eventType);
    QFETCH(MousePointer, before);
    QFETCH(MousePointer, after);
    DesignedWindow designed;
    FakePointer pointer;
    PointerHover hover(pointer);
    hover.watch(designed.button, MousePointer::Custom);
    for (QWidget* widget : std::initializer_list<QWidget*>{&designed.window, designed.frame,
                                                           designed.label, designed.field})
        hover.watch(widget, MousePointer::Default);
    designed.window.show();
    pointer.value = before;

    // Each point is in the named widget's own coordinates and clear of its children; for example
    // (380, 280) in the 400 by 300 window lies right of the button and below every other child.
    const QMap<QString, QPair<QWidget*, QPoint>> places{
        {"button", {designed.button, {60, 15}}}, {"window", {&designed.window, {380, 280}}},
        {"frame", {designed.frame, {190, 140}}}, {"label", {designed.label, {5, 5}}},
        {"field", {designed.field, {50, 12}}},   {"option", {designed.option, {20, 10}}}};
    const auto [widget, position] = places.value(target);
    sendHover(widget, QEvent::Type(eventType), position);

    QCOMPARE(pointer.value, after);
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
