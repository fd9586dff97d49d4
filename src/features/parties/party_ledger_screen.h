#pragma once

#include "core/accounting/financial_year.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/common/ledger_rows.h"
#include "features/common/ledger_view.h"

#include <QWidget>

#include <functional>
#include <optional>

class CompanyContext;

// One party's ledger over a period (the financial year of today at first), read from the journal lines that
// carry the party. The header reads the closing balance as "You will receive", "You will pay" or "Nil"; the
// opening item leads to the party's form; lines of invoices and money vouchers open their documents. The
// period, the columns and printing work as on an account's ledger.
class PartyLedgerScreen : public LedgerScreenBase
{
    Q_OBJECT
public:
    struct Actions
    {
        // The party's form, to see or change its opening balance.
        std::function<void(int64_t partyId)> openPartyForm;
        std::function<void(const Route &)> openVoucher;
        std::function<void(const AccountLedger &, const QString &title, const DateRange &period)> openPreview;
        std::function<void()> close;
        // Seams for the two pickers; the dialogs when empty.
        std::function<std::optional<int>(const QDate &today)> pickYear;
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
        // The workbook export ("<name>-Ledger") at the right of the title bar, when given.
        std::optional<ExportButton::Setup> exports;
    };

    PartyLedgerScreen(CompanyContext &context, int64_t partyId, QString partyName, Actions actions,
                      QWidget *parent = nullptr);

protected:
    void openOpening() override;
    void openPreview(const AccountLedger &ledger) override;

private:
    int64_t m_partyId;
    QString m_partyName;
    Actions m_actions;
};
