#pragma once

#include <QScrollArea>

// A strip that scrolls sideways only and is as tall as what it shows, with room for the scroll bar under it: a
// row of chips, or a grid of cells wider than its column.
class SidewaysScroll : public QScrollArea
{
public:
    explicit SidewaysScroll(QWidget *parent = nullptr);

    // Shows `content` (none: nothing) in place of what the strip held, which goes later: this may run from one
    // of its own widgets.
    void replaceContent(QWidget *content);
    // Fixes the height to `contentHeight` and the scroll bar's under it.
    void fitHeight(int contentHeight);
};
