#pragma once

#include "features/common/export_button.h"
#include "features/common/ledger_rows.h"
#include "features/common/ledger_view.h"

#include <QStringList>

#include <functional>
#include <optional>

class CompanyContext;

// "Ledger": one account's lines over a period (the financial year of today at first), with the opening and
// closing balances. The period changes through "FY" and "Change period"; "Configure columns" edits the
// company's ledger switches; "Print" opens the PDF preview once the ledger has loaded.
class LedgerScreen : public LedgerScreenBase
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Account &)> openAccount;
        std::function<void(const Route &)> openVoucher;
        // The loaded ledger, its title ("Account" without an account), group name (none when hidden or
        // empty) and period.
        std::function<void(const AccountLedger &, const QString &title, const std::optional<QString> &group,
                           const DateRange &period)>
            openPreview;
        std::function<void()> close;
        // Seams for the two pickers; the dialogs when empty.
        std::function<std::optional<int>(const QDate &today)> pickYear;
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
        // Where the export button writes and hands on the workbook; no export button without it. An empty
        // business name source reads the screen's own settings.
        std::optional<ExportButton::Setup> exports;
    };

    LedgerScreen(CompanyContext &context, int64_t accountId, Actions actions, QWidget *parent = nullptr);

protected:
    void openOpening() override;
    void openPreview(const AccountLedger &ledger) override;

private:
    // Names the export after the account once its ledger and the other ledgers' names are known, and lets it be
    // used from then on: an export started before would be saved under the account's number.
    void nameExport();

    int64_t m_accountId;
    Actions m_actions;
    // Every party's and every other account's name: none until read, empty when the read failed.
    std::optional<QStringList> m_otherNames;
};
