/*
 * Swaps a push button between its idle and busy texts.
 */
#include "features/common/busy_button.h"

BusyButton::BusyButton(const QString &text, const QString &busyText, QWidget *parent)
    : QPushButton(text, parent), m_text(text), m_busyText(busyText)
{
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? m_busyText : m_text);
    setEnabled(!busy);
}

void BusyButton::setIdleText(const QString &text)
{
    m_text = text;
    // While busy the text is only stored; setBusy(false) shows it later.
    if (!m_busy)
        setText(text);
}
