/*
 * The text bar also sends its text to the accessible description. The adapter keeps the run's raw
 * value and clamps only what the bar shows.
 */
#include "app/window/textprogressbar.h"

namespace pantilo {

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void TextProgressBar::setFormat(const QString& text)
{
    QProgressBar::setFormat(text);
    setAccessibleDescription(text);
}

void ProgressBarAdapter::setMaximum(int maximum)
{
    m_bar.setMaximum(maximum);
    showValue();
}

void ProgressBarAdapter::setValue(int value)
{
    m_value = value;
    showValue();
}

void ProgressBarAdapter::showValue()
{
    // With maximum 10 and value 12, the bar shows 10 while value() still answers 12.
    m_bar.setValue(qBound(m_bar.minimum(), m_value, m_bar.maximum()));
}

} // namespace pantilo
