#include "tests/support/mainwindowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

// A dark colour scheme as desktop colour tools set it (qt6ct's "darker"): white text on
// dark grey surfaces.
QPalette darkPalette()
{
    QPalette dark(Qt::white, QColor(0x42, 0x42, 0x45), QColor(0x97, 0x97, 0x97),
                  QColor(0x30, 0x2f, 0x2e), QColor(0x4a, 0x49, 0x47), Qt::white, Qt::white,
                  QColor(0x3d, 0x3d, 0x3d), QColor(0x22, 0x20, 0x20));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8a));
    dark.setColor(QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return dark;
}

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
           + 0.0722 * channel(qBlue(rgb));
}

// WCAG's contrast ratio, 1 (none) to 21 (black on white).
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// One text of the window: where it is drawn, and how to put another text in its place.
struct DrawnText {
    QString name;
    QWidget* area;
    std::function<void(const QString&)> setText;
    QString text;
};

// The contrast of a text as drawn: the window is drawn with the text and with blanks in its
// place; the pixels that differ are the glyphs, the commonest colour around them is the
// background, and the glyph pixel that stands out most from it is the text's colour.
// Blanks of the same length keep the control's shape (a frame's title gap), so nothing but
// glyphs tells the two drawings apart. 1 when no glyph was drawn at all.
double textContrast(QWidget& window, const DrawnText& drawn)
{
    const QImage withText = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    drawn.setText(QString(drawn.text.size(), u' '));
    const QImage blank = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    drawn.setText(drawn.text);
    const QRect area(drawn.area->mapTo(&window, QPoint(0, 0)), drawn.area->size());
    QRect glyphs;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (withText.pixel(x, y) != blank.pixel(x, y))
                glyphs |= QRect(x, y, 1, 1);
    if (glyphs.isEmpty())
        return 1;
    QHash<QRgb, int> counts;
    for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
        for (int x = glyphs.left(); x <= glyphs.right(); ++x)
            ++counts[withText.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > most)
            std::tie(background, most) = std::make_pair(count.key(), count.value());
    double best = 1;
    for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
        for (int x = glyphs.left(); x <= glyphs.right(); ++x)
            if (withText.pixel(x, y) != blank.pixel(x, y))
                best = qMax(best, contrast(withText.pixel(x, y), background));
    return best;
}

// An option's dot or a check box's mark as drawn: the control is drawn checked and
// unchecked; the pixels that differ are the mark, the commonest colour of the unchecked
// drawing around them is what it is drawn on, and the mark pixel that stands out most from
// it is the mark's colour.
struct DrawnMark {
    bool drawn = false;
    QRgb colour = 0;
    QRgb background = 0;
    double contrast() const { return drawn ? ::contrast(colour, background) : 1; }
};

DrawnMark drawnMark(QAbstractButton& button)
{
    const bool wasChecked = button.isChecked();
    const bool exclusive = button.autoExclusive();
    button.setAutoExclusive(false); // so that an option can be drawn unchosen
    button.setChecked(true);
    const QImage on = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button.setChecked(false);
    const QImage off = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button.setChecked(wasChecked);
    button.setAutoExclusive(exclusive);
    QRect area;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (on.pixel(x, y) != off.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    DrawnMark mark;
    if (area.isEmpty())
        return mark;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[off.pixel(x, y)];
    mark.drawn = true;
    mark.background = std::max_element(counts.cbegin(), counts.cend()).key(); // commonest
    mark.colour = mark.background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrast(on.pixel(x, y), mark.background) > contrast(mark.colour, mark.background))
                mark.colour = on.pixel(x, y);
    return mark;
}

template <typename Control>
DrawnText captioned(const QWidget& window, const char* name, int index = 0)
{
    Control* control = ::control<Control>(window, name, index);
    return {QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(index), control,
            [control](const QString& text) { control->setText(text); }, control->text()};
}

// Every text the window shows, the quality field's made active by choosing JPG (an inactive
// field's text may be faint, as desktops draw it).
QList<DrawnText> windowTexts(const QWidget& window)
{
    QList<DrawnText> texts;
    for (const char* name :
         {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5", "PushButton6"})
        texts << captioned<QPushButton>(window, name);
    for (const char* name : {"Option1", "Option2", "Option3"})
        texts << captioned<QRadioButton>(window, name);
    for (const char* name : {"txtRows", "txtCols", "Text3", "Text4"})
        texts << captioned<QLineEdit>(window, name);
    texts << captioned<QLabel>(window, "Label1", 0) << captioned<QLabel>(window, "Label1", 1)
          << captioned<QLabel>(window, "Label2");
    for (const char* name : {"Frame1", "Frame2", "Frame3"}) {
        auto* frame = control<QGroupBox>(window, name);
        texts << DrawnText{QLatin1String(name), frame,
                           [frame](const QString& text) { frame->setTitle(text); }, frame->title()};
    }
    auto* list = control<pantilo::FileListView>(window, "ListView1");
    texts << DrawnText{QStringLiteral("list entry"), list->viewport(),
                       [list](const QString& text) { list->topLevelItem(0)->setText(0, text); },
                       list->topLevelItem(0)->text(0)};
    texts << DrawnText{QStringLiteral("list header"), list,
                       [list](const QString& text) { list->headerItem()->setText(0, text); },
                       list->headerItem()->text(0)};
    auto* bar = control<pantilo::TextProgressBar>(window, "ProgressBar1");
    texts << DrawnText{QStringLiteral("progress bar"), bar,
                       [bar](const QString& text) { bar->setFormat(text); }, bar->format()};
    return texts;
}

} // namespace

class MainWindowColoursTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyText_readable_data();
    void everyText_readable();
    void optionDotsAndCheckMarks_standOut_data();
    void optionDotsAndCheckMarks_standOut();
    void skinnedControls_followADarkScheme();
    void designedColours_keptInALightScheme();
};

void MainWindowColoursTest::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void MainWindowColoursTest::everyText_readable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("skinned");
    QTest::newRow("light, plain") << false << false;
    QTest::newRow("light, skinned") << false << true;
    QTest::newRow("dark, plain") << true << false;
    QTest::newRow("dark, skinned") << true << true;
}

// Each text stands out from what is behind it by WCAG's 4.5:1 for body text, whatever the
// colour scheme: a colour chosen by the window or its skin comes with its text's colour.
void MainWindowColoursTest::everyText_readable()
{
    QFETCH(bool, dark);
    QFETCH(bool, skinned);
    const QPalette system = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    const auto restore = qScopeGuard([&] { QApplication::setPalette(system); });
    MainWindowFixture fixture;
    if (skinned)
        QVERIFY(fixture.installSkin(QFINDTESTDATA("../../../resources/x/o.cjs")));
    const auto form = fixture.open();
    QCOMPARE(fixture.dialogs.errorReports(), QStringList());
    control<pantilo::FileListView>(*form, "ListView1")
        ->addListEntry(QStringLiteral("/photos/holiday.jpg"));
    control<QRadioButton>(*form, "Option2")->click();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QStringList unreadable;
    for (const DrawnText& text : windowTexts(*form)) {
        const double ratio = textContrast(*form, text);
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1 (%2:1)").arg(text.name).arg(ratio, 0, 'f', 2);
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral(", "))));
}

void MainWindowColoursTest::optionDotsAndCheckMarks_standOut_data()
{
    everyText_readable_data();
}

namespace {

// Brings forward the tab page that holds the control, so that it is drawn.
void showPageOf(QWidget& control)
{
    for (QWidget* page = &control; page->parentWidget(); page = page->parentWidget()) {
        if (auto* pages = qobject_cast<QStackedWidget*>(page->parentWidget()))
            pages->setCurrentWidget(page);
    }
}

} // namespace

// The dot of the chosen option and the mark of a ticked box stand out from what they are
// drawn on as the texts do, whatever the colour scheme; the skin draws them in the very text
// colour of the palette (a platform style may soften it: grey on dark grey).
void MainWindowColoursTest::optionDotsAndCheckMarks_standOut()
{
    QFETCH(bool, dark);
    QFETCH(bool, skinned);
    const QPalette system = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    const auto restore = qScopeGuard([&] { QApplication::setPalette(system); });
    MainWindowFixture fixture;
    if (skinned)
        QVERIFY(fixture.installSkin(QFINDTESTDATA("../../../resources/x/o.cjs")));
    const auto form = fixture.open();
    control<QRadioButton>(*form, "Option2")->click();    // JPG: the lossless box usable
    control<QPushButton>(*form, "PushButton7")->click(); // the More Options panel's boxes too
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QStringList faint;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button))
            continue;
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        showPageOf(*button);
        const DrawnMark mark = drawnMark(*button);
        const QColor text = button->palette().color(QPalette::Text);
        if (mark.contrast() < 4.5 || (skinned && QColor(mark.colour) != text))
            faint << QStringLiteral("%1 (%2 on %3, %4:1)")
                         .arg(button->objectName(), QColor(mark.colour).name(),
                              QColor(mark.background).name())
                         .arg(mark.contrast(), 0, 'f', 2);
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
}

// Under a dark scheme the skin's buttons, list header and bar are dark too: the skin takes
// every colour from the palette.
void MainWindowColoursTest::skinnedControls_followADarkScheme()
{
    const QPalette system = QApplication::palette();
    QApplication::setPalette(darkPalette());
    const auto restore = qScopeGuard([&] { QApplication::setPalette(system); });
    MainWindowFixture fixture;
    QVERIFY(fixture.installSkin(QFINDTESTDATA("../../../resources/x/o.cjs")));
    const auto form = fixture.open();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const char* name : {"PushButton2", "ProgressBar1"}) {
        QWidget* const control = form->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(control, name);
        const QImage drawn = control->grab().toImage();
        const QColor middle = drawn.pixelColor(8, drawn.height() / 2);
        QVERIFY2(middle.lightness() < 128,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), middle.name())));
    }
}

// Under a light scheme the window keeps its look: white without the skin, the button face
// with it, and the skin's own pairs (its buttons' dark text on their light gradient).
void MainWindowColoursTest::designedColours_keptInALightScheme()
{
    MainWindowFixture plain;
    const auto white = plain.open();
    QCOMPARE(white->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(control<QLabel>(*white, "Label2")->palette().color(QPalette::WindowText),
             QColor(Qt::black));

    MainWindowFixture skinned;
    QVERIFY(skinned.installSkin(QFINDTESTDATA("../../../resources/x/o.cjs")));
    const auto face = skinned.open();
    const QPalette system = QApplication::palette();
    QCOMPARE(face->palette().color(QPalette::Window), system.color(QPalette::Button));
    QCOMPARE(control<QGroupBox>(*face, "Frame1")->palette().color(QPalette::WindowText),
             system.color(QPalette::ButtonText));
    auto* start = control<QPushButton>(*face, "PushButton2");
    face->show();
    QVERIFY(QTest::qWaitForWindowExposed(face.get()));
    const QImage drawn = start->grab().toImage();
    const QRgb middle = drawn.pixel(8, drawn.height() / 2);
    QVERIFY2(luminance(middle) > 0.6, "the skin's light button face");
}

QTEST_MAIN(MainWindowColoursTest)
#include "tst_mainwindowcolours.moc"
