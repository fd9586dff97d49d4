#include "features/dashboard/tile_grid.h"

#include <QResizeEvent>

#include <cmath>

TileGrid::TileGrid(int columns, double aspect, int spacing, QWidget *parent)
    : QWidget(parent), m_columns(columns), m_aspect(aspect), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    updateGeometry();
}

double TileGrid::cellWidth(int width) const { return (width - m_spacing * (m_columns - 1)) / double(m_columns); }

double TileGrid::cellHeight(int width) const
{
    const double h = cellWidth(width) / m_aspect;
    return m_maxCellHeight > 0 ? std::min<double>(h, m_maxCellHeight) : h;
}

int TileGrid::rows() const { return (int(m_tiles.size()) + m_columns - 1) / m_columns; }

int TileGrid::heightForWidth(int width) const
{
    const int n = rows();
    if (n == 0)
        return 0;
    return int(std::ceil(n * cellHeight(width) + (n - 1) * m_spacing));
}

QSize TileGrid::sizeHint() const { return {480, heightForWidth(480)}; }

QSize TileGrid::minimumSizeHint() const { return {m_columns * 40, 0}; }

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double w = cellWidth(event->size().width());
    const double h = cellHeight(event->size().width());
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int column = i % m_columns;
        const int x = int(std::round(column * (w + m_spacing)));
        const int y = int(std::round(row * (h + m_spacing)));
        const int right = int(std::round(column * (w + m_spacing) + w));
        const int bottom = int(std::round(row * (h + m_spacing) + h));
        m_tiles[i]->setGeometry(x, y, right - x, bottom - y);
    }
}
