#pragma once

#include "core/export/trial_balance_display_options.h"
#include "core/platform/watch_handle.h"

#include <QDialog>
#include <memory>

class AppDatabase;

// "Configure": how each ledger row of the trial balance is shown, its closing balance or its transactions.
// A choice is saved at once; the sheet stays open and follows the settings, as the tab behind it does.
class TrialBalanceDisplaySettingsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit TrialBalanceDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);
    ~TrialBalanceDisplaySettingsSheet() override;

    bool showsTransactions() const;
    QString description() const;
    // Saves the choice ("1" for the transactions, "0" for the closing balance).
    void choose(bool showTransactions);

signals:
    // The choice could not be saved; the previous one stays in force.
    void saveFailed(const QString &message);

private:
    void showOptions(const TrialBalanceDisplayOptions &options);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// Opens the sheet over `parent` without waiting; it deletes itself when closed.
TrialBalanceDisplaySettingsSheet *showTrialBalanceDisplaySettingsSheet(QWidget *parent, AppDatabase &db);
