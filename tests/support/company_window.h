#pragma once

#include "app/app_actions.h"
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/company/company_info.h"
#include "data/tables/users_table.h"
#include "features/common/message_bar.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/fake_printer_link.h"
#include "support/recording_launcher.h"

#include <QDateTime>
#include <QSize>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// How a test's company window is set up.
struct CompanyWindowSetup
{
    QString companyName = QStringLiteral("Shop");
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(9, 5));
    // The signed-in user's role and name. With `storedUser` the user is also a row of the users table (for
    // screens that record who did what); otherwise it has id 1 and no row.
    QString role = QStringLiteral("owner");
    QString displayName = QStringLiteral("Asha");
    bool storedUser = false;
    // Whether the scope reaches the receipt printer through `link` (none: always off).
    bool printerLink = false;
    std::function<void(const std::optional<CompanyInfo> &)> switchCompany = [](const std::optional<CompanyInfo> &) {};
    QSize size{1000, 800};
    // An empty page at the bottom of the stack, where the gate's home screen would be; without it the test
    // puts its own there.
    bool basePage = true;
};

// A company window as the gate builds it: one company in a temporary Documents folder, its scope
// with a user signed in, a page stack over a message bar and the window's navigator, shown.
class CompanyWindow
{
public:
    explicit CompanyWindow(CompanyWindowSetup setup = {});
    virtual ~CompanyWindow();

    AppDatabase &db() { return scope->database(); }
    // Signs `role` in as the current user (the same user row when the window has one).
    void signIn(const QString &role);
    // Makes every read of `table` fail (it is renamed away), or brings it back.
    void breakTable(const char *table, bool broken);
    // Deletes every page of the stack at once: a window whose pages hold its own recorders (a share sheet, a
    // printer) calls it from its destructor, before those go.
    void deletePages();

    QTemporaryDir documents;
    FakeClock clock;
    RecordingLauncher launcher;
    FakePrinterLink link;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo company;
    std::unique_ptr<CompanyScope> scope;
    AppUser user;
    int64_t userId = 1;
    QWidget window;
    QStackedWidget *stack = new QStackedWidget(&window);
    MessageBar *bar = nullptr;
    std::unique_ptr<Navigator> navigator;
};

} // namespace testsupport
