/*
 * Draws list rows in two forms, chosen by whether the constructor was given a glyph: with an icon,
 * or text only. In both, the style first paints the row's background with text and icon emptied,
 * then the text is drawn by hand from the model's display role and the subtitle role. The icon
 * form goes through paintTwoLineRow, which needs no delegate and leaves the painter's font and pen
 * changed, so its caller saves and restores the painter.
 */
#include "features/common/two_line_row.h"

#include <QApplication>
#include <QPainter>

TwoLineRowDelegate::TwoLineRowDelegate(Glyph glyph, int iconSize, int subtitleRole, QObject *parent)
    : QStyledItemDelegate(parent), m_glyph(glyph), m_iconSize(iconSize), m_subtitleRole(subtitleRole)
{
}

TwoLineRowDelegate::TwoLineRowDelegate(int subtitleRole, QObject *parent)
    : QStyledItemDelegate(parent), m_subtitleRole(subtitleRole)
{
}

void TwoLineRowDelegate::setMark(Glyph glyph, int role, std::optional<QColor> colour)
{
    m_mark = glyph;
    m_markRole = role;
    m_markColour = colour;
}

// The heights must match the offsets used when painting. With a font 16 px high a text row is 46
// px: paintText takes 6 off the top and bottom, which leaves 34 for two lines of 16. An icon row
// is 54 px.
QSize TwoLineRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    if (!m_glyph)
        return {option.rect.width(), option.fontMetrics.height() * 2 + 14};
    return {200, option.fontMetrics.height() * 2 + 22};
}

void TwoLineRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style would otherwise draw the title and icon itself, underneath the ones painted below.
    background.text.clear();
    background.icon = QIcon();
    // An option may come without a widget; the application's style then stands in.
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
    if (!m_glyph) {
        paintText(painter, option, index);
        return;
    }

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    TwoLineRowContent content{*m_glyph, m_iconSize, index.data(Qt::DisplayRole).toString(),
                              index.data(m_subtitleRole).toString()};
    // A row with no data under the mark role reads as false and shows no mark.
    if (m_mark && index.data(m_markRole).toBool()) {
        content.mark = m_mark;
        content.markColour = m_markColour.value_or(palette.color(QPalette::Highlight));
    }
    paintTwoLineRow(painter, option, selected, text, selected ? text : palette.color(QPalette::PlaceholderText),
                    content);
    painter->restore();
}

void TwoLineRowDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(m_subtitleRole).toString();
    const QRect r = option.rect.adjusted(12, 6, -12, -6);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QFontMetrics &metrics = option.fontMetrics;
    painter->save();
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int line = metrics.height();
    if (subtitle.isEmpty()) {
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(title, Qt::ElideRight, r.width()));
    } else {
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignLeft,
                          metrics.elidedText(title, Qt::ElideRight, r.width()));
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(QRect(r.left(), r.top() + line, r.width(), line), Qt::AlignLeft,
                          metrics.elidedText(subtitle, Qt::ElideRight, r.width()));
    }
    painter->restore();
}

void paintTwoLineRow(QPainter *painter, const QStyleOptionViewItem &option, bool selected, const QColor &text,
                     const QColor &secondary, const TwoLineRowContent &content)
{
    const QPalette &palette = option.palette;
    const QRect box = option.rect.adjusted(16, 0, -16, 0);
    const int size = content.iconSize;
    glyphIcon(content.glyph, selected ? text : palette.color(QPalette::Highlight), size)
        .paint(painter, QRect(box.left(), box.center().y() - size / 2, size, size));
    // In a row 400 px wide from x 0, with 24 px icons, the box runs from 16 to 383. A mark is
    // drawn at 359 and moves `right` to 347, so the texts start at 56 and are 291 px wide.
    int right = box.right();
    if (content.mark) {
        glyphIcon(*content.mark, content.markColour, size)
            .paint(painter, QRect(right - size, box.center().y() - size / 2, size, size));
        right -= size + 12;
    }
    const QRect texts(box.left() + size + 16, box.top(), right - box.left() - size - 16, box.height());
    const int line = option.fontMetrics.height();
    // The two lines sit around the middle with 2 px between them. In a row of 54 px with 16 px
    // lines the centre is 26, the title starts at 9 and the subtitle at 27.
    const int top = box.center().y() - line - 1;
    QFont titleFont = option.font;
    titleFont.setWeight(QFont::DemiBold);
    painter->setFont(titleFont);
    painter->setPen(text);
    // Elided with the semi-bold font's metrics, since that is the font drawn; the row's normal
    // metrics could let a long title run past its width.
    painter->drawText(QRect(texts.left(), top, texts.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(content.title, Qt::ElideRight, texts.width()));
    painter->setFont(option.font);
    painter->setPen(secondary);
    painter->drawText(QRect(texts.left(), top + line + 2, texts.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(option.font).elidedText(content.subtitle, Qt::ElideRight, texts.width()));
}
