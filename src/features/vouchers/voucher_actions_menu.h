#pragma once

#include "data/sql/watch_hub.h"
#include "features/common/routes.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <optional>

class CompanyContext;
class PageStack;
class QMenu;
struct Voucher;

// The "more" menu of one saved voucher: Edit, Cancel and Edit history, by the voucher's status and type. The
// rights are tested when an entry is chosen, so every role sees the same entries. Hidden while the voucher
// is read and when it does not exist.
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
    void edit();
    void cancel();
    void history();

    Services m_services;
    int64_t m_voucherId;
    std::function<void()> m_onChanged;
    QMenu *m_menu;
    QString m_type;
    int64_t m_number = 0;
    std::optional<QString> m_docNo;
    QMap<QString, QString> m_settings;
    sql::WatchHandle m_settingsWatch;
    bool m_loaded = false;
};
