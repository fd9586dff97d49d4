#include "features/common/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

MessageBar::MessageBar(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("messageBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_label->setObjectName(QStringLiteral("messageBarText"));
    m_label->setWordWrap(true);
    // Messages quote stored and typed text (codes, names), which must never be read as markup.
    m_label->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void MessageBar::showText(const QString &text, int durationMs)
{
    m_label->setText(text);
    m_label->setTextFormat(Qt::PlainText);
    show();
    raise();
    m_timer->start(durationMs);
}

QString MessageBar::text() const { return isVisible() ? m_label->text() : QString(); }

void showMessage(QWidget *from, const QString &text, int durationMs)
{
    if (!from)
        return;
    if (auto *bar = from->window()->findChild<MessageBar *>(QStringLiteral("messageBar")))
        bar->showText(text, durationMs);
}
