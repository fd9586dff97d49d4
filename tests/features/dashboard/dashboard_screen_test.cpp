/*
 * Drives the home screen of an opened company as a user would, by clicking tiles, menu entries and
 * cards, and checks what is shown and which page the navigator then has on top. Each test builds a
 * Home for one role, which signs a user in, puts the screen in a window and waits for the
 * settings. Settings and figures are read on a database worker and reach the widgets later, so
 * checks that follow a write retry until the screen has caught up. A settings write can also
 * replace the widgets, so they are looked up again by object name after one.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/parties_table.h"
#include "features/accounts/account_list_screen.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/user_list_screen.h"
#include "features/backup/backup_screen.h"
#include "features/common/message_bar.h"
#include "features/company/company_select_screen.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/quick_access_section.h"
#include "features/parties/party_dues_screen.h"
#include "features/parties/party_list_screen.h"
#include "features/reports/bulk_print_tab.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/settings/thermal_printer_screen.h"
#include "features/vouchers/expense_form_screen.h"
#include "features/vouchers/payment_form_screen.h"
#include "features/vouchers/transactions_screen.h"
#include "services/auth/current_user.h"
#include "services/backup/daily_copy_status.h"
#include "services/company/company_manager.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <future>
#include <memory>

namespace {

// One company opened in a scope with a user of the given role signed in, and a home screen in a window
// with a message bar, as the gate shows it.
struct Home : testsupport::CompanyWindow
{
    // The base class is asked for no page of its own, because the home screen is added here. The
    // switchCompany callback writes switchedTo, a member that is initialised only after the base
    // class, so it must not be called while the base is being built.
    explicit Home(const QString &role)
        : CompanyWindow({.role = role,
                         .displayName = "asha Rao",
                         .switchCompany = [this](const std::optional<CompanyInfo> &next) { switchedTo = next; },
                         .size = QSize(1100, 800),
                         .basePage = false})
    {
        screen = new DashboardScreen(*scope, *navigator);
        // The stack takes ownership of the screen, so nothing here deletes it.
        stack->addWidget(screen);
        // Role-dependent widgets and stored choices are checked right after construction, so the
        // constructor lets the settings arrive first. The result of the wait is not checked: after
        // a timeout the test goes on and fails at its first comparison.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
    }

    // Returns null when no child has that name and type. Tests use this to check that something is
    // absent, so a null result is an answer and not an error.
    template <class W = QWidget> W *find(const QString &name) const { return window.findChild<W *>(name); }
    // Lists what follows the prefix in the names of matching objects, in the order of the object
    // tree, so comparing with a list also checks the order of the entries. For example,
    // sidebar_sales gives sales.
    QStringList names(const QString &prefix) const
    {
        QStringList result;
        for (QObject *o : window.findChildren<QObject *>()) {
            const QString name = o->objectName();
            // isHidden() is true only for a widget that was itself hidden, not for one whose
            // parent is out of sight, so entries on a covered page still count. Objects that are
            // not widgets, such as actions, have no such flag and are taken as they are.
            if (name.startsWith(prefix) && (!qobject_cast<QWidget *>(o) || !qobject_cast<QWidget *>(o)->isHidden()))
                result.append(name.mid(prefix.size()));
        }
        return result;
    }
    // The layout follows the width of the screen, not of the window, so the wait is for the screen
    // to reach it. A failing QVERIFY leaves only this function; the calling test is marked failed
    // but runs on.
    void setWidth(int width)
    {
        window.resize(width, 800);
        QVERIFY(testsupport::waitUntil([this, width] { return screen->width() == width; }));
    }

    // The outer optional tells whether the callback ran at all, the inner one which company it was
    // given. A call with no company therefore differs from no call.
    std::optional<std::optional<CompanyInfo>> switchedTo;
    DashboardScreen *screen = nullptr;
};

} // namespace

class DashboardScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // The lists are in display order, since the test compares them whole. The shortcut lists start
    // with the four that every role has; cashiers add the voucher ones, viewers the report ones,
    // and the owner gets both plus journal and transfer.
    void whatEachRoleSees_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("sidebar");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<QStringList>("shortcuts");
        const QStringList everyone{"dashboard", "sales", "purchases", "expenses", "payments", "parties", "items"};
        const QStringList base{"parties", "items", "daybook", "appearance"};
        const QStringList vouchers{"bank", "manufacturing", "purchase_orders", "grn", "quotations", "sales_orders",
                                   "delivery_challans", "gst_import"};
        const QStringList reports{"reports", "health", "accounts", "ledgers", "ledger_book"};
        QTest::newRow("owner") << "owner" << everyone + QStringList{"reports", "settings", "help"}
                               << QStringList{"users", "backup", "companies", "new_window", "printer", "help",
                                              "password", "signout"}
                               << true << base + vouchers + reports + QStringList{"journal", "transfer"};
        QTest::newRow("cashier") << "cashier" << everyone + QStringList{"help"}
                                 << QStringList{"help", "password", "signout"} << true << base + vouchers;
        QTest::newRow("viewer") << "viewer" << everyone + QStringList{"reports", "help"}
                                << QStringList{"help", "password", "signout"} << false << base + reports;
        // A stored role that is not exactly a known name has the fewest rights.
        QTest::newRow("Owner (capital)") << "Owner" << everyone + QStringList{"reports", "help"}
                                         << QStringList{"help", "password", "signout"} << false << base + reports;
    }

    void whatEachRoleSees()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, sidebar);
        QFETCH(QStringList, menu);
        QFETCH(bool, tiles);
        QFETCH(QStringList, shortcuts);
        Home home(role);
        QCOMPARE(home.names("sidebar_"), sidebar);
        QStringList menuKeys;
        // The account menu also holds actions that are not entries, so only names with the menu_
        // prefix are taken. The key is read from the action's data.
        for (QAction *action : home.find<QMenu>("accountMenu")->actions()) {
            if (action->objectName().startsWith("menu_"))
                menuKeys.append(action->data().toString());
        }
        QCOMPARE(menuKeys, menu);
        // A role without the action tiles gets the read-only card in their place, so exactly one
        // of the two must exist.
        QCOMPARE(home.find("actionTiles") != nullptr, tiles);
        QCOMPARE(home.find("readOnlyCard") != nullptr, !tiles);
        const bool owner = role == "owner";
        QCOMPARE(home.find("businessProfileButton") != nullptr, owner);
        QCOMPARE(home.find("profileCard") != nullptr, owner);

        // The default four shortcuts, and the rest behind the unfold button in their fixed order.
        auto *section = home.find<QuickAccessSection>("quickAccessSection");
        QCOMPARE(section->selectedIds(), (QStringList{"parties", "items", "daybook", "appearance"}));
        auto *toggle = home.find<QPushButton>("showAllFeaturesButton");
        // The button counts only what is folded away. An owner has 19 shortcuts, so it says 15; a
        // cashier has 12, which gives 8; a viewer has 9, which gives 5.
        QCOMPARE(toggle->text(), QString("Show all features (%1)").arg(shortcuts.size() - 4));
        QVERIFY(home.find("extraFeaturesGrid")->isHidden());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->text(), QString("Hide extra features"));
        QStringList shown;
        for (QWidget *grid : home.find<QuickAccessSection>("quickAccessSection")->findChildren<QWidget *>()) {
            // isVisible() is needed here rather than isHidden(): tiles inside a folded grid are
            // not hidden themselves, so only a check that includes their parents shows that
            // unfolding worked. mid(6) drops the quick_ prefix.
            if (grid->objectName().startsWith("quick_") && grid->isVisible())
                shown.append(grid->objectName().mid(6));
        }
        QCOMPARE(shown, shortcuts);
    }

    void nameAvatarAndProfileCardFollowTheSettings()
    {
        Home home("owner");
        // Until the profile names the business, the heading shows the name the company was registered under.
        QCOMPARE(home.find<QLabel>("businessNameHeading")->text(), QString("Shop"));
        QCOMPARE(home.find<QLabel>("businessNameHeading")->textFormat(), Qt::PlainText);
        QCOMPARE(home.find<QLabel>("todayLabel")->text(), QString("13 Dec 2026"));
        auto *avatar = home.find<QToolButton>("accountButton");
        // The avatar shows the first letter of the display name as a capital, although the name
        // itself starts with a small a. The tooltip and the menu header keep the name as it was
        // entered.
        QCOMPARE(avatar->text(), QString("A"));
        QCOMPARE(avatar->toolTip(), QString("asha Rao"));
        QCOMPARE(home.find<QLabel>("accountMenuHeader")->text(), QString("asha Rao\nasha · Owner"));

        // Each write is finished before the next begins, but the screen learns of it later, hence
        // the retries below. The avatar pointer from above must not be used after this, because
        // the screen may have been built again.
        saveSetting(home.scope->database(), "business_name", "Kavrun Traders").waitForFinished();
        saveSetting(home.scope->database(), "gstin", "   ").waitForFinished();
        QTRY_VERIFY(home.find<QLabel>("businessNameHeading") &&
                    home.find<QLabel>("businessNameHeading")->text() == "Kavrun Traders");
        // A GSTIN of blanks counts as set.
        QTRY_VERIFY(!home.find("profileCard"));

        // Nobody signed in: a question mark and "Account".
        home.scope->currentUser().set(std::nullopt);
        QTRY_COMPARE(home.find<QToolButton>("accountButton")->text(), QString("?"));
        QCOMPARE(home.find<QToolButton>("accountButton")->toolTip(), QString("Account"));
        // Without a user both names are empty, which leaves the line break and the separator, and
        // the role falls back to the one with the fewest rights.
        QCOMPARE(home.find<QLabel>("accountMenuHeader")->text(), QString("\n · Viewer (read only)"));
    }

    // A daily copy that failed shows at the top of the home screen with its reason, for every role; for one who
    // may manage backups it opens Backup & Restore. It goes once a copy is made.
    void aFailedDailyCopyIsNoticed()
    {
        // Every pass builds a fresh Home, so the failure set for one role cannot carry over to the
        // next.
        for (const QString role : {"owner", "cashier"}) {
            Home home(role);
            QVERIFY(home.find("dailyCopyNotice")->isHidden());
            home.scope->dailyCopy()->setFailure(QString("the disk is full"));
            // Checked without a retry: the notice has to follow setFailure() at once, since no
            // database reading lies between them.
            QVERIFY(home.find("dailyCopyNotice")->isVisible());
            QCOMPARE(home.find<QLabel>("dailyCopyFailure")->text(),
                     QString("The daily copy could not be made: the disk is full"));
            QCOMPARE(bool(home.find("dailyCopyOpenBackups")), role == "owner");
            // Both roles click the same notice. For the cashier the click must open nothing, so
            // the missing button alone is not enough.
            QTest::mouseClick(home.find("dailyCopyNotice"), Qt::LeftButton);
            QCOMPARE(bool(home.find<BackupScreen>("backupScreen")), role == "owner");
            // Pictures are taken only when a folder for them is set, and only for the owner, so an
            // ordinary run skips this block. The backup page opened by the click is closed first,
            // or it would cover the home screen.
            if (!testsupport::screenshotDir().isEmpty() && role == "owner") {
                home.navigator->closeAll();
                testsupport::ScreenshotLooks looks;
                for (Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
                    looks.use(brightness);
                    // A settings write builds the screen again, in the new colours.
                    saveSetting(home.db(), "theme_mode", testsupport::ScreenshotLooks::name(brightness))
                        .waitForFinished();
                    // The worker is drained first, so that the rebuilt screen has its data, and
                    // the short wait then gives the event loop time to lay out and paint it.
                    testsupport::settle(home.db());
                    QTest::qWait(50);
                    testsupport::saveScreenshot(&home.window, "home_daily_copy_failed_" +
                                                                  testsupport::ScreenshotLooks::name(brightness) +
                                                                  ".png");
                }
            }
            home.scope->dailyCopy()->setFailure(std::nullopt);
            // Either outcome is right, as the screen may have been rebuilt without the notice or
            // still hold it hidden. The owner's backup page may still lie on top here; isHidden()
            // ignores that, while isVisible() would already be false because of it.
            QTRY_VERIFY(!home.find("dailyCopyNotice") || home.find("dailyCopyNotice")->isHidden());
        }
    }

    // The limit belongs to the wide layout: 900 is wide and 899 is narrow. The narrow layout
    // replaces the side bar with a menu, the search field with a button and the heading with a
    // title in the app bar, so the test checks that each old part is gone as well as that the new
    // one is there.
    void layoutSwitchesAtNineHundredPixels()
    {
        Home home("owner");
        home.setWidth(900);
        QVERIFY(home.screen->isWide());
        QVERIFY(home.find("sidebar"));
        QVERIFY(home.find("searchField"));
        QVERIFY(!home.find("searchButton"));
        home.setWidth(899);
        QTRY_VERIFY(!home.screen->isWide());
        QTRY_VERIFY(!home.find("sidebar"));
        QVERIFY(home.find("searchButton"));
        QCOMPARE(home.find<QLabel>("appBarTitle")->text(), QString("Shop"));
        QVERIFY(!home.find("businessNameHeading"));
        // The side bar's entries stay reachable from the menu button, and open the same screens.
        QStringList entries;
        // The length of the prefix is cut off without a check, so an action named differently
        // would show up as a wrong entry in the comparison.
        for (QAction *action : home.find<QMenu>("navigationMenu")->actions())
            entries.append(action->objectName().mid(QString("navigation_").size()));
        QCOMPARE(entries, (QStringList{"dashboard", "sales", "purchases", "expenses", "payments", "parties", "items",
                                       "reports", "settings", "help"}));
        home.find<QMenu>("navigationMenu")->findChild<QAction *>("navigation_sales")->trigger();
        QTRY_COMPARE(home.navigator->depth(), 1);
        // The page on top has the keyboard, and Esc leaves it.
        QVERIFY(QTest::qWaitForWindowActive(&home.window));
        // Focus may lie on the page itself or on a widget within it, and isAncestorOf() is false
        // for the page itself, hence the two cases. The wait for an active window comes first,
        // because focusWidget() is null while no window of the application is active.
        QVERIFY(home.navigator->top()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == home.navigator->top());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(home.navigator->depth(), 0);
        home.setWidth(1200);
        QTRY_VERIFY(home.find("sidebar"));
    }

    void entriesOpenTheirScreensThroughTheNavigator()
    {
        Home home("owner");
        QTest::mouseClick(home.find<QPushButton>("sidebar_dashboard"), Qt::LeftButton);
        // The entry for the home screen itself puts nothing on the navigator, which counts only
        // the pages opened above it.
        QCOMPARE(home.navigator->depth(), 0);

        QTest::mouseClick(home.find<QPushButton>("sidebar_payments"), Qt::LeftButton);
        QCOMPARE(home.navigator->depth(), 1);
        auto *daybook = dynamic_cast<TransactionsScreen *>(home.navigator->top());
        QVERIFY(daybook);
        // The side bar's payments entry opens the shared transactions screen narrowed to
        // payment_in, so the type has to be checked as well as the class.
        QCOMPARE(daybook->type(), std::optional<QString>("payment_in"));
        QTest::mouseClick(daybook->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        QCOMPARE(home.navigator->depth(), 0);

        // The money tiles open their forms for their own type.
        QTest::mouseClick(home.find<QAbstractButton>("tile_payment_out"), Qt::LeftButton);
        auto *payment = dynamic_cast<PaymentFormScreen *>(home.navigator->top());
        QVERIFY(payment);
        // One form class serves both directions, so only isIn() shows that the tile passed the
        // right one. The same holds for isExpense() on the other income tile.
        QVERIFY(!payment->isIn());
        home.navigator->closeAll();
        QTest::mouseClick(home.find<QAbstractButton>("tile_other_income"), Qt::LeftButton);
        auto *income = dynamic_cast<ExpenseFormScreen *>(home.navigator->top());
        QVERIFY(income);
        QVERIFY(!income->isExpense());
        home.navigator->closeAll();

        QTest::mouseClick(home.find<QAbstractButton>("tile_new_sale"), Qt::LeftButton);
        // The form is recognised by its screenId property, so this check needs neither its class
        // nor its header.
        QCOMPARE(home.navigator->top()->property("screenId").toString(), QString("voucher_form"));
        home.navigator->closeAll();

        // Screens that exist open themselves; the others open a page naming them.
        home.screen->chooseMenuEntry("users");
        QVERIFY(dynamic_cast<UserListScreen *>(home.navigator->top()));
        home.screen->chooseMenuEntry("password");
        QVERIFY(dynamic_cast<ChangePasswordScreen *>(home.navigator->top()));
        // Menu entries open above whatever is already there, so the password page lies on the user
        // list and the depth is 2.
        QCOMPARE(home.navigator->depth(), 2);
        home.navigator->closeAll();
        home.screen->chooseMenuEntry("backup");
        QVERIFY(home.navigator->top());
        QVERIFY(!home.navigator->top()->findChild<QLabel *>("placeholderText"));
        home.navigator->closeAll();
        home.screen->chooseMenuEntry("printer");
        QVERIFY(dynamic_cast<ThermalPrinterScreen *>(home.navigator->top()));
        home.navigator->closeAll();

        home.screen->chooseMenuEntry("new_window");
        // The launcher only records the call, so no second process starts. The new window must be
        // told which company to open through its arguments.
        QCOMPARE(home.launcher.launches.size(), 1);
        QCOMPARE(home.launcher.launches[0].arguments, QStringList{"--company=" + home.company.id});
        QCOMPARE(home.find<MessageBar>("messageBar")->text(), QString("Opening a new window…"));

        // Companies: closing the picker without a choice keeps this company; a choice switches.
        home.screen->chooseMenuEntry("companies");
        QWidget *picker = home.navigator->top();
        QCOMPARE(picker->objectName(), QString("companiesPage"));
        QVERIFY(picker->findChild<CompanySelectScreen *>());
        QTest::mouseClick(picker->findChild<QAbstractButton *>("pageBackButton"), Qt::LeftButton);
        QCOMPARE(home.navigator->depth(), 0);
        // Still empty means that the callback never ran; a call with no company would have set the
        // outer optional.
        QVERIFY(!home.switchedTo);

        // An unknown key is ignored and opens no page.
        home.screen->chooseMenuEntry("nothing");
        QCOMPARE(home.navigator->depth(), 0);
        // Signing out finishes later, through the event loop, so the result is awaited.
        home.screen->chooseMenuEntry("signout");
        QTRY_VERIFY(!home.scope->currentUser().isSignedIn());
    }

    void accountsShortcutOpensTheChartOfAccounts()
    {
        Home home("owner");
        // The accounts shortcut is not among the four shown at first, so its tile can be clicked
        // only after unfolding.
        QTest::mouseClick(home.find<QPushButton>("showAllFeaturesButton"), Qt::LeftButton);
        QTest::mouseClick(home.find<QAbstractButton>("quick_accounts"), Qt::LeftButton);
        QVERIFY(dynamic_cast<AccountListScreen *>(home.navigator->top()));
        // Esc is the navigator's shortcut, which answers in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&home.window));
        QTest::keyClick(home.navigator->top(), Qt::Key_Escape);
        QTRY_COMPARE(home.navigator->depth(), 0);
    }

    void everyEntryHasAnIconOfItsOwn()
    {
        using Entries = QList<std::pair<QString, Glyph>>;
        // The four lists hold different types, so the member that names an entry is passed as a
        // pointer to member. The name is used only in the failure message; the icon is what gets
        // compared.
        const auto entries = [](const auto &list, auto id) {
            Entries out;
            for (const auto &entry : list)
                out.append({entry.*id, entry.icon});
            return out;
        };
        // Drawn images are compared, so two glyphs that draw alike count as one.
        const auto image = [](Glyph glyph) { return glyphIcon(glyph, Qt::black, 24).pixmap(24, 24).toImage(); };
        // The owner is offered every side bar entry, menu entry and shortcut that any other role
        // has, so checking this role covers them all.
        const auto owner = auth::UserRole::owner;
        for (const Entries &list :
             {entries(sidebarItems(owner), &SidebarItem::key), entries(actionTiles(), &ActionTile::key),
              entries(visibleTiles(owner), &QuickAccessTile::id),
              entries(accountMenuEntries(owner), &AccountMenuEntry::key)}) {
            // Every pair within one list is compared once. Two lists may share an icon, as parties
            // in the side bar and among the shortcuts may, because they are never compared with
            // each other.
            for (int i = 0; i < list.size(); ++i) {
                for (int j = i + 1; j < list.size(); ++j)
                    QVERIFY2(image(list[i].second) != image(list[j].second),
                             qPrintable(list[i].first + " and " + list[j].first));
            }
        }
    }

    // Anything but a JSON array of strings gives the defaults, and one wrong element is enough to
    // discard the whole list. A valid list keeps its stored order and loses the ids the role is
    // not offered: the cashier keeps only bank. If nothing is left, as for the viewer, the
    // defaults return.
    void quickAccessSelection_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("selected");
        const QStringList defaults{"parties", "items", "daybook", "appearance"};
        // An invalid QVariant stands for a setting that was never stored. QVariant("") is valid
        // and stands for stored empty text, so the two rows reach the function as different
        // values.
        QTest::newRow("missing") << "owner" << QVariant() << defaults;
        QTest::newRow("empty text") << "owner" << QVariant("") << defaults;
        QTest::newRow("not JSON") << "owner" << QVariant("[reports") << defaults;
        QTest::newRow("an object") << "owner" << QVariant("{\"a\": \"reports\"}") << defaults;
        QTest::newRow("a number in the list") << "owner" << QVariant("[\"reports\", 3]") << defaults;
        QTest::newRow("empty list") << "owner" << QVariant("[]") << defaults;
        QTest::newRow("stored order") << "owner" << QVariant("[\"journal\", \"bank\", \"reports\"]")
                                      << QStringList{"journal", "bank", "reports"};
        QTest::newRow("not offered to a cashier") << "cashier" << QVariant("[\"journal\", \"bank\", \"reports\"]")
                                                  << QStringList{"bank"};
        QTest::newRow("nothing offered") << "viewer" << QVariant("[\"bank\", \"journal\"]") << defaults;
    }

    void quickAccessSelection()
    {
        QFETCH(QString, role);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, selected);
        QStringList offered;
        for (const QuickAccessTile &tile : visibleTiles(auth::roleFromName(role)))
            offered.append(tile.id);
        // Keeps the difference between no stored value and an empty one, which toString() alone
        // would lose.
        const auto value = stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
        QCOMPARE(selectedQuickAccessIds(offered, value), selected);
    }

    void figuresAndPartyEntriesOpenTheirScreens()
    {
        Home home("owner");
        AppDatabase &db = home.scope->database();
        // The sign of the opening balance decides the side: 250 is to be received from Ravi, and
        // -100 is owed to Mill and appears on the payable card without its minus.
        for (const auto &[name, opening] : {std::pair{"Ravi", 250.0}, std::pair{"Mill", -100.0}})
            db.runSync([&](sql::Executor &ex) {
                PartiesChanges c = PartiesChanges::insert(QString::fromLatin1(name));
                c.openingBalance = opening;
                return db.parties().insert(ex, c);
            });
        QTRY_COMPARE(home.find<QLabel>("receivableCardValue")->text(), QString("₹250.00"));
        QTRY_COMPARE(home.find<QLabel>("payableCardValue")->text(), QString("₹100.00"));
        // The cards are clicked as plain widgets, in the middle of their area.
        const auto click = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
        click(home.find<QWidget>("receivableCard"));
        QVERIFY(qobject_cast<RemindersScreen *>(home.navigator->top()));
        home.navigator->closeAll();
        click(home.find<QWidget>("payableCard"));
        QVERIFY(qobject_cast<PayablesScreen *>(home.navigator->top()));
        home.navigator->closeAll();
        QTest::mouseClick(home.find<QPushButton>("sidebar_parties"), Qt::LeftButton);
        QVERIFY(qobject_cast<PartyListScreen *>(home.navigator->top()));
        home.navigator->closeAll();
        // open() returns the page it opened, so these two are checked directly, without an entry
        // on the home screen.
        QVERIFY(qobject_cast<LedgerPickerScreen *>(home.navigator->open(route::LedgerPicker{})));
        QVERIFY(qobject_cast<BulkPrintTab *>(home.navigator->open(route::BulkPrint{})));
        home.navigator->closeAll();
    }

    // The figures arrive one by one, the cheapest first, each card in its own state: a spinner and no amount until
    // its reading comes.
    void eachFigureArrivesOnItsOwnCheapestFirst()
    {
        Home home("owner");
        AppDatabase &db = home.scope->database();
        // The Home above has already built one screen with readings of its own. They are let
        // through first, so that they do not mix with those of the screen under test.
        testsupport::drainWorker(db);
        // The signals are connected only after the screen is built. Nothing is missed, because the
        // worker is held by then and the readings cannot have finished. The list is captured by
        // reference, so it must outlive the screen's signals.
        const auto openHome = [&](QStringList &order) {
            auto *screen = new DashboardScreen(*home.scope, *home.navigator);
            home.stack->addWidget(screen);
            home.stack->setCurrentWidget(screen);
            for (FigureCard *card : screen->findChildren<FigureCard *>())
                connect(card, &FigureCard::settled, screen, [&order, card] { order << card->objectName(); });
            connect(screen->findChild<SalesTrendCard *>(), &SalesTrendCard::loaded, screen, [&order] { order << "trend"; });
            connect(screen->findChild<AgeingCard *>(), &AgeingCard::loaded, screen, [&order] { order << "ageing"; });
            return screen;
        };

        // The worker is held while the home screen is built: every card waits for its own reading.
        std::promise<void> go;
        std::shared_future<void> release = go.get_future().share();
        // The job occupies the worker, so the readings queued behind it cannot start. It gives up
        // after 30 seconds, so a check that fails before go.set_value() cannot block the worker
        // for good. A shared_future is used because it can be copied into the job, which a plain
        // future cannot.
        auto held = db.run([release](sql::Executor &) { release.wait_for(std::chrono::seconds(30)); });
        QStringList order;
        DashboardScreen *screen = openHome(order);
        const QList<FigureCard *> cards = screen->findChildren<FigureCard *>();
        QCOMPARE(cards.size(), 4);
        for (FigureCard *card : cards) {
            // While the worker is held, each card has to show its own spinner and an empty amount.
            // An early ₹0.00 would look like a real figure.
            QCOMPARE(card->state(), FigureCard::State::loading);
            QVERIFY(card->valueLabel()->text().isEmpty());
            QVERIFY(card->findChild<QWidget *>(card->objectName() + "Loading")->isVisible());
        }
        QVERIFY(!screen->findChild<SalesTrendCard *>()->isLoaded());
        QVERIFY(!screen->findChild<AgeingCard *>()->isLoaded());
        go.set_value();
        // Four figure cards, the trend and the ageing card make six signals. Waiting for the count
        // first means that the comparison below sees the complete order.
        QTRY_COMPARE(order.size(), 6);
        QCOMPARE(order, QStringList({"salesTodayCard", "cashBankCard", "trend", "receivableCard", "payableCard",
                                     "ageing"}));
        for (FigureCard *card : cards) {
            QCOMPARE(card->state(), FigureCard::State::shown);
            // The books are empty, so zero is now a real reading, unlike the empty label before
            // it.
            QCOMPARE(card->valueLabel()->text(), QString("₹0.00"));
            QVERIFY(!card->findChild<QWidget *>(card->objectName() + "Loading")->isVisible());
        }
    }

    void customizingStoresTheChoiceInTheFixedOrder()
    {
        Home home("cashier");
        // The stored list names two shortcuts a cashier is not offered, so only items is selected
        // at the start.
        saveSetting(home.scope->database(), "dashboard_quick_access", "[\"reports\", \"journal\", \"items\"]").waitForFinished();
        QTRY_COMPARE(home.find<QuickAccessSection>("quickAccessSection")->selectedIds(), QStringList{"items"});

        // customize() runs a modal dialog and returns only when it closes, so the answer has to be
        // queued beforehand; the timer then fires inside the dialog's own event loop. The lists
        // are captured by copy, because this function has returned by that time. Ids in neither
        // list keep the state the dialog gave them.
        const auto answer = [](const QStringList &tick, const QStringList &untick, const char *button) {
            QTimer::singleShot(0, [=] {
                QWidget *dialog = QApplication::activeModalWidget();
                QVERIFY(dialog);
                auto *list = dialog->findChild<QListWidget *>("quickAccessList");
                for (int i = 0; i < list->count(); ++i) {
                    QListWidgetItem *item = list->item(i);
                    const QString id = item->data(Qt::UserRole).toString();
                    if (tick.contains(id))
                        item->setCheckState(Qt::Checked);
                    if (untick.contains(id))
                        item->setCheckState(Qt::Unchecked);
                }
                QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
            });
        };
        // Reads the setting from the database itself, so the checks cover what was saved and not
        // only what the section shows.
        const auto stored = [&] {
            return home.scope->database().runSync([&](sql::Executor &ex) {
                return readSetting(ex, home.scope->database(), "dashboard_quick_access");
            });
        };
        // Ticked in another order than the fixed one; the owner's ids the cashier is not offered go.
        answer({"grn", "bank", "parties"}, {}, "saveButton");
        home.find<QuickAccessSection>("quickAccessSection")->customize();
        // The ticks were given as grn, bank, parties, but the stored list follows the fixed order
        // of the shortcuts. items is in it because it was already ticked when the dialog opened.
        QTRY_COMPARE(stored(), std::optional<QString>("[\"parties\",\"items\",\"bank\",\"grn\"]"));
        QTRY_COMPARE(home.find<QuickAccessSection>("quickAccessSection")->selectedIds(),
                     (QStringList{"parties", "items", "bank", "grn"}));

        answer({}, {"grn", "bank", "parties", "items"}, "cancelButton");
        home.find<QuickAccessSection>("quickAccessSection")->customize();
        // After a cancel the stored value should not change, so a retrying check would pass at
        // once and prove nothing. Draining the worker first lets a mistaken write land, so that
        // the comparison would catch it.
        testsupport::drainWorker(home.scope->database());
        QCOMPARE(stored(), std::optional<QString>("[\"parties\",\"items\",\"bank\",\"grn\"]"));

        answer({}, {"grn", "bank", "parties", "items"}, "saveButton");
        home.find<QuickAccessSection>("quickAccessSection")->customize();
        // Saving with nothing ticked stores an empty list, and the section reads that as no choice
        // and shows the four defaults again.
        QTRY_COMPARE(stored(), std::optional<QString>("[]"));
        QTRY_COMPARE(home.find<QuickAccessSection>("quickAccessSection")->selectedIds(),
                     (QStringList{"parties", "items", "daybook", "appearance"}));
    }
};
VARNELO_QTEST(DashboardScreenTest)
#include "dashboard_screen_test.moc"
