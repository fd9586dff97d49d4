/*
 * Draws a turning arc driven by a timer that runs only between show and hide events, and builds a
 * loading page around a progress bar. Each tick advances the angle that the next paint reads.
 */
#include "features/common/spinner.h"

#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent), m_size(size), m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 60 ms makes a full turn in 12 ticks, or 720 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize Spinner::sizeHint() const { return {m_size, m_size}; }

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, m_size / 10.0);
    p.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    // Inset by the pen width so the stroke is not clipped: size 32 gives a pen of 3.2 and a box
    // 25.6 wide.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns it
    // clockwise.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

QWidget *makeLoadingPage(QWidget *parent, int width)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("busyIndicator"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(width);
    layout->addStretch();
    layout->addWidget(progress, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}
