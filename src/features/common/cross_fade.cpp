/*
 * Lays a snapshot over the widget and runs its opacity from 1 to 0, after which the snapshot
 * deletes itself.
 */
#include "features/common/cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

void crossFade(QWidget *target, int durationMs)
{
    if (!target || !target->isVisible() || target->size().isEmpty())
        return;
    auto *overlay = new QLabel(target);
    overlay->setObjectName(QStringLiteral("crossFade"));
    // The overlay is still hidden here, so the grab does not include it.
    overlay->setPixmap(target->grab());
    overlay->setGeometry(target->rect());
    // Clicks reach the widgets beneath during the fade.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(1.0);
    overlay->setGraphicsEffect(effect);
    overlay->show();
    overlay->raise();
    // Effect and animation are children of the overlay and go with it, also when the target is
    // destroyed midway.
    auto *fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
}
