#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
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
    // The message with one text button beside it ("Create"); pressing it hides the bar and runs `action`.
    void showAction(const QString &text, const QString &actionText, std::function<void()> action, int durationMs);
    QString text() const;

private:
    QLabel *m_label;
    QPushButton *m_action = nullptr;
    std::function<void()> m_onAction;
    QTimer *m_timer;
};

// Shows `text` in the message bar of the window that holds `from`; nothing when it has none.
void showMessage(QWidget *from, const QString &text, int durationMs = MessageBar::kDefaultMs);
// The same with an action button.
void showMessageAction(QWidget *from, const QString &text, const QString &actionText, std::function<void()> action,
                       int durationMs);
