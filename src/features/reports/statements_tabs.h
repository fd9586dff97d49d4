#pragma once

#include "core/accounting/financial_year.h"
#include "core/export/trial_balance_display_options.h"
#include "core/settings/settings_map.h"
#include "data/database/statement_jobs.h"
#include "data/sql/watch_hub.h"
#include "features/common/export_button.h"
#include "features/reports/statement_rows.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class CompanyContext;
class Clock;
class PeriodBar;
class PeriodDialogs;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class ClosingStockDialog;
class TrialBalanceDisplaySettingsSheet;

// The statement tabs of the reports screen: trial balance, profit and loss, balance sheet and GST liability.
// Each keeps its own period, asks for its figures afresh whenever the period or the view changes, and shows
// only the answer to its newest question.
class StatementTab : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens an account's ledger.
        std::function<void(int64_t accountId)> openLedger;
        // Opens a finished PDF's preview (the trial balance and balance sheet tabs).
        PdfPrintButton::Open openPdf;
        // Where the export buttons write and hand on their workbooks; no export button without it. An empty
        // business name source reads the tab's own settings.
        std::optional<ExportButton::Setup> exports;
    };

    // True once the newest figures are on screen.
    bool isLoaded() const { return m_loaded; }
    // The statement's lines as shown, top to bottom: section titles and notes as they read, amount rows as
    // "label | amount".
    QStringList lines() const;
    // None when the tab was made without exports.
    ExportButton *exportButton() const { return m_export; }

signals:
    // New figures are on screen.
    void shown();

protected:
    StatementTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent);

    // The export button of the tab's row, or none without exports.
    ExportButton *makeExportButton(ExportButton::BuildWorkbook build, const QString &fileTitle,
                                   std::optional<QString> subject = std::nullopt);
    QString businessName() const;
    // Starts a new question: answers to older ones are dropped from now on.
    quint64 startLoad();
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    void finishLoad();
    // A fresh list page for the statement's rows.
    QVBoxLayout *resetList();
    void addLine(QWidget *line);
    std::function<void()> ledgerOpener(int64_t accountId) const;

    AppDatabase &m_db;
    const Clock &m_clock;
    PeriodDialogs &m_dialogs;
    Actions m_actions;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
    QStackedWidget *m_body = nullptr; // 0: progress, 1: a centred text, 2: the statement
    QLabel *m_message = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    ExportButton *m_export = nullptr;

private:
    quint64 m_generation = 0;
    bool m_loaded = false;
};

// "Trial Balance": whether the books balance at the end of a period (today's financial year at first), with
// the accounts by their closing balance ("Ledger"), by opening, the period's debits and credits and closing
// balance (the "Transactions" option), or summed by group ("Grouped").
class TrialBalanceTab : public StatementTab
{
    Q_OBJECT
public:
    TrialBalanceTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~TrialBalanceTab() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    bool isGrouped() const;
    void setGrouped(bool grouped);
    const TrialBalanceDisplayOptions &options() const;
    PeriodBar *periodBar() const;
    StatusCard *statusCard() const;
    QTableWidget *table() const;
    // The text shown in place of the table ("Nothing posted yet", a failed load).
    QString messageText() const;
    PdfPrintButton *pdfButton() const;
    // Opens the "Configure" sheet (non-blocking) and returns it.
    TrialBalanceDisplaySettingsSheet *openConfigure();

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load();
    void render(const TrialBalancePair &pair);
    void applySettings(const SettingsMap &settings);
    // The end the statement is drawn up to: the period's end, or the end of today while the period is the one
    // the tab opened with and runs past today (a statement never claims a day that has not come).
    QDateTime statementEnd() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "Profit & Loss": income and expenses of a period (today's financial year at first) with the closing stock,
// which may be entered by hand for the period's end.
class ProfitLossTab : public StatementTab
{
    Q_OBJECT
public:
    ProfitLossTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~ProfitLossTab() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const;
    StatusCard *statusCard() const;
    const std::optional<ProfitAndLoss> &figures() const;
    QString messageText() const;
    // Opens the "Closing stock value" dialog (non-blocking) on the figures shown and returns it.
    ClosingStockDialog *editStockValue();
    PdfPrintButton *pdfButton() const;

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load();
    void render(const ProfitAndLoss &pl);
    void applyStockAnswer(int answer, const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "Balance Sheet": assets, liabilities and equity at the end of a chosen day (today at first).
class BalanceSheetTab : public StatementTab
{
    Q_OBJECT
public:
    BalanceSheetTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~BalanceSheetTab() override;

    const QDateTime &asOf() const;
    void setAsOf(const QDateTime &asOf);
    void pickDate();
    StatusCard *statusCard() const;
    PdfPrintButton *pdfButton() const;

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    // The first moment after the chosen day.
    QDateTime queryMoment() const;
    void load();
    void render(const BalanceSheet &sheet);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "GST Liability": output tax less input credit over a period (this month at first).
class GstLiabilityTab : public StatementTab
{
    Q_OBJECT
public:
    GstLiabilityTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);
    ~GstLiabilityTab() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const;
    StatusCard *statusCard() const;

private:
    void load();
    void render(const GstLiability &gst);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The calendar month holding `day`: its first day to the first day of the next month.
DateRange calendarMonthOf(const QDate &day);
