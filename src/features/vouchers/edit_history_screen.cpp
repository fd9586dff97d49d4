/*
 * Shows the audit rows of one voucher as a scrolling column of cards. The constructor builds the
 * column and the "no changes" sentence, installs the loader and starts the first read; each
 * successful read ends in display, which replaces the cards. The sentence is a single label that
 * stays alive between reads, while the cards are made anew.
 */
#include "features/vouchers/edit_history_screen.h"

#include "core/auth/records.h"
#include "core/vouchers/audit_changes.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/centred_column.h"
#include "features/common/company_context.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The user name and the change lines are set in the smaller type of the card.
QLabel *smallLabel(const QString &text, QWidget *parent, const QString &name)
{
    // The size is scaled from the label's own font, so a 10 point font becomes 9 and the card
    // follows the application's font size.
    QLabel *label = wrappedLabel(text, parent, "secondary", name);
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
    // Any other action is shown as it is stored, so a new kind of entry still gets a title.
    return action;
}

QFrame *historyCard(const AuditLog &log, int index)
{
    // Made without a parent: the caller must add the card to a layout, which gives it one and with
    // it an owner.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("historyCard_%1").arg(index));
    card->setFrameShape(QFrame::StyledPanel);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(4);
    auto *top = new QHBoxLayout;
    QLabel *action = wrappedLabel(actionTitle(log.action), card, nullptr, QStringLiteral("historyAction"));
    QFont bold = action->font();
    bold.setBold(true);
    action->setFont(bold);
    top->addWidget(action, 1);
    // The English locale keeps the month names the same on every system: 5 March 2024 reads "05
    // Mar 2024".
    top->addWidget(wrappedLabel(QLocale(QLocale::English).toString(log.createdAt.date(), QStringLiteral("dd MMM yyyy")),
                                card, nullptr, QStringLiteral("historyDate")));
    v->addLayout(top);
    v->addWidget(smallLabel(log.userName.isEmpty() ? QStringLiteral("Unknown user") : log.userName, card,
                            QStringLiteral("historyUser")));
    v->addWidget(wrappedLabel(QStringLiteral("Reason: ") + log.reason, card, nullptr, QStringLiteral("historyReason")));
    const QStringList lines = describeChanges(log.changes);
    for (int j = 0; j < lines.size(); ++j)
        v->addWidget(smallLabel(lines[j], card, QStringLiteral("historyChange_%1").arg(j)));
    return card;
}

} // namespace

EditHistoryScreen::EditHistoryScreen(CompanyContext &context, int64_t voucherId, PageStack &pages, QWidget *parent)
    : Page(QStringLiteral("Edit history"), [this, &pages] { pages.close(this); }, parent)
{
    setObjectName(QStringLiteral("editHistoryScreen"));
    // On a wide window the cards keep a readable width, centred.
    const CentredColumn column = centredContent(this, {760, 8, QMargins(16, 12, 16, 12)});
    column.scroll->setObjectName(QStringLiteral("historyList"));
    m_cards = column.body;
    m_empty = wrappedLabel(QStringLiteral("No changes have been made to this transaction since it was created."),
                           column.column, nullptr, QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setVisible(false);
    setContent(column.scroll);

    // The loader can run again on Retry, so it keeps the voucher id by value; the context is held
    // by reference and must outlive the page.
    setLoader([this, &context, voucherId] {
        load(auditLogsFor(context.database(), voucherId), [this](const std::vector<AuditLog> &logs) { display(logs); });
    });
    // Comes last because the read ends in display, which needs m_cards and m_empty to be set.
    retry();
}

void EditHistoryScreen::display(const std::vector<AuditLog> &logs)
{
    // The cards of an earlier read are deleted at once; m_empty is passed as the one widget to
    // keep, as it is used again below.
    clearLayoutItems(m_cards, WidgetDeletion::now, m_empty);
    m_empty->setVisible(logs.empty());
    if (logs.empty()) {
        // The sentence stands in the middle of the page.
        m_cards->addStretch();
        m_cards->addWidget(m_empty);
    }
    for (size_t i = 0; i < logs.size(); ++i)
        m_cards->addWidget(historyCard(logs[i], int(i)));
    // Below cards this stretch keeps them at the top; below the sentence it balances the stretch
    // above it.
    m_cards->addStretch();
    showContent();
}
