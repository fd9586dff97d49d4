#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/tally_export_queries.h"
#include "services/export/export_service.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class AppDatabase;
class Clock;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// "Export (XML/JSON)": the journal of a period (today's financial year at first) as a Tally import file, or as
// its readable JSON copy, saved among the exports and handed to the share sheet. Below the buttons: what the
// last export held and the entries it left out because they did not balance. One export at a time.
class TallyExportTab : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        // The date-range picker, opened on the period's first and last day; the days picked, or none.
        std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange;
    };

    TallyExportTab(AppDatabase &db, const Clock &clock, ExportService service, Actions actions,
                   QWidget *parent = nullptr);

    const DateRange &period() const { return m_range; }
    bool isBusy() const { return m_busy; }
    const std::optional<TallyExportSummary> &lastExport() const { return m_last; }

    void pickRange();
    void run(bool asJson);

signals:
    // An export ended, well or not.
    void finished();

private:
    void setBusy(bool busy);
    void showPeriod();
    void showLastExport();

    AppDatabase &m_db;
    ExportService m_service;
    Actions m_actions;
    DateRange m_range;
    bool m_busy = false;
    std::optional<TallyExportSummary> m_last;

    QLabel *m_periodLabel = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_xml = nullptr;
    QPushButton *m_json = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_counts = nullptr;
    QFrame *m_skippedCard = nullptr;
    QLabel *m_skippedTitle = nullptr;
    QLabel *m_skippedLines = nullptr;
};

// "12 vouchers, 1 ledger in the last export."
QString tallyCountsText(int vouchers, int ledgers);
// "1 entry was left out — …" / "3 entries were left out — …".
QString tallySkippedTitle(int count);
