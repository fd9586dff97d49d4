/*
 * Makes the style evaluate a widget afresh by unpolishing and polishing it.
 */
#include "features/common/restyle.h"

#include <QStyle>
#include <QWidget>

void restyle(QWidget *widget, bool children)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    if (children) {
        // findChildren searches recursively, so deeper descendants are included.
        for (QWidget *child : widget->findChildren<QWidget *>()) {
            child->style()->unpolish(child);
            child->style()->polish(child);
        }
    }
    widget->update();
}
