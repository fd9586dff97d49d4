#pragma once

#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"

#include <QDialog>

#include <vector>

class AppDatabase;
class QCheckBox;

// "Configure": the four extra details of each day-book row, one switch each, saved at once ("1" on, "0" off)
// and following the settings as they change.
class DaybookDisplaySettingsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);

private:
    void reflect(const SettingsMap &settings);

    AppDatabase &m_db;
    std::vector<QCheckBox *> m_switches;
    sql::WatchHandle m_watch;
};

void showDaybookDisplaySettingsSheet(QWidget *parent, AppDatabase &db);
