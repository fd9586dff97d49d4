#pragma once

#include "app/app_actions.h"
#include "core/company/company_info.h"
#include "core/items/item_groups.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/company/opening_queries_worker.h"
#include "features/common/company_context.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class CompanyLock;
class CompanyManager;
class DailyCopyStatus;
class PrinterLink;
class ProcessLauncher;
class ThermalPrinterService;
namespace auth {
class AuthService;
class CurrentUser;
} // namespace auth
namespace sql {
class Executor;
}

// The process-wide facilities a company window reaches through its scope: the registry (switching
// company), the launcher (new windows), the clock and the receipt-printer link (none: always off).
struct CompanyPlatform
{
    CompanyManager &companies;
    ProcessLauncher &launcher;
    const Clock &clock;
    PrinterLink *printerLink = nullptr;
};

// Everything that belongs to one launched company: its database object, its record, the window's actions,
// the open-company mark, the watched settings map, the signed-in user and the authentication service. A
// switch destroys the scope whole (and with it the database), so nothing of one company can leak into the
// next: nobody is signed in to a fresh scope.
class CompanyScope : public QObject, public CompanyContext
{
    Q_OBJECT
public:
    CompanyScope(CompanyInfo company, AppActions actions, CompanyPlatform platform, QObject *parent = nullptr);
    ~CompanyScope() override;

    AppDatabase &database() override { return *m_database; }
    const CompanyInfo &company() const override { return m_company; }
    const AppActions &actions() const { return m_actions; }
    // What made the company's books fail to open, once failed() has been sent.
    std::exception_ptr failure() const { return m_failure; }
    // The settings map; empty until the first result arrives.
    const SettingsMap &settings() const override { return m_settings; }
    bool settingsLoaded() const { return m_settingsLoaded; }
    // The item groups, each item's group and each item's barcode, watched like the settings; none until the
    // first read arrives.
    const std::optional<std::vector<ItemGroup>> &itemGroups() const { return m_itemGroups; }
    const std::optional<ItemIdMap> &itemGroupMap() const { return m_itemGroupMap; }
    const std::optional<ItemIdMap> &itemBarcodes() const { return m_itemBarcodes; }
    auth::CurrentUser &currentUser() override { return *m_currentUser; }
    auth::AuthService &auth() override { return *m_auth; }
    const CompanyPlatform &platform() const { return m_platform; }
    QMetaObject::Connection onSettingsChanged(QObject *receiver, std::function<void()> changed) override
    {
        return connect(this, &CompanyScope::settingsChanged, receiver, std::move(changed));
    }
    const Clock &clock() const override { return m_platform.clock; }
    CompanyManager &companies() const override { return m_platform.companies; }
    ProcessLauncher &launcher() const override { return m_platform.launcher; }
    ThermalPrinterService &printer() const override { return *m_printer; }
    // Runs a copy of the action: the switch destroys this scope.
    void switchCompany(const CompanyInfo &next) const override
    {
        const auto action = m_actions.switchCompany;
        action(next);
    }
    DailyCopyStatus *dailyCopy() override { return m_dailyCopy.get(); }
    const BookPreparation &prepareBooks() const { return m_prepareBooks; }
    void setPrepareBooks(BookPreparation prepare) { m_prepareBooks = std::move(prepare); }
    void setCompanyName(const QString &name) override
    {
        m_company.name = name;
        emit companyRenamed();
    }
    QMetaObject::Connection onCompanyRenamed(QObject *receiver, std::function<void()> renamed) override
    {
        return connect(this, &CompanyScope::companyRenamed, receiver, std::move(renamed));
    }

signals:
    void settingsChanged();
    void companyRenamed();
    void itemGroupsChanged();
    void itemGroupMapChanged();
    void itemBarcodesChanged();
    // The company's database could not be opened or read; failure() holds the error.
    void failed(const QString &message);

private:
    CompanyInfo m_company;
    AppActions m_actions;
    CompanyPlatform m_platform;
    std::unique_ptr<CompanyLock> m_lock;
    std::unique_ptr<AppDatabase> m_database;
    std::exception_ptr m_failure;
    std::unique_ptr<auth::CurrentUser> m_currentUser;
    std::unique_ptr<auth::AuthService> m_auth;
    std::unique_ptr<PrinterLink> m_offLink;
    std::unique_ptr<ThermalPrinterService> m_printer;
    std::unique_ptr<DailyCopyStatus> m_dailyCopy;
    BookPreparation m_prepareBooks;
    sql::WatchHandle m_settingsWatch;
    SettingsMap m_settings;
    bool m_settingsLoaded = false;
    sql::WatchHandle m_itemGroupsWatch;
    sql::WatchHandle m_itemGroupMapWatch;
    sql::WatchHandle m_itemBarcodesWatch;
    std::optional<std::vector<ItemGroup>> m_itemGroups;
    std::optional<ItemIdMap> m_itemGroupMap;
    std::optional<ItemIdMap> m_itemBarcodes;
};
