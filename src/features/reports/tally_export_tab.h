#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/reports/tally_export_queries.h"
#include "features/common/page.h"
#include "services/export/export_service.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CompanyContext;

// "Export (XML/JSON)": the journal of a period (today's financial year at first) as a Tally import file, or as
// its readable JSON copy, saved among the exports and handed to the share sheet. Below the buttons: what the
// last export held and the entries it left out because they did not balance. One export at a time. An embedded
// page that reads nothing until asked: its content shows from the start.
class TallyExportTab : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // The date-range picker, opened on the period's first and last day; the days picked, or none.
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
    };

    TallyExportTab(CompanyContext &context, ExportService service, Actions actions, QWidget *parent = nullptr);
    ~TallyExportTab() override;

    const DateRange &period() const;
    bool isBusy() const;
    const std::optional<TallyExportSummary> &lastExport() const;

    void pickRange();
    void run(bool asJson);

signals:
    // An export ended, well or not.
    void finished();

private:
    void setBusy(bool busy);
    void showPeriod();
    void showLastExport();

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "12 vouchers, 1 ledger in the last export."
QString tallyCountsText(int vouchers, int ledgers);
// "1 entry was left out — …" / "3 entries were left out — …".
QString tallySkippedTitle(int count);
