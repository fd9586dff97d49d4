#pragma once

#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/parties/party_queries.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class PartyRowsModel;
class QLineEdit;
class QListView;
class SendSheet;
class ShareSheet;
class UrlLauncher;

// The parties whose balance is not settled, largest amount first, under a card with their count and total;
// a search over name and phone narrows both. The list is watched, so new and cancelled vouchers show at once;
// a failed read shows "Could not load: …" with Retry. The two kinds are "Money to Pay" (PayablesScreen) and
// "Money to Collect" (RemindersScreen).
class PartyDuesScreen : public Page
{
    Q_OBJECT
public:
    enum class Kind { payables, receivables };
    struct Actions
    {
        // "Money to Pay": the party's page.
        std::function<void(const Party &)> openParty;
        std::function<void()> close;
    };

    PartyDuesScreen(Kind kind, CompanyContext &context, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                    QWidget *parent = nullptr);
    ~PartyDuesScreen() override;

    Kind kind() const;
    QLineEdit *searchField() const;
    PartyRowsModel *model() const;
    QListView *list() const;
    bool isLoaded() const;
    QString cardCount() const;
    QString cardTotal() const;

    void activateRow(int row);

signals:
    void shown();
    void sheetOpened(SendSheet *sheet);

private:
    void watch();
    void searchEdited(const QString &text);
    void refresh();

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "Money to Pay": the parties the business owes; a row opens the party's page.
class PayablesScreen : public PartyDuesScreen
{
    Q_OBJECT
public:
    PayablesScreen(CompanyContext &context, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                   QWidget *parent = nullptr)
        : PartyDuesScreen(Kind::payables, context, launcher, share, std::move(actions), parent)
    {
    }
};

// "Money to Collect": the parties who owe the business; a row prepares a payment reminder.
class RemindersScreen : public PartyDuesScreen
{
    Q_OBJECT
public:
    RemindersScreen(CompanyContext &context, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                    QWidget *parent = nullptr)
        : PartyDuesScreen(Kind::receivables, context, launcher, share, std::move(actions), parent)
    {
    }
};
