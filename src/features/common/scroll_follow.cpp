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
                         guard->ensureWidgetVisible(now, 16, 24);
                     });
}
