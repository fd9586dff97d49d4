#pragma once

#include <QList>
#include <QWidget>

// A grid of a fixed number of columns whose cells keep a width-to-height ratio, taking its natural height
// for the width it is given (it never scrolls by itself).
class TileGrid : public QWidget
{
public:
    TileGrid(int columns, double aspect, int spacing, QWidget *parent = nullptr);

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
    int rows() const;

    int m_columns;
    double m_aspect;
    int m_spacing;
    QList<QWidget *> m_tiles;
};
