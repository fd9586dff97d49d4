#include "features/common/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    layout->addWidget(m_label, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("messageBarAction"));
    m_action->setProperty("flat", true);
    m_action->setAutoDefault(false);
    m_action->hide();
    layout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        const auto action = std::move(m_onAction);
        m_onAction = nullptr;
        m_action->hide();
        hide();
        if (action)
            action();
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void MessageBar::showText(const QString &text, int durationMs)
{
    m_label->setText(text);
    m_label->setTextFormat(Qt::PlainText);
    m_onAction = nullptr;
    m_action->hide();
    show();
    raise();
    m_timer->start(durationMs);
}

void MessageBar::showAction(const QString &text, const QString &actionText, std::function<void()> action,
                            int durationMs)
{
    showText(text, durationMs);
    m_action->setText(QString(actionText).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_onAction = std::move(action);
    m_action->show();
}

QString MessageBar::text() const { return isVisible() ? m_label->text() : QString(); }

namespace {

// The bar of the window that holds `from`. A page still being built (its read already answered, say) is not yet
// in its window: the message waits until control returns to the event loop, by when the page has been placed.
void _withBar(QWidget *from, std::function<void(MessageBar *)> show)
{
    if (!from)
        return;
    if (auto *bar = from->window()->findChild<MessageBar *>(QStringLiteral("messageBar"))) {
        show(bar);
        return;
    }
    if (from->window() == from && !from->isVisible())
        QTimer::singleShot(0, from, [from, show = std::move(show)] {
            if (auto *bar = from->window()->findChild<MessageBar *>(QStringLiteral("messageBar")))
                show(bar);
        });
}

} // namespace

void showMessage(QWidget *from, const QString &text, int durationMs)
{
    _withBar(from, [text, durationMs](MessageBar *bar) { bar->showText(text, durationMs); });
}

void showMessageAction(QWidget *from, const QString &text, const QString &actionText, std::function<void()> action,
                       int durationMs)
{
    _withBar(from, [text, actionText, action = std::move(action), durationMs](MessageBar *bar) {
        bar->showAction(text, actionText, action, durationMs);
    });
}
