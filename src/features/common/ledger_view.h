#pragma once

#include "core/accounting/financial_year.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/common/export_button.h"
#include "features/common/page.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class CompanyContext;
class LedgerRowsModel;
class QListView;
class QModelIndex;
class Workbook;
struct Route;

// The body every ledger screen shares: the header (the name, the period, for an account its group, the
// closing balance and its side) and the rows, with the states around them. The period's rows stream in page
// by page: the first page is shown at once, the others are appended behind it without moving the list, and a
// failed page shows its reason in place of the rows. The display switches reshape the rows as they change.
class LedgerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFirstRows = 200;
    static constexpr int kPageRows = 1000;

    struct Setup
    {
        // One page of the period's ledger: the first has no cursor and carries the opening.
        std::function<QFuture<AccountLedger>(const DateRange &period, std::optional<LedgerCursor> after, int limit)>
            page;
        QString nameObjectName;
        std::function<QString(const AccountLedger &)> name;
        // The text under the closing balance, once it is known.
        std::function<QString(const AccountLedger &)> side;
        bool showsGroup = false;
        std::optional<QString> openingHint;
    };

    LedgerView(AppDatabase &db, Setup setup, QWidget *parent = nullptr);
    ~LedgerView() override;

    // Reads the period afresh; what an earlier reading brings later is dropped.
    void load(const DateRange &period);
    // The whole period is on screen.
    bool isLoaded() const;
    LedgerRowsModel *model() const;
    QListView *list() const;
    const SettingsMap &settings() const;

signals:
    // After the whole period has been shown.
    void shown();
    // A row was clicked or chosen with Enter.
    void activated(const QModelIndex &index);

private:
    void fetch(std::optional<LedgerCursor> after);
    void showFirst(AccountLedger ledger);
    void showClosing(const AccountLedger &ledger);
    void finish();
    void applyOptions();

    struct Parts;
    std::unique_ptr<Parts> m;
};

// What the account's and the party's ledger screens share, a page with ("FY", "Change period", "Configure
// columns", "Print" and the workbook export), the period (the financial year of today at first), the view and
// what its rows open. "Print" is enabled once the whole period is on screen.
class LedgerScreenBase : public Page
{
    Q_OBJECT
public:
    struct Chrome
    {
        QString objectName;
        QString title;
        std::function<void()> close;
        // "Change period" as a calendar glyph rather than its text.
        bool periodGlyph = false;
        std::function<std::optional<int>(const QDate &today)> pickYear;
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
        std::optional<ExportButton::Setup> exports;
        QString exportTitle;
        std::function<void(const Route &)> openVoucher;
        // The whole ledger of a period, for the workbook, and the name the workbook gives it (none: the
        // account's own).
        std::function<QFuture<AccountLedger>(const DateRange &period)> whole;
        std::optional<QString> workbookName;
    };

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    LedgerRowsModel *model() const;
    QListView *list() const;
    bool isLoaded() const;
    // None when the screen was made without exports.
    ExportButton *exportButton() const;
    // A fresh ledger of the current period as a workbook.
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

    void pickYear();
    void pickRange();
    void print();

signals:
    // After a ledger has been shown whole.
    void shown();

protected:
    LedgerScreenBase(CompanyContext &context, Chrome chrome, QWidget *parent);
    ~LedgerScreenBase() override;
    // Adds the view under the title bar and reads the period: the last step of a screen's constructor.
    void start(LedgerView::Setup view);
    // The opening item was chosen.
    virtual void openOpening() = 0;
    // "Print" on a loaded ledger.
    virtual void openPreview(const AccountLedger &ledger) = 0;

    AppDatabase &m_db;

private:
    void load();
    void activate(const QModelIndex &index);

    struct Parts;
    std::unique_ptr<Parts> m;
};
