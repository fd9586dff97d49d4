#pragma once

#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"

#include <QDialog>

#include <vector>

class AppDatabase;
class QCheckBox;

// "Configure columns": the four ledger switches, shared by every ledger of the company, each saved as soon as
// it is flipped ("1" on, "0" off) and following the settings as they change.
class LedgerDisplaySettingsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit LedgerDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);

private:
    void reflect(const SettingsMap &settings);

    AppDatabase &m_db;
    std::vector<QCheckBox *> m_switches;
    sql::WatchHandle m_watch;
};

void showLedgerDisplaySettingsSheet(QWidget *parent, AppDatabase &db);
