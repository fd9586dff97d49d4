#include "features/vouchers/voucher_form_line_list.h"

#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/painted_rows.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// A row's margins: at its sides and above and below its texts, and between two of its lines.
constexpr int kSide = 12;
constexpr int kAbove = 8;
constexpr int kBetween = 2;
// The buttons at a row's right: their square, the glyph in it and the gap between the texts and the first.
constexpr int kButton = 32;
constexpr int kGlyph = 20;
constexpr int kTextGap = 8;

QFont _titleFont(QFont font)
{
    font.setBold(true);
    return font;
}

QFont _descriptionFont(QFont font)
{
    font.setItalic(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

// The texts' room in a row `width` wide, left of the buttons.
int _textWidth(int width)
{
    return width - 2 * kSide - 2 * kButton - kTextGap;
}

QRect _buttonRect(const QRect &row, InvoiceLinesView::Action action)
{
    const int right = row.right() - kSide + 1 - (action == InvoiceLinesView::editAction ? kButton : 0);
    return {right - kButton, row.center().y() - kButton / 2, kButton, kButton};
}

// A line that shows more than its title and second line makes rows of more than one height.
bool _showsMore(const FormLine &line)
{
    return line.awaitsVariant() || (line.description && !line.description->isEmpty());
}

class _LineDelegate : public PaintedRowDelegate
{
public:
    explicit _LineDelegate(InvoiceLinesView *view) : PaintedRowDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics fm(option.font);
        int height = 2 * kAbove + QFontMetrics(_titleFont(option.font)).height() + kBetween + fm.height();
        if (!index.data(InvoiceLinesModel::variantNoteRole).toString().isEmpty())
            height += kBetween + fm.height();
        const QString description = index.data(InvoiceLinesModel::descriptionRole).toString();
        if (!description.isEmpty())
            height += kBetween + (m_view->descriptionWraps(description) ? 2 : 1) *
                                     QFontMetrics(_descriptionFont(option.font)).lineSpacing();
        return {240, std::max(height, kButton + 2 * kAbove)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RowInk ink = paintBackground(painter, option, index, Backdrop::panelAndFocus);
        painter->save();
        const QColor buttons = option.palette.color(QPalette::ButtonText);
        for (const auto action : {InvoiceLinesView::editAction, InvoiceLinesView::deleteAction}) {
            const QRect square = _buttonRect(option.rect, action);
            const int inset = (kButton - kGlyph) / 2;
            glyphIcon(action == InvoiceLinesView::editAction ? Glyph::rename : Glyph::remove, buttons, kGlyph)
                .paint(painter, square.adjusted(inset, inset, -inset, -inset));
        }

        const int left = option.rect.left() + kSide;
        const int width = _textWidth(option.rect.width());
        int y = option.rect.top() + kAbove;
        const auto line = [&](const QString &text, const QFont &font, const QColor &colour) {
            const QFontMetrics fm(font);
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(text, Qt::ElideRight, width));
            y += fm.height() + kBetween;
        };
        line(index.data(Qt::DisplayRole).toString(), _titleFont(option.font), ink.text);
        line(index.data(InvoiceLinesModel::subtitleRole).toString(), option.font, ink.secondary);
        const QString note = index.data(InvoiceLinesModel::variantNoteRole).toString();
        if (!note.isEmpty())
            line(note, option.font, currentColorScheme().error);
        const QString description = index.data(InvoiceLinesModel::descriptionRole).toString();
        if (!description.isEmpty()) {
            const QFont font = _descriptionFont(option.font);
            const QFontMetrics fm(font);
            painter->setFont(font);
            painter->setPen(ink.secondary);
            for (const QString &text : rowTextLines(description, font, width, 2)) {
                painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
                y += fm.lineSpacing();
            }
        }
        // The list's frame closes the last row.
        if (index.row() + 1 < index.model()->rowCount())
            paintDivider(painter, option);
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip) {
            for (const auto action : {InvoiceLinesView::editAction, InvoiceLinesView::deleteAction})
                if (_buttonRect(option.rect, action).contains(event->pos())) {
                    QToolTip::showText(event->globalPos(),
                                       action == InvoiceLinesView::editAction ? QStringLiteral("Edit")
                                                                              : QStringLiteral("Delete"),
                                       view);
                    return true;
                }
        }
        return PaintedRowDelegate::helpEvent(event, view, option, index);
    }

private:
    InvoiceLinesView *m_view;
};

} // namespace

InvoiceLinesModel::InvoiceLinesModel(const std::vector<FormLine> &lines, QObject *parent)
    : QAbstractListModel(parent), m_lines(lines)
{
}

int InvoiceLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant InvoiceLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const FormLine &line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return line.cardTitle();
    case Qt::AccessibleTextRole:
        return line.cardTitle() + QStringLiteral(", ") + line.cardSubtitle();
    case subtitleRole:
        return line.cardSubtitle();
    case variantNoteRole:
        return line.awaitsVariant() ? QStringLiteral("Size and colour not chosen yet — click to choose") : QString();
    case descriptionRole:
        return line.description.value_or(QString());
    default:
        return {};
    }
}

void InvoiceLinesModel::reload()
{
    beginResetModel();
    endResetModel();
}

InvoiceLinesView::InvoiceLinesView(InvoiceLinesModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    setUpFramedRowList(this, QStringLiteral("lineList"));
    // A click opens the line's editor: no row stays chosen, and the keyboard's row shows by its focus frame.
    setSelectionMode(QAbstractItemView::NoSelection);
    setModel(model);
    setItemDelegate(new _LineDelegate(this));
    // A description's lines follow the width.
    setResizeMode(QListView::Adjust);
    viewport()->setCursor(Qt::PointingHandCursor);
    reload();
}

void InvoiceLinesView::setHeightLimit(int limit)
{
    m_heightLimit = limit;
    fitHeight();
}

void InvoiceLinesView::reload()
{
    const int wasCurrent = currentIndex().row();
    keepingPlace(this, [this] {
        m_model->reload();
        // Rows of one height are laid out at once however many there are.
        const std::vector<FormLine> &lines = m_model->lines();
        setUniformItemSizes(std::none_of(lines.begin(), lines.end(), _showsMore));
    });
    // The last line deleted: the one now last is current, where the eye is, not the first.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        selectionModel()->setCurrentIndex(m_model->index(std::clamp(wasCurrent, 0, m_model->rowCount() - 1)),
                                          QItemSelectionModel::NoUpdate);
    fitHeight();
}

InvoiceLinesView::Action InvoiceLinesView::actionAt(int row, const QPoint &pos) const
{
    for (const Action action : {editAction, deleteAction})
        if (actionRect(row, action).contains(pos))
            return action;
    return noAction;
}

QRect InvoiceLinesView::actionRect(int row, Action action) const
{
    const QRect rect = visualRect(m_model->index(row));
    return rect.isValid() ? _buttonRect(rect, action) : QRect();
}

bool InvoiceLinesView::descriptionWraps(const QString &description) const
{
    return QFontMetrics(_descriptionFont(font())).horizontalAdvance(description) > _textWidth(viewport()->width());
}

void InvoiceLinesView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        // Enter opens the current line here; it never reaches the form, where it would save.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit editRequested(row);
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            emit removeRequested(row);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void InvoiceLinesView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    m_pressedRow = event->button() == Qt::LeftButton && at.isValid() ? at.row() : -1;
    QListView::mousePressEvent(event);
}

void InvoiceLinesView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    const int pressed = std::exchange(m_pressedRow, -1);
    if (event->button() != Qt::LeftButton || !at.isValid() || at.row() != pressed)
        return;
    if (actionAt(at.row(), pos) == deleteAction)
        emit removeRequested(at.row());
    else
        emit editRequested(at.row());
}

void InvoiceLinesView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    fitHeight();
}

void InvoiceLinesView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        doItemsLayout();
        fitHeight();
    }
}

void InvoiceLinesView::fitHeight()
{
    fitRowListHeight(this, m_heightLimit);
}
