#include "features/dashboard/dashboard_tiles.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

QIcon tileIcon(const QString &label, const QColor &color, int size)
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
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size / 2);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, label.left(1).toUpper());
    p.end();
    return QIcon(pixmap);
}

QToolButton *makeNavTile(const QString &objectName, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(tileIcon(label, parent->palette().color(QPalette::Highlight)));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 12px; }"));
    return button;
}
