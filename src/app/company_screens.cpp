/*
 * Fills a company window's navigator with the functions that build its pages, keyed by screen id.
 * registerCompanyScreens is the entry point; a builder gets the argument map and the navigator,
 * takes the database, clock and settings from nav.scope(), fills in the screen's callbacks and
 * returns the widget. Screens reach one another through those callbacks, by id and named arguments
 * or by pushing a ready page, so an id or key must be spelt alike where it is opened and where it
 * is read. Pages close through PageCloser or a guarded pointer, so a late close finds nothing to
 * do.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "app/report_tabs.h"
#include "core/platform/clock.h"
#include "features/accounts/account_form_screen.h"
#include "features/accounts/account_list_screen.h"
#include "features/accounts/journal_entries_screen.h"
#include "features/accounts/journal_entry_form_screen.h"
#include "features/accounts/ledger_pdf_preview_screen.h"
#include "features/accounts/ledger_screen.h"
#include "features/accounts/transfer_form_screen.h"
#include "features/appearance/appearance_screen.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/user_form_screen.h"
#include "features/auth/user_list_screen.h"
#include "features/bank/bank_import_screen.h"
#include "features/bank/bank_reconcile_screen.h"
#include "features/bank/bank_rules_screen.h"
#include "features/bank/bank_screen.h"
#include "features/bank/bank_statements_screen.h"
#include "features/common/desktop_platform.h"
#include "features/delivery_challans/delivery_challan_screens.h"
#include "features/grn/grn_screens.h"
#include "features/manufacturing/bom_form_screen.h"
#include "features/manufacturing/jobwork_challan_screens.h"
#include "features/manufacturing/manufacturing_home_screen.h"
#include "features/manufacturing/production_detail_screen.h"
#include "features/manufacturing/production_form_screen.h"
#include "features/common/spinner.h"
#include "features/dashboard/business_health_screen.h"
#include "features/dashboard/global_search_screen.h"
#include "features/invoice/invoice_preview_screen.h"
#include "features/invoice/receipt_preview_screen.h"
#include "features/gst/gst_return_import_screen.h"
#include "features/items/barcode_label_screen.h"
#include "features/items/item_form_screen.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_list_screen.h"
#include "features/items/unit_list_screen.h"
#include "core/platform/documents_folder.h"
#include "data/database/item_queries.h"
#include "data/database/party_queries.h"
#include "features/parties/party_detail_screen.h"
#include "features/parties/party_dues_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/parties/party_ledger_screen.h"
#include "features/parties/party_list_screen.h"
#include "features/purchase_orders/purchase_order_screens.h"
#include "features/quotations/quotation_screens.h"
#include "features/reports/bulk_ledger_pdf_preview_screen.h"
#include "features/reports/bulk_print_tab.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "features/sales_orders/sales_order_screens.h"
#include "features/reports/masters_export.h"
#include "features/reports/reports_screen.h"
#include "features/settings/thermal_printer_screen.h"
#include "features/vouchers/bill_capture_screen.h"
#include "features/settings/settings_screen.h"
#include "features/settings/gst_rate_slabs_screen.h"
#include "features/settings/invoice_series_screen.h"
#include "features/settings/split_financial_year_screen.h"
#include "features/backup/backup_screen.h"
#include "features/help/help_screen.h"
#include "features/vouchers/voucher_form_screen.h"
#include "features/vouchers/expense_form_screen.h"
#include "features/vouchers/payment_form_screen.h"
#include "features/vouchers/transactions_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QStackedLayout>

#include <QPointer>

#include <memory>

namespace {

// The invoice form's dialogs with the company window's bill capture, which reads a supplier's bill into a
// review page over the form.
VoucherFormDialogs _voucherFormDialogs(Navigator &nav)
{
    // Only billCapture is set here; whatever else the struct holds keeps its default. A new
    // capture is made for each form that opens.
    VoucherFormDialogs dialogs;
    dialogs.billCapture = std::make_shared<FileBillCapture>(nav);
    return dialogs;
}

// A close action for a screen built before its page exists: it closes whatever page it is later bound to.
struct PageCloser
{
    // Two layers, each with its own job. The shared_ptr gives every copy of the closer and every
    // action made from it the same slot, so a bind() that comes later is seen by an action made
    // earlier. The QPointer in the slot turns null by itself when the widget is destroyed.
    std::shared_ptr<QPointer<QWidget>> page = std::make_shared<QPointer<QWidget>>();

    // The returned function holds its own reference to the slot, so it may outlive the PageCloser,
    // which is a local variable in the builders. It holds the navigator by plain reference, so the
    // navigator has to outlive the function.
    std::function<void()> action(Navigator &nav) const
    {
        // Before bind() the slot is empty, and after the page has been deleted it is null again;
        // in both cases the call does nothing.
        return [&nav, page = page] {
            if (*page)
                nav.close(*page);
        };
    }
    // Returns the pointer it was given, so a builder can create, bind and return a page in one
    // expression. A builder that hands out action() but forgets bind() gets a page whose close
    // action silently does nothing. The method can be const because it changes the shared slot,
    // not the struct.
    QWidget *bind(QWidget *widget) const
    {
        *page = widget;
        return widget;
    }
};

// A missing "partyId", or one that is not a number, comes back as 0, since toLongLong() has no
// other way to report it here. Callers that must tell "absent" from "given" have to test the map
// themselves, as the party form does.
qint64 _partyId(const QVariantMap &args)
{
    return args.value(QStringLiteral("partyId")).toLongLong();
}

// Stores the id as qlonglong explicitly. int64_t is plain long on some platforms and long long on
// others, and QVariant treats those as different types; naming the type keeps the argument maps
// the same everywhere.
QVariant _id(int64_t id)
{
    return QVariant::fromValue<qlonglong>(id);
}

// A party's page: built at once from a "party" argument, else after its row has been read by "partyId".
QWidget *_partyDetail(const QVariantMap &args, Navigator &nav)
{
    // The navigator needs a page at once, while the party may still have to be read. So the page
    // is this empty holder, whose stacked layout first shows a loading page and later the real
    // screen. The object that gets closed is the holder, not the screen inside it.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("partyDetailPage"));
    auto *stack = new QStackedLayout(holder);
    const QPointer<QWidget> page(holder);
    // Runs either straight away or when the read ends, by which time the page may have been
    // closed. The layout belongs to the holder, so the test of `page` also protects the raw
    // `stack` pointer: if the holder is gone, the layout went with it.
    const auto build = [&nav, page, stack](const Party &party) {
        if (!page)
            return;
        PartyDetailScreen::Actions actions;
        actions.openLedger = [&nav](int64_t id, const QString &name) {
            nav.open(QStringLiteral("party_ledger"), {{QStringLiteral("partyId"), _id(id)}, {QStringLiteral("partyName"), name}});
        };
        actions.editParty = [&nav](const Party &p) {
            nav.open(QStringLiteral("party_form"), {{QStringLiteral("partyId"), _id(p.id)}});
        };
        actions.openScreen = [&nav](const QString &screen, const QVariantMap &a) { nav.open(screen, a); };
        // Closes the holder, because that is the widget the navigator was given; the screen is
        // only a child in its layout.
        actions.close = [&nav, page] {
            if (page)
                nav.close(page);
        };
        // The helpers are passed to the screen by reference, so they must exist before it does and
        // can only become its children afterwards. As children they are deleted by the Qt base
        // class destructor, which runs after the screen's own destructor, so the references stay
        // valid for the screen's whole life.
        auto *launcher = new DesktopUrlLauncher;
        auto *share = new DesktopShareSheet;
        auto *screen = new PartyDetailScreen(nav.scope().database(), party, nav.scope().clock(), *launcher, *share,
                                             actions, page);
        launcher->setParent(screen);
        share->setParent(screen);
        stack->addWidget(screen);
        // A stacked layout makes only its first widget current by itself. After a read the loading
        // page is already there, so without this call it would stay in front of the finished
        // screen.
        stack->setCurrentWidget(screen);
        screen->setFocus();
    };
    // A Party handed over by the opener wins over "partyId" and saves the read and the loading
    // page; the screen then starts from the opener's copy of the row. An absent argument is an
    // invalid QVariant, which does not convert, so the code falls through to the read.
    const QVariant given = args.value(QStringLiteral("party"));
    if (given.canConvert<Party>()) {
        build(given.value<Party>());
        return holder;
    }
    stack->addWidget(makeLoadingPage(holder));
    partyById(nav.scope().database(), _partyId(args))
        .then(holder, [build, &nav, page](const std::optional<Party> &party) {
            // No row means that the party no longer exists or that the id was never valid. There
            // is nothing to show then, so the page closes instead of leaving the loading page up
            // for good.
            if (party)
                build(*party);
            else if (page)
                nav.close(page);
        });
    return holder;
}

// Tells "not given" from "given", which a bare toLongLong() cannot: {"voucherId": 42} yields 42,
// while an empty map yields nullopt, which the forms take as a new document. The test is for a
// valid value, so a key that is present with an invalid QVariant also counts as absent.
std::optional<int64_t> _optionalId(const QVariantMap &args, const char *key)
{
    const QVariant value = args.value(QString::fromLatin1(key));
    return value.isValid() ? std::optional<int64_t>(value.toLongLong()) : std::nullopt;
}

// The quotation, order, challan and goods-received screens, opened by id: the lists, the three order forms
// ("voucherId" to edit; the sales order form also "quotationId" to make one from a quotation) and the two
// forms that move goods against an order ("orderId").
void _registerDocumentScreens(Navigator &navigator)
{
    // Makes one builder per form id. The inner lambda keeps its own copy of `id`, since the
    // navigator calls it long after the registering loop has ended.
    const auto orderForm = [](const QString &id) {
        return [id](const QVariantMap &args, Navigator &nav) -> QWidget * {
            PageCloser closer;
            OrderFormScreen::Actions actions;
            actions.close = closer.action(nav);
            const std::optional<int64_t> voucherId = _optionalId(args, "voucherId");
            CompanyScope &scope = nav.scope();
            if (id == QLatin1String("quotation_form")) {
                // The next step of the sales chain: quotation 7 opens the sales order form with
                // quotationId = 7 and no voucherId. That form therefore starts a new order made
                // from the quotation, rather than editing voucher 7.
                actions.onward = [&nav](const Voucher &v) {
                    nav.open(QStringLiteral("sales_order_form"), {{QStringLiteral("quotationId"), _id(v.id)}});
                };
                return closer.bind(new QuotationFormScreen(scope, voucherId, actions));
            }
            if (id == QLatin1String("sales_order_form")) {
                // From an order the chain goes on to the delivery challan, which takes the order's
                // own voucher id under the key "orderId".
                actions.onward = [&nav](const Voucher &v) {
                    nav.open(QStringLiteral("delivery_challan_form"), {{QStringLiteral("orderId"), _id(v.id)}});
                };
                return closer.bind(
                    new SalesOrderFormScreen(scope, voucherId, _optionalId(args, "quotationId"), actions));
            }
            // Reached by elimination: whatever is neither a quotation nor a sales order is treated
            // as a purchase order. An id added to the loop below without a branch of its own above
            // would open the purchase order form.
            actions.onward = [&nav](const Voucher &v) {
                nav.open(QStringLiteral("grn_form"), {{QStringLiteral("orderId"), _id(v.id)}});
            };
            return closer.bind(new PurchaseOrderFormScreen(scope, voucherId, actions));
        };
    };
    // These ids must match the strings compared in orderForm, as the comparison there chooses the
    // class to build.
    for (const char *id : {"quotation_form", "sales_order_form", "purchase_order_form"})
        navigator.registerScreen(QString::fromLatin1(id), orderForm(QString::fromLatin1(id)));
    // The challan form is always made against an order. Unlike the order forms it reads the id
    // without an optional, so opening it with no "orderId" passes 0, not "none".
    navigator.registerScreen(QStringLiteral("delivery_challan_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new DeliveryChallanFormScreen(nav.scope(), args.value(QStringLiteral("orderId")).toLongLong(),
                                                         closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("grn_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(
            new GrnFormScreen(nav.scope(), args.value(QStringLiteral("orderId")).toLongLong(), closer.action(nav)));
    });

    // The list's actions: the form of its type for a new document, each menu entry's screen by key.
    const auto listActions = [](Navigator &nav, const PageCloser &closer, const QString &form,
                                const QHash<QString, std::pair<QString, QString>> &onward) {
        // The caller's closer is not yet bound at this point, because the list screen is built
        // from the result of this call. The close action works all the same, as it looks the page
        // up in the shared slot only when it is called.
        DocumentListScreen::Actions actions;
        actions.close = closer.action(nav);
        actions.newDocument = [&nav, form] { nav.open(form); };
        // `form` and `onward` are captured by copy because the callers pass temporaries. "edit" is
        // tested first and reopens the list's own form; other keys are looked up in the table,
        // whose value is the screen id and the argument name. On the quotations list, "accept" for
        // document 7 opens "sales_order_form" with quotationId = 7. A key found in neither place
        // does nothing.
        actions.menuAction = [&nav, form, onward](const QString &key, int64_t id) {
            if (key == QLatin1String("edit"))
                nav.open(form, {{QStringLiteral("voucherId"), _id(id)}});
            else if (onward.contains(key))
                nav.open(onward.value(key).first, {{onward.value(key).second, _id(id)}});
        };
        // The prefill travels as a typed QVariant. The "voucher_form" builder accepts it only when
        // the stored type is exactly VoucherPrefill, so a value wrapped as something else would be
        // ignored without a message.
        actions.convert = [&nav](const QString &type, const VoucherPrefill &prefill) {
            nav.open(QStringLiteral("voucher_form"),
                     {{QStringLiteral("type"), type}, {QStringLiteral("prefill"), QVariant::fromValue(prefill)}});
        };
        return actions;
    };
    // listActions is captured by copy, since it is a local of the registering function and the
    // builder is called after that function has returned.
    navigator.registerScreen(QStringLiteral("quotations"), [listActions](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new QuotationListScreen(
            nav.scope(), listActions(nav, closer, QStringLiteral("quotation_form"),
                                     {{QStringLiteral("accept"), {QStringLiteral("sales_order_form"), QStringLiteral("quotationId")}}})));
    });
    navigator.registerScreen(QStringLiteral("sales_orders"), [listActions](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new SalesOrderListScreen(
            nav.scope(), listActions(nav, closer, QStringLiteral("sales_order_form"),
                                     {{QStringLiteral("deliver"), {QStringLiteral("delivery_challan_form"), QStringLiteral("orderId")}}})));
    });
    // The purchase side mirrors the sales side: "receive" hands the order's id to the
    // goods-received form, as "deliver" hands it to the challan form.
    navigator.registerScreen(QStringLiteral("purchase_orders"), [listActions](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new PurchaseOrderListScreen(
            nav.scope(), listActions(nav, closer, QStringLiteral("purchase_order_form"),
                                     {{QStringLiteral("receive"), {QStringLiteral("grn_form"), QStringLiteral("orderId")}}})));
    });
    navigator.registerScreen(QStringLiteral("delivery_challans"), [listActions](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new DeliveryChallanListScreen(nav.scope(), listActions(nav, closer, {}, {})));
    });
    navigator.registerScreen(QStringLiteral("grn"), [listActions](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new GrnListScreen(nav.scope(), listActions(nav, closer, {}, {})));
    });
}

// Manufacturing: the home with its recipe, production and job-work tabs, the recipe form ("bomId" to edit),
// a new production run and a stored one ("voucherId"), a new job-work challan ("direction"), a challan and the return against it
// ("challanId").
void _registerManufacturingScreens(Navigator &navigator)
{
    navigator.registerScreen(QStringLiteral("manufacturing"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ManufacturingHomeScreen::Actions actions;
        actions.close = closer.action(nav);
        // "bomId" is put in the map only when there is a recipe to edit. The "bom_form" builder
        // reads its absence as a new recipe, so inserting 0 for "none" would ask for recipe 0
        // instead.
        actions.recipes.openRecipe = [&nav](std::optional<int64_t> bomId) {
            QVariantMap args;
            if (bomId)
                args.insert(QStringLiteral("bomId"), _id(*bomId));
            nav.open(QStringLiteral("bom_form"), args);
        };
        actions.production.newRun = [&nav] { nav.open(QStringLiteral("production_form")); };
        actions.production.openRun = [&nav](int64_t voucherId) {
            nav.open(QStringLiteral("production_detail"), {{QStringLiteral("voucherId"), _id(voucherId)}});
        };
        // The direction is passed on as the plain text the tab supplied; neither this callback nor
        // the form's builder checks it, and a missing one arrives as an empty string.
        actions.jobWork.newChallan = [&nav](const QString &direction) {
            nav.open(QStringLiteral("jobwork_challan_form"), {{QStringLiteral("direction"), direction}});
        };
        actions.jobWork.openChallan = [&nav](int64_t challanId) {
            nav.open(QStringLiteral("jobwork_challan"), {{QStringLiteral("challanId"), _id(challanId)}});
        };
        return closer.bind(new ManufacturingHomeScreen(nav.scope(), actions));
    });
    navigator.registerScreen(QStringLiteral("jobwork_challan"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        JobWorkChallanDetailScreen::Actions actions;
        actions.close = closer.action(nav);
        actions.recordReturn = [&nav](int64_t challanId, std::function<void()> done) {
            // open() may give back no page, and `done` is then not called. Otherwise `done` is
            // moved into the connection, because the parameter itself ends with this call while
            // the page may stay open for a long time.
            QWidget *page = nav.open(QStringLiteral("jobwork_return"), {{QStringLiteral("challanId"), _id(challanId)}});
            // Left, saved or not: the challan is read again.
            if (page)
                QObject::connect(page, &QObject::destroyed, [done = std::move(done)] { done(); });
        };
        return closer.bind(new JobWorkChallanDetailScreen(
            nav.scope(), args.value(QStringLiteral("challanId")).toLongLong(), actions));
    });
    navigator.registerScreen(QStringLiteral("jobwork_challan_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        JobWorkChallanFormScreen::Actions actions;
        actions.close = closer.action(nav);
        return closer.bind(new JobWorkChallanFormScreen(nav.scope(), args.value(QStringLiteral("direction")).toString(),
                                                        actions));
    });
    navigator.registerScreen(QStringLiteral("jobwork_return"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new JobWorkReturnFormScreen(nav.scope(), args.value(QStringLiteral("challanId")).toLongLong(),
                                                       closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("production_form"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ProductionFormScreen::Actions actions;
        actions.close = closer.action(nav);
        // This screen gets the navigator itself besides its close callback, so it can work with
        // pages directly instead of through one callback per target. The recipe form below is set
        // up the same way.
        actions.pages = &nav;
        return closer.bind(new ProductionFormScreen(nav.scope(), actions));
    });
    navigator.registerScreen(QStringLiteral("production_detail"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ProductionDetailScreen::Actions actions;
        actions.close = closer.action(nav);
        return closer.bind(new ProductionDetailScreen(
            nav.scope(), args.value(QStringLiteral("voucherId")).toLongLong(), actions));
    });
    navigator.registerScreen(QStringLiteral("bom_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        BomFormScreen::Actions actions;
        actions.close = closer.action(nav);
        actions.pages = &nav;
        // Without a "bomId" the form receives nullopt, which matches what openRecipe on the
        // manufacturing page leaves out for a new recipe.
        return closer.bind(new BomFormScreen(nav.scope(), _optionalId(args, "bomId"), actions));
    });
}

// The bank screens that take an account are put on top directly with it.
void _openBankRules(Navigator &nav)
{
    // Opened by id, unlike the two functions below, because the rules page needs no account. The
    // bank page and the reconcile page share this function, so both lead to the same registered
    // screen.
    nav.open(QStringLiteral("bank_rules"));
}

void _openBankReconcile(Navigator &nav, const Account &account)
{
    // This page has no registered id. It is built here with a typed Account and given to push(),
    // so the account need not be packed into an argument map and read back.
    PageCloser closer;
    BankReconcileScreen::Actions actions;
    actions.openRules = [&nav] { _openBankRules(nav); };
    actions.close = closer.action(nav);
    CompanyScope &scope = nav.scope();
    nav.push(closer.bind(new BankReconcileScreen(scope.database(), scope.currentUser(), account, actions)));
}

void _openBankImport(Navigator &nav, const Account &account)
{
    PageCloser closer;
    BankImportScreen::Actions actions;
    actions.close = closer.action(nav);
    // After an import the reconcile screen takes this one's place.
    actions.openReconcile = [&nav, close = closer.action(nav)](const Account &imported) {
        // This close action is a second one from the same closer as actions.close, so it refers to
        // the same slot and closes the import page. It runs before the reconcile page is pushed,
        // which keeps a finished import from staying underneath.
        close();
        _openBankReconcile(nav, imported);
    };
    CompanyScope &scope = nav.scope();
    nav.push(closer.bind(new BankImportScreen(scope.database(), scope.currentUser(), account, actions)));
}

} // namespace

// Every screen id of a company window and what opens it. Ids without an entry here open their stand-in.
void registerCompanyScreens(Navigator &navigator)
{
    // Only builders are stored here. They receive the navigator as a parameter and ask it for the
    // scope when a page is opened, so the user, settings and date they see are those of that
    // moment, not of registration.
    _registerDocumentScreens(navigator);
    _registerManufacturingScreens(navigator);
    navigator.registerScreen(QStringLiteral("change_password"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new ChangePasswordScreen(nav.scope().auth(), closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("users"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        // An empty `user` stands for a new one. The form is a second page above the list and needs
        // a closer of its own; using the list's closer here would close the list and leave the
        // form open.
        const auto openForm = [&nav](const std::optional<AppUser> &user) {
            PageCloser formCloser;
            nav.push(formCloser.bind(new UserFormScreen(nav.scope().auth(), user, formCloser.action(nav))));
        };
        return closer.bind(new UserListScreen(nav.scope().auth(), openForm, closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("appearance"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        auto *screen = new AppearanceScreen(nav.scope().database(), nav.scope().settings());
        // This screen asks to be closed through a signal instead of a callback, so it has no
        // PageCloser; the QPointer guard does the same work. With `nav` as the context object, the
        // connection also ends if the navigator is destroyed.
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
            // A refusal is still a page: the builder must return a widget, and framed() puts the
            // bare label under the title of the screen it replaces. The right is checked when the
            // page is built, before any ThermalPrinterScreen exists.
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
    // The business profile and the screens it leads to write company settings; without the right the page says so.
    const auto ownerOnly = [](Navigator &nav, const QString &title) -> QWidget * {
        // Null means "allowed", and a widget is the page to show in place of the screen. Callers
        // therefore test the result first and return it as it is. The decision rests on the
        // manageSettings permission, not on a role, although the text speaks of the owner.
        if (nav.scope().currentUser().can(auth::Permission::manageSettings))
            return nullptr;
        auto *refusal = new QLabel(QStringLiteral("Only the owner can change the business settings"));
        refusal->setObjectName(QStringLiteral("refusalText"));
        refusal->setAlignment(Qt::AlignCenter);
        return nav.framed(title, refusal);
    };
    // ownerOnly is captured by copy because the builder is used after registerCompanyScreens has
    // returned.
    navigator.registerScreen(QStringLiteral("settings"), [ownerOnly](const QVariantMap &, Navigator &nav) -> QWidget * {
        if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Business Profile")))
            return refusal;
        PageCloser closer;
        SettingsScreen::Actions actions;
        // The three screens opened from here make the same ownerOnly check in their own builders.
        // It has to be repeated there, because each has an id and can be opened without passing
        // through this page.
        actions.openRateSlabs = [&nav] { nav.open(QStringLiteral("gst_rate_slabs")); };
        actions.openSeries = [&nav] { nav.open(QStringLiteral("invoice_series")); };
        actions.openSplit = [&nav] { nav.open(QStringLiteral("split_financial_year")); };
        actions.close = closer.action(nav);
        return closer.bind(new SettingsScreen(nav.scope().database(), nav.scope().clock(), actions));
    });
    navigator.registerScreen(QStringLiteral("gst_rate_slabs"), [ownerOnly](const QVariantMap &, Navigator &nav) -> QWidget * {
        if (QWidget *refusal = ownerOnly(nav, QStringLiteral("GST Rates")))
            return refusal;
        PageCloser closer;
        GstRateSlabsScreen::Actions actions;
        actions.close = closer.action(nav);
        return closer.bind(new GstRateSlabsScreen(nav.scope().database(), actions));
    });
    navigator.registerScreen(QStringLiteral("invoice_series"), [ownerOnly](const QVariantMap &, Navigator &nav) -> QWidget * {
        if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Numbering Series")))
            return refusal;
        PageCloser closer;
        InvoiceSeriesScreen::Actions actions;
        actions.close = closer.action(nav);
        // The clock goes in along with the database, so the screen takes its date from the same
        // source as the rest of the window.
        return closer.bind(new InvoiceSeriesScreen(nav.scope().database(), nav.scope().clock(), actions));
    });
    navigator.registerScreen(QStringLiteral("split_financial_year"), [ownerOnly](const QVariantMap &, Navigator &nav) -> QWidget * {
        if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Split Financial Year")))
            return refusal;
        PageCloser closer;
        SplitFinancialYearScreen::Actions actions;
        actions.close = closer.action(nav);
        // Takes the whole scope, where the neighbouring settings screens are given only the
        // database and at most the clock.
        return closer.bind(new SplitFinancialYearScreen(nav.scope(), actions));
    });
    navigator.registerScreen(QStringLiteral("backup"), [ownerOnly](const QVariantMap &, Navigator &nav) -> QWidget * {
        if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Backup & Restore")))
            return refusal;
        PageCloser closer;
        BackupScreen::Actions actions;
        actions.close = closer.action(nav);
        // Outlives every screen: a restore that ends after its screen has gone still closes the program.
        static DesktopAppLifecycle lifecycle;
        // The launcher and the share sheet live and die with this screen, in contrast to
        // `lifecycle`, which is one object for the whole process, created the first time an
        // allowed user opens the page.
        auto *launcher = new DesktopUrlLauncher;
        auto *share = new DesktopShareSheet;
        auto *screen = new BackupScreen(nav.scope().database(), nav.scope().company(), nav.scope().clock(), *share,
                                        *launcher, lifecycle, actions);
        // Parented only now, because the screen's constructor needed both helpers before there was
        // a screen to own them.
        launcher->setParent(screen);
        share->setParent(screen);
        return closer.bind(screen);
    });
    navigator.registerScreen(QStringLiteral("help"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new HelpScreen(closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("units"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        return closer.bind(new UnitListScreen(nav.scope().database(), nav.scope().currentUser(), closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("items"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        ItemListScreen::Actions actions;
        // The list uses one callback for both cases: with an id the form edits that item, and
        // without one the map stays empty and the form starts a new item.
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
        // The raw QVariant is kept so that isValid() can tell a new item from an edit; converting
        // first would turn "absent" into 0. A missing "suggestedName" needs no such care and
        // simply becomes an empty string.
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
        // Only the voucher's id is known here, so every row leads to the invoice preview, whatever
        // document stands behind it. The account and party ledgers differ: their rows name the
        // target screen themselves.
        actions.openVoucher = [&nav](int64_t voucherId) {
            nav.open(QStringLiteral("invoice_preview"), {{QStringLiteral("voucherId"), QVariant::fromValue<qlonglong>(voucherId)}});
        };
        actions.close = closer.action(nav);
        // Today comes from the scope's clock rather than from the system, so the financial year
        // shown follows the same clock that the rest of the company window uses.
        return closer.bind(new ItemStockLedgerScreen(nav.scope().database(), args.value(QStringLiteral("itemId")).toLongLong(),
                                                     nav.scope().clock().now().date(), actions));
    });
    // args: "name" (the item's name) and "code" (the code to print).
    navigator.registerScreen(QStringLiteral("barcode_label"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        // This page needs neither the database nor the scope: the name and the code arrive as
        // arguments, so an item that has not been saved yet can have its label shown too.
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
            // The inputs travel as one typed value under "inputs", and the form's builder unpacks
            // them with value<AccountFormInputs>(). New fields of that struct therefore pass
            // through here without a change to the argument keys.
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
        // Wraps the whole account in the form's inputs, which makes the form edit it. The bank
        // page leaves `account` unset when it wants a new one.
        actions.openAccount = [&nav](const Account &account) {
            AccountFormInputs inputs;
            inputs.account = account;
            nav.open(QStringLiteral("account_form"), {{QStringLiteral("inputs"), QVariant::fromValue(inputs)}});
        };
        // The ledger decides what a row leads to: the target carries both the screen id and its
        // arguments, so a new kind of voucher needs no change in this callback.
        actions.openVoucher = [&nav](const VoucherTarget &target) { nav.open(target.screen, target.args); };
        actions.openPreview = [&nav](const AccountLedger &ledger, const QString &title,
                                     const std::optional<QString> &group, const DateRange &period) {
            // Hands over the ledger as already computed, not the account's id, so the preview
            // shows the same rows and period as the page it was opened from. When there is no
            // group, the key is still present but holds an invalid QVariant; the reader must test
            // isValid(), as contains() would be true.
            nav.open(QStringLiteral("ledger_pdf_preview"),
                     {{QStringLiteral("ledger"), QVariant::fromValue(ledger)},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("group"), group ? QVariant(*group) : QVariant()},
                      {QStringLiteral("period"), QVariant::fromValue(period)}});
        };
        actions.close = closer.action(nav);
        auto *share = new DesktopShareSheet;
        // The service refers to `share`, which becomes a child of the screen further down. The
        // business name is a function and not a text, so it reads the settings at the time of an
        // export and picks up a name changed while the ledger is open.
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
        // Covers both ways of saying "no group": the account ledger stores an invalid QVariant
        // under the key, and the party ledger leaves the key out. Both come back invalid and
        // become nullopt.
        const QVariant group = args.value(QStringLiteral("group"));
        // value<T>() gives a default-made object when the argument is missing or of another type,
        // so a misspelt "ledger" or "period" key shows an empty document rather than an error.
        auto *screen = new LedgerPdfPreviewScreen(
            nav.scope().database(), args.value(QStringLiteral("ledger")).value<AccountLedger>(),
            args.value(QStringLiteral("title")).toString(),
            group.isValid() ? std::optional<QString>(group.toString()) : std::nullopt,
            args.value(QStringLiteral("period")).value<DateRange>(), *printer, *share, closer.action(nav));
        printer->setParent(screen);
        share->setParent(screen);
        return closer.bind(screen);
    });
    // args: "type" ("sale", "purchase", "sales_return" or "purchase_return"), "voucherId" (an edit) and
    // "prefill" (VoucherPrefill, a new invoice made from an order document). After a save the form gives way
    // to the invoice preview.
    navigator.registerScreen(QStringLiteral("voucher_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const QVariant id = args.value(QStringLiteral("voucherId"));
        // Kept as a raw QVariant so that its exact type can be tested below. Calling
        // value<VoucherPrefill>() on a missing argument would yield an empty prefill, and an
        // ordinary new invoice would look as if it had been made from an order.
        const QVariant prefill = args.value(QStringLiteral("prefill"));
        // Only an empty type is replaced by "sale". Any other text goes to the form unchanged,
        // unlike the payment and expense forms, which map everything they do not know to a
        // default.
        QString type = args.value(QStringLiteral("type")).toString();
        if (type.isEmpty())
            type = QStringLiteral("sale");
        return closer.bind(new VoucherFormScreen(
            nav.scope(), nav, type, id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt,
            prefill.metaType() == QMetaType::fromType<VoucherPrefill>() ? std::optional<VoucherPrefill>(prefill.value<VoucherPrefill>())
                                                 : std::nullopt,
            closer.action(nav), _voucherFormDialogs(nav)));
    });
    // args: "voucherId". A saved sale, purchase or return as its invoice, to print, share and send.
    navigator.registerScreen(QStringLiteral("invoice_preview"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        auto *launcher = new DesktopUrlLauncher;
        auto *share = new DesktopShareSheet;
        auto *printer = new DesktopDocumentPrinter;
        // The braces build the group of helper references in the order launcher, share sheet,
        // printer. Each of the three still needs its own setParent() below, or it would outlive
        // the page and leak.
        auto *screen = new InvoicePreviewScreen(nav.scope(), nav, args.value(QStringLiteral("voucherId")).toLongLong(),
                                                {*launcher, *share, *printer}, closer.action(nav));
        launcher->setParent(screen);
        share->setParent(screen);
        printer->setParent(screen);
        return closer.bind(screen);
    });
    // args: "voucherId" and "title" (the voucher type's title; "Receipt" when absent). A money voucher's receipt.
    navigator.registerScreen(QStringLiteral("receipt_preview"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        auto *launcher = new DesktopUrlLauncher;
        auto *share = new DesktopShareSheet;
        auto *printer = new DesktopDocumentPrinter;
        QString title = args.value(QStringLiteral("title")).toString();
        if (title.isEmpty())
            title = QStringLiteral("Receipt");
        auto *screen = new ReceiptPreviewScreen(nav.scope(), nav, args.value(QStringLiteral("voucherId")).toLongLong(),
                                                title, {*launcher, *share, *printer}, closer.action(nav));
        // All three helpers become children only here, since the receipt screen must exist before
        // it can own them.
        launcher->setParent(screen);
        share->setParent(screen);
        printer->setParent(screen);
        return closer.bind(screen);
    });
    // args: "type" ("payment_in" or "payment_out") and "voucherId" (an edit).
    navigator.registerScreen(QStringLiteral("payment_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const QVariant id = args.value(QStringLiteral("voucherId"));
        // Compares with "payment_out" alone, so a missing or misspelt type falls back to money
        // received. The form can thus rely on getting one of exactly two values.
        const QString type = args.value(QStringLiteral("type")).toString() == QLatin1String("payment_out")
                                 ? QStringLiteral("payment_out")
                                 : QStringLiteral("payment_in");
        return closer.bind(new PaymentFormScreen(nav.scope(), type,
                                                 id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt,
                                                 closer.action(nav)));
    });
    // args: "type" ("expense" or "income") and "voucherId" (an edit). The page's ExpenseFormScreen::saved
    // follows a save.
    navigator.registerScreen(QStringLiteral("expense_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const QVariant id = args.value(QStringLiteral("voucherId"));
        // The same pattern with expense as the fallback: only the exact text "income" gives an
        // income form, while an empty type gives "expense".
        const QString type = args.value(QStringLiteral("type")).toString() == QLatin1String("income")
                                 ? QStringLiteral("income")
                                 : QStringLiteral("expense");
        return closer.bind(new ExpenseFormScreen(nav.scope(), nav, type,
                                                 id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt,
                                                 closer.action(nav)));
    });
    // args: "type" (a voucher type to show alone), "from" and "to" (QDateTime, a half-open range shown at first).
    navigator.registerScreen(QStringLiteral("transactions"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const QString type = args.value(QStringLiteral("type")).toString();
        const QDateTime from = args.value(QStringLiteral("from")).toDateTime();
        const QDateTime to = args.value(QStringLiteral("to")).toDateTime();
        // Both ends are needed. With "from" alone the range stays unset and the given date is
        // ignored, because a missing "to" converts to an invalid QDateTime. From 1 April 00:00 to
        // 1 May 00:00 covers the whole of April and no moment of May.
        std::optional<DateRange> range;
        if (from.isValid() && to.isValid())
            range = DateRange{from, to};
        return closer.bind(new TransactionsScreen(nav.scope(), nav,
                                                  type.isEmpty() ? std::nullopt : std::optional<QString>(type), range,
                                                  closer.action(nav)));
    });
    // Inputs: "inputs" (AccountFormInputs). The page's AccountFormScreen::saved hands the saved account back.
    navigator.registerScreen(QStringLiteral("account_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        // Opened without "inputs", this yields a default-made AccountFormInputs, so the form
        // starts blank instead of failing.
        const auto inputs = args.value(QStringLiteral("inputs")).value<AccountFormInputs>();
        return closer.bind(new AccountFormScreen(nav.scope().database(), inputs, closer.action(nav)));
    });

    navigator.registerScreen(QStringLiteral("parties"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        PartyListScreen::Actions actions;
        // Passes the whole row, not just its id, which lets the detail page be built at once
        // without a loading page or another read.
        actions.openParty = [&nav](const Party &party) {
            nav.open(QStringLiteral("party_detail"), {{QStringLiteral("party"), QVariant::fromValue(party)}});
        };
        actions.addParty = [&nav] { nav.open(QStringLiteral("party_form")); };
        actions.close = closer.action(nav);
        return closer.bind(new PartyListScreen(nav.scope().database(), actions));
    });
    // args: "partyId" (a party to edit), or "presetName", "presetType" and "presetGstin" for a new party. The
    // page's PartyFormScreen::saved(qint64) hands the saved party's id back.
    navigator.registerScreen(QStringLiteral("party_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        PartyFormInputs inputs;
        // Turns a missing or null argument into "no preset", so the form can tell it from a text
        // that was given. The lambda refers to `args` directly, which is fine because it is only
        // called inside this builder.
        const auto text = [&args](const char *key) -> std::optional<QString> {
            const QVariant v = args.value(QString::fromLatin1(key));
            return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // Tests for the key itself because _partyId() gives 0 when it is absent. Without this test
        // a new party would open as an edit of party 0.
        if (args.contains(QStringLiteral("partyId")))
            inputs.partyId = _partyId(args);
        inputs.presetName = text("presetName");
        inputs.presetType = text("presetType");
        inputs.presetGstin = text("presetGstin");
        return closer.bind(new PartyFormScreen(nav.scope().database(), inputs, closer.action(nav)));
    });
    // args: "party" (Party) or "partyId".
    navigator.registerScreen(QStringLiteral("party_detail"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        // No PageCloser here: the function makes its own holder page and close action, as it may
        // have to wait for the party's row.
        return _partyDetail(args, nav);
    });
    // args: "partyId" and "partyName". The ledger of today's financial year.
    navigator.registerScreen(QStringLiteral("party_ledger"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        PartyLedgerScreen::Actions actions;
        actions.openPartyForm = [&nav](int64_t id) {
            nav.open(QStringLiteral("party_form"), {{QStringLiteral("partyId"), _id(id)}});
        };
        actions.openVoucher = [&nav](const VoucherTarget &target) { nav.open(target.screen, target.args); };
        actions.openPreview = [&nav](const AccountLedger &ledger, const QString &title, const DateRange &period) {
            // No "group" key is passed for a party. The preview's builder finds an invalid value
            // and treats it as no group, so both ledgers can share one preview screen.
            nav.open(QStringLiteral("ledger_pdf_preview"),
                     {{QStringLiteral("ledger"), QVariant::fromValue(ledger)},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("period"), QVariant::fromValue(period)}});
        };
        actions.close = closer.action(nav);
        auto *share = new DesktopShareSheet;
        // Set up before the screen is made, because the screen's constructor takes the actions.
        // `share` is referenced here already and gets its owner only after that.
        actions.exports = ExportButton::Setup{
            .service = ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share),
            .businessName = [&scope = nav.scope()] { return exportBusinessName(scope.settings()); }};
        auto *screen = new PartyLedgerScreen(nav.scope().database(), _partyId(args),
                                             args.value(QStringLiteral("partyName")).toString(),
                                             nav.scope().clock().now().date(), actions);
        share->setParent(screen);
        return closer.bind(screen);
    });
    // A function that makes a builder: the flag is fixed when the id is registered and copied into
    // the inner lambda, so one body serves both dues pages and their callbacks cannot drift apart.
    const auto dues = [](bool payables) {
        return [payables](const QVariantMap &, Navigator &nav) -> QWidget * {
            PageCloser closer;
            PartyDuesScreen::Actions actions;
            actions.openParty = [&nav](const Party &party) {
                nav.open(QStringLiteral("party_detail"), {{QStringLiteral("party"), QVariant::fromValue(party)}});
            };
            actions.close = closer.action(nav);
            auto *launcher = new DesktopUrlLauncher;
            auto *share = new DesktopShareSheet;
            // The two branches create different classes, and a conditional expression does not
            // find their common base by itself. The cast on one branch sets the type, and the
            // other branch then converts to it.
            PartyDuesScreen *screen =
                payables ? static_cast<PartyDuesScreen *>(
                               new PayablesScreen(nav.scope().database(), *launcher, *share, actions))
                         : new RemindersScreen(nav.scope().database(), *launcher, *share, actions);
            launcher->setParent(screen);
            share->setParent(screen);
            return closer.bind(screen);
        };
    };
    // true builds the payables page and false the reminders page; the flag is the only difference
    // between the two ids.
    navigator.registerScreen(QStringLiteral("payables"), dues(true));
    navigator.registerScreen(QStringLiteral("reminders"), dues(false));
    navigator.registerScreen(QStringLiteral("ledger_picker"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        LedgerPickerScreen::Actions actions;
        actions.openAccountLedger = [&nav](int64_t id) {
            nav.open(QStringLiteral("ledger"), {{QStringLiteral("accountId"), _id(id)}});
        };
        // A party's ledger page takes the name as an argument and does not get it from here by id
        // alone, so it is sent along. The account ledger's builder reads nothing but "accountId".
        actions.openPartyLedger = [&nav](int64_t id, const QString &name) {
            nav.open(QStringLiteral("party_ledger"), {{QStringLiteral("partyId"), _id(id)}, {QStringLiteral("partyName"), name}});
        };
        actions.close = closer.action(nav);
        return closer.bind(new LedgerPickerScreen(nav.scope().database(), actions));
    });
    navigator.registerScreen(QStringLiteral("bulk_print"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        BulkPrintTab::Actions actions;
        // The finished book is carried as bytes in the argument map. QByteArray shares its data
        // between copies, so passing a large document this way does not duplicate it.
        actions.openPreview = [&nav](const QByteArray &book) {
            nav.open(QStringLiteral("bulk_ledger_pdf_preview"), {{QStringLiteral("bytes"), book}});
        };
        // For a documents folder "/data/docs" this gives "/data/docs/exports". filePath() only
        // joins the names; it neither checks for the folder nor creates it.
        actions.exportsFolder = QDir(documentsFolder()).filePath(QStringLiteral("exports"));
        // The active window is looked up on each call, so the date dialog belongs to the window in
        // use at that moment, not to the one that was active when the page was built.
        actions.pickRange = [](const QDate &first, const QDate &last) {
            return pickDateRange(QApplication::activeWindow(), first, last);
        };
        actions.close = closer.action(nav);
        auto *share = new DesktopShareSheet;
        auto *screen = new BulkPrintTab(nav.scope().database(), nav.scope().clock(), *share, actions);
        share->setParent(screen);
        return closer.bind(screen);
    });
    // The reports screen; each tab's content comes from makeReportTab.
    navigator.registerScreen(QStringLiteral("reports"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        CompanyScope &scope = nav.scope();
        auto *share = new DesktopShareSheet;
        // The setup is moved into the masters button two lines on and must not be used after that.
        // `share` stays valid for the button because the screen becomes its owner, and the
        // business name is again read from the settings only when an export asks for it.
        ExportButton::Setup setup{.service = ExportService(scope.companies().documentsFolder(), scope.clock(), *share),
                                  .businessName = [&scope] { return exportBusinessName(scope.settings()); }};
        ExportButton *masters = makeMastersExportButton(scope.database(), std::move(setup), bookPartyBalances());
        // The screen gets a function instead of finished tabs, so it can ask for the content of a
        // tab when it wants it. The function keeps the navigator by reference, because
        // makeReportTab needs it to wire up what the tab opens.
        auto *screen = new ReportsScreen([&nav](ReportTab tab) { return makeReportTab(tab, nav); }, masters,
                                         closer.action(nav));
        share->setParent(screen);
        return closer.bind(screen);
    });
    // args: "bytes", the finished book.
    navigator.registerScreen(QStringLiteral("bulk_ledger_pdf_preview"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        auto *printer = new DesktopDocumentPrinter;
        auto *share = new DesktopShareSheet;
        // Works from the bytes alone, with no access to the company's books, so the preview cannot
        // differ from the document that was made. Missing "bytes" arrive as an empty array.
        auto *screen = new BulkLedgerPdfPreviewScreen(args.value(QStringLiteral("bytes")).toByteArray(), *printer,
                                                      *share, closer.action(nav));
        printer->setParent(screen);
        share->setParent(screen);
        return closer.bind(screen);
    });
    navigator.registerScreen(QStringLiteral("journals"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        JournalEntriesScreen::Actions actions;
        actions.openForm = [&nav](std::optional<int64_t> entryId) {
            QVariantMap args;
            // "entryId" is left out for a new entry, and the form's builder turns that absence
            // into nullopt.
            if (entryId)
                args.insert(QStringLiteral("entryId"), QVariant::fromValue<qlonglong>(*entryId));
            nav.open(QStringLiteral("journal_form"), args);
        };
        actions.close = closer.action(nav);
        return closer.bind(new JournalEntriesScreen(nav.scope().database(), nav.scope().currentUser(), actions));
    });
    // args: "entryId" (qint64) to edit a manual entry; none for a new one. The page's `saved` gives the new id.
    navigator.registerScreen(QStringLiteral("journal_form"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        const QVariant entryId = args.value(QStringLiteral("entryId"));
        // The time is taken once, when the form is built, and handed in as a value; the form gets
        // no clock, so a page left open past midnight keeps the moment it was opened with.
        return closer.bind(new JournalEntryFormScreen(
            nav.scope().database(), entryId.isValid() ? std::optional<int64_t>(entryId.toLongLong()) : std::nullopt,
            nav.scope().clock().now(), closer.action(nav)));
    });
    navigator.registerScreen(QStringLiteral("health"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        // The figures are reports: whoever reaches the page without the right is told so instead.
        if (!nav.scope().currentUser().can(auth::Permission::viewReports)) {
            // This check asks for viewReports and not manageSettings, so ownerOnly does not fit
            // and the page has its own text. It stands before everything else in the builder, so
            // no BusinessHealthScreen is made for a refused user.
            auto *refusal = new QLabel(QStringLiteral("Only roles that can view reports can see the business health"));
            refusal->setObjectName(QStringLiteral("refusalText"));
            refusal->setAlignment(Qt::AlignCenter);
            return nav.framed(QStringLiteral("Business Health"), refusal);
        }
        PageCloser closer;
        BusinessHealthScreen::Actions actions;
        actions.openReminders = [&nav] { nav.open(QStringLiteral("reminders")); };
        actions.openPayables = [&nav] { nav.open(QStringLiteral("payables")); };
        actions.close = closer.action(nav);
        return closer.bind(new BusinessHealthScreen(nav.scope().database(), nav.scope().clock(), actions));
    });
    // args: "query" (optional; the home screen passes none).
    navigator.registerScreen(QStringLiteral("search"), [](const QVariantMap &args, Navigator &nav) -> QWidget * {
        PageCloser closer;
        GlobalSearchScreen::Actions actions;
        actions.openParty = [&nav](const Party &party) {
            nav.open(QStringLiteral("party_detail"), {{QStringLiteral("party"), QVariant::fromValue(party)}});
        };
        // The item's form opens only while the item still exists.
        actions.openItem = [&nav](int64_t itemId) {
            // The search results may be older than the books, so the item is read again before its
            // form is opened, and a deleted item does nothing when chosen. The reply is tied to
            // the navigator, not to the search page, so it does not depend on that page still
            // being open.
            itemById(nav.scope().database(), itemId).then(&nav, [&nav, itemId](const std::optional<Item> &item) {
                if (item)
                    nav.open(QStringLiteral("item_form"), {{QStringLiteral("itemId"), _id(itemId)}});
            });
        };
        actions.close = closer.action(nav);
        // With no "query" the text is empty, which is how the page starts when it is opened for a
        // fresh search.
        return closer.bind(new GlobalSearchScreen(nav.scope().database(), args.value(QStringLiteral("query")).toString(),
                                                  actions));
    });
    navigator.registerScreen(QStringLiteral("bank"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        BankScreen::Actions actions;
        actions.openRules = [&nav] { _openBankRules(nav); };
        actions.openImport = [&nav](const Account &account) { _openBankImport(nav, account); };
        actions.openReconcile = [&nav](const Account &account) { _openBankReconcile(nav, account); };
        actions.openStatements = [&nav](const Account &account) {
            // The statements page has no id and is pushed with its account, like import and
            // reconcile. Its closer is named apart from the bank page's own, so that closing the
            // statements leaves the bank page open.
            PageCloser pageCloser;
            CompanyScope &scope = nav.scope();
            nav.push(pageCloser.bind(
                new BankStatementsScreen(scope.database(), scope.currentUser(), account, pageCloser.action(nav))));
        };
        actions.addBankAccount = [&nav] {
            // No account is set, so the form creates a new one; the two fields preset it as an
            // asset account that is also a bank ledger. The same form serves the account list, so
            // these inputs are all that makes it a bank account form here.
            AccountFormInputs inputs;
            inputs.initialType = AccountType::asset;
            inputs.asBankLedger = true;
            nav.open(QStringLiteral("account_form"), {{QStringLiteral("inputs"), QVariant::fromValue(inputs)}});
        };
        actions.openAccounts = [&nav] { nav.open(QStringLiteral("accounts")); };
        actions.close = closer.action(nav);
        return closer.bind(new BankScreen(nav.scope().database(), actions));
    });
    navigator.registerScreen(QStringLiteral("bank_rules"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        BankRulesScreen::Actions actions;
        actions.openForm = [&nav](const std::optional<BankRule> &rule) {
            // The rule form lies above the rules list and has its own closer for that reason. An
            // empty `rule` reaches the form unchanged and stands for a new rule.
            PageCloser formCloser;
            nav.push(formCloser.bind(new BankRuleFormScreen(nav.scope().database(), rule, formCloser.action(nav))));
        };
        actions.close = closer.action(nav);
        return closer.bind(new BankRulesScreen(nav.scope().database(), actions));
    });
    navigator.registerScreen(QStringLiteral("gst_import"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        GstReturnImportScreen::Actions actions;
        actions.close = closer.action(nav);
        CompanyScope &scope = nav.scope();
        // The signed-in user goes in along with the database, as on the bank import and reconcile
        // pages.
        return closer.bind(new GstReturnImportScreen(scope.database(), scope.currentUser(), actions));
    });
    navigator.registerScreen(QStringLiteral("transfer"), [](const QVariantMap &, Navigator &nav) -> QWidget * {
        PageCloser closer;
        // Like the journal form, this one is given the current time as a fixed value from the
        // scope's clock when it opens.
        return closer.bind(
            new TransferFormScreen(nav.scope().database(), nav.scope().clock().now(), closer.action(nav)));
    });
}
