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
                              // The account's number until its ledger names it (below).
                              .exportTitle = ledgerFileTitle(QString(), accountFileFallback(accountId)),
                              .openVoucher = actions.openVoucher,
                              .whole =
                                  [&db = context.database(), accountId](const DateRange &period) {
                                      return accountLedger(db, accountId, period.from, period.to);
                                  },
                              .workbookName = std::nullopt},
                       parent),
      m_accountId(accountId), m_actions(std::move(actions))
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
    if (!exportButton())
        return;
    // The export is named after the account, told apart from every other ledger's name, and can be used once both
    // are known. The ledger may already be on screen here: a read that finished before its answer was asked for is
    // shown within start().
    connect(model(), &QAbstractItemModel::modelReset, this, &LedgerScreen::nameExport);
    connect(this, &LedgerScreenBase::shown, this, &LedgerScreen::nameExport);
    onResult(
        otherLedgerNames(m_db, std::nullopt, accountId), this,
        [this](const QStringList &others) {
            m_otherNames = others;
            nameExport();
        },
        [this](std::exception_ptr) {
            // The title by the name alone; the ledger's own read says what failed.
            m_otherNames = QStringList();
            nameExport();
        });
    nameExport();
}

void LedgerScreen::nameExport()
{
    ExportButton *button = exportButton();
    const AccountLedger &ledger = model()->ledger();
    if (ledger.account)
        button->setFileTitle(ledgerFileTitleAmong(ledger.account->name, accountFileFallback(m_accountId),
                                                  m_otherNames.value_or(QStringList())),
                             std::nullopt);
    // A ledger without an account (one since deleted) keeps the account's number as its name once it is shown.
    button->setEnabled((ledger.account || isLoaded()) && m_otherNames.has_value());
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
