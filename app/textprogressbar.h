#pragma once

#include "engine/host/splithost.h"

#include <QProgressBar>

namespace pantilo {

// A progress bar whose format string is its text, drawn as it is: a file name such as
// "100%p.jpg" is not taken for Qt's %p, %v and %m placeholders.
class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);
    QString text() const override { return format(); }
};

// The bar as the split run drives it. The run's value may lie above the maximum, which
// QProgressBar refuses; the value is kept here and the bar shows itself full.
class ProgressBarAdapter : public ProgressBar {
public:
    explicit ProgressBarAdapter(QProgressBar& bar) : m_bar(bar), m_value(bar.value()) {}

    int maximum() const override { return m_bar.maximum(); }
    void setMaximum(int maximum) override;
    int value() const override { return m_value; }
    void setValue(int value) override;
    QString text() const override { return m_bar.format(); }
    void setText(const QString& text) override { m_bar.setFormat(text); }

private:
    void showValue();

    QProgressBar& m_bar;
    int m_value;
};

} // namespace pantilo
