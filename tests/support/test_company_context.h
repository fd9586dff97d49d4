#pragma once

#include "core/company/company_info.h"
#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"
#include "features/common/company_context.h"
#include "features/common/routes.h"
#include "services/auth/current_user.h"
#include "services/backup/daily_copy_status.h"
#include "services/printing/thermal_printer_service.h"
#include "support/fake_clock.h"
#include "support/fake_printer_link.h"
#include "support/recording_launcher.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace auth {
class AuthService;
}

namespace testsupport {

// What a screen test hands a screen in place of a company window: the test's own database, a fake clock, a
// recording launcher, a receipt printer over a scripted link, the current user (nobody until the test signs
// someone in) and the settings map as the database holds it (read at once, then watched like the window's).
// Several contexts may share one database, e.g. one per signed-in role.
class TestCompanyContext : public QObject, public CompanyContext
{
    Q_OBJECT
public:
    explicit TestCompanyContext(AppDatabase &db, QDateTime now = QDateTime(QDate(2025, 4, 1), QTime(10, 15, 30, 123)));
    ~TestCompanyContext() override;

    const CompanyInfo &company() const override { return info; }
    AppDatabase &database() override { return m_db; }
    auth::AuthService &auth() override;
    auth::CurrentUser &currentUser() override { return user; }
    const SettingsMap &settings() const override { return m_settings; }
    QMetaObject::Connection onSettingsChanged(QObject *receiver, std::function<void()> changed) override
    {
        return connect(this, &TestCompanyContext::settingsChanged, receiver, std::move(changed));
    }
    void setCompanyName(const QString &name) override
    {
        info.name = name;
        emit companyRenamed();
    }
    QMetaObject::Connection onCompanyRenamed(QObject *receiver, std::function<void()> renamed) override
    {
        return connect(this, &TestCompanyContext::companyRenamed, receiver, std::move(renamed));
    }
    const Clock &clock() const override { return fakeClock; }
    // A registry over a temporary Documents folder, made on first use.
    CompanyManager &companies() const override;
    ProcessLauncher &launcher() const override { return recordingLauncher; }
    ThermalPrinterService &printer() const override { return m_printer; }
    void switchCompany(const CompanyInfo &next) const override { switches->append(next); }
    DailyCopyStatus *dailyCopy() override { return &dailyCopyStatus; }

    // Signs in a user of `role`, named as the role (no row of the users table unless the test wrote one with
    // `userId`).
    void signIn(const QString &role, int64_t userId = 1);
    // Reads the settings map again at once, for a test that wrote settings and must not wait for the watch.
    void reloadSettings();

    CompanyInfo info;
    FakeClock fakeClock;
    mutable RecordingLauncher recordingLauncher;
    FakePrinterLink link;
    auth::CurrentUser user;
    // What a screen shows of the daily copy; a test sets its failure.
    DailyCopyStatus dailyCopyStatus;
    // The companies switchCompany was asked to open.
    std::shared_ptr<QList<CompanyInfo>> switches = std::make_shared<QList<CompanyInfo>>();

signals:
    void settingsChanged();
    void companyRenamed();

private:
    void take(const SettingsMap &map);

    AppDatabase &m_db;
    mutable ThermalPrinterService m_printer{link};
    std::unique_ptr<auth::AuthService> m_auth;
    mutable std::unique_ptr<QTemporaryDir> m_documents;
    mutable std::unique_ptr<CompanyManager> m_companies;
    SettingsMap m_settings;
    sql::WatchHandle m_settingsWatch;
};

// A page stack that keeps what a screen asked of it: the routes it opened, the pages it pushed and the pages it
// closed. `open` gives the page `build` makes of the route, else an empty page; the stack owns every page it
// gave or was given and deletes those still there with itself.
class RecordingPageStack : public PageStack
{
public:
    ~RecordingPageStack() override;

    QWidget *open(const Route &route) override;
    void push(QWidget *page) override { pushed.append(page); }
    void close(QWidget *page) override { closed.append(page); }

    std::function<QWidget *(const Route &)> build;
    std::vector<Route> opened;
    QList<QPointer<QWidget>> pushed;
    QList<QWidget *> closed;
};

} // namespace testsupport
