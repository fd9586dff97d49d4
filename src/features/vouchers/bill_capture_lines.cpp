#include "features/vouchers/bill_capture_lines.h"

#include "core/theme/app_theme.h"
#include "features/common/painted_rows.h"
#include "features/vouchers/bill_capture_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A row's margins: at its sides, above and below, and between the box and the texts.
constexpr int kSide = 12;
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

class _LineDelegate : public PaintedRowDelegate
{
public:
    explicit _LineDelegate(BillLinesView *view) : PaintedRowDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int descriptionLines = m_view->twoLineDescriptions() ? 2 : 1;
        return {240, 2 * kAbove + descriptionLines * QFontMetrics(option.font).lineSpacing() + kBetween +
                         QFontMetrics(_smaller(option.font)).lineSpacing()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The current row shows its focus frame, so Space is seen to tick that row before any row is chosen.
        const RowInk ink = paintBackground(painter, option, index, Backdrop::panelAndFocus);
        painter->save();
        const QFontMetrics fm(option.font);
        const int boxColumn = m_view->boxColumnWidth();
        // The box stands beside the description's first line.
        QStyleOptionViewItem box(option);
        const int side = m_view->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, m_view);
        box.rect = QRect(option.rect.left() + kSide, option.rect.top() + kAbove + (fm.height() - side) / 2, side, side);
        box.state = (option.state & ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off)) |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        m_view->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_view);

        const int left = option.rect.left() + boxColumn;
        const int width = option.rect.right() - kSide - left;
        int y = option.rect.top() + kAbove;
        painter->setFont(option.font);
        painter->setPen(ink.text);
        for (const QString &line : rowTextLines(index.data(Qt::DisplayRole).toString(), option.font, width,
                                                m_view->twoLineDescriptions() ? 2 : 1)) {
            painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
        y += kBetween;
        const QFont small = _smaller(option.font);
        const QFontMetrics smallFm(small);
        painter->setFont(small);
        const bool checks = index.data(BillLinesModel::checksRole).toBool();
        painter->setPen(checks || ink.selected ? ink.secondary : currentColorScheme().onBanner);
        painter->drawText(
            QRect(left, y, width, smallFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            smallFm.elidedText(index.data(BillLinesModel::subtitleRole).toString(), Qt::ElideRight, width));
        // The list's frame closes the last row.
        if (index.row() + 1 < index.model()->rowCount())
            paintDivider(painter, option);
        painter->restore();
    }

    // A click on the box ticks or unticks the row; a click elsewhere only makes it the current row.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || mouse->position().x() >= option.rect.left() + m_view->boxColumnWidth())
            return false;
        // A double click ticks and unticks, as two clicks on a check box do; the second press is taken here.
        if (event->type() == QEvent::MouseButtonRelease)
            static_cast<BillLinesModel *>(model)->toggle(index.row());
        return true;
    }

protected:
    // The box is this delegate's own, beside the description: the view's item draws none.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        PaintedRowDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    BillLinesView *m_view;
};

} // namespace

BillLinesModel::BillLinesModel(const std::vector<CapturedLine> &lines, QObject *parent)
    : QAbstractListModel(parent), m_lines(lines), m_kept(lines.size(), 0)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].figuresAgree) {
            m_kept[i] = 1;
            ++m_keptCount;
        }
}

int BillLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant BillLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const CapturedLine &line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return line.description;
    case Qt::AccessibleTextRole:
        return line.description + QStringLiteral(", ") + billLineSubtitle(line);
    case Qt::CheckStateRole:
        return int(isKept(size_t(index.row())) ? Qt::Checked : Qt::Unchecked);
    case subtitleRole:
        return billLineSubtitle(line);
    case checksRole:
        return line.figuresAgree;
    default:
        return {};
    }
}

bool BillLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= int(m_lines.size()))
        return false;
    if (isKept(size_t(index.row())) != (value.toInt() == Qt::Checked))
        toggle(index.row());
    return true;
}

Qt::ItemFlags BillLinesModel::flags(const QModelIndex &index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void BillLinesModel::toggle(int row)
{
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

BillLinesView::BillLinesView(BillLinesModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    // An unticked box as the theme's check boxes draw one, which the item view's own would leave hard to see on the
    // dark theme.
    const ColorScheme &scheme = currentColorScheme();
    setUpFramedRowList(this, QStringLiteral("billCaptureLines"),
                       QStringLiteral("QListView#billCaptureLines::indicator:unchecked { border: 1px solid %1; "
                                      "background: %2; width: 14px; height: 14px; border-radius: 3px; }")
                           .arg(scheme.outline.name(QColor::HexArgb), scheme.surface.name(QColor::HexArgb)));
    setModel(model);
    setItemDelegate(new _LineDelegate(this));
    // The rows are there from the start: the first is current, unchosen, so the keyboard has a row to begin at.
    if (model->rowCount() > 0)
        selectionModel()->setCurrentIndex(model->index(0), QItemSelectionModel::NoUpdate);
    measure();
}

int BillLinesView::boxColumnWidth() const
{
    return 2 * kSide + style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
}

void BillLinesView::setHeightLimit(int limit)
{
    m_heightLimit = limit;
    fitHeight();
}

void BillLinesView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        m_model->toggle(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void BillLinesView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    const bool twoLines = m_widestDescription > viewport()->width() - boxColumnWidth() - kSide;
    if (twoLines != m_twoLines) {
        m_twoLines = twoLines;
        doItemsLayout();
        fitHeight();
    }
}

void BillLinesView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
}

void BillLinesView::measure()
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
        if (text.size() + kMeasuredShortfall < longest)
            continue;
        m_widestDescription = std::max(m_widestDescription, fm.horizontalAdvance(text));
        ++measured;
    }
    m_twoLines = m_widestDescription > viewport()->width() - boxColumnWidth() - kSide;
    doItemsLayout();
    fitHeight();
}

void BillLinesView::fitHeight()
{
    fitRowListHeight(this, m_heightLimit);
}
