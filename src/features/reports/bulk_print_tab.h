#pragma once

#include "core/accounting/financial_year.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "features/common/page.h"

#include <QByteArray>
#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class ShareSheet;

// "Bulk Print": every account's and every party's ledger for one period (today's financial year at first),
// drawn into one book to preview and print, or one PDF each packed into a ZIP saved among the exports and
// handed to the share sheet. The ledger column switches apply. A page with its title: with the back arrow when
// opened on its own (it has `close`), without as a tab of the reports screen.
class BulkPrintTab : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens the book's preview.
        std::function<void(const QByteArray &book)> openPreview;
        // The folder exported files are saved in.
        QString exportsFolder;
        // The date-range picker, opened on the period as shown.
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
        std::function<void()> close;
    };

    BulkPrintTab(CompanyContext &context, ShareSheet &share, Actions actions, QWidget *parent = nullptr);
    ~BulkPrintTab() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    bool isBusy() const;

    void pickRange();
    void runCombined();
    void runSeparate();

signals:
    // After a run has ended, well or not.
    void finished();

private:
    void setBusy(bool combined, bool busy);
    QString businessName() const;
    // Reads every ledger of the period and hands them to `build` with the business name, the display options
    // and the settings, off the screen's thread.
    template <typename Build> auto buildFromLedgers(Build build);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "Ledgers-<yyyyMMdd-HHmm>.zip".
QString ledgerArchiveName(const QDateTime &at);
