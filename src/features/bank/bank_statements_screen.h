#pragma once

#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"
#include "data/database/bank/bank_queries.h"
#include "features/bank/bank_list_page.h"

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;

// "Statements — {account}": the statements imported against one account, newest first, each deletable with
// everything posted from it. Deleting a statement whose lines were posted deletes those vouchers, so it
// needs the right to delete vouchers. A failed read says why, with Retry.
class BankStatementsScreen : public BankListPage
{
    Q_OBJECT
public:
    BankStatementsScreen(CompanyContext &context, Account account, std::function<void()> close = {},
                         QWidget *parent = nullptr);
    ~BankStatementsScreen() override;

    // "01/04/2024 – 30/04/2024 · 87 row(s)"; only the row count when either date is missing.
    static QString subtitle(const BankImport &import);
    // The delete dialog's text for a statement with these counts.
    static QString deleteText(const BankImportCounts &counts, const QString &fileName);
    static const QString kDeleteRefusal;

private:
    void watch();
    void showImports(const std::vector<BankImportRow> &rows);
    void _confirmDelete(const BankImport &import);

    struct Parts;
    std::unique_ptr<Parts> m;
};
