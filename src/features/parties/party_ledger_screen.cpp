/*
 * Sets up the shared ledger screen for a single party. The constructor hands the base class the
 * queries for a page and for the whole period, the titles and the wording of the balance, then
 * starts the view. A separate read of other ledgers' names later refines the export title. The two
 * overrides pass the base's requests on to the caller's actions.
 */
#include "features/parties/party_ledger_screen.h"

#include "core/accounting/balance_side.h"
#include "core/format/format.h"
#include "data/database/parties/party_queries.h"
#include "features/common/company_context.h"
#include "features/common/when_done.h"
#include "services/export/export_service.h"

// The base is built first, so Chrome copies partyName and the actions before the members take them
// by move. After that the body must use m_partyName, as the parameter has been moved from.
PartyLedgerScreen::PartyLedgerScreen(CompanyContext &context, int64_t partyId, QString partyName, Actions actions,
                                     QWidget *parent)
    : LedgerScreenBase(
          context,
          Chrome{.objectName = QStringLiteral("partyLedgerScreen"),
                 .title = partyName,
                 .close = actions.close,
                 .periodGlyph = true,
                 .pickYear = actions.pickYear,
                 .pickRange = actions.pickRange,
                 .exports = actions.exports,
                 .exportTitle = ledgerFileTitle(partyName, partyFileFallback(partyId)),
                 .openVoucher = actions.openVoucher,
                 .whole = [&db = context.database(), partyId](
                              const DateRange &period) { return partyLedger(db, partyId, period.from, period.to); },
                 .workbookName = partyName},
          parent),
      m_partyId(partyId), m_partyName(std::move(partyName)), m_actions(std::move(actions))
{
    LedgerView::Setup view;
    // Captures the database and id, not this; after and limit pass straight to the query, which
    // reads one slice of the period.
    view.page = [&db = m_db, partyId](const DateRange &period, std::optional<LedgerCursor> after, int limit) {
        return partyLedgerPage(db, partyId, period.from, period.to, after, limit);
    };
    view.nameObjectName = QStringLiteral("partyName");
    view.name = [name = m_partyName](const AccountLedger &) { return name; };
    // A party's ledger is signed as an asset's: what the party owes is a debit.
    view.side = [](const AccountLedger &ledger) {
        return balanceSideText(AccountType::asset, ledger.closingBalance, BalanceWording::party);
    };
    view.openingHint = QStringLiteral("Set on this party \u2014 click to view or change");
    start(std::move(view));
    if (exportButton())
        onResult(
            otherLedgerNames(m_db, partyId, std::nullopt), this,
            [this](const QStringList &others) {
                // Until the names arrive, the button keeps the title given in Chrome; this
                // replaces it with one chosen among the other ledgers' names.
                exportButton()->setFileTitle(
                    ledgerFileTitleAmong(m_partyName, partyFileFallback(m_partyId), others), std::nullopt);
            },
            [](std::exception_ptr) {
                // The title by the name alone stays; the ledger's own read says what failed.
            });
}

// The opening balance is edited on the party's form, not here; without that action the click does
// nothing.
void PartyLedgerScreen::openOpening()
{
    if (m_actions.openPartyForm)
        m_actions.openPartyForm(m_partyId);
}

void PartyLedgerScreen::openPreview(const AccountLedger &ledger)
{
    // Passes the period shown now along with the ledger, so the preview can state the dates it
    // covers.
    if (m_actions.openPreview)
        m_actions.openPreview(ledger, m_partyName, period());
}
