#pragma once

#include "features/common/icons.h"
#include "features/common/painted_rows.h"

#include <QKeySequence>
#include <QListView>

#include <functional>
#include <vector>

// The painted lists of a page's form (the invoice form's lines, a read bill's item rows): rows painted a row at a
// time, so a list of tens of thousands shows at once, whose box and buttons the mouse, the keyboard and screen
// readers reach as they would widgets.

// A list model over rows its owner holds (a form's lines, a read bill's rows), which outlives the model: the rows
// are read where they are, never copied, and the owner calls reload() after changing them. A row's title is its
// display text and tooltip, its second line is subtitleRole's, and the two together are what screen readers say;
// the list's other roles are the row's own (rowData).
template <class Row>
class BorrowedRowsModel : public QAbstractListModel
{
public:
    // The role of a row's second line; a list's own roles follow it.
    static constexpr int subtitleRole = Qt::UserRole + 1;

    explicit BorrowedRowsModel(const std::vector<Row> &rows, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_rows(rows)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const Row *row = rowAt(index);
        if (!row)
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return title(*row);
        if (role == subtitleRole)
            return subtitle(*row);
        if (role == Qt::AccessibleTextRole)
            return title(*row) + QStringLiteral(", ") + subtitle(*row);
        return rowData(*row, index.row(), role);
    }
    const std::vector<Row> &rows() const { return m_rows; }
    // The rows were added, removed, replaced or edited: the list reads them again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

protected:
    virtual QString title(const Row &row) const = 0;
    virtual QString subtitle(const Row &row) const = 0;
    // The value of `role` for `row`, at `position` in the rows.
    virtual QVariant rowData(const Row &row, int position, int role) const = 0;
    // The row `index` stands for; none for an index outside the rows.
    const Row *rowAt(const QModelIndex &index) const
    {
        return index.isValid() && index.row() < int(m_rows.size()) ? &m_rows[size_t(index.row())] : nullptr;
    }

private:
    const std::vector<Row> &m_rows;
};

// A button painted at the right of every row: its name is its tooltip, its entry in the row's menu and what screen
// readers call it; its key, when it has one, triggers it on the current row.
struct RowButton
{
    QString name;
    Glyph glyph = Glyph::more;
    QKeySequence key{};
};

// The list. Framed as the page's cards are, it is as tall as its rows up to the height its page gives it, and
// scrolls inside beyond that. A row may lead with a box (a row the model makes Qt::ItemIsUserCheckable, ticked by
// Qt::CheckStateRole) and end with buttons (setButtons). They are reached:
// - by the mouse: a click on the box ticks or unticks it, one on a button triggers it, one elsewhere on a row
//   opens the row where rows open (setRowsOpen), each only where the press and its release fall on the same row
//   and part; a double click on the box ticks twice, as on a check box, and on a row or button counts once. The
//   button under the pointer is shaded and tells its name; a right click opens the row's menu of its buttons;
// - by the keyboard: the arrows, Page Up/Down, Home and End move between rows; Right moves onto the current row's
//   buttons and on, Left back towards the row, and Up and Down keep to the same button; Enter or Space on a button
//   triggers it, Enter on a row opens it where rows open, Space ticks or unticks its box, a button's key triggers it
//   on the current row, Esc on a button goes back to the row, and the menu key or Shift+F10 opens the row's menu.
//   Where rows open, Enter never goes on to the form around the list, where it would save;
// - by screen readers: the list, each row (its name from Qt::AccessibleTextRole, checked or not, its action: open
//   or tick) and each of its buttons (a push button by its name, with its press action) are accessible objects.
class PaintedRowList : public QListView
{
    Q_OBJECT
public:
    // No button of the row: the row itself.
    static constexpr int kRowItself = -1;

    // A list named `objectName` over `model`; `moreStyle` adds to its style sheet.
    PaintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent = nullptr,
                   const QString &moreStyle = {});
    ~PaintedRowList() override;

    void setButtons(std::vector<RowButton> buttons);
    const std::vector<RowButton> &buttons() const { return m_buttons; }
    // Whether every row leads with a box (rows the model makes Qt::ItemIsUserCheckable); off until set.
    void setBoxes(bool boxes);
    // Whether a click on a row or Enter on it opens the row (rowActivated); off until set.
    void setRowsOpen(bool open) { m_rowsOpen = open; }
    bool rowsOpen() const { return m_rowsOpen; }
    // The most the list may take in height; it is shorter when its rows need less.
    void setHeightLimit(int limit);

    // Runs `replace`, which changes the model's rows, keeping the list where it was scrolled to and its current row
    // at its place (the last when that was past the end; the first when there was none), then fits the list's height
    // to its rows.
    void replacingRows(const std::function<void()> &replace);

    // Where a row's parts stand, in viewport coordinates: its box (an empty rectangle without one) and its buttons.
    QRect boxRect(int row) const;
    QRect buttonRect(int row, int button) const;
    // The button of `row` at `pos` (viewport coordinates), or kRowItself.
    int buttonAt(int row, const QPoint &pos) const;
    // The width of the column of boxes at the left of every row.
    int boxColumnWidth() const;
    // The room a row's texts have in a row `width` wide, between its box and its buttons.
    int textWidth(int width) const;
    // The button of the current row the keyboard is on, or kRowItself.
    int focusedButton() const { return m_focusedButton; }
    void setFocusedButton(int button);
    // What a button or the row's own action does, as a click, a key, a menu or a screen reader does it.
    void triggerButton(int row, int button);
    void activateRow(int row);
    void toggleRow(int row);
    // Whether `row` has a box (its model item is user-checkable), and whether it is ticked.
    bool hasBox(int row) const;
    bool isTicked(int row) const;

signals:
    void rowActivated(int row);
    void buttonTriggered(int row, int button);

protected:
    // The row's parts: the box, a button, the rest of the row.
    enum class Part
    {
        none,
        box,
        button,
        row,
    };
    // Called when the width changed, or the font or the style (`lookChanged`), before the list fits its height: a
    // list whose rows' height follows the width or the font (wrapped texts) measures here, and lays its rows out
    // again when their height changed.
    virtual void measure(bool lookChanged) { Q_UNUSED(lookChanged); }
    // Gives the list the height of its rows up to its limit: a longer list takes the limit, with at least three rows
    // shown before it scrolls. Only the rows up to the limit are measured.
    void fitHeight();

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class PaintedListRowDelegate;
    struct Hit
    {
        int row = -1;
        Part part = Part::none;
        int button = kRowItself;
        bool operator==(const Hit &) const = default;
    };
    Hit hitAt(const QPoint &pos) const;
    // A key that acts on the current row; false when the key is not the list's.
    bool rowKey(QKeyEvent *event, int row);
    void openMenu(int row, const QPoint &globalPos);
    void setHover(const Hit &hover);
    // Tells screen readers which part of the list has the keyboard.
    void sayFocus() const;

    std::vector<RowButton> m_buttons;
    bool m_boxes = false;
    bool m_rowsOpen = false;
    // The room above and below a row's texts, as its delegate paints them.
    int m_margin = 0;
    int m_heightLimit = 0;
    int m_focusedButton = kRowItself;
    // Where a left press went down, so that only its release on the same part counts as a click.
    Hit m_pressed;
    Hit m_hover;
};

// Paints a PaintedRowList's row: the view's own backdrop, the box, the buttons (the one under the pointer shaded, the
// keyboard's framed) and the divider under every row but the last. A list's delegate paints its texts between them.
class PaintedListRowDelegate : public PaintedRowDelegate
{
public:
    // `margin`: the room above and below a row's texts.
    PaintedListRowDelegate(PaintedRowList *list, int margin);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // How tall the row's texts are.
    virtual int textHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
    // Paints the row's texts into `area`, with `ink`'s colours.
    virtual void paintTexts(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                            const QRect &area, const RowInk &ink) const = 0;
    // Paints `text` on one line at `*y` across `area` in `font` and `colour`, cut with an ellipsis, and moves `*y`
    // under it by `spacing` more.
    static void paintLine(QPainter *painter, const QRect &area, int *y, const QString &text, const QFont &font,
                          const QColor &colour, int spacing);
    PaintedRowList *list() const { return m_list; }
    // The item view's own check box drawn by it: this delegate paints the row's box itself.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    PaintedRowList *m_list;
    int m_margin;
};
