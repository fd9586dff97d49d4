#pragma once

#include "core/company/company_info.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "features/common/column_page.h"
#include "services/backup/backup_service.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class AppLifecycle;
class ShareSheet;
class UrlLauncher;

// A dialog that Esc and the window's close button leave only when it is dismissable.
class BlockingDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    bool dismissable = true;

protected:
    void reject() override
    {
        if (dismissable)
            QDialog::reject();
    }
};

// "Backup & Restore": makes a copy of the open company's file to hand on or to write into a folder, lists the
// copies in the company's backups folder, and restores any of them, after which the program ends.
class BackupScreen : public ColumnPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // Copies the file into a folder the user names; the copy's path, or none. Defaults to the folder dialog.
        std::function<std::optional<QString>(QWidget *, const QString &file)> saveToFolder;
        // "Replace everything?" for the copy labelled so; true for "Restore". Defaults to the dialog.
        std::function<bool(QWidget *, const QString &label)> confirmRestore;
        // "Restore complete", which only "Close App" leaves. Defaults to the dialog.
        std::function<void(QWidget *)> restoreComplete;
        // A restore that failed after the company's file was closed: its sentence, before the program ends.
        // Defaults to a dialog that only "Close App" leaves.
        std::function<void(QWidget *, const QString &sentence)> restoreFailed;
        // "Restoring your data". Defaults to the dialog.
        std::function<void(QWidget *)> explainRestore;
        // A backup file from anywhere, by the path dialog "Choose the backup file"; none when cancelled.
        std::function<std::optional<QString>(QWidget *)> chooseBackupFile;
    };

    // `lifecycle` must outlive the screen: a restore that finishes after the screen has gone still ends the
    // program through it.
    BackupScreen(CompanyContext &context, ShareSheet &share, UrlLauncher &launcher, AppLifecycle &lifecycle,
                 Actions actions, QWidget *parent = nullptr);
    ~BackupScreen() override;

    void shareBackup();
    void saveBackupToFolder();
    void shareFile(const QString &file);
    bool saveExistingToFolder(const QString &file);
    void openBackupsFolder();
    void explainRestoreOptions();
    // Restores a backup file chosen from anywhere, with the same checks and confirmation as a listed copy.
    void restoreFromFile();
    void confirmRestore(const QString &file);
    void refresh();

    const QStringList &backups() const;
    bool isBusy() const;

    // "Saved by you · 30 Jun 2024 09:05" for manual-20240630-0905.sqlite; the base name when it is not so named.
    static QString backupLabel(const QString &file);
    // True when `time` lies more than 7 days before `now`.
    static bool isStale(const QDateTime &time, const QDateTime &now);

private:
    void setBusy(bool busy);
    void showWarning();
    void showList();
    void markManualCopy();
    // Makes a manual backup and hands its file to `use`; says so when there was nothing to back up or it failed.
    void makeManualBackup(const std::function<void(const QString &file)> &use);
    // Offers `file` through the share sheet under the business's name; true when it left the folder.
    bool handOver(const QString &file);

    struct Parts;
    std::unique_ptr<Parts> m;
};
