#pragma once

#include <QPushButton>

// A button that is disabled and shows its busy text while its work runs.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    BusyButton(const QString &text, const QString &busyText, QWidget *parent = nullptr);
    void setBusy(bool busy);
    // The text shown while idle (a total that follows the form).
    void setIdleText(const QString &text);
    bool isBusy() const { return m_busy; }

private:
    QString m_text;
    QString m_busyText;
    bool m_busy = false;
};
