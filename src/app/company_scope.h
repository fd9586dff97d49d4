#pragma once

#include "app/app_actions.h"
#include "core/company/company_info.h"
#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"

#include <QObject>

#include <memory>

class AppDatabase;
class CompanyLock;

// Everything that belongs to one launched company: its database object, its record, the window's actions,
// the open-company mark and the watched settings map. A switch destroys the scope whole (and with it the
// database), so nothing of one company can leak into the next.
class CompanyScope : public QObject
{
    Q_OBJECT
public:
    CompanyScope(CompanyInfo company, AppActions actions, QObject *parent = nullptr);
    ~CompanyScope() override;

    AppDatabase &database() { return *m_database; }
    const CompanyInfo &company() const { return m_company; }
    const AppActions &actions() const { return m_actions; }
    // The settings map; empty until the first result arrives.
    const SettingsMap &settings() const { return m_settings; }
    bool settingsLoaded() const { return m_settingsLoaded; }

signals:
    void settingsChanged();
    // The company's database could not be opened or read.
    void failed(const QString &message);

private:
    CompanyInfo m_company;
    AppActions m_actions;
    std::unique_ptr<CompanyLock> m_lock;
    std::unique_ptr<AppDatabase> m_database;
    sql::WatchHandle m_settingsWatch;
    SettingsMap m_settings;
    bool m_settingsLoaded = false;
};
