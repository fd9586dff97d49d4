/*
 * Lays tiles out row by row in equal cells whose height follows from the width. Layouts ask
 * heightForWidth() for the room needed, and resizeEvent() places the tiles with the same cell
 * sizes, so the two agree. The cell formulas divide by the column count and the aspect, so neither
 * may be zero.
 */
#include "features/dashboard/tile_grid.h"
#include "features/common/screen_parts.h"

#include <QResizeEvent>

#include <cmath>

struct TileGrid::Parts
{
    int columns;
    double aspect;
    int spacing;
    // Zero means no cap.
    int maxCellHeight = 0;
    QList<QWidget *> tiles{};
};

TileGrid::TileGrid(int columns, double aspect, int spacing, QWidget *parent)
    : QWidget(parent), m(new Parts{.columns = columns, .aspect = aspect, .spacing = spacing})
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TileGrid::~TileGrid()
{
    deleteChildrenFirst(this);
}

void TileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m->tiles.append(tile);
    updateGeometry();
}

// With 4 columns, spacing 12 and width 480 a cell is (480 - 36) / 4 = 111 wide.
double TileGrid::cellWidth(int width) const { return (width - m->spacing * (m->columns - 1)) / double(m->columns); }

double TileGrid::cellHeight(int width) const
{
    const double h = cellWidth(width) / m->aspect;
    return m->maxCellHeight > 0 ? std::min<double>(h, m->maxCellHeight) : h;
}

// Rounds up, so 5 tiles in 2 columns take 3 rows.
int TileGrid::rows() const { return (int(m->tiles.size()) + m->columns - 1) / m->columns; }

int TileGrid::heightForWidth(int width) const
{
    const int n = rows();
    if (n == 0)
        return 0;
    return int(std::ceil(n * cellHeight(width) + (n - 1) * m->spacing));
}

QSize TileGrid::sizeHint() const { return {480, heightForWidth(480)}; }
QSize TileGrid::minimumSizeHint() const { return {m->columns * 40, 0}; }

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double w = cellWidth(event->size().width());
    const double h = cellHeight(event->size().width());
    for (int i = 0; i < m->tiles.size(); ++i) {
        const int row = i / m->columns;
        const int column = i % m->columns;
        const int x = int(std::round(column * (w + m->spacing)));
        const int y = int(std::round(row * (h + m->spacing)));
        // Both edges are rounded from exact positions and the size is their difference, so
        // rounding errors do not add up across the grid.
        const int right = int(std::round(column * (w + m->spacing) + w));
        const int bottom = int(std::round(row * (h + m->spacing) + h));
        m->tiles[i]->setGeometry(x, y, right - x, bottom - y);
    }
}

void TileGrid::setMaximumCellHeight(int height)
{
    m->maxCellHeight = height;
    updateGeometry();
}

const QList<QWidget *> &TileGrid::tiles() const { return m->tiles; }
