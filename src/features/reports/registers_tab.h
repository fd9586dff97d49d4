#pragma once

#include "core/accounting/financial_year.h"
#include "features/reports/statement_tab.h"

#include <memory>

class QListView;
class Workbook;

// "Registers": the sales, purchase, sales return or purchase return vouchers of a period, with their totals;
// a voucher opens its document. Rows arrive a page at a time as the list is scrolled.
class RegistersTab : public PeriodStatementTab
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    RegistersTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                 std::function<void(int64_t voucherId)> openVoucher, QWidget *parent = nullptr);
    ~RegistersTab() override;

    const QString &type() const;
    void setType(const QString &type);
    // The summary card's lines ("2 bills", "Taxable | ₹…", …) once it has arrived.
    QStringList summaryLines() const;
    // The entries shown: "party | subtitle | total | due".
    QStringList entryLines() const;
    // The list of entries; none while there are none.
    QListView *entries() const;
    void fetchMore();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load() override;
    void showSummary();
    QString typeLabel() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
