#pragma once

#include <QList>
#include <QWidget>
#include <memory>

// A grid of a fixed number of columns whose cells keep a width-to-height ratio, taking its natural height
// for the width it is given (it never scrolls by itself).
class TileGrid : public QWidget
{
public:
    TileGrid(int columns, double aspect, int spacing, QWidget *parent = nullptr);
    ~TileGrid() override;

    // Caps the cell height on wide windows, where cells of the given ratio would be mostly empty.
    void setMaximumCellHeight(int height);

    void addTile(QWidget *tile);
    const QList<QWidget *> &tiles() const;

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

    struct Parts;
    std::unique_ptr<Parts> m;
};
