#pragma once

#include "core/accounting/financial_year.h"
#include "features/common/export_button.h"
#include "features/common/page.h"
#include "features/reports/statement_rows.h"

#include <QFuture>
#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class AppDatabase;
class BooksFollower;
class Clock;
class CompanyContext;
class PeriodBar;
class PeriodDialogs;
class QScrollArea;
class QVBoxLayout;

// A tab of the reports screen that reads its figures on demand: the statements, the GST returns and the
// registers. Each is an embedded page: its own rows (a period bar, a month stepper) above the page's states.
// It asks afresh whenever its period or view changes; only the newest question is answered, and a failed read
// shows "Could not load: …" with Retry, which asks again. It follows the books (BooksFollower): after every save,
// in this window or another, it asks again while shown, keeping its figures on screen until the new ones arrive,
// and its period, view and scroll place.
class StatementTab : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens an account's ledger.
        std::function<void(int64_t accountId)> openLedger;
        // Opens a finished PDF's preview (the trial balance, profit and loss and balance sheet tabs).
        PdfPrintButton::Open openPdf;
        // Where the export buttons write and hand on their workbooks; no export button without it. An empty
        // business name source reads the tab's own settings.
        std::optional<ExportButton::Setup> exports;
    };

    // True once the newest read has ended, shown or failed.
    bool isLoaded() const { return m_loaded; }
    // The text shown in place of the figures ("Nothing posted yet", "Could not load: …"); empty otherwise.
    QString messageText() const { return stateText(); }
    // The lines of a statement shown as a list, top to bottom: section titles and notes as they read, amount
    // rows as "label | amount", a rule as "---".
    QStringList lines() const;
    // None when the tab was made without exports.
    ExportButton *exportButton() const { return m_export; }

signals:
    // The newest read has ended.
    void shown();

protected:
    StatementTab(const QString &objectName, CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                 QWidget *parent);

    // Asks for the tab's figures again (the period or view changed, or Retry).
    virtual void load() = 0;
    // Reads `future` as the tab's newest question: `done` shows the answer on the window's thread; a failure
    // shows the failed state.
    template <typename T, typename Done> void read(QFuture<T> future, Done done)
    {
        startRead();
        Page::load(
            std::move(future),
            [this, done = std::move(done)](const T &value) mutable {
                done(value);
                ended();
            },
            0,
            [this](std::exception_ptr error) {
                loadFailed(error);
                ended();
            });
    }
    // The figures shown no longer hold (a write they depend on has begun): the loading state until the next
    // read ends.
    void showStale();
    // Whether the read being started follows a save: the figures shown stay until the new ones arrive.
    bool rereading() const;

    // The export button of the tab's row, or none without exports.
    ExportButton *makeExportButton(ExportButton::BuildWorkbook build, const QString &fileTitle,
                                   std::optional<QString> subject = std::nullopt);
    QString businessName() const;
    std::function<void()> ledgerOpener(int64_t accountId) const;

    // The figures as lines of a page that scrolls: `startLines` empties it, `addLine` adds one under the last,
    // `endLines` closes it with a gap of `gap` pixels and shows it.
    void startLines();
    void addLine(QWidget *line);
    void endLines(int gap);
    QScrollArea *linesArea();

    AppDatabase &m_db;
    CompanyContext &m_context;
    const Clock &m_clock;
    PeriodDialogs &m_dialogs;
    Actions m_actions;
    ExportButton *m_export = nullptr;

private:
    void startRead();
    void ended();

    BooksFollower *m_follower = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    bool m_loaded = false;
    // Where the lines were scrolled to when a re-read replaces them.
    std::optional<QPoint> m_place;
};

// A statement tab over a period chosen in a period bar: a new period reads the figures again.
class PeriodStatementTab : public StatementTab
{
    Q_OBJECT
public:
    const DateRange &period() const { return m_period; }
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const { return m_bar; }

protected:
    PeriodStatementTab(const QString &objectName, const DateRange &period, CompanyContext &context,
                       PeriodDialogs &dialogs, Actions actions, QWidget *parent);

    // The period bar, made where the tab's rows put it; the tab adds its buttons and puts it in its header.
    PeriodBar *makePeriodBar();
    // The period bar in the tab's header with "PDF" (the statement `title` as `fileName`, from `pdf`) and the
    // export of `workbook` as `fileTitle`; the PDF button is returned.
    PdfPrintButton *addPrintingPeriodBar(const QString &title, const QString &fileName, PdfPrintButton::Build pdf,
                                         ExportButton::BuildWorkbook workbook, const QString &fileTitle);
    // Whether a period was chosen since the tab opened with its first one.
    bool periodChosen() const { return m_chosen; }

private:
    DateRange m_period;
    PeriodBar *m_bar = nullptr;
    bool m_chosen = false;
};
