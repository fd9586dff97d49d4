#include "features/accounts/ledger_screen.h"

#include "core/accounting/balance_side.h"
#include "core/format/format.h"
#include "data/database/parties/party_queries.h"
#include "features/common/company_context.h"
#include "features/common/when_done.h"
#include "services/export/export_service.h"

LedgerScreen::LedgerScreen(CompanyContext &context, int64_t accountId, Actions actions, QWidget *parent)
    : LedgerScreenBase(context,
                       Chrome{.objectName = QStringLiteral("ledgerScreen"),
                              .title = QStringLiteral("Ledger"),
                              .close = actions.close,
                              .pickYear = actions.pickYear,
                              .pickRange = actions.pickRange,
                              .exports = actions.exports,
                              // The account's name once the ledger shows it (below); its number until then.
                              .exportTitle = ledgerFileTitle(QString(), accountFileFallback(accountId)),
                              .openVoucher = actions.openVoucher,
                              .whole =
                                  [&db = context.database(), accountId](const DateRange &period) {
                                      return accountLedger(db, accountId, period.from, period.to);
                                  },
                              .workbookName = std::nullopt},
                       parent),
      m_actions(std::move(actions))
{
    LedgerView::Setup view;
    view.page = [&db = m_db, accountId](const DateRange &period, std::optional<LedgerCursor> after, int limit) {
        return accountLedgerPage(db, accountId, period.from, period.to, after, limit);
    };
    view.nameObjectName = QStringLiteral("accountName");
    view.name = [](const AccountLedger &ledger) {
        return ledger.account ? ledger.account->name : QStringLiteral("Account");
    };
    view.side = [](const AccountLedger &ledger) {
        return balanceSideText(ledger.type, ledger.closingBalance, BalanceWording::ledger);
    };
    view.showsGroup = true;
    start(std::move(view));
    // Named after the account once the ledger shows it, told apart from every other ledger's name once those are in.
    const auto nameExport = [this, accountId] {
        if (exportButton() && model()->ledger().account)
            exportButton()->setFileTitle(ledgerFileTitleAmong(model()->ledger().account->name,
                                                              accountFileFallback(accountId), m_otherNames),
                                         std::nullopt);
    };
    connect(this, &LedgerScreenBase::shown, this, nameExport);
    if (exportButton())
        onResult(
            otherLedgerNames(m_db, std::nullopt, accountId), this,
            [this, nameExport](const QStringList &others) {
                m_otherNames = others;
                nameExport();
            },
            [](std::exception_ptr) {
                // The title by the name alone stays; the ledger's own read says what failed.
            });
}

void LedgerScreen::openOpening()
{
    if (m_actions.openAccount && model()->ledger().account)
        m_actions.openAccount(*model()->ledger().account);
}

void LedgerScreen::openPreview(const AccountLedger &ledger)
{
    if (!m_actions.openPreview)
        return;
    std::optional<QString> group;
    if (ledger.account && ledger.account->groupName && !ledger.account->groupName->isEmpty())
        group = *ledger.account->groupName;
    m_actions.openPreview(ledger, ledger.account ? ledger.account->name : QStringLiteral("Account"), group, period());
}
