/*
 * Walks through the items area as a user would, inside a full company window with its navigator.
 * The first test carries one item from the form to the list, through a sale and into the stock
 * ledger, so a figure entered at the start must agree on each later screen. The second fills a
 * book with sample data and photographs the screens in both themes and at two widths. Database
 * work runs on a worker, so a step that depends on it waits for a loaded flag or polls for the
 * expected value.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/store/app_database.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/items/barcode_label_screen.h"
#include "features/items/item_form_screen.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_list_screen.h"
#include "features/items/unit_list_screen.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/child_widget.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using testsupport::child;

// One company opened in a scope with a cashier signed in and the window's navigator, as the home screen has it.
struct Window : testsupport::CompanyWindow
{
    // Waits for the company's settings before a test opens a page, so no screen starts on values
    // that are still being read.
    Window() : CompanyWindow({.now = QDateTime(QDate(2025, 8, 20), QTime(9, 5)), .role = "cashier"})
    {
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
    }
    // Gives null when the top page is of another type, so a plain QVERIFY on the result also
    // checks which page is showing.
    template <class W> W *top() const { return qobject_cast<W *>(navigator->top()); }

};

} // namespace

class ItemFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void addAnItemFindItAndOpenItsLedger()
    {
        Window w;
        AppDatabase &db = w.scope->database();
        db.runSync([&](sql::Executor &ex) { ensureUnits(ex, db); });
        w.navigator->open(route::Items{});
        auto *list = w.top<ItemListScreen>();
        QVERIFY(list);
        QTRY_COMPARE(child<QLabel>(list, "emptyText")->text(), QString("No items yet"));

        // Groups and units open from the list.
        QTest::mouseClick(child<QPushButton>(list, "groupsButton"), Qt::LeftButton);
        QVERIFY(w.top<ItemGroupsScreen>());
        // Each page is closed before the next click, which puts the list back on top of the
        // navigator.
        w.navigator->close(w.navigator->top());
        QTest::mouseClick(child<QPushButton>(list, "unitsButton"), Qt::LeftButton);
        QVERIFY(w.top<UnitListScreen>());
        w.navigator->close(w.navigator->top());

        QTest::mouseClick(child<QPushButton>(list, "addItemButton"), Qt::LeftButton);
        auto *form = w.top<ItemFormScreen>();
        QVERIFY(form);
        QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "nameField"));
        QSignalSpy saved(form, SIGNAL(saved(qint64)));
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "Cotton Shirt");
        QTest::keyClicks(child<QLineEdit>(form, "barcodeField"), "shirt-7");
        child<QCheckBox>(form, "variantsSwitch")->setChecked(true);
        QTest::keyClicks(child<QLineEdit>(form, "colourInput"), "White");
        QTest::keyClick(child<QLineEdit>(form, "colourInput"), Qt::Key_Return);
        QTest::keyClicks(child<QLineEdit>(form, "sizeInput"), "40");
        QTest::keyClick(child<QLineEdit>(form, "sizeInput"), Qt::Key_Return);
        // Row 0, column 0 of the opening grid, here White in size 40. It is cleared first because
        // a new cell already holds a 0 that the typed digits would join.
        auto *cell = child<QLineEdit>(form, "cell_0_0");
        cell->clear();
        QTest::keyClicks(cell, "25");
        // Return inside a grid cell saves the form, unlike Return in the colour and size inputs
        // above, which adds an entry to their list.
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_COMPARE(saved.count(), 1);
        const int64_t id = saved.at(0).at(0).toLongLong();
        // A successful save closes the form by itself, and the very same list must be on top
        // again, not a newly opened one.
        QTRY_VERIFY(w.top<ItemListScreen>() == list);
        QCOMPARE(db.runSync([&](sql::Executor &ex) { return loadItemBarcodes(ex, db).value(id); }),
                 std::optional<QString>("SHIRT-7"));

        // A sale of it, then find it in the list by search.
        db.runSync([&](sql::Executor &ex) {
            const int64_t v = db.vouchers().insert(ex, VouchersChanges::insert("sale", 9, QDateTime(QDate(2025, 8, 1), QTime(10, 0)), 0));
            // Finds the White / 40 variant that the form's save made, so the line below takes its
            // 2 pieces from the stock that was opened with 25.
            const int64_t variant = findOrCreateItemVariant(ex, db, id, QString("White"), QString("40"));
            auto line = VoucherLinesChanges::insert(v, id, 2, 1, 2, 2);
            line.itemVariantId = variant;
            db.voucherLines().insert(ex, line);
        });
        QTest::keyClicks(child<QLineEdit>(list, "searchField"), "shirt");
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // 25 opened on the variant less 2 sold gives 23. The list has to add up the variants'
        // openings, because the item's own opening is 0.
        QTRY_COMPARE(list->model()->displayAt(0).subtitle, QString("Stock: 23 PCS"));
        QListView *view = list->list();
        const QRect row = view->visualRect(list->model()->index(0));
        // The row's actions are areas painted by the delegate, not widgets that could be found by
        // name, so the click goes to the centre of the rectangle the delegate reports for the
        // ledger.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          ItemRowDelegate::actionRect(row, list->model()->index(0), ItemRowDelegate::ledgerAction).center());
        auto *ledger = w.top<ItemStockLedgerScreen>();
        QVERIFY(ledger);
        QTRY_VERIFY(ledger->isLoaded());
        QCOMPARE(ledger->model()->rowCount(), 1);
        // The ledger closes at the stock the list shows: the openings on the sizes and colours count.
        QCOMPARE(child<QLabel>(ledger, "closingBalance")->text(), QString("23 PCS"));
        QListView *rows = child<QListView>(ledger, "stockLedgerList");
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(ledger->model()->index(0)).center());
        // Identifies the page by its screenId property, which spares this test from including the
        // class of the invoice preview.
        QCOMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        // Without a folder the test is skipped before it builds a window, so an ordinary run pays
        // nothing for it.
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Window w;
        AppDatabase &db = w.scope->database();
        int64_t shirt = 0, rice = 0;
        db.runSync([&](sql::Executor &ex) {
            ensureUnits(ex, db);
            const QString food = upsertItemGroup(ex, db, w.clock, std::nullopt, "Food & Grocery");
            // A group takes its id from the clock, so without this step both groups would get the
            // same id.
            w.clock.advanceMs(1);
            const QString wear = upsertItemGroup(ex, db, w.clock, std::nullopt, "Garments");
            rice = db.items().insert(ex, ItemsChanges::insert("Basmati Rice 5 kg", {.unit = QString("BAG"), .openingStock = 40.0, .minStock = 50.0}));
            setItemGroup(ex, db, rice, food);
            const char *names[] = {"Toor Dal", "Sugar", "Sunflower Oil 1 L", "Tea Powder 250 g", "Salt 1 kg",
                                   "A very long item name that goes on and on to show how the list elides it"};
            // These items get an opening stock and nothing else, which shows rows with default
            // values, and the last name is long enough to be cut off at both widths.
            for (const char *name : names)
                setItemGroup(ex, db, db.items().insert(ex, ItemsChanges::insert(name, {.openingStock = 12.5})), food);
            ItemSaveRequest r;
            r.row = ItemsChanges::insert("Cotton Shirt", {.unit = QString("PCS"), .gstRate = 5.0, .salePrice = 799.0,
                                                            .hasVariants = true});
            r.groupId = wear;
            r.barcode = "I000042";
            r.writeVariants = true;
            r.colours = {"White", "Sky Blue", "Black"};
            r.sizes = {"38", "40", "42", "44"};
            // Four of the twelve colour and size pairs get an opening; the others show what a pair
            // without one looks like. The 1250 tests how a wide number fits its cell.
            r.openings = {{"White", "38", 10}, {"White", "40", 12}, {"Sky Blue", "42", 4}, {"Black", "44", 1250}};
            shirt = saveItem(ex, db, r).item->id;
            const int64_t party = db.parties().insert(ex, PartiesChanges::insert("Mehta Traders", {}));
            // Every fourth voucher, from the first on, is a purchase of 20 and the rest are sales
            // of 3: 4 purchases and 10 sales, so the rice goes from 40 to 40 + 80 - 30 = 90. The
            // dates run in steps of 9 days from 3 April to 29 July 2025, before the window's
            // clock. Vouchers 0, 3, 6, 9 and 12 have no party, so the ledger shows rows of both
            // kinds.
            for (int i = 0; i < 14; ++i) {
                const bool buy = i % 4 == 0;
                const int64_t v = db.vouchers().insert(
                    ex, VouchersChanges::insert(buy ? "purchase" : "sale", 100 + i,
                                                  QDateTime(QDate(2025, 4, 3).addDays(i * 9), QTime(10, 0)), 0,
                                                  {.partyId = i % 3 ? std::optional<int64_t>(party) : std::nullopt}));
                db.voucherLines().insert(ex, VoucherLinesChanges::insert(v, rice, buy ? 20 : 3, 1, 1, 1));
            }
        });
        testsupport::ScreenshotLooks looks;
        // Two themes, two widths and eight pictures make 32 files. Each round ends with closeAll,
        // so the next one opens its pages on an empty navigator.
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            for (int width : {1366, 800}) {
                w.window.resize(width, 760);
                // Lets pending database work and layout finish before the picture is taken. The
                // file name joins the page, the theme and the width, for example item_list, then
                // the theme's name, then 1366. A failed save is recorded as a test failure but
                // returns from this lambda alone.
                const auto shoot = [&](const QString &name) {
                    testsupport::settle(w.db());
                    QVERIFY(testsupport::saveScreenshot(&w.window,
                                                        QStringLiteral("%1_%2_%3.png").arg(name, tone).arg(width)));
                };
                w.navigator->open(route::Items{});
                // The rows can appear before their stock is known, and a picture taken then would
                // lack the figures.
                QTRY_VERIFY(w.top<ItemListScreen>()->model()->stockKnown());
                shoot("item_list");
                w.navigator->open(route::ItemForm{.itemId = shirt});
                // The sizes and colours are read separately from the item, so the form needs its
                // own wait for them.
                QTRY_VERIFY(w.top<ItemFormScreen>()->variantsLoaded());
                shoot("item_form_variants");
                // The sizes and colours, further down.
                w.top<ItemFormScreen>()->findChild<QWidget *>("variantSection")->findChild<QLineEdit *>("cell_0_0")->setFocus();
                shoot("item_form_variant_grid");
                w.navigator->closeAll();
                w.navigator->open(route::ItemForm{});
                shoot("item_form_new");
                w.navigator->closeAll();
                w.navigator->open(route::ItemStockLedger{rice});
                QTRY_VERIFY(w.top<ItemStockLedgerScreen>()->isLoaded());
                shoot("stock_ledger");
                w.navigator->closeAll();
                w.navigator->open(route::ItemGroups{});
                shoot("item_groups");
                w.navigator->closeAll();
                w.navigator->open(route::Units{});
                shoot("units");
                w.navigator->closeAll();
                w.navigator->open(route::BarcodeLabel{"Cotton Shirt", "I000042"});
                QTRY_VERIFY(w.top<BarcodeLabelScreen>()->preview()->isReady());
                QTest::qWait(300); // the view draws the page on a worker
                shoot("barcode_label");
                w.navigator->closeAll();
            }
        }
    }
};

VARNELO_QTEST(ItemFlowTest)
#include "item_flow_test.moc"
