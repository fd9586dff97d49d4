#include "app/app_style.h"

#include <QComboBox>
#include <QEvent>

AppStyle::AppStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (!qobject_cast<QComboBox *>(widget))
        return;
    // A drop-down takes the focus from a click or Tab, never from the wheel passing over it.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
}

void AppStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool AppStyle::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turned over a drop-down without the focus goes on to the page beneath (left unaccepted, the
    // application hands it to the parents), the drop-down keeping its choice.
    if (event->type() == QEvent::Wheel && !static_cast<QWidget *>(watched)->hasFocus()) {
        event->ignore();
        return true;
    }
    return QProxyStyle::eventFilter(watched, event);
}
