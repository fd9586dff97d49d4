#pragma once

class QScrollArea;
class QWidget;

// How scrolled content meets its area: a column takes the area's width and scrolls down; a grid keeps its own
// size and scrolls both ways when it is wider or taller than its place.
enum class ScrollWay
{
    down,
    bothWays,
};

// A frameless scroll area in `parent` over `content`, which it takes.
QScrollArea *scrolledArea(QWidget *content, QWidget *parent, ScrollWay way = ScrollWay::down);
