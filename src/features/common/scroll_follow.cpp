#include "features/common/scroll_follow.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>

void followFocus(QScrollArea *area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [guard = QPointer<QScrollArea>(area)](QWidget *, QWidget *now) {
                         if (!guard || !now || !guard->widget() || !guard->widget()->isAncestorOf(now))
                             return;
                         // A widget a press of the mouse gave the focus to is under the pointer, in view: moving the
                         // page would take it from under the pointer before the release, and the click would land
                         // elsewhere (on another row of a list, off a button).
                         if (QGuiApplication::mouseButtons() != Qt::NoButton)
                             return;
                         guard->ensureWidgetVisible(now, 16, 24);
                     });
}
