/*
 * Wraps a widget in a frameless scroll area.
 */
#include "features/common/scrolled.h"

#include <QFrame>
#include <QScrollArea>

QScrollArea *scrolledArea(QWidget *content, QWidget *parent, ScrollWay way)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Resizable content follows the viewport; otherwise it keeps its own size.
    area->setWidgetResizable(way == ScrollWay::down);
    area->setWidget(content);
    return area;
}
