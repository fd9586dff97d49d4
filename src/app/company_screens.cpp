#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/platform/clock.h"
#include "features/accounts/account_form_screen.h"
#include "features/accounts/account_list_screen.h"
#include "features/accounts/ledger_pdf_preview_screen.h"
#include "features/accounts/ledger_screen.h"
#include "features/appearance/appearance_screen.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/user_form_screen.h"
#include "features/auth/user_list_screen.h"
#include "features/common/desktop_platform.h"
#include "features/items/barcode_label_screen.h"
#include "features/items/item_form_screen.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_list_screen.h"
#include "features/items/unit_list_screen.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "features/settings/thermal_printer_screen.h"
#include "services/auth/current_user.h"

#include <QLabel>

#include <QPointer>

#include <memory>

namespace {

// A close action for a screen built before its page exists: it closes whatever page it is later bound to.
struct PageCloser
{
    std::shared_ptr<QPointer<QWidget>> page = std::make_shared<QPointer<QWidget>>();

    std::function<void()> action(Navigator &nav) const
    {
        return [&nav, page = page] {
            if (*page)
                nav.close(*page);
        };
    }
    QWidget *bind(QWidget *widget) const
    {
        *page = widget;
        return widget;
    }
};

} // namespace

// Every screen id of a company window and what opens it. Ids without an entry here open their stand-in.
void registerCompanyScreens(Navigator &navigator)
{
    navigator.registerScreen(QStringLiteral("change_password"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new ChangePasswordScreen(nav.scope().auth(), closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("users"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const auto openForm = [&nav](const std::optional<AppUser> &user) {
            PageCloser formCloser;
            nav.push(formCloser.bind(new UserFormScreen(nav.scope().auth(), user, formCloser.action(nav))));
        };
        return closer.bind(new UserListScreen(nav.scope().auth(), openForm, closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("appearance"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        auto *screen = new AppearanceScreen(nav.scope().database(), nav.scope().settings());
        QObject::connect(screen, &AppearanceScreen::backRequested, &nav, [&nav, guard = QPointer<QWidget>(screen)] {
            if (guard)
                nav.close(guard);
        });
        return screen;
    });
    navigator.registerScreen(QStringLiteral("printer"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        CompanyScope &scope = nav.scope();
        // The screen writes company settings; whoever reaches it without the right is told so instead.
        if (!scope.currentUser().can(auth::Permission::manageSettings)) {
            auto *refusal = new QLabel(QStringLiteral("Only the owner can set up the receipt printer"));
            refusal->setObjectName(QStringLiteral("refusalText"));
            refusal->setAlignment(Qt::AlignCenter);
            return nav.framed(QStringLiteral("Receipt Printer"), refusal);
        }
        auto *screen = new ThermalPrinterScreen(scope.database(), scope.settings(), scope.printer());
        QObject::connect(screen, &ThermalPrinterScreen::backRequested, &nav,
                         [&nav, guard = QPointer<QWidget>(screen)] {
                             if (guard)
                                 nav.close(guard);
                         });
        return screen;
    });
    navigator.registerScreen(QStringLiteral("units"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new UnitListScreen(nav.scope().database(), nav.scope().currentUser(), closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("items"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ItemListScreen::Actions actions;
        actions.openForm = [&nav](std::optional<int64_t> itemId) {
            QVariantMap args;
            if (itemId)
                args.insert(QStringLiteral("itemId"), QVariant::fromValue<qlonglong>(*itemId));
            nav.open(QStringLiteral("item_form"), args);
        };
        actions.openGroups = [&nav] { nav.open(QStringLiteral("item_groups")); };
        actions.openUnits = [&nav] { nav.open(QStringLiteral("units")); };
        actions.openLedger = [&nav](int64_t itemId) {
            nav.open(QStringLiteral("item_stock_ledger"), {{QStringLiteral("itemId"), QVariant::fromValue<qlonglong>(itemId)}});
        };
        actions.close = closer.action(nav);
        return closer.bind(new ItemListScreen(nav.scope().database(), nav.scope().currentUser(), actions));
    });
    // args: "itemId" (absent for a new item) and "suggestedName". The page's saved(qint64) gives the item's id.
    navigator.registerScreen(QStringLiteral("item_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ItemFormScreen::Actions actions;
        actions.close = closer.action(nav);
        actions.openBarcodeLabel = [&nav](const QString &name, const QString &code) {
            nav.open(QStringLiteral("barcode_label"), {{QStringLiteral("name"), name}, {QStringLiteral("code"), code}});
        };
        const QVariant id = args.value(QStringLiteral("itemId"));
        CompanyScope &scope = nav.scope();
        return closer.bind(new ItemFormScreen(scope.database(), scope.currentUser(), scope.clock(),
                                              id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt,
                                              args.value(QStringLiteral("suggestedName")).toString(), actions));
    });
    navigator.registerScreen(QStringLiteral("item_groups"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        CompanyScope &scope = nav.scope();
        return closer.bind(new ItemGroupsScreen(scope.database(), scope.currentUser(), scope.clock(), closer.action(nav)));
    });
    // args: "itemId". The ledger of today's financial year; a row opens its voucher's preview.
    navigator.registerScreen(QStringLiteral("item_stock_ledger"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ItemStockLedgerScreen::Actions actions;
        actions.openVoucher = [&nav](int64_t voucherId) {
            nav.open(QStringLiteral("invoice_preview"), {{QStringLiteral("voucherId"), QVariant::fromValue<qlonglong>(voucherId)}});
        };
        actions.close = closer.action(nav);
        return closer.bind(new ItemStockLedgerScreen(nav.scope().database(), args.value(QStringLiteral("itemId")).toLongLong(),
                                                     nav.scope().clock().now().date(), actions));
    });
    // args: "name" (the item's name) and "code" (the code to print).
    navigator.registerScreen(QStringLiteral("barcode_label"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        auto *printer = new DesktopDocumentPrinter;
        auto *share = new DesktopShareSheet;
        auto *screen = new BarcodeLabelScreen(args.value(QStringLiteral("name")).toString(),
                                              args.value(QStringLiteral("code")).toString(), *printer, *share,
                                              closer.action(nav));
        printer->setParent(screen);
        share->setParent(screen);
        return closer.bind(screen);
    });
    navigator.registerScreen(QStringLiteral("accounts"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        AccountListScreen::Actions actions;
        actions.openForm = [&nav](const AccountFormInputs &inputs) {
            nav.open(QStringLiteral("account_form"), {{QStringLiteral("inputs"), QVariant::fromValue(inputs)}});
        };
        actions.openLedger = [&nav](int64_t accountId) {
            nav.open(QStringLiteral("ledger"), {{QStringLiteral("accountId"), QVariant::fromValue<qlonglong>(accountId)}});
        };
        actions.close = closer.action(nav);
        return closer.bind(new AccountListScreen(nav.scope().database(), actions));
    });
    // args: "accountId". The ledger of today's financial year.
    navigator.registerScreen(QStringLiteral("ledger"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        LedgerScreen::Actions actions;
        actions.openAccount = [&nav](const Account &account) {
            AccountFormInputs inputs;
            inputs.account = account;
            nav.open(QStringLiteral("account_form"), {{QStringLiteral("inputs"), QVariant::fromValue(inputs)}});
        };
        actions.openVoucher = [&nav](const VoucherTarget &target) { nav.open(target.screen, target.args); };
        actions.openPreview = [&nav](const AccountLedger &ledger, const QString &title,
                                     const std::optional<QString> &group, const DateRange &period) {
            nav.open(QStringLiteral("ledger_pdf_preview"),
                     {{QStringLiteral("ledger"), QVariant::fromValue(ledger)},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("group"), group ? QVariant(*group) : QVariant()},
                      {QStringLiteral("period"), QVariant::fromValue(period)}});
        };
        actions.close = closer.action(nav);
        return closer.bind(new LedgerScreen(nav.scope().database(), args.value(QStringLiteral("accountId")).toLongLong(),
                                            nav.scope().clock().now().date(), actions));
    });
    // args: "ledger" (AccountLedger), "title", "group" (absent for none) and "period" (DateRange).
    navigator.registerScreen(QStringLiteral("ledger_pdf_preview"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        auto *printer = new DesktopDocumentPrinter;
        auto *share = new DesktopShareSheet;
        const QVariant group = args.value(QStringLiteral("group"));
        auto *screen = new LedgerPdfPreviewScreen(
            nav.scope().database(), args.value(QStringLiteral("ledger")).value<AccountLedger>(),
            args.value(QStringLiteral("title")).toString(),
            group.isValid() ? std::optional<QString>(group.toString()) : std::nullopt,
            args.value(QStringLiteral("period")).value<DateRange>(), *printer, *share, closer.action(nav));
        printer->setParent(screen);
        share->setParent(screen);
        return closer.bind(screen);
    });
    // Inputs: "inputs" (AccountFormInputs). The page's AccountFormScreen::saved hands the saved account back.
    navigator.registerScreen(QStringLiteral("account_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const auto inputs = args.value(QStringLiteral("inputs")).value<AccountFormInputs>();
        return closer.bind(new AccountFormScreen(nav.scope().database(), inputs, closer.action(nav)));
    });
}
