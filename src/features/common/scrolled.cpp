#include "features/common/scrolled.h"

#include <QScrollArea>
#include <QString>

QScrollArea *scrolledColumn(QWidget *content, QWidget *parent, const QString &objectName)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}
