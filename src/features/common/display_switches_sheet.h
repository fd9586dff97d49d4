#pragma once

#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"

#include <QDialog>

#include <functional>
#include <vector>

class AppDatabase;
class QCheckBox;

// One switch of a display-options sheet: its setting key, title and optional line under it.
struct DisplaySwitchRow
{
    const char *key;
    const char *title;
    const char *subtitle; // empty when the switch has none
};

// A sheet of on/off display options (day book, ledger): one switch per setting, each saved at once ("1" on,
// "0" off), following the settings as they change. `states` reads the switches' states from the settings,
// in the rows' order.
class DisplaySwitchesSheet : public QDialog
{
    Q_OBJECT
public:
    DisplaySwitchesSheet(AppDatabase &db, const QString &objectName, const QString &title, const QString &line,
                         std::vector<DisplaySwitchRow> rows,
                         std::function<std::vector<bool>(const SettingsMap &)> states, QWidget *parent);

private:
    void reflect(const SettingsMap &settings);

    AppDatabase &m_db;
    std::function<std::vector<bool>(const SettingsMap &)> m_states;
    std::vector<QCheckBox *> m_switches;
    sql::WatchHandle m_watch;
};
