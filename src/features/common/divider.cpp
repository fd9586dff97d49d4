/*
 * Makes a flat horizontal line as a child of the given parent; without a name its object name
 * stays empty.
 */
#include "features/common/divider.h"

#include <QFrame>

QFrame *divider(QWidget *parent, const QString &objectName)
{
    auto *line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
