#pragma once

#include "core/settings/settings_map.h"
#include "features/dashboard/dashboard_entries.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class TileGrid;

// The shortcuts to show for the stored choice `stored` (the setting "dashboard_quick_access", none when
// missing): the stored ids this role is offered, in stored order; the default four otherwise.
QStringList selectedQuickAccessIds(const QStringList &offered, const std::optional<QString> &stored);
// The stored form of a choice: the chosen ids in the offered (fixed) order, as a JSON array.
QString quickAccessSetting(const QStringList &offered, const QSet<QString> &chosen);

// The home screen's shortcuts: the chosen ones, the rest behind "Show all features", and the dialog that
// changes the choice. The choice belongs to the company, so every user shares it and sees what the role
// may use of it.
class QuickAccessSection : public QWidget
{
    Q_OBJECT
public:
    using Open = std::function<void(const QuickAccessTile &tile)>;

    QuickAccessSection(std::vector<QuickAccessTile> offered, const SettingsMap &settings, AppDatabase &db, Open open,
                       bool unfolded, QWidget *parent = nullptr);
    ~QuickAccessSection() override;

    QStringList selectedIds() const;
    bool isUnfolded() const;
    // Runs the choice dialog and stores what it hands back.
    void customize();

signals:
    void unfoldedChanged(bool unfolded);

private:
    TileGrid *makeGrid(const QStringList &ids);
    void setUnfolded(bool unfolded);

    struct Parts;
    std::unique_ptr<Parts> m;
};
