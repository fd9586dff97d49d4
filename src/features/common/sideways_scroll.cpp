/*
 * Sets up a frameless, sideways-only scroll area whose content can be swapped and whose height is
 * fixed by the caller.
 */
#include "features/common/sideways_scroll.h"

#include <QScrollBar>

SidewaysScroll::SidewaysScroll(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void SidewaysScroll::replaceContent(QWidget *content)
{
    if (QWidget *old = takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (content)
        setWidget(content);
}

void SidewaysScroll::fitHeight(int contentHeight)
{
    // Space for the bar is reserved even while it is hidden, so its appearance never covers the
    // content.
    setFixedHeight(contentHeight + horizontalScrollBar()->sizeHint().height() + 4);
}
