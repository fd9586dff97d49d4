#pragma once

#include <QFrame>
#include <QLabel>

#include <functional>

// A frame that reacts to a left click anywhere on it, with a pointing-hand cursor: list rows and cards.
class ClickableCard : public QFrame
{
public:
    explicit ClickableCard(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};

// A round 40-point badge with the first letter of a name ("?" when it is empty).
QLabel *initialAvatar(const QString &name, const QColor &background, const QColor &foreground, QWidget *parent);
