#pragma once

#include "engine/host/splithost.h"

#include <QProgressBar>

namespace pantilo {

// A progress bar whose format string is its text, drawn as it is: a file name such as
// "100%p.jpg" is not taken for Qt's %p, %v and %m placeholders. The text is also the bar's
// accessible description, so a screen reader says "Processing: holiday.jpg".
class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);
    QString text() const override { return format(); }
    // Hides QProgressBar::setFormat, which is not virtual, so that every text set through
    // this class reaches the description too.
    void setFormat(const QString& text);
};

// The bar as the split run drives it. The run's value may lie above the maximum, which
// QProgressBar refuses; the value is kept here and the bar shows itself full.
class ProgressBarAdapter : public ProgressBar {
public:
    explicit ProgressBarAdapter(TextProgressBar& bar) : m_bar(bar), m_value(bar.value()) {}

    int maximum() const override { return m_bar.maximum(); }
    void setMaximum(int maximum) override;
    int value() const override { return m_value; }
    void setValue(int value) override;
    QString text() const override { return m_bar.format(); }
    void setText(const QString& text) override { m_bar.setFormat(text); }

private:
    void showValue();

    TextProgressBar& m_bar;
    int m_value;
};

} // namespace pantilo
