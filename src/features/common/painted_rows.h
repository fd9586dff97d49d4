#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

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
    // More rows after the last (a list read a page at a time).
    void appendRows(std::vector<Row> more)
    {
        if (more.empty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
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

// `text` on at most `lines` lines of `width` in `font`, broken at a word where it can be, the last line cut with an
// ellipsis when the text goes on: a row's wrapped text, measured only for the rows painted.
QStringList rowTextLines(const QString &text, const QFont &font, int width, int lines);

// The role by which a row names the entry it stands for (a voucher, an item, an account), the same in every read
// of the rows; invalid for a row that stands for none. A number (qlonglong) or a text.
constexpr int rowKeyRole = Qt::UserRole + 90;

// Runs `replace`, which gives `view` new rows, and scrolls the view back to where it was before anything is
// painted: rows read again after a save keep the user's place. The current row stays on its entry wherever that
// has moved (found by rowKeyRole, in a tree too); when the entry is gone no row is current, so Enter opens
// nothing else. A model without keys keeps the current row by its position.
void keepingPlace(QAbstractItemView *view, const std::function<void()> &replace);

// A frameless list named `objectName` over `model`, single selection, whose rows are not edited in place and are
// all of one height; the caller sets the delegate that paints them.
QListView *paintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent);
// Makes `list` such a list.
void setUpPaintedRowList(QListView *list, const QString &objectName);
// The lists of a page's form, framed among its cards, with a box and buttons a row: painted_row_list.h.

// ---- Painted tables: rows of cells under column headings, painted like the lists above.

// A column of a painted table: its heading, whether it holds numbers (right-aligned, never cut), a fixed width
// (none: as wide as its widest text) and whether it takes the width the columns leave over.
struct TableColumn
{
    QString title;
    bool number = false;
    std::optional<int> width = std::nullopt;
    bool stretch = false;
};

// One row of a painted table: its cells as shown, and what opening it opens (an account, a voucher), which is
// also its key (rowKeyRole).
struct TableRow
{
    QStringList cells;
    std::optional<int64_t> opens = std::nullopt;
};

class TableRowsModel : public RowsModel<TableRow>
{
public:
    using RowsModel::RowsModel;
    // The first cell as the display text, all of them for accessibility.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// A table whose rows are painted: the headings stay on top while the rows scroll, the columns are as wide as
// their texts (a table narrower than them scrolls sideways), and a cut text shows whole as a tooltip. Rows are
// replaced whole; tens of thousands cost no more than their texts.
class PaintedTable : public QListView
{
    Q_OBJECT
public:
    explicit PaintedTable(const QString &objectName, QWidget *parent = nullptr);

    void setColumns(std::vector<TableColumn> columns);
    const std::vector<TableColumn> &columns() const { return m_columns; }
    void setRows(std::vector<TableRow> rows);
    // The same, staying where the table was scrolled to (its rows read again after a save).
    void replaceRows(std::vector<TableRow> rows);
    const std::vector<TableRow> &rows() const { return m_model->rows(); }
    // The cells of `column` read as links (the link colour); a click on one opens its row.
    void setLinkColumn(int column);
    int linkColumn() const { return m_linkColumn; }
    // As tall as its headings and all its rows, for a table inside a page that scrolls as a whole.
    void setFitToRows(bool fit);
    // Where a cell stands in the view's viewport.
    QRect cellRect(int row, int column) const;
    // The columns' edges in a row `width` wide starting at x = 0.
    std::vector<std::pair<int, int>> columnSpans(int width) const;
    // The width the columns need, margins included.
    int naturalWidth() const;
    int headingHeight() const;

signals:
    // A row with something to open was clicked on its link, or activated (Enter).
    void rowOpened(int row);

protected:
    void updateGeometries() override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();
    void fitHeight();

    class Heading;
    TableRowsModel *m_model = nullptr;
    Heading *m_heading = nullptr;
    std::vector<TableColumn> m_columns;
    std::vector<int> m_widths; // each column's width before any spare width is shared
    int m_linkColumn = -1;
    bool m_fit = false;
};
