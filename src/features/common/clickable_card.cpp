/*
 * Runs a callback on a left-button release and makes round badges with a letter.
 */
#include "features/common/clickable_card.h"

#include "core/format/format.h"

#include <QMouseEvent>

ClickableCard::ClickableCard(std::function<void()> onClick, QWidget *parent)
    : QFrame(parent), m_onClick(std::move(onClick))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the card still delivers its release here, with a position outside
    // rect(), and so does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick();
}

QLabel *initialAvatar(const QString &name, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *avatar = new QLabel(parent);
    // Keeps a name from being read as rich text.
    avatar->setTextFormat(Qt::PlainText);
    avatar->setText(initial(name));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 20px in the style is half this side, which makes the square a circle; change
    // both together.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 600; "
                                         "font-size: 13pt;")
                              .arg(background.name(), foreground.name()));
    return avatar;
}
