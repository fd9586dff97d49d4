/*
 * Draws a clickable tile entirely by hand. The constructor fixes the look, the glyph and the
 * label, and the hover handlers only flip a flag and ask for a repaint. Painting then combines
 * that flag with keyboard focus, the palette and the look to choose colours, and draws the surface
 * first, then the icon badge, then the label.
 */
#include "features/dashboard/dashboard_tiles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int _iconSize = 40;

} // namespace

TileButton::TileButton(const QString &objectName, const QString &label, Glyph glyph, Look look, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_look(look)
{
    setObjectName(objectName);
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Ignored in both directions lets the surrounding layout set the size, whatever sizeHint()
    // says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setAttribute(Qt::WA_Hover);
}

void TileButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TileButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    // Half a pixel in on each side, so the 1 px border drawn on this edge stays inside the widget:
    // at width 100 it runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink = pal.color(QPalette::WindowText);
    QColor accent = pal.color(QPalette::Highlight);
    switch (m_look) {
    case Look::filled:
        p.setPen(Qt::NoPen);
        p.setBrush(m_hovered ? accent.lighter(110) : accent);
        p.drawRoundedRect(box, 12, 12);
        ink = pal.color(QPalette::HighlightedText);
        // The badge below is drawn in the accent, which would vanish on a surface of the same
        // colour.
        accent = ink;
        break;
    case Look::framed: {
        QColor border = hasFocus() || m_hovered ? accent : pal.color(QPalette::Mid);
        if (!(hasFocus() || m_hovered))
            border.setAlphaF(0.6f);
        p.setPen(QPen(border, 1));
        p.setBrush(pal.color(QPalette::Base));
        p.drawRoundedRect(box, 12, 12);
        break;
    }
    case Look::plain:
        if (m_hovered || hasFocus()) {
            QColor tint = accent;
            tint.setAlphaF(0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(box, 12, 12);
        }
        break;
    }

    QFont font = this->font();
    if (m_look != Look::plain)
        font.setBold(true);
    const QFontMetrics metrics(font);
    const int gap = 8;
    const int total = _iconSize + gap + metrics.height();
    // Centres icon, gap and label as one block: in a 112 px tile with a 16 px font, total is 64
    // and top is 24.
    const int top = (height() - total) / 2;
    const QRect iconRect((width() - _iconSize) / 2, top, _iconSize, _iconSize);
    glyphBadge(m_glyph, accent, _iconSize).paint(&p, iconRect);
    p.setFont(font);
    p.setPen(ink);
    const QRect textRect(4, top + _iconSize + gap, width() - 8, metrics.height());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}
