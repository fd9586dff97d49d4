#include "features/common/icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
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
    case Glyph::receipt: {
        QPolygonF paper({QPointF(5, 3), QPointF(19, 3), QPointF(19, 21)});
        // A torn lower edge tells a bill from a plain page.
        for (int i = 1; i <= 6; ++i)
            paper << QPointF(19 - i * 14.0 / 6, i % 2 ? 19.5 : 21);
        p.drawPolygon(paper);
        p.drawLine(QPointF(9, 8), QPointF(15, 8));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(12, 16));
        break;
    }
    case Glyph::cart:
        p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5, 4), QPointF(7.5, 15), QPointF(18, 15), QPointF(20.5, 7.5),
                                  QPointF(6.2, 7.5)}));
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 19.5), 1.2, 1.2);
        p.drawEllipse(QPointF(17, 19.5), 1.2, 1.2);
        break;
    case Glyph::moneyIn:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        p.drawPolyline(QPolygonF({QPointF(8.5, 10.5), QPointF(8.5, 15.5), QPointF(13.5, 15.5)}));
        break;
    case Glyph::moneyOut:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(8.5, 15.5), QPointF(15.5, 8.5));
        p.drawPolyline(QPolygonF({QPointF(10.5, 8.5), QPointF(15.5, 8.5), QPointF(15.5, 13.5)}));
        break;
    case Glyph::wallet:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
        p.drawRoundedRect(QRectF(14, 11, 7, 5), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(5.5, 7), QPointF(15.5, 3.5), QPointF(17, 7)}));
        break;
    case Glyph::trendingUp:
        p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 15), QPointF(20.5, 7.5)}));
        p.drawPolyline(QPolygonF({QPointF(15, 7.5), QPointF(20.5, 7.5), QPointF(20.5, 13)}));
        break;
    case Glyph::undo:
    case Glyph::redo: {
        if (glyph == Glyph::redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath arrow(QPointF(5, 9));
        arrow.lineTo(14, 9);
        arrow.cubicTo(QPointF(17.5, 9), QPointF(20, 11.5), QPointF(20, 14.5));
        arrow.cubicTo(QPointF(20, 17.5), QPointF(17.5, 20), QPointF(14, 20));
        arrow.lineTo(8, 20);
        p.drawPath(arrow);
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(5, 9), QPointF(9, 13)}));
        break;
    }
    case Glyph::people:
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        p.drawArc(QRectF(2.5, 14, 13, 12), 0, 180 * 16);
        p.drawArc(QRectF(13.5, 4.5, 7, 7), -90 * 16, 230 * 16);
        p.drawArc(QRectF(14, 14, 8, 12), 0, 90 * 16);
        break;
    case Glyph::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14.5, 15, 12), 0, 180 * 16);
        break;
    case Glyph::box:
        p.drawPolygon(QPolygonF(
            {QPointF(12, 3), QPointF(20, 7.5), QPointF(20, 16.5), QPointF(12, 21), QPointF(4, 16.5), QPointF(4, 7.5)}));
        p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(12, 12), QPointF(20, 7.5)}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case Glyph::barChart:
        p.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
        p.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(7, 19), QPointF(7, 12));
        p.drawLine(QPointF(12, 19), QPointF(12, 5));
        p.drawLine(QPointF(17, 19), QPointF(17, 9));
        break;
    case Glyph::book: {
        QPainterPath pages(QPointF(12, 7));
        pages.cubicTo(QPointF(9.5, 5), QPointF(6, 4.5), QPointF(3, 5));
        pages.lineTo(3, 18);
        pages.cubicTo(QPointF(6, 17.5), QPointF(9.5, 18), QPointF(12, 20));
        pages.cubicTo(QPointF(14.5, 18), QPointF(18, 17.5), QPointF(21, 18));
        pages.lineTo(21, 5);
        pages.cubicTo(QPointF(18, 4.5), QPointF(14.5, 5), QPointF(12, 7));
        p.drawPath(pages);
        p.drawLine(QPointF(12, 7), QPointF(12, 20));
        break;
    }
    case Glyph::bank:
        p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(12, 4), QPointF(21, 9)}));
        for (qreal x : {6.5, 12.0, 17.5})
            p.drawLine(QPointF(x, 12), QPointF(x, 17));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        break;
    case Glyph::factory:
        p.drawPolygon(QPolygonF({QPointF(3, 20), QPointF(3, 10), QPointF(8.5, 13.5), QPointF(8.5, 10),
                                 QPointF(14, 13.5), QPointF(14, 4), QPointF(19.5, 4), QPointF(19.5, 20)}));
        for (qreal x : {6.5, 11.0})
            p.drawLine(QPointF(x, 17), QPointF(x + 1, 17));
        break;
    case Glyph::clipboard:
    case Glyph::clipboardCheck: {
        QPainterPath board;
        board.addRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(9, 2.5, 6, 4), 1, 1);
        p.drawPath(board.subtracted(clip));
        p.drawPath(clip);
        if (glyph == Glyph::clipboardCheck) {
            p.drawPolyline(QPolygonF({QPointF(8.5, 13.5), QPointF(11, 16), QPointF(15.5, 11)}));
        } else {
            p.drawLine(QPointF(9, 11), QPointF(15, 11));
            p.drawLine(QPointF(9, 15), QPointF(13, 15));
        }
        break;
    }
    case Glyph::tag:
        p.drawPolygon(QPolygonF({QPointF(13, 3), QPointF(21, 3), QPointF(21, 11), QPointF(11, 21), QPointF(3, 13)}));
        p.setBrush(color);
        p.drawEllipse(QPointF(17, 7), 0.8, 0.8);
        break;
    case Glyph::inbox:
        p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(3, 20), QPointF(21, 20), QPointF(21, 13)}));
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        break;
    case Glyph::fileImport:
        p.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(8, 3), QPointF(15, 3), QPointF(20, 8), QPointF(20, 21),
                                  QPointF(8, 21), QPointF(8, 18)}));
        p.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(15, 8), QPointF(20, 8)}));
        p.drawLine(QPointF(3, 14), QPointF(13.5, 14));
        p.drawPolyline(QPolygonF({QPointF(10.5, 11), QPointF(13.5, 14), QPointF(10.5, 17)}));
        break;
    case Glyph::truck:
        p.drawRect(QRectF(2.5, 5.5, 11.5, 11));
        p.drawPolyline(
            QPolygonF({QPointF(14, 9), QPointF(18, 9), QPointF(21.5, 12.5), QPointF(21.5, 16.5), QPointF(14, 16.5)}));
        p.drawEllipse(QPointF(7, 18.5), 2, 2);
        p.drawEllipse(QPointF(17.5, 18.5), 2, 2);
        break;
    case Glyph::heart: {
        QPainterPath heart(QPointF(12, 20));
        heart.cubicTo(QPointF(5, 15), QPointF(2.5, 11.5), QPointF(3, 8.5));
        heart.cubicTo(QPointF(3.5, 5.5), QPointF(6, 4), QPointF(8.2, 4));
        heart.cubicTo(QPointF(10, 4), QPointF(11.3, 5.2), QPointF(12, 6.5));
        heart.cubicTo(QPointF(12.7, 5.2), QPointF(14, 4), QPointF(15.8, 4));
        heart.cubicTo(QPointF(18, 4), QPointF(20.5, 5.5), QPointF(21, 8.5));
        heart.cubicTo(QPointF(21.5, 11.5), QPointF(19, 15), QPointF(12, 20));
        p.drawPath(heart);
        p.drawPolyline(QPolygonF({QPointF(6, 11.5), QPointF(9.5, 11.5), QPointF(11, 9), QPointF(13, 14),
                                  QPointF(14.5, 11.5), QPointF(18, 11.5)}));
        break;
    }
    case Glyph::list:
        for (qreal y : {7.0, 12.0, 17.0})
            p.drawLine(QPointF(9, y), QPointF(20, y));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (qreal y : {7.0, 12.0, 17.0})
            p.drawEllipse(QPointF(5, y), 1.5, 1.5);
        break;
    case Glyph::notebook:
        p.drawRoundedRect(QRectF(5, 3, 15, 18), 2, 2);
        p.drawLine(QPointF(9, 3), QPointF(9, 21));
        p.drawLine(QPointF(12.5, 8), QPointF(16.5, 8));
        p.drawLine(QPointF(12.5, 12), QPointF(16.5, 12));
        break;
    case Glyph::banknote:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(6, 12), 1.1, 1.1);
        p.drawEllipse(QPointF(18, 12), 1.1, 1.1);
        break;
    case Glyph::restore:
        p.drawArc(QRectF(4, 4, 16, 16), 180 * 16, -315 * 16);
        p.drawPolyline(QPolygonF({QPointF(1.5, 9.5), QPointF(4, 12), QPointF(6.5, 9.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        break;
    case Glyph::printer:
        p.drawPolyline(QPolygonF({QPointF(7, 8.5), QPointF(7, 3.5), QPointF(17, 3.5), QPointF(17, 8.5)}));
        p.drawPolyline(QPolygonF(
            {QPointF(6.5, 17), QPointF(3, 17), QPointF(3, 8.5), QPointF(21, 8.5), QPointF(21, 17), QPointF(17.5, 17)}));
        p.drawRect(QRectF(7, 13.5, 10, 7));
        break;
    case Glyph::key:
        p.drawEllipse(QPointF(7.5, 12), 4, 4);
        p.drawPolyline(QPolygonF({QPointF(11.5, 12), QPointF(21, 12), QPointF(21, 15.5)}));
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
        break;
    case Glyph::logout:
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(4, 4), QPointF(4, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case Glyph::lockReset:
        p.drawArc(QRectF(3, 3, 18, 18), 60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(16.5, 2.5), QPointF(16.8, 5.8), QPointF(13.5, 6.3)}));
        p.drawRoundedRect(QRectF(8.5, 11, 7, 5.5), 1, 1);
        p.drawArc(QRectF(10, 8, 4, 6), 0, 180 * 16);
        break;
    case Glyph::checkCircle:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case Glyph::personAdd:
        p.drawEllipse(QRectF(5, 4, 7, 7));
        p.drawArc(QRectF(2, 13, 13, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 8), QPointF(19, 14));
        p.drawLine(QPointF(16, 11), QPointF(22, 11));
        break;
    case Glyph::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
        break;
    case Glyph::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(16, 4), QPointF(4, 4), QPointF(4, 16), QPointF(5, 16)}));
        break;
    case Glyph::warning:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20), QPointF(2, 20)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    case Glyph::menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case Glyph::folder:
    case Glyph::newFolder:
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8.5), QPointF(21, 8.5), QPointF(21, 19),
                                 QPointF(3, 19)}));
        if (glyph == Glyph::newFolder) {
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.drawLine(QPointF(9, 14), QPointF(15, 14));
        }
        break;
    case Glyph::subLevel:
        p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(6, 15), QPointF(19, 15)}));
        p.drawPolyline(QPolygonF({QPointF(15, 11), QPointF(19, 15), QPointF(15, 19)}));
        break;
    case Glyph::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 1.5, 1.5);
        p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 8.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 8.5), QPointF(16, 10.5));
        break;
    case Glyph::block:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        break;
    case Glyph::lightbulb:
        p.drawArc(QRectF(6, 3, 12, 12), -40 * 16, 260 * 16);
        p.drawLine(QPointF(9.5, 14), QPointF(9.5, 17));
        p.drawLine(QPointF(14.5, 14), QPointF(14.5, 17));
        p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
        p.drawLine(QPointF(10, 20), QPointF(14, 20));
        break;
    case Glyph::tree:
        p.drawRect(QRectF(3, 4, 6, 5));
        p.drawRect(QRectF(15, 10, 6, 4));
        p.drawRect(QRectF(15, 17, 6, 4));
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 19), QPointF(15, 19)}));
        p.drawLine(QPointF(6, 12), QPointF(15, 12));
        break;
    case Glyph::bluetooth:
        p.drawPolyline(QPolygonF({QPointF(6.5, 7.5), QPointF(16.5, 16), QPointF(12, 20.5), QPointF(12, 3.5),
                                  QPointF(16.5, 8), QPointF(6.5, 16.5)}));
        break;
    case Glyph::bluetoothAudio:
        p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(13, 16), QPointF(9, 20.5), QPointF(9, 3.5),
                                  QPointF(13, 8), QPointF(4, 16.5)}));
        p.drawArc(QRectF(12, 8, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(12, 4.5, 10, 15), -60 * 16, 120 * 16);
        break;
    case Glyph::refresh: {
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 40 * 16, 290 * 16);
        const double angle = 40.0 * std::numbers::pi / 180.0;
        const QPointF tip(12 + 7.5 * std::cos(angle), 12 - 7.5 * std::sin(angle));
        p.drawPolyline(QPolygonF({tip + QPointF(-4.5, -0.5), tip, tip + QPointF(0.5, -4.5)}));
        break;
    }
    case Glyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::send:
        p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(21, 12), QPointF(3, 20), QPointF(5.5, 12)}));
        p.drawLine(QPointF(5.5, 12), QPointF(13, 12));
        break;
    case Glyph::bell:
        p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(6.5, 14.5), QPointF(6.5, 10)}));
        p.drawArc(QRectF(6.5, 4.5, 11, 11), 0, 180 * 16);
        p.drawPolyline(QPolygonF({QPointF(17.5, 10), QPointF(17.5, 14.5), QPointF(19, 17), QPointF(5, 17)}));
        p.drawArc(QRectF(10, 17, 4, 3.5), 180 * 16, 180 * 16);
        break;
    case Glyph::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.drawLine(QPointF(7, 13.5), QPointF(17, 13.5));
        p.drawLine(QPointF(7, 16.5), QPointF(13, 16.5));
        break;
    case Glyph::zipFolder:
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8), QPointF(21, 19),
                                 QPointF(3, 19)}));
        p.drawLine(QPointF(14, 8), QPointF(14, 11));
        p.drawLine(QPointF(14, 12.5), QPointF(14, 14));
        p.drawRect(QRectF(12.5, 15, 3, 3));
        break;
    case Glyph::arrowOutward:
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(18, 6), QPointF(18, 15)}));
        break;
    case Glyph::arrowInward:
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 18), QPointF(15, 18)}));
        break;
    case Glyph::spreadsheet:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
        p.drawLine(QPointF(3.5, 14.5), QPointF(20.5, 14.5));
        p.drawLine(QPointF(9.5, 3.5), QPointF(9.5, 20.5));
        break;
    case Glyph::save:
        p.drawPolygon(QPolygonF({QPointF(3.5, 3.5), QPointF(17, 3.5), QPointF(20.5, 7), QPointF(20.5, 20.5),
                                 QPointF(3.5, 20.5)}));
        p.drawRect(QRectF(7.5, 3.5, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7.5));
        break;
    case Glyph::attachment: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16.5);
        clip.arcTo(QRectF(8, 12.5, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2.5, 5.5, 5.5), 180, -180);
        clip.lineTo(13.5, 16);
        clip.arcTo(QRectF(10.5, 14.5, 3, 3), 0, -180);
        clip.lineTo(10.5, 7);
        p.drawPath(clip);
        break;
    }
    case Glyph::pdf:
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(14, 3), QPointF(19, 8), QPointF(19, 21), QPointF(5, 21)}));
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        p.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
        p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
        p.drawLine(QPointF(8, 18.5), QPointF(13, 18.5));
        break;
    case Glyph::cropRotate:
        p.drawPolyline(QPolygonF({QPointF(7, 3), QPointF(7, 17), QPointF(21, 17)}));
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(17, 7), QPointF(17, 21)}));
        p.drawArc(QRectF(11, 2, 9, 9), 0, 90 * 16);
        p.drawPolyline(QPolygonF({QPointF(18.5, 4.5), QPointF(20.5, 6.5), QPointF(22, 4)}));
        break;
    }
    p.end();
    return QIcon(pixmap);
}

QIcon glyphBadge(Glyph glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.28, size * 0.28);
    // Six tenths of the badge keeps the glyph on whole pixels at the usual badge of 40.
    const int glyphSize = size * 3 / 5;
    const int inset = (size - glyphSize) / 2;
    glyphIcon(glyph, color, glyphSize).paint(&p, QRect(inset, inset, glyphSize, glyphSize));
    p.end();
    return QIcon(pixmap);
}

QLabel *makeGlyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(glyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}
