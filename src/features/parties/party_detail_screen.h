#pragma once

#include "core/parties/records.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "core/vouchers/records.h"
#include "features/common/page.h"
#include "features/common/routes.h"

#include <QFuture>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class PartyRowsModel;
class QListView;
class SendSheet;
class ShareSheet;
class UrlLauncher;

// The page of one party: its balance ("You will receive" / "You will pay"), a payment reminder and the
// statement on WhatsApp, and the statement itself: every voucher that names the party, cancelled ones too,
// but no quotation, order, challan or goods received note, newest first. The balance and the statement are
// watched, so a voucher written meanwhile shows at once. The name, phone and GSTIN are those the page was
// opened with. A failed read shows "Could not load: …" with Retry.
class PartyDetailScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t partyId, const QString &name)> openLedger;
        std::function<void(const Party &)> editParty;
        // A screen id and its arguments (an invoice's preview).
        std::function<void(const Route &)> openRoute;
        std::function<void()> close;
    };

    PartyDetailScreen(CompanyContext &context, Party party, UrlLauncher &launcher, ShareSheet &share, Actions actions,
                      QWidget *parent = nullptr);
    ~PartyDetailScreen() override;

    double balance() const;
    PartyRowsModel *statementModel() const;
    QListView *statementList() const;
    bool isLoaded() const;

    void sendReminder();
    void sendStatement();

signals:
    void shown();
    void sheetOpened(SendSheet *sheet);

private:
    void buildTitleButtons();
    QWidget *buildContent();
    void watch();
    void showBalance(double balance);
    void showStatement(const std::vector<Voucher> &vouchers);
    void openRow(const QModelIndex &index);
    void openSheet(const QString &title, QFuture<QString> text);

    struct Parts;
    std::unique_ptr<Parts> m;
};
