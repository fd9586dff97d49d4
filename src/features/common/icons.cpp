#include "features/common/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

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
    }
    p.end();
    return QIcon(pixmap);
}
