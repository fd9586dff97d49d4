// The manufacturing home with its recipe, production and job-work tabs, and the recipe form, driven by their
// widgets in a company window.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/format/typed_number.h"
#include "core/theme/app_theme.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/manufacturing/jobwork_queries_worker.h"
#include "data/database/manufacturing/manufacturing_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "features/common/message_bar.h"
#include "features/common/page.h"
#include "features/manufacturing/bom_form_screen.h"
#include "features/manufacturing/jobwork_challan_screens.h"
#include "features/manufacturing/manufacturing_home_screen.h"
#include "features/manufacturing/production_detail_screen.h"
#include "features/manufacturing/production_form_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/company_window.h"
#include "support/dialog_answer.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// One company in a window with its navigator and message bar and a user of the given role signed in; flour
// (bought at 30 a kg), bread (sold at 40) and crumbs (sold at 10), and a job worker.
struct Window : testsupport::CompanyWindow
{
    // The clock stands at 10 March 2025, 9:00, and the tests rely on that: a due date of 5 March
    // is overdue, and a new challan is dated by this moment. The user is signed in before the
    // seeding, and the ids are plain fields filled by reference from inside the worker call.
    explicit Window(const QString &role = QStringLiteral("owner"))
        : CompanyWindow({.companyName = "Bakery", .now = QDateTime(QDate(2025, 3, 10), QTime(9, 0))})
    {
        signIn(role);
        // Settings load through the event loop, so the constructor waits for them here. Tests open
        // screens straight after building a Window and would otherwise race that load.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        // runSync returns after the lambda has run, so the four ids are set when the constructor
        // ends. Bread and crumbs start with a purchase price of 0; a cost shown for them comes
        // from a recipe or a run.
        db().runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            flourId = item(ex, "Flour", 30, 0, "KG");
            breadId = item(ex, "Bread", 0, 40, "PCS");
            crumbsId = item(ex, "Crumbs", 0, 10, "KG");
            workerId = testsupport::insertParty(ex, db(), "Ravi Job Works", "supplier");
        });
    }
    // A derived destructor's body runs before the base class is torn down, so the pages are closed
    // while the scope and database they refer to still exist.
    ~Window() { navigator->closeAll(); }

    // May be called again in mid-test to change who is signed in. The role doubles as the
    // username, so a second sign-in with the same role finds the row of the first instead of
    // inserting a duplicate. The id put on the user therefore belongs to a real row.
    void signIn(const QString &role)
    {
        AppUser signedIn;
        signedIn.id = scope->database().runSync([&](sql::Executor &ex) {
            const auto found = ex.scalar("SELECT id FROM users WHERE username = ?", {role});
            // The scalar is a variant that holds an int64_t when a user of that name exists. With
            // any other content the lookup falls through to the insert, whose new id is returned.
            if (std::holds_alternative<int64_t>(found))
                return std::get<int64_t>(found);
            return scope->database().users().insert(ex, UsersChanges::insert(role, role, "x"));
        });
        signedIn.username = role;
        signedIn.displayName = role;
        signedIn.role = role;
        signedIn.active = true;
        scope->currentUser().set(signedIn);
    }
    // Prices are passed purchase first, then sale, and 0 stands for a price the test does not
    // need. The return value is the new row's id.
    int64_t item(sql::Executor &ex, const char *name, double purchase, double sale, const char *unit)
    {
        ItemsChanges c = ItemsChanges::insert(name);
        c.purchasePrice = purchase;
        c.salePrice = sale;
        c.unit = QString(unit);
        return db().items().insert(ex, c);
    }
    Item itemRow(int64_t id)
    {
        // The result is dereferenced unchecked, so the id must exist. The row is read afresh on
        // each call, which lets a test see a purchase price that a production run has changed in
        // between.
        return *db().runSync([&](sql::Executor &ex) { return db().items().byId(ex, id); });
    }
    // Searches the descendants of the top page, not the page itself nor pages beneath it. The
    // result is null when no page is open or nothing matches, so callers that dereference it
    // directly rely on the widget being there.
    template <class W = QWidget> W *find(const QString &name) const
    {
        QWidget *top = navigator->top();
        return top ? top->findChild<W *>(name) : nullptr;
    }
    // Accepts the top page either as the screen itself or as a wrapper that contains it. Null
    // means the screen is not on top, which tests use as proof that a form has not opened or has
    // closed.
    template <class S> S *top() const
    {
        QWidget *page = navigator->top();
        if (!page)
            return nullptr;
        if (auto *s = qobject_cast<S *>(page))
            return s;
        return page->findChild<S *>();
    }
    // A recipe written straight through the store.
    int64_t recipe(const QString &name, std::vector<BomItemQty> components, std::vector<BomItemQty> outputs,
                   bool active = true)
    {
        // The new id is read as MAX(id) inside the same worker call as the insert, so no other
        // database work can slip a recipe in between. The two zeros are labour and overhead, which
        // leaves the components as the whole cost.
        return db().runSync([&](sql::Executor &ex) {
            saveBom(ex, db(), std::nullopt, name, std::nullopt, active, 0, 0, components, outputs);
            return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM bill_of_materials"));
        });
    }
    // Labour, overhead and party keep their defaults, so the unit cost of such a run is its
    // material alone. For example, 20 kg of flour at 30 made into 20 loaves gives 30 a loaf.
    int64_t run(std::vector<BomItemQty> inputs, std::vector<BomItemQty> outputs, const QDateTime &date)
    {
        NewProductionRun r;
        r.date = date;
        r.inputs = std::move(inputs);
        r.outputs = std::move(outputs);
        return db().runSync([&](sql::Executor &ex) { return createProductionVoucher(ex, db(), r); });
    }
    // Makes a challan with a single flour line at a rate of 30 and the seeded job worker as party.
    // An empty `due` leaves it without an expected return date, and such a challan has no day on
    // which to become overdue.
    int64_t challan(const QString &direction, const QDateTime &date, std::optional<QDateTime> due, double qty = 10)
    {
        NewJobWorkChallan c;
        c.direction = direction;
        c.partyId = workerId;
        c.date = date;
        c.expectedReturnDate = due;
        c.lines.push_back(NewJobWorkLine{flourId, qty, 30, QStringLiteral("KG"), std::nullopt});
        return db().runSync([&](sql::Executor &ex) { return createJobWorkChallan(ex, db(), c); });
    }
    // A widget hidden by the screen (a row on its way out), not one not yet shown by the event loop.
    static bool hiddenOnPurpose(QWidget *w)
    {
        // isHidden() is also true for a child that has not been shown yet. Qt sets the explicit
        // show/hide attribute once show() or hide() has been called on a widget, so both together
        // pick out those the screen hid itself.
        return w && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    }
    // The rows named `name` on screen, in order.
    static QList<QWidget *> rows(QWidget *root, const char *name)
    {
        // A removed row can remain a child until the event loop deletes it. Leaving such rows out
        // keeps the positions here in step with the form's own lists, so index 1 here is the row
        // of outputs()[1].
        QList<QWidget *> out;
        for (QWidget *w : root->findChildren<QWidget *>(name))
            if (!hiddenOnPurpose(w))
                out << w;
        return out;
    }
    static QLineEdit *qtyOf(QWidget *root, const char *name, int index)
    {
        // at() asserts on an index out of range, so the row must already exist. Tests first wait
        // for the form's list to reach the expected size.
        return rows(root, name).at(index)->findChild<QLineEdit *>("qtyField");
    }
    // A label counts as gone when it or its direct parent was hidden on purpose. Ancestors further
    // up are not looked at, so labels on a tab that is not in front are still returned.
    static QStringList texts(QWidget *root, const char *name)
    {
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>(name))
            if (!hiddenOnPurpose(l) && !hiddenOnPurpose(l->parentWidget()))
                out << l->text();
        return out;
    }
    // Sends real key presses instead of calling setText, so that whatever the field does to typed
    // input takes place. Selecting everything first makes the first key replace the old text. An
    // empty text needs the Backspace, because keyClicks with an empty string sends nothing and
    // would leave the old text in place.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    int64_t flourId = 0, breadId = 0, crumbsId = 0, workerId = 0;
};

// A recipe form whose item picker answers from a queue, as the sheet would.
struct ScriptedPicks
{
    // Handed out front to back, one for each time the picker is asked. An empty queue answers as
    // if the user had closed the sheet without choosing.
    std::vector<std::optional<Item>> answers;
    // One set for each time the picker was asked, in order, so back() is what the latest pick was
    // told to leave out.
    std::vector<std::set<int64_t>> excluded;
    // The callback keeps a pointer to this object, so the ScriptedPicks must outlive the form that
    // receives the actions. Tests declare it before the form for that reason.
    BomFormScreen::Actions actions(std::function<void()> close = {})
    {
        BomFormScreen::Actions a;
        a.close = std::move(close);
        a.pickItem = [this](QWidget *, const std::set<int64_t> &exclude) {
            excluded.push_back(exclude);
            // The result has to be added between start() and finish(), since QPromise ignores
            // results added after finishing. The future is already complete when it is returned,
            // but tests still wait for the row, as the form may take the answer up on a later turn
            // of the event loop.
            QPromise<std::optional<Item>> promise;
            promise.start();
            promise.addResult(answers.empty() ? std::nullopt : answers.front());
            // Erasing begin() of an empty vector is undefined, so the queue is checked a second
            // time before its front is dropped.
            if (!answers.empty())
                answers.erase(answers.begin());
            promise.finish();
            return promise.future();
        };
        return a;
    }
};

// Returns the class names of buttons, line edits, plain text edits and lists that have no object
// name, so a failing check tells which kind of widget to look for. Tool buttons and check boxes
// are covered through QAbstractButton. Labels and containers are not reported.
QStringList unnamedWidgets(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                                 qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QListWidget *>(w);
        if (interactive && w->objectName().isEmpty())
            out << QString::fromLatin1(w->metaObject()->className());
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and the tests build their own Window, so no
// rows carry over between them. Checks that depend on the worker or the event loop use the QTRY_
// macros, which poll until a timeout; plain QCOMPARE and QVERIFY mark what must hold at once.
class ManufacturingScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void homeShowsThreeTabsToEveryRoleAndCreateButtonsOnlyWithTheRight()
    {
        for (const char *role : {"owner", "cashier", "viewer"}) {
            // A new company for each role, so the lists are empty every time and the empty texts
            // can be checked.
            Window w(role);
            w.navigator->open(route::Manufacturing{});
            auto *home = w.top<ManufacturingHomeScreen>();
            QVERIFY(home);
            QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Manufacturing"));
            QStringList tabs;
            for (int i = 0; i < home->tabs()->count(); ++i)
                tabs << home->tabs()->tabText(i);
            QCOMPARE(tabs, (QStringList{"Recipes", "Production", "Job Work"}));
            QCOMPARE(home->tabs()->currentIndex(), 0);
            // Owner and cashier may create, the viewer may not. The same flag is checked on all
            // three tabs, while the tabs themselves are the same for everyone.
            const bool creates = QString(role) != "viewer";
            QCOMPARE(home->recipes()->createButton()->isVisible(), creates);
            // The empty text appears once the list has been read and found empty, so it is waited
            // for and not checked straight after opening.
            QTRY_VERIFY(home->recipes()->findChild<QLabel *>("emptyText")->isVisible());
            QVERIFY(home->recipes()->findChild<QLabel *>("emptyText")->text().startsWith("No recipes yet."));
            home->tabs()->setCurrentIndex(1);
            // This holds for every role, whatever its rights: isVisible() is false for a widget on
            // a tab that is not in front.
            QVERIFY(!home->recipes()->createButton()->isVisible());
            QTRY_VERIFY(home->production()->findChild<QLabel *>("emptyText")->isVisible());
            QCOMPARE(home->production()->findChild<QLabel *>("emptyText")->text(),
                     QString("No production runs yet. Raise one to consume raw materials and add the finished item "
                             "to stock."));
            QCOMPARE(home->production()->createButton()->isVisible(), creates);
            home->tabs()->setCurrentIndex(2);
            QCOMPARE(home->jobWork()->createButton()->isVisible(), creates);
            QVERIFY(unnamedWidgets(home).isEmpty());
        }
    }

    void recipeListRowsWithEstimatesAndRights()
    {
        Window w;
        // Flour at 30 a kg: a loaf of 2 kg costs 60, of 3 kg 90 (each row costs its own recipe, inactive or
        // not); a two-output recipe splits its 150 by sale value, as its form does: 75 over 4 kg of crumbs.
        w.recipe("Standard mix", {{w.flourId, 2}}, {{w.breadId, 1}});
        w.recipe("Old mix", {{w.flourId, 3}}, {{w.breadId, 1}}, false);
        // Worked through: 5 kg at 30 is 150. Crumbs sell for 4 × 10 = 40 and bread for 1 × 40 =
        // 40, so each takes half. The crumbs' 75 over 4 kg is 18.75, the figure expected in the
        // row.
        w.recipe("Milling", {{w.flourId, 5}}, {{w.crumbsId, 4}, {w.breadId, 1}});
        w.navigator->open(route::Manufacturing{});
        auto *home = w.top<ManufacturingHomeScreen>();
        BomListScreen *list = home->recipes();
        QTRY_COMPARE(list->rows().size(), size_t(3));
        // The rows and their cost estimates are awaited separately. Reading the subtitles when
        // only the rows are there could miss the cost part.
        QTRY_VERIFY(list->estimatesLoaded());
        // The order is not that of creation: "Old mix" was saved second and stands first. A recipe
        // with several outputs is titled by its first one and a count of the rest.
        QCOMPARE(Window::texts(list, "rowTitle"),
                 (QStringList{QString::fromUtf8("Bread — Old mix"), QString::fromUtf8("Bread — Standard mix"),
                              QString::fromUtf8("Crumbs + 1 more — Milling")}));
        QCOMPARE(Window::texts(list, "rowSubtitle"),
                 (QStringList{QString::fromUtf8("Makes 1 · est. cost ₹90.00/unit · inactive"),
                              QString::fromUtf8("Makes 1 · est. cost ₹60.00/unit"),
                              QString::fromUtf8("Makes 4 · est. cost ₹18.75/unit · 2 outputs")}));
        // The index refers to the list as shown, so 1 is "Bread — Standard mix". The name found in
        // the opened form confirms that row and recipe belong together.
        list->openRow(1);
        QTRY_VERIFY(w.top<BomFormScreen>());
        QTRY_VERIFY(w.top<BomFormScreen>()->isLoaded());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Edit Recipe"));
        QCOMPARE(w.find<QLineEdit>("nameField")->text(), QString("Standard mix"));
        QCOMPARE(w.find<QLineEdit>("qtyField")->text(), QString("1"));
        // The owner's pages are closed before the role changes, so the home opened next is built
        // with the viewer signed in.
        w.navigator->closeAll();

        // A viewer sees the rows but cannot open them or make a new one.
        w.signIn("viewer");
        w.navigator->open(route::Manufacturing{});
        home = w.top<ManufacturingHomeScreen>();
        QTRY_COMPARE(home->recipes()->rows().size(), size_t(3));
        QVERIFY(!home->recipes()->createButton()->isVisible());
        home->recipes()->openRow(0);
        // The comparison is of pointers: the very same home page is still on top, so the click on
        // a row has pushed nothing over it.
        QCOMPARE(w.top<ManufacturingHomeScreen>(), home);
    }

    void recipeFormRefusalsAndTheTwoOutputCard()
    {
        Window w;
        ScriptedPicks picks;
        bool closed = false;
        // With no recipe id the form starts a new recipe and has nothing to read, so isLoaded() is
        // expected to hold at once below. The form is built directly, not through the navigator,
        // so that the picker and the close action can be scripted.
        BomFormScreen form(*w.scope, std::nullopt, picks.actions([&] { closed = true; }));
        form.resize(700, 900);
        form.show();
        QVERIFY(form.isLoaded());
        // The bar is a child of the form, which deletes it. What the form has to say to the user
        // is read back from this bar.
        MessageBar *bar = new MessageBar(&form);
        Q_UNUSED(bar);
        Window::type(form.findChild<QLineEdit *>("nameField"), "standard mix");
        // Typing capitalises the first letter of each word. Text set by setText does not go
        // through this, which another test uses to keep a long name in small letters.
        QCOMPARE(form.findChild<QLineEdit *>("nameField")->text(), QString("Standard Mix"));
        picks.answers = {w.itemRow(w.breadId)};
        // The queued answer has to be in place before this click, since the click is what asks the
        // picker.
        QTest::mouseClick(form.findChild<QPushButton *>("addOutputButton"), Qt::LeftButton);
        QTRY_COMPARE(form.outputs().size(), size_t(1));
        // The first output starts at 1. Components and a second output start blank, as the checks
        // further down show.
        QCOMPARE(form.outputs()[0].qtyText, QString("1"));
        // The only output cannot be removed.
        QVERIFY(!Window::rows(&form, "outputRow").at(0)->findChild<QToolButton *>("removeRowButton")->isEnabled());
        // With no components there is nothing to cost, so the card shows zero and not a blank.
        QCOMPARE(Window::texts(&form, "unitCostValue"), QStringList{QString::fromUtf8("₹0.00")});
        form.save();
        QCOMPARE(bar->text(), QString("Add at least one component"));

        // Components never offer the outputs' items.
        picks.answers = {w.itemRow(w.flourId)};
        QTest::mouseClick(form.findChild<QPushButton *>("addComponentButton"), Qt::LeftButton);
        QTRY_COMPARE(form.components().size(), size_t(1));
        QCOMPARE(picks.excluded.back(), std::set<int64_t>{w.breadId});
        // Blank on purpose: the user has to enter how much of the component goes in.
        QCOMPARE(form.components()[0].qtyText, QString());
        Window::type(Window::qtyOf(&form, "componentRow", 0), "3");
        // Quantities that cannot be read are reported with the item's name in front, so the user
        // can tell which line is meant.
        const QString unread = form.outputs()[0].item.name + ": " + typedtext::kQuantityMessage;
        // Zero can be read but is not allowed, and has a message of its own. "1.5e1" would be 15
        // to an ordinary number parser, yet is refused like "abc", since exponent notation does
        // not count as a typed quantity.
        for (const auto &[bad, message] : {std::pair{"0", QString("Every output quantity must be greater than zero")},
                                           std::pair{"1.5e1", unread}, std::pair{"abc", unread}}) {
            Window::type(Window::qtyOf(&form, "outputRow", 0), bad);
            form.save();
            QTRY_COMPARE(bar->text(), message);
            // The last two cases expect the same message. Without clearing the bar, the check for
            // "abc" would pass on the text left by "1.5e1".
            bar->showText(QString());
        }
        // The quantity still reads "abc" at this point. An unreadable quantity gives a cost of
        // zero, although 90 worth of flour is already on the form.
        QCOMPARE(Window::texts(&form, "unitCostValue"), QStringList{QString::fromUtf8("₹0.00")});

        // Two outputs of 3 and 1 at sale prices 40 and 10, components worth 90 and labour 10: 100 split into
        // 92.31 and 7.69.
        Window::type(Window::qtyOf(&form, "outputRow", 0), "3");
        picks.answers = {w.itemRow(w.crumbsId)};
        QTest::mouseClick(form.findChild<QPushButton *>("addOutputButton"), Qt::LeftButton);
        QTRY_COMPARE(form.outputs().size(), size_t(2));
        // Only the component is left out, not the bread that is already an output. Exclusion works
        // between the two lists and not within one.
        QCOMPARE(picks.excluded.back(), std::set<int64_t>{w.flourId});
        QCOMPARE(form.outputs()[1].qtyText, QString());
        Window::type(Window::qtyOf(&form, "outputRow", 1), "1");
        Window::type(form.findChild<QLineEdit *>("labourField"), "10");
        // 3 kg of flour at 30. Labour is not part of this figure; it joins in when the total is
        // split over the outputs.
        QCOMPARE(form.estimatedMaterialCost(), 90.0);
        // Sale values are 3 × 40 = 120 and 1 × 10 = 10, together 130. Of the 100 to share, bread
        // takes 100 × 120 / 130 = 92.31, which over 3 pieces is 30.77 each. Crumbs take 100 × 10 /
        // 130 = 7.69 for their single kg.
        QCOMPARE(form.estimatedOutputUnitCosts(), (std::vector<double>{30.77, 7.69}));
        QCOMPARE(Window::texts(&form, "byOutputHeading"), QStringList{"Estimated cost / unit, by output"});
        QCOMPARE(Window::texts(&form, "outputUnitCostValue"),
                 (QStringList{QString::fromUtf8("₹30.77"), QString::fromUtf8("₹7.69")}));
        QTRY_VERIFY(form.findChild<QLabel *>("splitNote")->isVisible());
        // With two outputs either one may go, since one would remain. The ban on removing applies
        // when there is a single output.
        for (QWidget *row : Window::rows(&form, "outputRow"))
            QVERIFY(row->findChild<QToolButton *>("removeRowButton")->isEnabled());
        QVERIFY(unnamedWidgets(&form).isEmpty());

        form.save();
        QTRY_VERIFY(closed);
        // This is the first recipe in the company, so the highest id is the one just saved. It is
        // read back from the database to show what was stored, not what the form holds.
        const auto saved = w.db().runSync([&](sql::Executor &ex) {
            return bomWithLines(ex, w.db(), std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM bill_of_materials")));
        });
        QVERIFY(saved);
        QCOMPARE(saved->bom.name, QString("Standard Mix"));
        QCOMPARE(saved->bom.defaultLabourCost, 10.0);
        QCOMPARE(saved->outputs.size(), size_t(2));
        QCOMPARE(saved->lines.front().qty, 3.0);
    }

    void failuresTheStoresRaiseAreShownWithTheInputKept()
    {
        Window w;
        // A recipe name over 120 characters is refused by the store itself.
        ScriptedPicks picks;
        bool closed = false;
        BomFormScreen form(*w.scope, std::nullopt, picks.actions([&] { closed = true; }));
        MessageBar *bar = new MessageBar(&form);
        form.show();
        // One character over the limit, the smallest length the store refuses.
        const QString longName = QString(121, QChar('a'));
        // setText avoids the capitalising that typing brings, so the name can later be compared
        // unchanged with longName.
        form.findChild<QLineEdit *>("nameField")->setText(longName);
        form.addOutput(w.itemRow(w.breadId));
        form.addComponent(w.itemRow(w.flourId));
        form.save();
        // The form lets this name through and the refusal comes back from the worker, so the
        // message is waited for.
        QTRY_VERIFY(bar->text().startsWith("Could not save: "));
        QVERIFY(!closed);
        QCOMPARE(form.findChild<QLineEdit *>("nameField")->text(), longName);
        // Save must be usable again after the failure, so that the user can shorten the name and
        // try once more.
        QVERIFY(form.findChild<QPushButton *>("saveButton")->isEnabled());

        // A cancellation the store fails (here: the signed-in user's row is gone) is reported; the run stays.
        const int64_t run = w.run({{w.flourId, 2}}, {{w.breadId, 1}}, QDateTime(QDate(2025, 3, 6), QTime(10, 0)));
        // A copy of the signed-in owner with an id that no user row has. The role stays owner, so
        // the screen still lets the cancellation go ahead and the failure arises in the store.
        AppUser ghost = *w.scope->currentUser().user();
        ghost.id = 999;
        w.scope->currentUser().set(ghost);
        ProductionDetailScreen::Actions actions;
        // Both questions are answered at once, so the attempt gets as far as the store instead of
        // ending at a dialog.
        actions.confirmCancel = [](QWidget *) { return true; };
        actions.askReason = [](QWidget *) { return std::optional<QString>("Wrong"); };
        ProductionDetailScreen detail(*w.scope, run, actions);
        MessageBar *detailBar = new MessageBar(&detail);
        detail.show();
        QTRY_VERIFY(detail.isLoaded());
        detail.cancelRun();
        QTRY_VERIFY(detailBar->text().startsWith("Could not cancel: "));
        // The screen keeps the run as it was read: still active, with its cancel button, so the
        // user can try again.
        QCOMPARE(detail.detail()->voucher.status, QString("active"));
        QVERIFY(detail.findChild<QPushButton *>("cancelRunButton"));
    }

    void aRecipeGoneMeanwhileLeavesNothingToEdit()
    {
        Window w;
        // No recipe has been saved in this company, so 999 cannot be found. The actions stay empty
        // because the test asks for no item.
        BomFormScreen form(*w.scope, 999, {});
        form.show();
        // A missing recipe ends in the empty state with a text of its own. The error state is for
        // reads that fail, as aFailedReadShowsWhyWithRetry checks.
        QTRY_COMPARE(form.state(), Page::State::empty);
        QCOMPARE(form.stateText(), QString("That recipe no longer exists"));
        QVERIFY(!form.isLoaded());
        form.save(); // nothing to save
        // Had save() treated the form as a new recipe, a row would turn up here.
        QCOMPARE(w.db().runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM bill_of_materials")); }),
                 int64_t(0));
    }

    void productionRowsOneAndThreeOutputsAndCancelled()
    {
        Window w;
        // 20 kg at 30 over 20 loaves gives the 30.00 a unit expected in the second row.
        w.run({{w.flourId, 20}}, {{w.breadId, 20}}, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        // Bread is listed twice among the outputs. The title "Bread +2" therefore counts the
        // output lines after the first, not the different items.
        const int64_t three = w.run({{w.flourId, 9}}, {{w.breadId, 1}, {w.crumbsId, 1}, {w.breadId, 1}},
                                    QDateTime(QDate(2025, 3, 6), QTime(10, 0)));
        // The status is written directly, so the test covers how a cancelled row looks and not the
        // cancellation itself. productionDetailAndCancellingARun goes through the real one.
        w.db().runSync([&](sql::Executor &ex) {
            return ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = ?", {three});
        });
        w.navigator->open(route::Manufacturing{});
        auto *home = w.top<ManufacturingHomeScreen>();
        home->tabs()->setCurrentIndex(1);
        QTRY_COMPARE(home->production()->rows().size(), size_t(2));
        QCOMPARE(Window::texts(home->production(), "rowTitle"),
                 (QStringList{QString::fromUtf8("MFG-2 · Bread +2"), QString::fromUtf8("MFG-1 · Bread")}));
        // A run with several outputs shows how many there are, since no one quantity and unit cost
        // could stand for them all. A run with a single output shows both.
        QCOMPARE(Window::texts(home->production(), "rowSubtitle"),
                 (QStringList{QString::fromUtf8("3 outputs · 06 Mar 2025 · CANCELLED"),
                              QString::fromUtf8("20 @ ₹30.00/unit · 05 Mar 2025")}));
        // Index 0 is the cancelled run, because the later run stands first in the list.
        QVERIFY(home->production()->findChildren<QLabel *>("rowTitle")[0]->font().strikeOut());
        QVERIFY(home->production()->createButton()->isVisible());
        QTest::mouseClick(home->production()->createButton(), Qt::LeftButton);
        QVERIFY(w.top<ProductionFormScreen>());
    }

    void productionDetailAndCancellingARun()
    {
        Window w;
        const int64_t three = w.run({{w.flourId, 9}}, {{w.breadId, 1}, {w.crumbsId, 1}, {w.breadId, 1}},
                                    QDateTime(QDate(2025, 3, 6), QTime(10, 0)));
        // Viewers and cashiers read the run but cannot cancel it.
        for (const char *role : {"viewer", "cashier"}) {
            // The screen is built after the sign-in, so each pass shows what that role is offered.
            // The button is expected to be absent altogether, not just disabled.
            w.signIn(role);
            ProductionDetailScreen detail(*w.scope, three, {});
            detail.show();
            QTRY_VERIFY(detail.isLoaded());
            QVERIFY(!detail.findChild<QPushButton *>("cancelRunButton"));
        }
        w.signIn("owner");
        // The answers for three attempts. First the confirmation is declined and no reason is
        // asked. Then it is accepted but the reason is left out. Then both are given. So there are
        // three confirmations but two reasons, and one question more would call front() on an
        // empty vector.
        std::vector<bool> confirms{false, true, true};
        std::vector<std::optional<QString>> reasons{std::nullopt, QString("Wrong flour")};
        ProductionDetailScreen::Actions actions;
        actions.confirmCancel = [&](QWidget *) {
            const bool yes = confirms.front();
            confirms.erase(confirms.begin());
            return yes;
        };
        // Both callbacks hold references to the vectors above, which are declared before the
        // screen and so outlive it.
        actions.askReason = [&](QWidget *) {
            const std::optional<QString> r = reasons.front();
            reasons.erase(reasons.begin());
            return r;
        };
        ProductionDetailScreen detail(*w.scope, three, actions);
        detail.resize(700, 800);
        detail.show();
        QTRY_VERIFY(detail.isLoaded());
        QCOMPARE(detail.findChild<QLabel *>("outputCount")->text(), QString("3 outputs from this run"));
        // One card for each output line, so bread, being listed twice, has two.
        QCOMPARE(detail.findChildren<QFrame *>("outputCard").size(), 3);
        QCOMPARE(detail.findChild<QLabel *>("runHeading")->text(), QString::fromUtf8("MFG-1 · 06 Mar 2025"));
        QVERIFY(!detail.findChild<QFrame *>("cancelledCard"));
        // Creating the run has set this purchase price; it is kept here for comparison after the
        // cancellation.
        const double breadCost = w.itemRow(w.breadId).purchasePrice;
        // Backing out of the confirmation, then of the reason, keeps the run.
        for (int attempt = 0; attempt < 2; ++attempt) {
            detail.cancelRun();
            // Nothing is expected to change, so there is nothing to wait for. Letting the worker
            // finish first gives a cancellation that should not have started the time to show up
            // before the status is checked.
            testsupport::drainWorker(w.db());
            QCOMPARE(detail.detail()->voucher.status, QString("active"));
        }
        // The third attempt goes through the button, so the wiring of the click is covered as well
        // as cancelRun() itself.
        QTest::mouseClick(detail.findChild<QPushButton *>("cancelRunButton"), Qt::LeftButton);
        QTRY_VERIFY(detail.findChild<QFrame *>("cancelledCard"));
        QCOMPARE(detail.findChild<QLabel *>("cancelledCardText")->text(), QString("Wrong flour"));
        QVERIFY(!detail.findChild<QPushButton *>("cancelRunButton"));
        QCOMPARE(detail.detail()->voucher.status, QString("cancelled"));
        // The prices the run set on its outputs stay.
        QCOMPARE(w.itemRow(w.breadId).purchasePrice, breadCost);
    }

    void productionFormChecksCostsAndSettlement()
    {
        Window w;
        std::vector<std::set<int64_t>> excluded;
        // Taken in the order of the clicks below: bread for the output, then flour for the input.
        // There is no answer for a third pick.
        std::vector<Item> picks{w.itemRow(w.breadId), w.itemRow(w.flourId)};
        ProductionFormScreen::Actions actions;
        bool closed = false;
        actions.close = [&] { closed = true; };
        // Records what the form wants left out, then answers at once with the next item. Unlike
        // ScriptedPicks it does not handle an empty queue, so the number of clicks must match the
        // picks.
        actions.pickItem = [&](QWidget *, const std::set<int64_t> &exclude) {
            excluded.push_back(exclude);
            QPromise<std::optional<Item>> promise;
            promise.start();
            promise.addResult(std::optional<Item>(picks.front()));
            picks.erase(picks.begin());
            promise.finish();
            return promise.future();
        };
        ProductionFormScreen form(*w.scope, actions);
        MessageBar *bar = new MessageBar(&form);
        form.resize(700, 900);
        form.show();
        QTest::mouseClick(form.findChild<QPushButton *>("addOutputButton"), Qt::LeftButton);
        QTRY_COMPARE(form.outputs().size(), size_t(1));
        QCOMPARE(form.outputs()[0].qtyText, QString("1"));
        form.save();
        // The output already has its quantity of 1, so the missing input is what save() finds
        // first.
        QCOMPARE(bar->text(), QString("Add at least one input with a quantity"));
        QTest::mouseClick(form.findChild<QPushButton *>("addInputButton"), Qt::LeftButton);
        QTRY_COMPARE(form.inputs().size(), size_t(1));
        // Inputs and outputs never offer each other's items.
        QCOMPARE(excluded, (std::vector<std::set<int64_t>>{{}, {w.breadId}}));
        Window::type(Window::qtyOf(&form, "inputRow", 0), "4");
        // 4 kg of flour at 30.
        QCOMPARE(form.materialCost(), 120.0);
        // Unreadable labour and empty overhead count as 0 in the figures, no settlement; saving names the field.
        Window::type(form.findChild<QLineEdit *>("labourField"), "abc");
        Window::type(form.findChild<QLineEdit *>("overheadField"), "");
        // runCost() covers labour and overhead together, without material: it is 0 here although
        // the flour is worth 120. With no such cost there is nobody to settle with, so that
        // section stays hidden.
        QCOMPARE(form.runCost(), 0.0);
        QVERIFY(form.findChild<QWidget *>("settlement")->isHidden());
        form.save();
        // The figures on screen put up with unreadable text, but saving does not. The message
        // names the field, as no item line is involved.
        QCOMPARE(bar->text(), QString("Labour cost: ") + typedtext::kAmountMessage);
        // Labour owed to nobody is refused.
        Window::type(form.findChild<QLineEdit *>("labourField"), "100");
        // Once labour reads as 100 there is a cost to settle, so the section appears.
        QVERIFY(!form.findChild<QWidget *>("settlement")->isHidden());
        form.findChild<QCheckBox *>("notPaidSwitch")->setChecked(true);
        form.save();
        QCOMPARE(bar->text(), QString("Select who the cost is owed to"));
        // Material of 120 and labour of 100 over a single loaf.
        QCOMPARE(Window::texts(&form, "unitCostValue"), QStringList{QString::fromUtf8("₹220.00")});
        form.setParty(*w.db().runSync([&](sql::Executor &ex) { return w.db().parties().byId(ex, w.workerId); }));
        form.save();
        QTRY_VERIFY(closed);
        const auto run = w.db().runSync([&](sql::Executor &ex) {
            return w.db().vouchers().select(ex, "WHERE \"type\" = 'production'");
        });
        QCOMPARE(run.size(), size_t(1));
        QCOMPARE(run[0].labourCost, 100.0);
        QCOMPARE(run[0].partyId, std::optional<int64_t>(w.workerId));
        // The cost is still owed, so the voucher carries the party and no account that paid it.
        QVERIFY(!run[0].paymentAccountId);
    }

    void productionFromATwoOutputRecipeRescaled()
    {
        Window w;
        // Ten loaves and two kg of crumbs from 20 kg of flour, labour 50.
        w.db().runSync([&](sql::Executor &ex) {
            // The two numbers after the active flag are labour 50 and overhead 4. Both grow with
            // the batch in the rescaling below.
            return saveBom(ex, w.db(), std::nullopt, "Batch", std::nullopt, true, 50, 4, {{w.flourId, 20}},
                           {{w.breadId, 10}, {w.crumbsId, 2}});
        });
        ProductionFormScreen::Actions actions;
        // Answers with the first recipe the form offers. On an empty list it answers with nothing,
        // as when the user backs out.
        actions.pickRecipe = [](QWidget *, const std::vector<BomListRow> &recipes) {
            QPromise<std::optional<BomListRow>> promise;
            promise.start();
            promise.addResult(recipes.empty() ? std::nullopt : std::optional<BomListRow>(recipes.front()));
            promise.finish();
            return promise.future();
        };
        ProductionFormScreen form(*w.scope, actions);
        form.resize(700, 900);
        form.show();
        QCOMPARE(form.findChild<QPushButton *>("recipeButton")->text(), QString("Fill from a recipe (optional)"));
        QTRY_VERIFY(form.moneyAccountsLoaded());
        // The picker is handed the recipes the form has loaded. Choosing before they arrive would
        // give it an empty list, and no recipe would be filled in.
        QTRY_VERIFY(form.recipesLoaded());
        form.chooseRecipe();
        QTRY_VERIFY(form.hasRecipe());
        QCOMPARE(form.findChild<QPushButton *>("recipeButton")->text(), QString("Recipe: Batch (Bread +1)"));
        // While a recipe is in use its outputs are fixed: none can be added, swapped for another
        // item or removed. Their quantities can still be typed, which the rescaling below depends
        // on.
        QVERIFY(form.findChild<QPushButton *>("addOutputButton")->isHidden());
        for (QWidget *row : Window::rows(&form, "outputRow")) {
            QVERIFY(!row->findChild<QPushButton *>("rowItemButton")->isEnabled());
            QVERIFY(!row->findChild<QToolButton *>("removeRowButton")->isEnabled());
        }
        QCOMPARE(form.findChild<QLineEdit *>("labourField")->text(), QString("50.00"));
        QTRY_COMPARE(Window::texts(&form, "byOutputHeading"), QStringList{"Unit cost, by output"});
        // The recipe makes 10 loaves, so 25 is a factor of 2.5. Crumbs go from 2 to 5, flour from
        // 20 to 50, labour from 50 to 125 and overhead from 4 to 10. Typing alone does not
        // rescale; the button does.
        Window::type(Window::qtyOf(&form, "outputRow", 0), "25");
        QTest::mouseClick(form.findChild<QPushButton *>("rescaleButton"), Qt::LeftButton);
        QCOMPARE(form.outputs()[1].qtyText, QString("5"));
        QCOMPARE(form.inputs()[0].qtyText, QString("50"));
        QCOMPARE(form.findChild<QLineEdit *>("labourField")->text(), QString("125.00"));
        QCOMPARE(form.findChild<QLineEdit *>("overheadField")->text(), QString("10.00"));
        // An empty first output scales everything to nothing.
        Window::type(Window::qtyOf(&form, "outputRow", 0), "");
        form.rescaleFromRecipe();
        // An empty quantity counts as 0, so the factor is 0. The scaled fields then read "0" and
        // "0.00" and are not left blank.
        QCOMPARE(form.outputs()[1].qtyText, QString("0"));
        QCOMPARE(form.inputs()[0].qtyText, QString("0"));
        QCOMPARE(form.findChild<QLineEdit *>("labourField")->text(), QString("0.00"));
    }

    // The goods-line forms opened as the app opens them: where the keyboard starts, Enter saves (and names what
    // is missing), Esc leaves an untouched form at once and asks before throwing typed lines away, and a
    // failed load says so.
    void goodsLineFormsKeysAndLoading()
    {
        Window w;
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // checks on focus need this first.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // For both forms: the widget that should have the focus on opening, the field in which
        // Enter and Esc are pressed, and the message for saving an empty form. The production form
        // starts on its recipe button, which is no line edit, so the keys go to its notes field.
        const struct
        {
            Route route;
            const char *firstFocus;
            const char *enterField;
            const char *enterMessage;
        } forms[] = {
            {route::BomForm{}, "nameField", "nameField", "Enter a recipe name"},
            {route::ProductionForm{}, "recipeButton", "notesField", "Add at least one output with a quantity above zero"},
        };
        for (const auto &f : forms) {
            QWidget *page = w.navigator->open(f.route);
            QVERIFY(page);
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString(f.firstFocus));
            // Untouched: Esc leaves with no question.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(w.navigator->depth(), 0);

            // The form is opened again because Esc has just closed the first one.
            page = w.navigator->open(f.route);
            QTest::keyClick(page->findChild<QLineEdit *>(f.enterField), Qt::Key_Return);
            QTRY_COMPARE(w.bar->text(), QString(f.enterMessage));
            // A save that was refused leaves the form open.
            QCOMPARE(w.navigator->depth(), 1);
            // A line added: Esc asks; keeping stays with the line, discarding leaves.
            if (auto *bom = w.top<BomFormScreen>())
                bom->addComponent(w.itemRow(w.flourId));
            // Just one of these two lookups succeeds in each pass, depending on which form is on
            // top. Adding a line directly is enough for the form to count as changed.
            if (auto *run = w.top<ProductionFormScreen>())
                run->addInput(w.itemRow(w.flourId));
            {
                // Created before Esc is pressed, so that it is ready when the dialog appears. The
                // block ends its life before the second answer is set up, which keeps the two from
                // both reaching for one dialog.
                testsupport::DialogAnswer keep("cancelButton");
                QTest::keyClick(page->findChild<QLineEdit *>(f.enterField), Qt::Key_Escape);
                QCOMPARE(keep.heading(), QString("Discard changes?"));
            }
            QCOMPARE(w.navigator->depth(), 1);
            // The recipe form has component rows and the production form input rows, so the sum is
            // 1 for both and the loop needs no branch.
            QCOMPARE(Window::rows(page, "inputRow").size() + Window::rows(page, "componentRow").size(), qsizetype(1));
            // The dialog took over as the active window. The main window is made active again
            // before the next key press.
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            {
                testsupport::DialogAnswer discard("confirmButton");
                QTest::keyClick(page->findChild<QLineEdit *>(f.enterField), Qt::Key_Escape);
                QCOMPARE(discard.heading(), QString("Discard changes?"));
            }
            QTRY_COMPARE(w.navigator->depth(), 0);
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
        }

        // A recipe that cannot be read shows why, and Esc still leaves.
        auto *missing = qobject_cast<Page *>(w.navigator->open(route::BomForm{4242}));
        QVERIFY(missing);
        // Opening by route an id that does not exist ends in the same state as building the form
        // directly does.
        QTRY_COMPARE(missing->state(), Page::State::empty);
        QCOMPARE(missing->stateText(), QString("That recipe no longer exists"));
        // No field is known to be there, so the key goes to the page itself.
        QTest::keyClick(missing, Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        // A recipe short of one of its items: both forms refuse it alike, neither fills in part of it.
        const int64_t short_ = w.recipe("Salted", {{w.flourId, 2}, {w.crumbsId, 1}}, {{w.breadId, 1}});
        w.db().runSync([&](sql::Executor &ex) {
            ex.execute("PRAGMA foreign_keys = OFF");
            w.db().items().deleteWhere(ex, "\"id\" = ?", {w.crumbsId});
            ex.execute("PRAGMA foreign_keys = ON");
        });
        auto *recipe = qobject_cast<Page *>(w.navigator->open(route::BomForm{short_}));
        // The recipe's own row still exists. It is reported as gone because one of its items is,
        // and no form with a line missing is shown.
        QTRY_COMPARE(recipe->stateText(), QString("That recipe no longer exists"));
        w.navigator->closeAll();
        ProductionFormScreen::Actions actions;
        actions.pickRecipe = [](QWidget *, const std::vector<BomListRow> &recipes) {
            return QtFuture::makeReadyFuture(recipes.empty() ? std::nullopt : std::optional<BomListRow>(recipes.front()));
        };
        auto *run = new ProductionFormScreen(*w.scope, actions);
        // The screen is pushed directly, because opening it by route would leave no place for the
        // scripted recipe pick.
        w.navigator->push(run);
        QTRY_VERIFY(run->recipesLoaded());
        run->chooseRecipe();
        QTRY_COMPARE(w.bar->text(), QString("That recipe no longer exists"));
        QVERIFY(!run->hasRecipe());
        // Flour and bread still exist and could have been filled in. The lists stay empty, so the
        // user cannot save a run that silently lacks an ingredient.
        QVERIFY(run->inputs().empty());
        QVERIFY(run->outputs().empty());
        w.navigator->closeAll();
    }

    // A page whose read fails says why with Retry instead of a spinner that never ends (or an empty list), and
    // Retry shows it once the books read again.
    void aFailedReadShowsWhyWithRetry()
    {
        Window w;
        // The recipe, the run and the challan give each page something to show, so that after
        // Retry it can reach its content and not the empty state.
        const int64_t bom = w.recipe("Standard mix", {{w.flourId, 2}}, {{w.breadId, 1}});
        const int64_t run = w.run({{w.flourId, 2}}, {{w.breadId, 1}}, QDateTime(QDate(2025, 3, 6), QTime(10, 0)));
        const int64_t challan = w.challan("sent", QDateTime(QDate(2025, 3, 1), QTime(9, 0)), std::nullopt);
        // Pairs a page with a table it has to read. The production form needs no recipe or run but
        // does read the accounts. The home appears twice, to cover a failure in its first tab and
        // in its last.
        const struct
        {
            Route route;
            const char *table;
        } pages[] = {
            {route::BomForm{bom}, "bill_of_materials"},
            {route::ProductionForm{}, "accounts"},
            {route::ProductionDetail{run}, "vouchers"},
            {route::JobWorkChallan{challan}, "job_work_challans"},
            {route::JobWorkReturn{challan}, "job_work_challans"},
            // The home's tabs: one tab's failed read turns the whole page to why, and Retry reads every tab.
            {route::Manufacturing{}, "bill_of_materials"},
            {route::Manufacturing{}, "job_work_challans"},
        };
        for (const auto &p : pages) {
            // The table is broken before the page opens, so the page's first read is the one that
            // fails.
            w.breakTable(p.table, true);
            auto *page = qobject_cast<Page *>(w.navigator->open(p.route));
            QVERIFY(page);
            // The error state, not the empty one: a read that fails must not look as if there were
            // no data.
            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), qPrintable(page->stateText()));
            auto *retry = page->findChild<QPushButton *>("retryButton");
            QVERIFY(retry && retry->isVisible());
            // The table must be readable again before Retry is clicked, or the second read would
            // fail like the first.
            w.breakTable(p.table, false);
            retry->click();
            QTRY_COMPARE(page->state(), Page::State::content);
            w.navigator->closeAll();
        }
    }

    // The recipe's item picker offers "add new item" as the invoice form's does: the item form opens with the
    // typed name, and the item it saves becomes the component.
    void aRecipeComponentCanBeANewItem()
    {
        Window w;
        // Opened by route, with no scripted picks, so the real search sheet comes up.
        QWidget *page = w.navigator->open(route::BomForm{});
        QTest::mouseClick(page->findChild<QPushButton *>("addComponentButton"), Qt::LeftButton);
        QWidget *sheet = nullptr;
        // The sheet is looked for under the window, as it need not be a child of the page. The
        // assignment sits inside the condition so that the lookup is repeated on every poll until
        // the sheet exists and is visible.
        QTRY_VERIFY((sheet = page->window()->findChild<QWidget *>("searchSheet")) && sheet->isVisible());
        QTest::keyClicks(sheet->findChild<QLineEdit *>("searchField"), "Sugar");
        auto *addNew = sheet->findChild<QPushButton *>("searchAddNewEntry");
        QVERIFY(addNew);
        addNew->click();
        // The item form lies on top of the recipe form, which stays open beneath it and receives
        // the new item afterwards.
        QTRY_COMPARE(w.navigator->depth(), 2);
        QWidget *itemForm = w.navigator->top();
        QTRY_COMPARE(itemForm->findChild<QLineEdit *>("nameField")->text(), QString("Sugar"));
        QTest::mouseClick(itemForm->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        // Saving closes the item form and leaves the recipe form on top. The component may follow
        // a moment later, hence the second wait below.
        QTRY_COMPARE(w.navigator->depth(), 1);
        auto *recipe = w.top<BomFormScreen>();
        QVERIFY(recipe);
        QTRY_COMPARE(recipe->components().size(), size_t(1));
        QCOMPARE(recipe->components()[0].item.name, QString("Sugar"));
    }

    // A run that makes or uses an item with sizes and colours asks which per line: a recipe's line of it says
    // "Choose size and colour" and saving waits for the choice; the chosen sizes and colours become lines of
    // their own, and the stock of each moves.
    void productionOfAnItemWithSizesAndColoursAsksWhich()
    {
        Window w;
        int64_t shirt = 0, redM = 0, redL = 0;
        w.db().runSync([&](sql::Executor &ex) {
            ItemsChanges c = ItemsChanges::insert("T-shirt");
            c.salePrice = 300;
            c.hasVariants = true;
            shirt = w.db().items().insert(ex, c);
            setItemSizes(ex, w.db(), shirt, {"M", "L"});
            setItemColors(ex, w.db(), shirt, {"Red"});
            // Red / M starts with 5 in stock and Red / L with none. The stock check at the end
            // builds on these figures.
            setItemVariantOpeningStock(ex, w.db(), shirt, QString("Red"), QString("M"), 5);
            redM = findOrCreateItemVariant(ex, w.db(), shirt, QString("Red"), QString("M"));
            redL = findOrCreateItemVariant(ex, w.db(), shirt, QString("Red"), QString("L"));
            // The recipe turns 2 kg of flour into 4 T-shirts and does not say which sizes or
            // colours.
            saveBom(ex, w.db(), std::nullopt, "Tees", std::nullopt, true, 0, 0, {{w.flourId, 2}}, {{shirt, 4}});
        });
        std::vector<QString> asked;
        ProductionFormScreen::Actions actions;
        bool closed = false;
        actions.close = [&] { closed = true; };
        actions.pickRecipe = [](QWidget *, const std::vector<BomListRow> &recipes) {
            return QtFuture::makeReadyFuture(recipes.empty() ? std::nullopt : std::optional<BomListRow>(recipes.front()));
        };
        // Stands in for the dialog and answers at once through the callback. 3 and 1 add up to the
        // 4 the recipe makes. The name is recorded to show for which item the form asked and how
        // often.
        actions.chooseVariants = [&](QWidget *, const Item &item, std::function<void(const std::vector<VariantQuantity> &)> done) {
            asked.push_back(item.name);
            done({{redM, "Red / M", 3}, {redL, "Red / L", 1}});
        };
        ProductionFormScreen form(*w.scope, actions);
        auto *bar = new MessageBar(&form);
        form.resize(700, 900);
        form.show();
        QTRY_VERIFY(form.recipesLoaded());
        form.chooseRecipe();
        QTRY_VERIFY(form.hasRecipe());
        QCOMPARE(form.outputs().size(), size_t(1));
        QPushButton *choose = Window::rows(&form, "outputRow").at(0)->findChild<QPushButton *>("variantButton");
        QVERIFY(choose);
        QCOMPARE(choose->text(), QString("Choose size and colour"));
        form.save();
        // The refusal names the item, so the user knows which line still needs its choice.
        QCOMPARE(bar->text(), QString("T-shirt: choose a size and colour"));
        QVERIFY(!closed);

        QTest::mouseClick(choose, Qt::LeftButton);
        // The single line without a choice is replaced by two, one for each size and colour. It
        // does not stay beside them.
        QTRY_COMPARE(form.outputs().size(), size_t(2));
        QCOMPARE(asked, std::vector<QString>{"T-shirt"});
        QCOMPARE(form.outputs()[0].title(), QString::fromUtf8("T-shirt · Red / M"));
        QCOMPARE(form.outputs()[0].qtyText, QString("3"));
        QCOMPARE(form.outputs()[1].variantId, std::optional<int64_t>(redL));
        QTRY_COMPARE(Window::rows(&form, "outputRow").size(), qsizetype(2));
        // A line whose size and colour are settled no longer offers the choice.
        QVERIFY(!Window::rows(&form, "outputRow").at(0)->findChild<QPushButton *>("variantButton"));
        // Rescaling counts the recipe's output over its sizes and colours: 6 + 2 made of the recipe's 4 is twice
        // the recipe, and the split stays as typed.
        Window::type(Window::qtyOf(&form, "outputRow", 0), "6");
        Window::type(Window::qtyOf(&form, "outputRow", 1), "2");
        form.rescaleFromRecipe();
        QCOMPARE(form.outputs()[0].qtyText, QString("6"));
        QCOMPARE(form.outputs()[1].qtyText, QString("2"));
        // The recipe's 2 kg of flour times 8 / 4. Going by the first line alone, 6 against 4,
        // would have given 3.
        QCOMPARE(form.inputs()[0].qtyText, QString("4"));

        form.save();
        QTRY_VERIFY(closed);
        const VariantStockMap grid = w.db().runSync([&](sql::Executor &ex) { return itemVariantStockMap(ex, w.db(), shirt); });
        // Red / M had 5 and gains 6, which is 11. Red / L had none and gains 2.
        QCOMPARE(grid, (VariantStockMap{{redM, 11}, {redL, 2}}));
        // The item's own stock is the total over its sizes and colours: 11 + 2.
        QCOMPARE(w.db().runSync([&](sql::Executor &ex) { return itemStock(ex, w.db(), shirt); }), 13.0);
    }

    void jobWorkListByDirectionWithOverdueAndClosed()
    {
        Window w;
        const QDateTime march1(QDate(2025, 3, 1), QTime(9, 0));
        w.challan("sent", march1, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));              // overdue on the 10th
        // Its due date has passed as well, but the return below closes it. The list must therefore
        // leave out the OVERDUE mark for this one.
        const int64_t closed = w.challan("sent", march1.addDays(1), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        w.db().runSync([&](sql::Executor &ex) {
            const auto detail = challanDetail(ex, w.db(), closed);
            // All 10 kg come back with no scrap, which leaves nothing pending and closes the
            // challan.
            recordJobWorkReturn(ex, w.db(), closed, march1, {{detail->lines[0].line.id, 10, 0, std::nullopt}},
                                std::nullopt);
            return 0;
        });
        w.navigator->open(route::Manufacturing{});
        auto *home = w.top<ManufacturingHomeScreen>();
        home->tabs()->setCurrentIndex(2);
        JobWorkListScreen *list = home->jobWork();
        QTRY_COMPARE(list->rows().size(), size_t(2));
        QCOMPARE(Window::texts(list, "rowTitle"),
                 (QStringList{QString::fromUtf8("JWO-2 · Ravi Job Works"), QString::fromUtf8("JWO-1 · Ravi Job Works")}));
        // Both due dates lie before 10 March. Only the open challan is marked overdue.
        QCOMPARE(Window::texts(list, "rowSubtitle"),
                 (QStringList{QString::fromUtf8("02 Mar 2025 · due 04 Mar 2025"),
                              QString::fromUtf8("01 Mar 2025 · due 05 Mar 2025 · OVERDUE")}));
        QCOMPARE(Window::texts(list, "rowState"), (QStringList{"closed", "open"}));
        // The list starts with what was sent out. This switches to material received from
        // customers, of which there is none, so the empty text is the one written for that
        // direction.
        QTest::mouseClick(list->findChild<QPushButton *>("receivedButton"), Qt::LeftButton);
        QCOMPARE(list->direction(), QString("received"));
        // The switch reads the list again. Waiting for the load keeps the next check from looking
        // at the widgets too early.
        QTRY_VERIFY(list->isLoaded());
        QVERIFY(list->findChild<QLabel *>("emptyText")->isVisible());
        QCOMPARE(list->findChild<QLabel *>("emptyText")->text(),
                 QString("No challans yet. Raise one when a customer's material comes in for you to process."));
    }

    void challanDetailRightsBannersAndCancelling()
    {
        Window w;
        const int64_t late = w.challan("sent", QDateTime(QDate(2025, 3, 1), QTime(9, 0)), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
        // A cashier may record what comes back but not cancel the challan; a viewer may do
        // neither.
        const struct {
            const char *role;
            bool record;
            bool cancel;
        } rights[] = {{"owner", true, true}, {"cashier", true, false}, {"viewer", false, false}};
        for (const auto &r : rights) {
            w.signIn(r.role);
            JobWorkChallanDetailScreen detail(*w.scope, late, {});
            detail.show();
            QTRY_VERIFY(detail.isLoaded());
            // A button the role may not use is not created at all, so finding it or not is the
            // whole check.
            QCOMPARE(bool(detail.findChild<QPushButton *>("recordReturnButton")), r.record);
            QCOMPARE(bool(detail.findChild<QPushButton *>("cancelChallanButton")), r.cancel);
            // Due on 5 March and still open on the 10th. Every role sees the warning, including
            // those who cannot act on it.
            QVERIFY(detail.findChild<QFrame *>("overdueBanner"));
            QCOMPARE(detail.findChild<QLabel *>("challanHeading")->text(), QString::fromUtf8("JWO-1 · Sent to Ravi Job Works"));
            QCOMPARE(detail.findChild<QLabel *>("challanDates")->text(), QString::fromUtf8("01 Mar 2025 · expected back 05 Mar 2025"));
        }
        w.signIn("owner");
        // The first attempt gives no reason and so changes nothing. The second has blanks around
        // it, which must be gone from the text on the banner.
        std::vector<std::optional<QString>> reasons{std::nullopt, QString(" Worker closed shop ")};
        JobWorkChallanDetailScreen::Actions actions;
        actions.confirmCancel = [](QWidget *) { return true; };
        actions.askReason = [&](QWidget *) {
            const auto r = reasons.front();
            reasons.erase(reasons.begin());
            return r;
        };
        JobWorkChallanDetailScreen detail(*w.scope, late, actions);
        detail.show();
        QTRY_VERIFY(detail.isLoaded());
        detail.cancelChallan(); // backed out of the reason
        // Nothing should have been started, so the worker is drained before the status is checked;
        // otherwise a late cancellation could go unnoticed.
        testsupport::drainWorker(w.db());
        QCOMPARE(detail.detail()->challan.status, QString("open"));
        QTest::mouseClick(detail.findChild<QPushButton *>("cancelChallanButton"), Qt::LeftButton);
        QTRY_VERIFY(detail.findChild<QFrame *>("cancelledBanner"));
        QCOMPARE(detail.findChild<QLabel *>("cancelledBannerText")->text(), QString("Worker closed shop"));
        // Once cancelled, the challan is no longer waited for: the overdue warning and both
        // actions go.
        QVERIFY(!detail.findChild<QFrame *>("overdueBanner"));
        QVERIFY(!detail.findChild<QPushButton *>("recordReturnButton"));
        QVERIFY(!detail.findChild<QPushButton *>("cancelChallanButton"));
    }

    void raisingAChallan()
    {
        // A cashier is used because creating challans needs no owner's right.
        Window w("cashier");
        w.navigator->open(route::Manufacturing{});
        auto *home = w.top<ManufacturingHomeScreen>();
        home->tabs()->setCurrentIndex(2);
        QTest::mouseClick(home->jobWork()->createButton(), Qt::LeftButton);
        auto *form = w.top<JobWorkChallanFormScreen>();
        // The form takes its direction from the list it was opened from, which starts on sent
        // material.
        QVERIFY(form && form->isSent());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Send Material Out"));
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select job worker *"));
        form->save();
        // The party is checked before the lines: the form has neither yet, and the job worker is
        // what it asks for.
        QTRY_COMPARE(w.bar->text(), QString("Select the job worker"));
        form->setParty(*w.db().runSync([&](sql::Executor &ex) { return w.db().parties().byId(ex, w.workerId); }));
        form->addLine(w.itemRow(w.flourId));
        form->addLine(w.itemRow(w.breadId));
        form->save();
        // Both lines are there but have no quantity, and lines without one do not count.
        QTRY_COMPARE(w.bar->text(), QString("Add at least one item with a quantity"));
        // A removed line comes back empty.
        const auto field = [form](int line, const char *name) {
            // The card is looked up again on each call, because removing a line shifts the cards
            // after it.
            return Window::rows(form, "lineCard").at(line)->findChild<QLineEdit *>(name);
        };
        Window::type(field(0, "qtyField"), "5");
        // Bread moves up to position 0, so the flour added next sits at 1. The 5 typed before must
        // not come back with it.
        form->removeLine(0);
        form->addLine(w.itemRow(w.flourId));
        QCOMPARE(field(1, "qtyField")->text(), QString());
        QCOMPARE(field(1, "valueField")->text(), QString("0"));
        // A value that does not read is refused, named by its line.
        Window::type(field(1, "qtyField"), "12.5");
        // The leading 12 must not be taken as the value while the rest is dropped.
        Window::type(field(1, "valueField"), "12abc");
        form->save();
        QTRY_VERIFY(w.bar->text().startsWith("Flour: "));
        QVERIFY(w.top<JobWorkChallanFormScreen>());
        // An emptied value counts as 0, which the saved rate confirms further down.
        Window::type(field(1, "valueField"), "");
        // Blanks alone in the description, purpose and notes count as nothing entered, so all
        // three are expected to be stored as missing and not as spaces.
        Window::type(field(1, "descriptionField"), "   ");
        Window::type(w.find<QLineEdit>("purposeField"), "  ");
        w.find<QPlainTextEdit>("notesField")->setPlainText(" ");
        QVERIFY(unnamedWidgets(form).isEmpty());
        form->save();
        QTRY_VERIFY(!w.top<JobWorkChallanFormScreen>());
        // The company is new, so the first challan has id 1.
        const auto made = w.db().runSync([&](sql::Executor &ex) { return challanDetail(ex, w.db(), 1); });
        QVERIFY(made);
        QCOMPARE(made->challan.direction, QString("sent"));
        // The date comes from the test clock and not from the computer's, so it can be compared
        // exactly.
        QCOMPARE(made->challan.date, w.clock.now());
        QVERIFY(!made->challan.purpose && !made->challan.notes && !made->challan.expectedReturnDate);
        QCOMPARE(made->lines.size(), size_t(1)); // the bread line of no quantity is left out
        QCOMPARE(made->lines[0].line.qty, 12.5);
        QCOMPARE(made->lines[0].line.rate, 0.0);
        QCOMPARE(made->lines[0].line.unit, QString("KG"));
        QVERIFY(!made->lines[0].line.description);
        // The home page stayed open beneath the form, and its list picks up the new challan
        // without being reopened.
        QTRY_COMPARE(home->jobWork()->rows().size(), size_t(1));
    }

    void recordingReturnsUntilEverythingIsBack()
    {
        Window w;
        const int64_t id = w.challan("sent", QDateTime(QDate(2025, 3, 1), QTime(9, 0)), std::nullopt);
        {
            // Each return uses a new form inside a block of its own, so the next one reads the
            // quantity that is pending by then.
            JobWorkReturnFormScreen form(*w.scope, id, {});
            MessageBar *bar = new MessageBar(&form);
            form.show();
            QTRY_VERIFY(form.isLoaded());
            QCOMPARE(form.lineCount(), 1);
            QCOMPARE(form.findChild<QLabel *>("returnLineTitle")->text(), QString::fromUtf8("Flour — pending 10 KG"));
            QCOMPARE(form.findChild<QLineEdit *>("scrapField")->text(), QString("0"));
            form.save();
            // Both fields stand at zero. A return that moves nothing is refused.
            QCOMPARE(bar->text(), QString("Enter a returned or scrap quantity for at least one item"));
            // Nothing returned, 2 scrapped: a line of (0, 2).
            Window::type(form.findChild<QLineEdit *>("scrapField"), "2");
            form.save();
            // Of 10 sent, 0 came back and 2 were scrapped, which leaves 8: scrap reduces what is
            // pending just as a return does. The query runs again on each poll, as the save
            // finishes on the worker.
            QTRY_VERIFY(w.db().runSync([&](sql::Executor &ex) { return challanDetail(ex, w.db(), id); })->lines[0].pendingQty == 8.0);
            const auto back = w.db().runSync([&](sql::Executor &ex) {
                // No condition is needed, as this is the single return line in the company so far.
                return ex.selectOne("SELECT qty_returned, scrap_qty FROM job_work_return_lines");
            });
            QCOMPARE(back->realValue("qty_returned"), 0.0);
            QCOMPARE(back->realValue("scrap_qty"), 2.0);
        }
        {
            JobWorkReturnFormScreen form(*w.scope, id, {});
            form.show();
            QTRY_VERIFY(form.isLoaded());
            // The remaining 8, so the total of 8 returned and 2 scrapped matches the 10 sent and
            // the challan closes itself.
            Window::type(form.findChild<QLineEdit *>("returnedField"), "8");
            form.save();
            QTRY_COMPARE(w.db().runSync([&](sql::Executor &ex) { return challanDetail(ex, w.db(), id); })->challan.status,
                         QString("closed"));
        }
        JobWorkReturnFormScreen form(*w.scope, id, {});
        form.show();
        QTRY_VERIFY(form.isLoaded());
        // A closed challan can still be opened for a return, but it offers no lines and Save is
        // disabled.
        QCOMPARE(form.lineCount(), 0);
        QTRY_VERIFY(form.findChild<QLabel *>("nothingPendingText")->isVisible());
        QVERIFY(!form.findChild<QPushButton *>("saveButton")->isEnabled());
        JobWorkChallanDetailScreen detail(*w.scope, id, {});
        detail.show();
        QTRY_VERIFY(detail.isLoaded());
        QVERIFY(!detail.findChild<QPushButton *>("recordReturnButton"));
        QVERIFY(!detail.findChild<QFrame *>("overdueBanner"));
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        // An empty setting skips the test before any window is built, so ordinary runs do not
        // spend time on pictures.
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            // Built after the look has been chosen, so its widgets are created in that look. A
            // fresh company for each look also keeps the rows the same in both sets.
            Window w;
            // Lets outstanding work finish first, so the picture does not catch a page half
            // loaded. QVERIFY returns from this lambda and not from the test: a picture that
            // cannot be saved fails the test, but the remaining ones are still attempted.
            const auto shot = [&](const QString &name) {
                testsupport::settle(w.db());
                QVERIFY(testsupport::saveScreenshot(&w.window, "mfg_" + name + "_" + look + ".png"));
            };
            const int64_t bom = w.recipe("Standard mix", {{w.flourId, 2}}, {{w.breadId, 1}});
            w.recipe("Milling", {{w.flourId, 5}}, {{w.crumbsId, 4}, {w.breadId, 1}});
            w.recipe("Old mix", {{w.flourId, 3}}, {{w.breadId, 1}}, false);
            w.run({{w.flourId, 20}}, {{w.breadId, 20}}, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
            w.run({{w.flourId, 9}}, {{w.breadId, 1}, {w.crumbsId, 1}}, QDateTime(QDate(2025, 3, 6), QTime(10, 0)));
            const QDateTime march1(QDate(2025, 3, 1), QTime(9, 0));
            w.challan("sent", march1, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
            w.challan("sent", march1.addDays(2), std::nullopt);
            w.navigator->open(route::Manufacturing{});
            auto *home = w.top<ManufacturingHomeScreen>();
            QTRY_VERIFY(home->recipes()->estimatesLoaded());
            shot("recipes");
            home->tabs()->setCurrentIndex(1);
            QTRY_COMPARE(home->production()->rows().size(), size_t(2));
            shot("production");
            home->tabs()->setCurrentIndex(2);
            QTRY_COMPARE(home->jobWork()->rows().size(), size_t(2));
            shot("jobwork");
            // The ids are taken while the home page is still open, since it is closed further
            // down. With the newest rows first, back() is the older, overdue challan and front()
            // the run with two outputs.
            const qlonglong challanId = home->jobWork()->rows().back().id;
            const qlonglong runId = home->production()->rows().front().id;
            w.navigator->open(route::JobWorkChallan{challanId});
            QTRY_VERIFY(w.top<JobWorkChallanDetailScreen>()->isLoaded());
            shot("challan_detail");
            QTest::mouseClick(w.find<QPushButton>("recordReturnButton"), Qt::LeftButton);
            // The first half guards the second: top() is null until the return form is there.
            QTRY_VERIFY(w.top<JobWorkReturnFormScreen>() && w.top<JobWorkReturnFormScreen>()->isLoaded());
            shot("return_form");
            w.navigator->closeAll();
            w.navigator->open(route::ProductionForm{});
            QTRY_VERIFY(w.top<ProductionFormScreen>() && w.top<ProductionFormScreen>()->recipesLoaded());
            w.top<ProductionFormScreen>()->addOutput(w.itemRow(w.breadId));
            w.top<ProductionFormScreen>()->addInput(w.itemRow(w.flourId));
            // The form is taken at a wide and a narrow width, to show how its layout adapts.
            for (int width : {1366, 800}) {
                w.window.resize(width, 800);
                shot("production_form_" + QString::number(width));
            }
            // Back to one common size, so the pictures that follow do not inherit the narrow
            // width.
            w.window.resize(1000, 800);
            w.navigator->closeAll();

            // A run from a recipe that makes T-shirts in sizes and colours: first the line that asks, then the
            // sizes and colours chosen.
            int64_t redM = 0, blueL = 0;
            w.db().runSync([&](sql::Executor &ex) {
                ItemsChanges c = ItemsChanges::insert("T-shirt");
                c.salePrice = 300;
                c.hasVariants = true;
                const int64_t shirt = w.db().items().insert(ex, c);
                redM = findOrCreateItemVariant(ex, w.db(), shirt, QString("Red"), QString("M"));
                blueL = findOrCreateItemVariant(ex, w.db(), shirt, QString("Blue"), QString("L"));
                saveBom(ex, w.db(), std::nullopt, "Tees", std::nullopt, true, 40, 0, {{w.flourId, 2}}, {{shirt, 4}});
            });
            ProductionFormScreen::Actions variantActions;
            variantActions.close = [&] { w.navigator->closeAll(); };
            variantActions.pickRecipe = [](QWidget *, const std::vector<BomListRow> &recipes) {
                // Several recipes exist in this company, so the one wanted is found by name and
                // not taken from the front.
                for (const BomListRow &r : recipes)
                    if (r.name == "Tees")
                        return QtFuture::makeReadyFuture(std::optional<BomListRow>(r));
                return QtFuture::makeReadyFuture(std::optional<BomListRow>());
            };
            variantActions.chooseVariants = [&](QWidget *, const Item &,
                                                std::function<void(const std::vector<VariantQuantity> &)> done) {
                // Called straight away, so the two lines can be expected soon after the click on
                // the button.
                done({{redM, "Red / M", 3}, {blueL, "Blue / L", 1}});
            };
            auto *variantForm = new ProductionFormScreen(*w.scope, variantActions);
            w.navigator->push(variantForm);
            QTRY_VERIFY(variantForm->recipesLoaded());
            variantForm->chooseRecipe();
            QTRY_VERIFY(variantForm->hasRecipe());
            // The first pair shows the line while it still asks for a size and colour. The same
            // widths follow after the choice, so the two states can be laid side by side.
            for (int width : {1366, 800}) {
                w.window.resize(width, 800);
                shot("production_form_variant_asked_" + QString::number(width));
            }
            variantForm->findChild<QPushButton *>("variantButton")->click();
            QTRY_COMPARE(variantForm->outputs().size(), size_t(2));
            for (int width : {1366, 800}) {
                w.window.resize(width, 800);
                shot("production_form_variants_" + QString::number(width));
            }
            w.window.resize(1000, 800);
            w.navigator->closeAll();
            w.navigator->open(route::JobWorkChallanForm{"sent"});
            w.top<JobWorkChallanFormScreen>()->addLine(w.itemRow(w.flourId));
            w.top<JobWorkChallanFormScreen>()->addLine(w.itemRow(w.breadId));
            for (int width : {1366, 800}) {
                w.window.resize(width, 800);
                shot("challan_form_" + QString::number(width));
            }
            w.window.resize(1000, 800);
            w.navigator->closeAll();
            // Uses the id saved earlier, as the list it came from has been closed since.
            w.navigator->open(route::ProductionDetail{runId});
            QTRY_VERIFY(w.top<ProductionDetailScreen>()->isLoaded());
            shot("production_detail");
            w.navigator->closeAll();
            w.navigator->open(route::Manufacturing{});
            home = w.top<ManufacturingHomeScreen>();
            // Opened over the home page and by id, so the picture shows a saved recipe being
            // edited and not an empty form.
            w.navigator->open(route::BomForm{bom});
            QTRY_VERIFY(w.top<BomFormScreen>()->isLoaded());
            for (int width : {1366, 800}) {
                w.window.resize(width, 800);
                shot("recipe_form_" + QString::number(width));
            }
            w.navigator->closeAll();
        }
    }
};

// Makes the class known to the test runner. The .moc file is included below because a Q_OBJECT
// class defined in a .cpp file needs its meta-object code in that same file.
VARNELO_QTEST(ManufacturingScreensTest)
#include "manufacturing_screens_test.moc"
