#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The timed message at the bottom of a window. Screens reach their window's bar through showMessage, so a
// message outlives the screen that raised it.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShortMs = 2000;
    static constexpr int kDefaultMs = 4000;

    explicit MessageBar(QWidget *parent = nullptr);
    void showText(const QString &text, int durationMs = kDefaultMs);
    QString text() const;

private:
    QLabel *m_label;
    QTimer *m_timer;
};

// Shows `text` in the message bar of the window that holds `from`; nothing when it has none.
void showMessage(QWidget *from, const QString &text, int durationMs = MessageBar::kDefaultMs);
