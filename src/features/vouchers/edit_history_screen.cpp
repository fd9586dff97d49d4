#include "features/vouchers/edit_history_screen.h"

#include "core/vouchers/audit_changes.h"
#include "data/database/voucher_queries.h"
#include "data/tables/audit_logs_table.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(name);
    return label;
}

// The user name and the change lines are set in the smaller type of the card.
QLabel *smallLabel(const QString &text, QWidget *parent, const QString &name)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setProperty("role", "secondary");
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

QString actionTitle(const QString &action)
{
    if (action == QLatin1String("edit"))
        return QStringLiteral("Edited");
    if (action == QLatin1String("cancel"))
        return QStringLiteral("Cancelled");
    return action;
}

} // namespace

EditHistoryScreen::EditHistoryScreen(CompanyContext &context, int64_t voucherId, PageStack &pages, QWidget *parent)
    : QWidget(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("editHistoryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Edit history"), this);
    bar->addBackButton([this] { m_pages.close(this); });
    layout->addWidget(bar);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("historyProgress"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(4);
    layout->addWidget(m_busy);

    m_empty = plainLabel(QStringLiteral("No changes have been made to this transaction since it was created."), this,
                         QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setVisible(false);
    layout->addWidget(m_empty, 1);

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("historyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // On a wide window the cards keep a readable width, centred.
    auto *body = new QWidget(scroll);
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(16, 12, 16, 12);
    auto *column = new QWidget(body);
    column->setMaximumWidth(760);
    m_cards = new QVBoxLayout(column);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(8);
    m_cards->addStretch();
    centre->addWidget(column, 1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    onResult(
        auditLogsFor(context.database(), voucherId), this, [this](const std::vector<AuditLog> &logs) { display(logs); },
        [this](std::exception_ptr error) {
            m_busy->setVisible(false);
            showMessage(this, errorText(FailedAction::load, error));
        });
}

void EditHistoryScreen::display(const std::vector<AuditLog> &logs)
{
    m_busy->setVisible(false);
    m_empty->setVisible(logs.empty());
    for (size_t i = 0; i < logs.size(); ++i) {
        const AuditLog &log = logs[i];
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("historyCard_%1").arg(i));
        card->setFrameShape(QFrame::StyledPanel);
        card->setAutoFillBackground(true);
        card->setBackgroundRole(QPalette::Base);
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(14, 10, 14, 10);
        v->setSpacing(4);
        auto *top = new QHBoxLayout;
        QLabel *action = plainLabel(actionTitle(log.action), card, QStringLiteral("historyAction"));
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        top->addWidget(action, 1);
        top->addWidget(plainLabel(QLocale(QLocale::English).toString(log.createdAt.date(), QStringLiteral("dd MMM yyyy")),
                                  card, QStringLiteral("historyDate")));
        v->addLayout(top);
        v->addWidget(smallLabel(log.userName.isEmpty() ? QStringLiteral("Unknown user") : log.userName, card,
                                QStringLiteral("historyUser")));
        v->addWidget(plainLabel(QStringLiteral("Reason: ") + log.reason, card, QStringLiteral("historyReason")));
        const QStringList lines = describeChanges(log.changes);
        for (int j = 0; j < lines.size(); ++j)
            v->addWidget(smallLabel(lines[j], card, QStringLiteral("historyChange_%1").arg(j)));
        m_cards->insertWidget(m_cards->count() - 1, card);
    }
    if (logs.empty())
        m_scroll->setVisible(false);
}
