#pragma once

#include "core/company/company_info.h"
#include "core/settings/settings_map.h"

#include <QMetaObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppDatabase;
class Clock;
class CompanyManager;
class DailyCopyStatus;
class ProcessLauncher;
class ThermalPrinterService;
class QObject;
class QWidget;
struct Route;
namespace auth {
class AuthService;
class CurrentUser;
} // namespace auth

// What a screen may ask of its company window: the company, its database and services, the watched settings
// and the window-wide actions. The window's scope provides it; screens never see the scope itself.
class CompanyContext
{
public:
    virtual ~CompanyContext() = default;

    virtual const CompanyInfo &company() const = 0;
    virtual AppDatabase &database() = 0;
    virtual auth::AuthService &auth() = 0;
    virtual auth::CurrentUser &currentUser() = 0;
    // The settings map; empty until the first result arrives.
    virtual const SettingsMap &settings() const = 0;
    // Calls `changed` on `receiver`'s thread each time the settings map changes, while `receiver` lives.
    virtual QMetaObject::Connection onSettingsChanged(QObject *receiver, std::function<void()> changed) = 0;
    // The registry renamed this company (from the companies page of its own window).
    virtual void setCompanyName(const QString &name) = 0;
    // Calls `renamed` on `receiver`'s thread after each rename, while `receiver` lives.
    virtual QMetaObject::Connection onCompanyRenamed(QObject *receiver, std::function<void()> renamed) = 0;

    virtual const Clock &clock() const = 0;
    virtual CompanyManager &companies() const = 0;
    virtual ProcessLauncher &launcher() const = 0;
    // Sends tickets to the computer's Bluetooth receipt printer.
    virtual ThermalPrinterService &printer() const = 0;
    // Closes this company and opens `next`.
    virtual void switchCompany(const CompanyInfo &next) const = 0;
    // How the window's daily automatic copy went; none where no daily copy is run.
    virtual DailyCopyStatus *dailyCopy() { return nullptr; }
};

// How a screen opens others: by route (features/common/routes.h), or a page of its own put on top; closing
// a page shows what lies beneath. The window's navigator provides it.
class PageStack
{
public:
    virtual ~PageStack() = default;

    // Opens the page of `route` on top and returns it.
    virtual QWidget *open(const Route &route) = 0;
    // Puts `page` on top; the stack owns it from now on.
    virtual void push(QWidget *page) = 0;
    // Closes `page` (and everything above it). Safe from the page's own handlers.
    virtual void close(QWidget *page) = 0;
};
