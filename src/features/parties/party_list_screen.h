#pragma once

#include "core/platform/watch_handle.h"
#include "data/database/parties/party_queries.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QLineEdit;
class QListView;
class PartyRowsModel;

// "Parties": every customer and supplier by name with its balance (green when the party owes or is settled,
// red when the business owes), narrowed by a name search. A row opens the party's page; "Add Party" opens
// the form. The list and the balances come from one watched query, so a new voucher or party shows at once;
// a failed read shows "Could not load: …" with Retry.
class PartyListScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Party &)> openParty;
        std::function<void()> addParty;
        std::function<void()> close;
    };

    PartyListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~PartyListScreen() override;

    QListView *list() const;
    PartyRowsModel *model() const;
    QLineEdit *searchField() const;
    bool isLoaded() const;

    // The row text of a balance: the amount without its sign.
    static QString balanceText(double balance);

signals:
    // After a result has been shown.
    void shown();

private:
    void watch();
    void showRows(const std::vector<PartyListRow> &rows);
    void showFailure(std::exception_ptr error);

    struct Parts;
    std::unique_ptr<Parts> m;
};
