#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <vector>

class QListView;
class QPainter;

// What the painted rows of the long lists share: rows are painted by a delegate, never made of widgets, so a
// list of tens of thousands shows its first page at once.

// A list model over a vector of rows, replaced whole.
template <class Row>
class RowsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<Row> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

protected:
    // The row `index` stands for; none for an index outside the rows.
    const Row *rowAt(const QModelIndex &index) const
    {
        return index.isValid() && index.row() < int(m_rows.size()) ? &m_rows[size_t(index.row())] : nullptr;
    }

    std::vector<Row> m_rows;
};

// The colours a painted row's text takes: the highlighted text's on a selected row.
struct RowInk
{
    bool selected = false;
    QColor text;
    QColor secondary;
};

class PaintedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // How much of the view's own item a row keeps: its panel (hover, selection), or also the focus frame.
    enum class Backdrop { panel, panelAndFocus };
    // Paints the view's own background of the row and says which colours its text takes.
    RowInk paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                           Backdrop backdrop = Backdrop::panel) const;
    // The thin divider under every row.
    static void paintDivider(QPainter *painter, const QStyleOptionViewItem &option);
};

// A frameless list named `objectName` over `model`, single selection, whose rows are not edited in place and are
// all of one height; the caller sets the delegate that paints them.
QListView *paintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent);
