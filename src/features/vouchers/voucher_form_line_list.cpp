/*
 * Lists an invoice's lines as painted cards and turns clicks on them into edit and remove
 * requests. The model gives each row's texts by role, the delegate first measures a row and then
 * paints those same texts, and the view joins the two and reloads them. Height and painting have
 * to agree line for line, so a text added to one needs its room in the other. The wrap test
 * belongs to the view because it depends on the viewport's width.
 */
#include "features/vouchers/voucher_form_line_list.h"

#include "core/theme/app_theme.h"

#include <QPainter>

#include <algorithm>

namespace {

// The room above and below a row's texts, and between two of its lines.
constexpr int kAbove = 8;
constexpr int kBetween = 2;

QFont _titleFont(QFont font)
{
    font.setBold(true);
    return font;
}

QFont _descriptionFont(QFont font)
{
    font.setItalic(true);
    // A 10 point list font gives 9 point here. Measuring, painting and the wrap test all take the
    // font from this function, so they agree on its size.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

// A line that shows more than its title and second line makes rows of more than one height.
bool _showsMore(const FormLine &line)
{
    return line.awaitsVariant() || (line.description && !line.description->isEmpty());
}

class _LineDelegate : public PaintedListRowDelegate
{
public:
    explicit _LineDelegate(InvoiceLinesView *view) : PaintedListRowDelegate(view, kAbove), m_view(view) {}

protected:
    int textHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics fm(option.font);
        int height = QFontMetrics(_titleFont(option.font)).height() + kBetween + fm.height();
        // The note takes room only when it has text, the same test paintTexts makes before drawing
        // it. With fonts 16 high, title and second line take 16 + 2 + 16 = 34, and a note makes it
        // 52.
        if (!index.data(InvoiceLinesModel::variantNoteRole).toString().isEmpty())
            height += kBetween + fm.height();
        const QString description = index.data(InvoiceLinesModel::descriptionRole).toString();
        if (!description.isEmpty())
            height += kBetween + (m_view->descriptionWraps(description) ? 2 : 1) *
                                     QFontMetrics(_descriptionFont(option.font)).lineSpacing();
        return height;
    }

    void paintTexts(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                    const QRect &area, const RowInk &ink) const override
    {
        int y = area.top();
        paintLine(painter, area, &y, index.data(Qt::DisplayRole).toString(), _titleFont(option.font), ink.text,
                  kBetween);
        paintLine(painter, area, &y, index.data(InvoiceLinesModel::subtitleRole).toString(), option.font,
                  ink.secondary, kBetween);
        const QString note = index.data(InvoiceLinesModel::variantNoteRole).toString();
        if (!note.isEmpty())
            paintLine(painter, area, &y, note, option.font, currentColorScheme().error, kBetween);
        const QString description = index.data(InvoiceLinesModel::descriptionRole).toString();
        if (description.isEmpty())
            return;
        const QFont font = _descriptionFont(option.font);
        const QFontMetrics fm(font);
        painter->setFont(font);
        painter->setPen(ink.secondary);
        // Two lines at most are asked for, the most that textHeight leaves room for, and y moves
        // by the same lineSpacing it counted with.
        for (const QString &text : rowTextLines(description, font, area.width(), 2)) {
            painter->drawText(QRect(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              text);
            y += fm.lineSpacing();
        }
    }

private:
    InvoiceLinesView *m_view;
};

} // namespace

QVariant InvoiceLinesModel::rowData(const FormLine &line, int, int role) const
{
    if (role == variantNoteRole)
        return line.awaitsVariant() ? QStringLiteral("Size and colour not chosen yet — click to choose") : QString();
    if (role == descriptionRole)
        return line.description.value_or(QString());
    return {};
}

InvoiceLinesView::InvoiceLinesView(InvoiceLinesModel *model, QWidget *parent)
    : PaintedRowList(QStringLiteral("lineList"), model, parent), m_model(model)
{
    setAccessibleName(QStringLiteral("Lines"));
    // The order has to match the Action enum: the handler below tells Edit (0) from Delete (1) by
    // the button's place alone.
    setButtons({{QStringLiteral("Edit"), Glyph::rename, QKeySequence(Qt::Key_F2)},
                {QStringLiteral("Delete"), Glyph::remove, QKeySequence(Qt::Key_Delete)}});
    setRowsOpen(true);
    setItemDelegate(new _LineDelegate(this));
    // A description's lines follow the width.
    setResizeMode(QListView::Adjust);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(this, &PaintedRowList::rowActivated, this, &InvoiceLinesView::editRequested);
    connect(this, &PaintedRowList::buttonTriggered, this, [this](int row, int button) {
        if (button == editAction)
            emit editRequested(row);
        else
            emit removeRequested(row);
    });
    reload();
}

void InvoiceLinesView::reload()
{
    replacingRows([this] {
        m_model->reload();
        // Rows of one height are laid out at once however many there are.
        const std::vector<FormLine> &lines = m_model->lines();
        // Uniform sizes let the list measure one row and use its height for the rest, so a single
        // line with a note or a description has to turn them off. The model is reloaded first
        // because this looks at its new rows. An empty list counts as uniform.
        setUniformItemSizes(std::none_of(lines.begin(), lines.end(), _showsMore));
    });
}

bool InvoiceLinesView::descriptionWraps(const QString &description) const
{
    // A text exactly as wide as the room stays on one line: with 300 pixels free, 300 does not
    // wrap and 301 does.
    return QFontMetrics(_descriptionFont(font())).horizontalAdvance(description) > textWidth(viewport()->width());
}
