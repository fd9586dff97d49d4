#pragma once

#include <QList>
#include <QWidget>

// A grid of a fixed number of columns whose cells keep a width-to-height ratio, taking its natural height
// for the width it is given (it never scrolls by itself).
class TileGrid : public QWidget
{
public:
    TileGrid(int columns, double aspect, int spacing, QWidget *parent = nullptr);

    // Caps the cell height on wide windows, where cells of the given ratio would be mostly empty.
    void setMaximumCellHeight(int height) { m_maxCellHeight = height; updateGeometry(); }

    void addTile(QWidget *tile);
    const QList<QWidget *> &tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double cellWidth(int width) const;
    double cellHeight(int width) const;
    int rows() const;

    int m_columns;
    double m_aspect;
    int m_spacing;
    int m_maxCellHeight = 0;
    QList<QWidget *> m_tiles;
};
