/*
 * Empties a layout from the front, clearing a nested layout before the item that holds it is
 * deleted.
 */
#include "features/common/layout_items.h"

#include <QLayout>
#include <QWidget>

void clearLayoutItems(QLayout *layout, WidgetDeletion deletion, const QWidget *keep)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clearLayoutItems(inner, deletion, keep);
        if (QWidget *widget = item->widget(); widget && widget != keep) {
            if (deletion == WidgetDeletion::later) {
                widget->hide();
                widget->setParent(nullptr); // out of the screen's children at once
                widget->deleteLater();
            } else {
                delete widget;
            }
        }
        // `takeAt` gives up ownership, so the item is deleted here even when its widget is kept.
        delete item;
    }
}
