#pragma once

#include "features/common/routes.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QString>
#include <QStringList>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class PageStack;
class QAction;
class QMenu;
struct Voucher;

// What the menus of a saved voucher (this one and the day book's rows) do, the right tested when an entry is
// chosen, so every role sees the same entries; a missing right is said in the message bar and changes nothing.
namespace voucheractions {

// Opens the voucher's form for editing: the page, or none (the right is missing, or the type has no form).
QWidget *edit(QWidget *from, CompanyContext &context, PageStack &pages, const Voucher &voucher);
// Asks "Cancel <voucher>?" and the reason, then cancels the voucher; `cancelled` follows the write. A declined
// question, or `from` closed meanwhile, writes nothing.
void cancel(QWidget *from, CompanyContext &context, const VoucherDialogs &dialogs, const Voucher &voucher,
            std::function<void()> cancelled);

} // namespace voucheractions

// The "more" menu of one saved voucher: Edit, Cancel and Edit history, by the voucher's status and type. Hidden
// while the voucher is read and when it does not exist.
class VoucherActionsMenu : public QToolButton
{
    Q_OBJECT
public:
    struct Services
    {
        CompanyContext &context;
        PageStack &pages;
        VoucherDialogs dialogs{};
    };

    // `onChanged` runs after an edit screen has closed and after a cancellation has been written.
    VoucherActionsMenu(Services services, int64_t voucherId, std::function<void()> onChanged,
                       QWidget *parent = nullptr);
    ~VoucherActionsMenu() override;

    // Reads the voucher again (the holding screen calls it when it reloads).
    void reload();
    // The values of the entries shown: "edit", "cancel", "history".
    QStringList entries() const;
    // Runs an entry as if chosen from the menu.
    void choose(const QString &value);

    // Whether the type has an edit form, and the route of that form for `voucherId` (a new one without).
    static std::optional<Route> editFormFor(const QString &type, std::optional<int64_t> voucherId = std::nullopt);

private:
    void build(const std::optional<Voucher> &voucher);
    void changed();

    Services m_services;
    int64_t m_voucherId;
    std::function<void()> m_onChanged;
    QMenu *m_menu;
    // Made once and only shown or hidden by each read: a read that arrives while a dialog opened by one of them
    // waits must not delete the action still inside its own trigger.
    QAction *m_edit;
    QAction *m_cancel;
    QAction *m_history;
    std::unique_ptr<Voucher> m_voucher;
};
