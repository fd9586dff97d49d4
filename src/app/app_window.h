#pragma once

#include "core/company/company_info.h"
#include "core/theme/app_theme.h"
#include "data/database/company/opening_queries_worker.h"
#include "services/company/opening_recovery.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class AppGate;
class BusyOpeningPage;
class CompanyManager;
class CompanyScope;
class MessageBar;
class PrinterLink;
class ProcessLauncher;
class QPushButton;
class QVBoxLayout;

// The one window of the process. It starts either on the company picker ("Varnelo — Multi Company") or on
// a launched company ("Varnelo — <name>") and moves between them; each launch gets a fresh CompanyScope and
// a switch destroys the previous one with every screen in it. A company that cannot be opened gets a page
// with the reason and the ways out: its backups, trying again where that can help, and the company list.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    // `printerLink` is the computer's receipt-printer link; none gives every company a link that is off.
    AppWindow(CompanyManager &manager, ProcessLauncher &launcher, PrinterLink *printerLink = nullptr,
              QWidget *parent = nullptr);
    ~AppWindow() override;

    // Reads the command line, then opens the chosen company or shows the picker.
    void start(const QStringList &arguments);
    void launchCompany(const CompanyInfo &company);
    void switchCompany(const std::optional<CompanyInfo> &next);

    CompanyScope *scope() const { return m_scope.get(); }
    QWidget *root() const { return m_root; }
    MessageBar *messageBar() const { return m_messageBar; }

    // Restores the window's size and position from `settingsFile` (an INI file in the program's
    // configuration folder, never a company file) and writes them back there when the window closes.
    void keepGeometryIn(const QString &settingsFile);

    // Test seams: the preparation each new company's gate runs, and how often and how far apart a busy
    // opening is tried again before its page is shown.
    void setBookPreparation(BookPreparation prepare) { m_prepareBooks = std::move(prepare); }
    void setBusyRetries(int retries, int delayMs)
    {
        m_busyRetries = retries;
        m_busyRetryDelayMs = delayMs;
    }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPicker(const QList<CompanyInfo> &companies);
    void backToCompanies();
    void showHome();
    void showError(const QString &text);
    void launchAttempt(const CompanyInfo &company, int busyAttempt);
    // The page of a busy opening: the one shown, kept as it is, or a new one put in place.
    BusyOpeningPage *showBusyPage(const CompanyInfo &company);
    // A gate tried behind the busy page takes the window once it is past its loading page.
    void showPendingGate();
    // Lets go of a scope whose opening may still be waiting for a lock: closed once its worker is free, so
    // that leaving the busy page never waits for it.
    void retire(std::unique_ptr<CompanyScope> scope);
    // Opening or preparing the company failed: a busy database is tried again by itself a few times first.
    // `serial` names the launch that failed; reports of an earlier launch, or a second report of one, are dropped.
    void openingFailed(const CompanyInfo &company, std::exception_ptr error, int serial);
    // The page of a company that did not open: heading and text (the failure's own words unless the page has
    // its reason), "Try again", a restore button per backup, and "Back to companies".
    void showRecoveryPage(const CompanyInfo &company, const OpeningRecoveryPage &page, std::exception_ptr error);
    // Puts `backup` in the company file's place and opens it, or says why it could not.
    void restoreBackup(const CompanyInfo &company, const QString &backup, OpeningRecoveryPage::Kind from);
    // "Back to companies" at the foot of a centred page's column, which it closes.
    QPushButton *addBackToCompanies(QWidget *page, QVBoxLayout *layout, bool filled);
    void setRoot(QWidget *root);
    void closeCompany();
    void applyCompanyTheme(bool animate);
    void applyTheme(Brightness brightness, const QColor &accent, bool animate);

    CompanyManager &m_manager;
    ProcessLauncher &m_launcher;
    PrinterLink *m_printerLink;
    std::unique_ptr<CompanyScope> m_scope;
    std::vector<std::unique_ptr<CompanyScope>> m_retiring;
    QPointer<BusyOpeningPage> m_busyPage;
    QPointer<AppGate> m_pendingGate;
    QVBoxLayout *m_layout;
    QWidget *m_root = nullptr;
    MessageBar *m_messageBar;
    QString m_themeKey;
    QString m_geometryFile;
    BookPreparation m_prepareBooks;
    int m_busyRetries = 5;
    int m_busyRetryDelayMs = 2000;
    int m_busyAttempt = 0;
    int m_launchSerial = 0;
    int m_failureShownFor = 0;
};
