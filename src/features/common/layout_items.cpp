#include "features/common/layout_items.h"

#include <QLayout>
#include <QWidget>

void clearLayoutItems(QLayout *layout, WidgetDeletion deletion)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (deletion == WidgetDeletion::later) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
        } else {
            delete item->widget();
        }
        delete item;
    }
}
