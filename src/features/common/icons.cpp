#include "features/common/icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

class _GlyphFollower : public QObject
{
public:
    _GlyphFollower(QAbstractButton *button, Glyph glyph, int size, QPalette::ColorRole role)
        : QObject(button), m_button(button), m_glyph(glyph), m_size(size), m_role(role)
    {
        refresh();
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            refresh();
        return false;
    }

private:
    void refresh()
    {
        const QColor color = m_button->palette().color(m_role);
        if (color == m_color)
            return;
        m_color = color;
        m_button->setIcon(glyphIcon(m_glyph, color, m_size));
    }

    QAbstractButton *m_button;
    Glyph m_glyph;
    int m_size;
    QPalette::ColorRole m_role;
    QColor m_color;
};

} // namespace

void setGlyphIcon(QAbstractButton *button, Glyph glyph, int size, QPalette::ColorRole role)
{
    new _GlyphFollower(button, glyph, size, role);
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 24.0;
    p.scale(s, s);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (glyph) {
    case Glyph::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::more:
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (qreal y : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(12, y), 1.8, 1.8);
        break;
    case Glyph::business:
        p.drawRect(QRectF(4, 8, 9, 12));
        p.drawRect(QRectF(13, 4, 7, 16));
        for (qreal y : {11.0, 15.0})
            p.drawLine(QPointF(7, y), QPointF(10, y));
        for (qreal y : {8.0, 12.0, 16.0})
            p.drawLine(QPointF(16, y), QPointF(17, y));
        break;
    case Glyph::openInNew:
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(5, 5), QPointF(5, 19), QPointF(19, 19), QPointF(19, 13)}));
        p.drawLine(QPointF(12, 12), QPointF(19, 5));
        p.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(19, 5), QPointF(19, 10)}));
        break;
    case Glyph::rename:
        p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
        break;
    case Glyph::remove:
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(8, 20), QPointF(16, 20), QPointF(17, 7)}));
        p.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(10, 4), QPointF(14, 4), QPointF(14, 7)}));
        break;
    case Glyph::back:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case Glyph::swap:
        p.drawLine(QPointF(5, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)}));
        p.drawLine(QPointF(5, 16), QPointF(19, 16));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
        break;
    case Glyph::autoMode:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setBrush(color);
        p.drawPie(QRectF(4, 4, 16, 16), 90 * 16, 180 * 16);
        break;
    case Glyph::lightMode:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(angle), 12 + 7 * std::sin(angle)),
                       QPointF(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle)));
        }
        break;
    case Glyph::darkMode: {
        QPainterPath moon;
        moon.addEllipse(QPointF(12, 12), 8, 8);
        QPainterPath bite;
        bite.addEllipse(QPointF(17, 8), 7, 7);
        p.drawPath(moon.subtracted(bite));
        break;
    }
    case Glyph::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case Glyph::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
        break;
    case Glyph::palette:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (const QPointF &dot : {QPointF(8, 10), QPointF(12, 7.5), QPointF(16, 10), QPointF(9.5, 15)})
            p.drawEllipse(dot, 1.6, 1.6);
        break;
    case Glyph::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case Glyph::settings:
        p.drawEllipse(QPointF(12, 12), 3, 3);
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
                       QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
        }
        p.drawEllipse(QPointF(12, 12), 6, 6);
        break;
    case Glyph::help:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawArc(QRectF(9, 6.5, 6, 6), 180 * 16, -270 * 16);
        p.drawLine(QPointF(12, 12.5), QPointF(12, 14));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 17), 1.3, 1.3);
        break;
    case Glyph::eye:
        p.drawEllipse(QRectF(3, 7, 18, 10));
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    case Glyph::home:
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(12, 4), QPointF(21, 12)}));
        p.drawPolyline(QPolygonF({QPointF(6, 10), QPointF(6, 20), QPointF(18, 20), QPointF(18, 10)}));
        break;
    case Glyph::expandMore:
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case Glyph::expandLess:
        p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
        break;
    case Glyph::tune:
        for (int y : {7, 12, 17})
            p.drawLine(QPointF(4, y), QPointF(20, y));
        p.setBrush(color);
        p.drawEllipse(QPointF(8, 7), 2, 2);
        p.drawEllipse(QPointF(15, 12), 2, 2);
        p.drawEllipse(QPointF(10, 17), 2, 2);
        break;
    }
    p.end();
    return QIcon(pixmap);
}
