#pragma once

#include "core/accounting/financial_year.h"
#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"

#include <QByteArray>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class AppDatabase;
class BusyButton;
class Clock;
class QLabel;
class QPushButton;
class ShareSheet;

// "Bulk Print": every account's and every party's ledger for one period (today's financial year at first),
// drawn into one book to preview and print, or one PDF each packed into a ZIP saved among the exports and
// handed to the share sheet. The ledger column switches apply.
class BulkPrintTab : public QWidget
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

    BulkPrintTab(AppDatabase &db, const Clock &clock, ShareSheet &share, Actions actions, QWidget *parent = nullptr);

    const DateRange &period() const { return m_period; }
    void setPeriod(const DateRange &period);
    bool isBusy() const { return m_combinedBusy || m_zipBusy; }

    void pickRange();
    void runCombined();
    void runSeparate();

signals:
    // After a run has ended, well or not.
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setBusy(bool combined, bool busy);
    QString businessName() const;
    // Reads every ledger of the period and hands them to `build` with the business name, the display options
    // and the settings, off the screen's thread.
    template <typename Build> auto buildFromLedgers(Build build);

    AppDatabase &m_db;
    const Clock &m_clock;
    ShareSheet &m_share;
    Actions m_actions;
    DateRange m_period;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
    bool m_combinedBusy = false;
    bool m_zipBusy = false;
    QLabel *m_periodLabel = nullptr;
    BusyButton *m_combined = nullptr;
    BusyButton *m_separate = nullptr;
};

// "Ledgers-<yyyyMMdd-HHmm>.zip".
QString ledgerArchiveName(const QDateTime &at);
