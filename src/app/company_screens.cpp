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
#include "features/items/unit_list_screen.h"
#include "features/settings/thermal_printer_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"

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
        auto *share = new DesktopShareSheet;
        actions.exports = ExportButton::Setup{
            .service = ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share),
            .businessName = [&scope = nav.scope()] { return exportBusinessName(scope.settings()); }};
        auto *screen = new LedgerScreen(nav.scope().database(), args.value(QStringLiteral("accountId")).toLongLong(),
                                        nav.scope().clock().now().date(), actions);
        share->setParent(screen);
        return closer.bind(screen);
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
