/*
 * Draws long lists and tables by delegate and keeps the user's place when their rows are replaced.
 * A PaintedTable holds its rows in a TableRowsModel; a change of columns, rows, font or style runs
 * measure(), which sets one natural width per column. From these, columnSpans() works out the
 * column edges that the headings, the row delegate, the tooltips and the click test share, so
 * text, colour and hit areas line up. The heading strip stands in a top margin of the viewport and
 * follows the horizontal scroll bar. Clicks on the link column and the Enter key end in rowOpened.
 */
#include "features/common/painted_rows.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// A table's margin at each side of a row and the space between its columns.
constexpr int kTableMargin = 12;
constexpr int kColumnSpacing = 14;
// Of the texts of a column, those this much shorter than its longest are not measured: the widest text is
// among the longest, and a table of many thousand rows measures a few per column.
constexpr int kMeasuredShortfall = 2;
// Stops the measuring when very many cells are about as long as the longest, as in a column of
// equally long codes.
constexpr int kMeasuredPerColumn = 64;

} // namespace

RowInk PaintedRowDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index, Backdrop backdrop) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // initStyleOption has just filled these from the model; emptied, they leave the style only the
    // backdrop to paint, and the delegate draws the texts itself.
    opt.text.clear();
    opt.icon = {};
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    // The primitive is the panel alone. The full item control adds the focus frame, and with no
    // text or icon it draws no content over the row.
    if (backdrop == Backdrop::panel)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    else
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    RowInk ink;
    ink.selected = option.state & QStyle::State_Selected;
    ink.text = option.palette.color(ink.selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the secondary text gives up its placeholder colour, which is not chosen to
    // be read on the highlight.
    ink.secondary = ink.selected ? ink.text : option.palette.color(QPalette::PlaceholderText);
    return ink;
}

// Leaves its own pen set on the painter, so a caller that draws on afterwards must save and
// restore. The line is the last pixel row inside the item's rectangle.
void PaintedRowDelegate::paintDivider(QPainter *painter, const QStyleOptionViewItem &option)
{
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
}

// Gives one line when the text fits or `lines` is below 2, otherwise two: the first as the layout
// breaks it, the second holding the rest, elided. A larger `lines` still gives two.
QStringList rowTextLines(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics fm(font);
    if (lines < 2 || fm.horizontalAdvance(text) <= width)
        return {fm.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word wider than the row is broken inside, where plain word wrapping would let it
    // run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    // The length counts the spaces at the break too, so both halves are trimmed: neither ends nor
    // starts with a gap.
    const int taken = first.textLength();
    return {text.left(taken).trimmed(), fm.elidedText(text.mid(taken).trimmed(), Qt::ElideRight, width)};
}

void keepingPlace(QAbstractItemView *view, const std::function<void()> &replace)
{
    const int x = view->horizontalScrollBar()->value();
    const int y = view->verticalScrollBar()->value();
    // The key is read before `replace` runs, because a model reset makes this index invalid.
    const QModelIndex was = view->currentIndex();
    const QVariant key = was.isValid() ? was.data(rowKeyRole) : QVariant();
    // A row number below a parent means nothing without that parent, so only a top-level row can
    // be found again by position. With no current row this is -1 as well.
    const int current = was.parent().isValid() ? -1 : was.row();
    replace();
    // The layout runs now, not later, because a scroll bar clamps its value to its range, and that
    // range must already be the new rows' when the old values are set below.
    view->doItemsLayout();
    QAbstractItemModel *model = view->model();
    if (key.isValid()) {
        // An empty model has no first index to start the search from. The search stops at its
        // first hit.
        const QModelIndexList found = model->rowCount() == 0
                                          ? QModelIndexList()
                                          : model->match(model->index(0, 0), rowKeyRole, key, 1,
                                                         Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
        if (!found.isEmpty())
            view->setCurrentIndex(found.first());
        else if (view->selectionModel())
            view->selectionModel()->clear();
    } else if (current >= 0 && current < model->rowCount()) {
        view->setCurrentIndex(model->index(current, 0));
    }
    // Set last, since making an index current can scroll the view to it.
    view->horizontalScrollBar()->setValue(x);
    view->verticalScrollBar()->setValue(y);
}

QListView *paintedRowList(const QString &objectName, QAbstractItemModel *model, QWidget *parent)
{
    auto *list = new QListView(parent);
    setUpPaintedRowList(list, objectName);
    // The list belongs to `parent`, but a view does not take ownership of its model, so the caller
    // keeps the model alive.
    list->setModel(model);
    return list;
}

void setUpPaintedRowList(QListView *list, const QString &objectName)
{
    list->setObjectName(objectName);
    // The view takes one row's size for all, so it need not ask for thousands; a delegate used
    // here must give every row the same height.
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
}

// ---- painted tables

QVariant TableRowsModel::data(const QModelIndex &index, int role) const
{
    const TableRow *row = rowAt(index);
    if (!row)
        return {};
    // value(0) gives an empty text for a row without cells, where indexing would go out of bounds.
    if (role == Qt::DisplayRole)
        return row->cells.value(0);
    if (role == Qt::AccessibleTextRole)
        return row->cells.join(QStringLiteral(", "));
    // A row that opens nothing falls through to an invalid value, which makes keepingPlace go by
    // position instead.
    if (role == rowKeyRole && row->opens)
        return QVariant::fromValue<qlonglong>(*row->opens);
    return {};
}

// The headings above the rows, moved sideways with them.
class PaintedTable::Heading : public QWidget
{
public:
    explicit Heading(PaintedTable *table) : QWidget(table), m_table(table)
    {
        setObjectName(QStringLiteral("tableHeadings"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int offset = m_table->horizontalScrollBar()->value();
        // The list makes its rows at least as wide as the viewport and as their size hint, which
        // is naturalWidth(), so the same maximum here puts each title over its column. With a
        // viewport of 300 and a natural width of 420, both use 420.
        const auto spans = m_table->columnSpans(std::max(m_table->viewport()->width(), m_table->naturalWidth()));
        QStyleOptionHeader section;
        section.initFrom(this);
        section.rect = rect();
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &section, &painter, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        for (size_t c = 0; c < spans.size(); ++c) {
            const TableColumn &column = m_table->columns()[c];
            const QRect cell(spans[c].first - offset, 0, spans[c].second - spans[c].first, height());
            const QString text =
                column.number ? column.title : fontMetrics().elidedText(column.title, Qt::ElideRight, cell.width());
            painter.drawText(cell, (column.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }

private:
    PaintedTable *m_table;
};

// Paints a table's row: each cell in its column, numbers to the right, texts cut to their column.
class TableRowDelegate : public PaintedRowDelegate
{
public:
    explicit TableRowDelegate(PaintedTable *table) : PaintedRowDelegate(table), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RowInk ink = paintBackground(painter, option, index);
        // A row the table does not hold keeps its background and gets no cells.
        if (index.row() >= int(m_table->rows().size()))
            return;
        const TableRow &row = m_table->rows()[size_t(index.row())];
        // The spans start at x = 0 of the row. Scrolled sideways, option.rect.left() is negative
        // and shifts the cells along.
        const auto spans = m_table->columnSpans(option.rect.width());
        const QFontMetrics fm(option.font);
        painter->save();
        painter->setFont(option.font);
        // A row with fewer cells than there are columns leaves the rest blank.
        for (size_t c = 0; c < spans.size() && c < size_t(row.cells.size()); ++c) {
            const TableColumn &column = m_table->columns()[c];
            const QRect cell(option.rect.left() + spans[c].first, option.rect.top(), spans[c].second - spans[c].first,
                             option.rect.height());
            // The link colour needs both the link column and something to open, the same two
            // conditions a click must meet. A link column of -1 matches no cell.
            const bool link = int(c) == m_table->linkColumn() && row.opens;
            painter->setPen(link && !ink.selected ? option.palette.color(QPalette::Link) : ink.text);
            const QString &text = row.cells[int(c)];
            painter->drawText(cell, (column.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                              column.number ? text : fm.elidedText(text, Qt::ElideRight, cell.width()));
        }
        // Drawn before the restore, since it changes the pen.
        paintDivider(painter, option);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The natural width as hint is what makes a table too narrow for its columns scroll
        // sideways.
        return {m_table->naturalWidth(), QFontMetrics(option.font).height() + 6};
    }

    // A cell cut to its column shows its whole text.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || index.row() >= int(m_table->rows().size()))
            return PaintedRowDelegate::helpEvent(event, view, option, index);
        const TableRow &row = m_table->rows()[size_t(index.row())];
        const auto spans = m_table->columnSpans(option.rect.width());
        // Turns the pointer's place into the row's own coordinates, in which the spans are given;
        // a point in the gap between two columns hits no cell.
        const int x = event->pos().x() - option.rect.left();
        for (size_t c = 0; c < spans.size() && c < size_t(row.cells.size()); ++c) {
            const QString &text = row.cells[int(c)];
            if (x >= spans[c].first && x < spans[c].second &&
                QFontMetrics(option.font).horizontalAdvance(text) > spans[c].second - spans[c].first) {
                QToolTip::showText(event->globalPos(), text, view);
                return true;
            }
        }
        // Takes away the tip of a cell the pointer has left. Returning true keeps the base class
        // from showing a tip of its own.
        QToolTip::hideText();
        return true;
    }

private:
    PaintedTable *m_table;
};

PaintedTable::PaintedTable(const QString &objectName, QWidget *parent) : QListView(parent)
{
    setUpPaintedRowList(this, objectName);
    m_model = new TableRowsModel(this);
    setModel(m_model);
    setItemDelegate(new TableRowDelegate(this));
    // The headings subtract the scroll bar's value as pixels, so the horizontal mode must stay per
    // pixel.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_heading = new Heading(this);
    // The empty qOverload picks the update() without arguments, which lets both signals drop
    // theirs.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_heading, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, m_heading, qOverload<>(&QWidget::update));
}

void PaintedTable::setColumns(std::vector<TableColumn> columns)
{
    // Rows already set are measured again, so setColumns and setRows may come in either order.
    m_columns = std::move(columns);
    measure();
}

void PaintedTable::setRows(std::vector<TableRow> rows)
{
    m_model->setRows(std::move(rows));
    measure();
}

void PaintedTable::replaceRows(std::vector<TableRow> rows)
{
    // keepingPlace runs the function once and before it returns, so capturing `rows` by reference
    // and moving from it holds.
    keepingPlace(this, [&] { setRows(std::move(rows)); });
}

void PaintedTable::setLinkColumn(int column)
{
    m_linkColumn = column;
    // Only the colour changes, not a width, so a repaint is enough.
    viewport()->update();
}

void PaintedTable::setFitToRows(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Ends in fitHeight() when fitting is on, so the new height applies at once.
    updateGeometries();
}

int PaintedTable::headingHeight() const
{
    return fontMetrics().height() + 8;
}

QRect PaintedTable::cellRect(int row, int column) const
{
    // visualRect already counts the scrolling in, so the result can be compared with mouse
    // positions in the viewport.
    const QRect line = visualRect(m_model->index(row));
    const auto spans = columnSpans(line.width());
    if (column < 0 || column >= int(spans.size()))
        return {};
    return QRect(line.left() + spans[size_t(column)].first, line.top(),
                 spans[size_t(column)].second - spans[size_t(column)].first, line.height());
}

// Widths 50, 80 and 60 with the last two stretching need 2 * 12 + 2 * 14 + 190 = 242. In a width
// of 301 the spare 59 splits into 29 and 30, giving the spans 12-62, 76-185 and 199-289, and the
// right margin ends at 301.
std::vector<std::pair<int, int>> PaintedTable::columnSpans(int width) const
{
    std::vector<std::pair<int, int>> spans;
    if (m_widths.empty())
        return spans;
    int natural = 2 * kTableMargin + kColumnSpacing * int(m_widths.size() - 1);
    int stretching = 0;
    for (size_t c = 0; c < m_widths.size(); ++c) {
        natural += m_widths[c];
        stretching += m_columns[c].stretch ? 1 : 0;
    }
    // Never negative: a row too narrow keeps the natural widths. Without a stretching column the
    // spare stays empty at the right.
    const int spare = stretching > 0 ? std::max(0, width - natural) : 0;
    int x = kTableMargin;
    int shared = 0;
    for (size_t c = 0; c < m_widths.size(); ++c) {
        int w = m_widths[c];
        if (m_columns[c].stretch) {
            // The last stretching column takes what an even share leaves over.
            const int share =
                ++shared == stretching ? spare - (spare / stretching) * (stretching - 1) : spare / stretching;
            w += share;
        }
        spans.emplace_back(x, x + w);
        x += w + kColumnSpacing;
    }
    return spans;
}

int PaintedTable::naturalWidth() const
{
    // A width of 0 leaves nothing to share, so the last edge is the natural one.
    const auto spans = columnSpans(0);
    return spans.empty() ? 0 : spans.back().second + kTableMargin;
}

void PaintedTable::measure()
{
    const QFontMetrics fm(font());
    m_widths.assign(m_columns.size(), 0);
    const std::vector<TableRow> &lines = m_model->rows();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const TableColumn &column = m_columns[c];
        // A fixed width stands as given, even when the title is wider.
        if (column.width) {
            m_widths[c] = *column.width;
            continue;
        }
        // Column `c` of a row, without copying it.
        const auto cell = [c](const TableRow &row) -> const QString * {
            return c < size_t(row.cells.size()) ? &row.cells[qsizetype(c)] : nullptr;
        };
        // Counting characters is cheap and picks the candidates; only these are measured in
        // pixels. With a longest text of 20, those of 18 or more are measured and one of 17 is
        // skipped.
        qsizetype longest = 0;
        for (const TableRow &row : lines) {
            if (const QString *text = cell(row))
                longest = std::max(longest, text->size());
        }
        // Starting from the title keeps a column without rows as wide as its heading.
        int widest = fm.horizontalAdvance(column.title);
        int measured = 0;
        for (const TableRow &row : lines) {
            const QString *text = cell(row);
            if (!text || text->size() + kMeasuredShortfall < longest)
                continue;
            widest = std::max(widest, fm.horizontalAdvance(*text));
            if (++measured >= kMeasuredPerColumn)
                break;
        }
        m_widths[c] = widest + 2;
    }
    // The row's width hint depends on these widths, so the items must be laid out again.
    scheduleDelayedItemsLayout();
    updateGeometries();
    viewport()->update();
    m_heading->update();
}

void PaintedTable::updateGeometries()
{
    // The view lays itself out while it is being made, before the headings exist.
    if (!m_heading)
        return QListView::updateGeometries();
    const int heading = headingHeight();
    // Setting margins lays out the viewport, which can lead back into this method; the comparison
    // ends that round.
    if (viewportMargins().top() != heading)
        setViewportMargins(0, heading, 0, 0);
    const QRect area = viewport()->geometry();
    // The viewport's geometry is in the table's coordinates, and the heading is the table's child,
    // so it fits exactly into the margin above.
    m_heading->setGeometry(area.left(), area.top() - heading, area.width(), heading);
    QListView::updateGeometries();
    if (m_fit)
        fitHeight();
}

// Ten rows of 22 under a heading of 24, without a frame, give 244. A table narrower than its
// columns adds the horizontal bar's height, so that the bar does not cover the last row.
void PaintedTable::fitHeight()
{
    const int rows = m_model->rowCount();
    const int rowHeight = rows > 0 ? sizeHintForRow(0) : 0;
    const int sideways = naturalWidth() > width() - 2 * frameWidth() ? horizontalScrollBar()->sizeHint().height() : 0;
    const int height = headingHeight() + rows * rowHeight + 2 * frameWidth() + sideways;
    // A new fixed height resizes the table and updates the geometries again, so an unchanged
    // height is not set twice.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void PaintedTable::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so its own handling of the release is done before a row opens.
    QListView::mouseReleaseEvent(event);
    if (m_linkColumn < 0 || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !rows()[size_t(index.row())].opens)
        return;
    // The whole cell counts as the link, not just its text.
    if (cellRect(index.row(), m_linkColumn).contains(event->position().toPoint()))
        emit rowOpened(index.row());
}

void PaintedTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Enter works on the current row whether or not a link column is set. It returns early so that
    // the view's own Enter handling does not run as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid() &&
        rows()[size_t(current.row())].opens) {
        emit rowOpened(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void PaintedTable::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // The widths are pixels of the former font or style, so they are measured anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
}
