/*
 * Keeps which item rows of a read bill are ticked and paints those rows as a list. The model sets
 * one flag a row beside the rows it borrows, plus a running count of the ticked ones, and the two
 * must change together before its signals go out, since listeners read the count. The view
 * measures the descriptions and decides whether they get one line or two. The delegate asks the
 * view for that decision both when it sizes a row and when it paints one, so the painted texts fit
 * the height.
 */
#include "features/vouchers/bill_capture_lines.h"

#include "core/theme/app_theme.h"
#include "features/vouchers/bill_capture_screen.h"

#include <QPainter>

#include <algorithm>

namespace {

// The room above and below a row's texts, and between the description and the second line.
constexpr int kAbove = 6;
constexpr int kBetween = 2;
// Of the descriptions, those at most this many characters shorter than the longest are measured, and no more
// than kMeasured of them: the widest description is among the longest, and a bill of many thousand rows
// measures a few.
constexpr int kMeasuredShortfall = 4;
constexpr int kMeasured = 256;

QFont _smaller(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

class _LineDelegate : public PaintedListRowDelegate
{
public:
    explicit _LineDelegate(BillLinesView *view) : PaintedListRowDelegate(view, kAbove), m_view(view) {}

protected:
    // The index is not looked at, so rows with the same font get the same height, even one whose
    // description is short. With a line spacing of 16, a smaller one of 14 and two description
    // lines it is 2 × 16 + 2 + 14 = 48.
    int textHeight(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int descriptionLines = m_view->twoLineDescriptions() ? 2 : 1;
        return descriptionLines * QFontMetrics(option.font).lineSpacing() + kBetween +
               QFontMetrics(_smaller(option.font)).lineSpacing();
    }

    void paintTexts(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                    const QRect &area, const RowInk &ink) const override
    {
        const QFontMetrics fm(option.font);
        int y = area.top();
        painter->setFont(option.font);
        painter->setPen(ink.text);
        for (const QString &line : rowTextLines(index.data(Qt::DisplayRole).toString(), option.font, area.width(),
                                                m_view->twoLineDescriptions() ? 2 : 1)) {
            painter->drawText(QRect(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              line);
            y += fm.lineSpacing();
        }
        // y has moved by the lines drawn, not the lines reserved, so the second line sits right
        // under a description that took one line of two.
        y += kBetween;
        // A selected row is drawn in the selection's own ink even when its figures do not check;
        // the warning colour is for unselected rows.
        const bool checks = index.data(BillLinesModel::checksRole).toBool();
        paintLine(painter, area, &y, index.data(BillLinesModel::subtitleRole).toString(), _smaller(option.font),
                  checks || ink.selected ? ink.secondary : currentColorScheme().onBanner, 0);
    }

private:
    BillLinesView *m_view;
};

} // namespace

BillLinesModel::BillLinesModel(const std::vector<CapturedLine> &lines, QObject *parent)
    : BorrowedRowsModel(lines, parent), m_kept(lines.size(), 0)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].figuresAgree) {
            m_kept[i] = 1;
            ++m_keptCount;
        }
}

QString BillLinesModel::subtitle(const CapturedLine &line) const
{
    return billLineSubtitle(line);
}

QVariant BillLinesModel::rowData(const CapturedLine &line, int position, int role) const
{
    if (role == Qt::CheckStateRole)
        return int(isKept(size_t(position)) ? Qt::Checked : Qt::Unchecked);
    if (role == checksRole)
        return line.figuresAgree;
    return {};
}

// Setting the state a row already has succeeds without a signal. Anything but Qt::Checked, a
// partial check included, counts as unticked.
bool BillLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !rowAt(index))
        return false;
    if (isKept(size_t(index.row())) != (value.toInt() == Qt::Checked))
        toggle(index.row());
    return true;
}

Qt::ItemFlags BillLinesModel::flags(const QModelIndex &index) const
{
    return BorrowedRowsModel::flags(index) | Qt::ItemIsUserCheckable;
}

void BillLinesModel::toggle(int row)
{
    // The row must be in range: nothing tests it here. Flag and count change before the signals,
    // because a listener to keptChanged asks allKept().
    char &kept = m_kept[size_t(row)];
    kept = kept ? 0 : 1;
    m_keptCount += kept ? 1 : -1;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
    emit keptChanged();
}

void BillLinesModel::keepAll(bool keep)
{
    std::fill(m_kept.begin(), m_kept.end(), keep ? 1 : 0);
    m_keptCount = keep ? m_kept.size() : 0;
    // An empty list has no first or last index to report, so only keptChanged goes out.
    if (!m_kept.empty())
        emit dataChanged(index(0), index(int(m_kept.size()) - 1), {Qt::CheckStateRole});
    emit keptChanged();
}

QString BillLinesModel::keptText() const
{
    QString text(qsizetype(m_kept.size()), QLatin1Char('0'));
    for (size_t i = 0; i < m_kept.size(); ++i)
        if (m_kept[i])
            text[qsizetype(i)] = QLatin1Char('1');
    return text;
}

BillLinesView::BillLinesView(BillLinesModel *model, QWidget *parent)
    // An unticked box as the theme's check boxes draw one, which the item view's own would leave hard to see on the
    // dark theme.
    : PaintedRowList(QStringLiteral("billCaptureLines"), model, parent,
                     QStringLiteral("QListView#billCaptureLines::indicator:unchecked { border: 1px solid %1; "
                                    "background: %2; width: 14px; height: 14px; border-radius: 3px; }")
                         .arg(currentColorScheme().outline.name(QColor::HexArgb),
                              currentColorScheme().surface.name(QColor::HexArgb))),
      m_model(model)
{
    setAccessibleName(QStringLiteral("Item rows"));
    setBoxes(true);
    setItemDelegate(new _LineDelegate(this));
    // The rows are there from the start: the first is current, unchosen, so the keyboard has a row to begin at.
    if (model->rowCount() > 0)
        selectionModel()->setCurrentIndex(model->index(0), QItemSelectionModel::NoUpdate);
    // The measuring comes before the layout and the height, because both depend on whether
    // descriptions take two lines.
    measure(true);
    doItemsLayout();
    fitHeight();
}

void BillLinesView::measure(bool lookChanged)
{
    if (lookChanged)
        measureDescriptions();
    // A change of width only compares the stored widest text again. If that is 300, a text width
    // of 299 gives two lines and 300 gives one.
    const bool twoLines = m_widestDescription > textWidth(viewport()->width());
    if (twoLines != m_twoLines) {
        m_twoLines = twoLines;
        doItemsLayout();
    }
}

void BillLinesView::measureDescriptions()
{
    const std::vector<CapturedLine> &lines = m_model->lines();
    qsizetype longest = 0;
    for (const CapturedLine &line : lines)
        longest = std::max(longest, line.description.size());
    const QFontMetrics fm(font());
    m_widestDescription = 0;
    int measured = 0;
    for (size_t row = 0; row < lines.size() && measured < kMeasured; ++row) {
        const QString &text = lines[row].description;
        // With a longest description of 40 characters, one of 36 is still measured and one of 35
        // is skipped.
        if (text.size() + kMeasuredShortfall < longest)
            continue;
        m_widestDescription = std::max(m_widestDescription, fm.horizontalAdvance(text));
        ++measured;
    }
}
