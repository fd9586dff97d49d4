#pragma once

#include "core/auth/records.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "services/backup/backup_service.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class CompanyScope;
class Navigator;
class QProgressBar;
class QStackedWidget;

// The first page of every company window. It prepares the company's books, makes the oldest login an
// owner when none is left, restores a remembered sign-in and starts the daily automatic backup; from then
// on it shows first run, sign-in or the home screen by the user list and the signed-in user alone, so no
// screen navigates on its own. Screens opened from those pages lie above it in its page stack.
class AppGate : public QWidget
{
    Q_OBJECT
public:
    enum class Route
    {
        loading,
        booksFailed,
        usersFailed,
        firstRun,
        signIn,
        home,
    };

    explicit AppGate(CompanyScope &scope, QWidget *parent = nullptr);
    ~AppGate() override;

    bool isReady() const { return m_ready; }
    Route route() const { return m_route; }
    Navigator &navigator() { return *m_navigator; }
    // The page the gate shows now, beneath any screen opened from it.
    QWidget *basePage() const { return m_base; }
    // Test seam: what the daily automatic copy's service does with each copy it writes (see BackupService).
    // Set before the books are ready, it applies to this opening's copy.
    void setBackupCopyHook(BackupService::CopyHook hook) { m_backupCopyHook = std::move(hook); }

signals:
    void routeChanged(AppGate::Route route);
    // The opening's rebuild of the derived tables reached `percent`, and the page shows it.
    void rebuildProgressShown(int percent);

private:
    void _bootstrap();
    void _autoBackup(const SettingsMap &settings);
    void becomeReady();
    void reroute();
    void showRoute(Route route, const QString &message = {});
    QWidget *messagePage(const QString &objectName, const QString &text);
    QWidget *rebuildPage();
    void showRebuildProgress(int percent);
    void setBase(QWidget *page, Route route, bool announce = true);

    CompanyScope &m_scope;
    QStackedWidget *m_stack;
    Navigator *m_navigator;
    QPointer<QWidget> m_base;
    QPointer<QProgressBar> m_rebuildBar;
    bool m_ready = false;
    Route m_route = Route::loading;
    sql::WatchHandle m_usersWatch;
    std::optional<std::vector<AppUser>> m_users;
    std::optional<QString> m_usersError;
    BackupService::CopyHook m_backupCopyHook;
};
