// Quotations, orders, delivery challans and goods received notes driven by their widgets in a company window:
// the order forms with their tax, the forms that move goods against an order, the lists with their statuses
// and the cancel dialog, and the conversion of a challan into a sale.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/document_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/common/page.h"
#include "features/orders/delivery_challan_screens.h"
#include "features/orders/grn_screens.h"
#include "features/orders/purchase_order_screens.h"
#include "features/orders/quotation_screens.h"
#include "features/orders/sales_order_screens.h"
#include "features/vouchers/invoice_extras_dialogs.h"
#include "features/vouchers/invoice_preview_screen.h"
#include "features/vouchers/voucher_form_line_list.h"
#include "features/vouchers/voucher_form_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// One company in a window with its navigator and message bar, an owner signed in, two items and a customer
// in the seller's state, one in another state and a supplier.
struct Window : testsupport::CompanyWindow
{
    // Seeds the rows on the database worker and returns only once the scope's settings show the
    // saved state, so a page opened right after construction sees a seller in state 27. Parties in
    // 27 are then taxed as intra-state and the one in 29 as inter-state.
    Window() : CompanyWindow({.storedUser = true, .size = QSize(1100, 900)})
    {
        // The first load of the settings has to be over before the seeding writes to them; the
        // wait at the end then sees the new state code and not an early, half-filled map.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        db().runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            saveSetting(ex, db(), "state_code", "27");
            // Tea is the item the money checks lean on: 100.00 to sell, 60.00 to buy, 18% GST,
            // counted in KG. The unit differs from the PCS that soap shows, so a line that picked
            // up the wrong item's unit would be noticed.
            ItemsChanges tea = ItemsChanges::insert("Tea");
            tea.salePrice = 100.0;
            tea.purchasePrice = 60.0;
            tea.gstRate = 18.0;
            tea.unit = QString("KG");
            teaId = db().items().insert(ex, tea);
            soapId = testsupport::insertItem(ex, db(), "Soap", 10.0, 5.0);
            localId = testsupport::insertParty(ex, db(), "Asha Traders", "customer", "27");
            farId = testsupport::insertParty(ex, db(), "Bengaluru Stores", "customer", "29");
            supplierId = testsupport::insertParty(ex, db(), "Kiran Supplies", "supplier", "27");
        });
        testsupport::waitUntil([this] { return scope->settings().value("state_code") == "27"; });
    }
    // Runs before the base class takes its members down, so the pages are closed while the
    // navigator, scope and database they use still exist.
    ~Window() { navigator->closeAll(); }

    // Looks only below the page on top, so a widget of the same name on a page underneath is not
    // found. With several rows it returns the first match; tests that need a particular row use
    // findChildren. Null when no page is open or nothing matches, which lets it stand inside a
    // wait.
    template <class W = QWidget> W *find(const QString &name) const
    {
        QWidget *top = navigator->top();
        return top ? top->findChild<W *>(name) : nullptr;
    }
    // The note of the sale's line in `row` that it still needs its size and colour; empty when it does not.
    QString variantNote(int row) const
    {
        // A missing list or a row past the end also gives an empty string. Waiting for a note to
        // appear is therefore sound at any moment, but an empty note alone does not prove that the
        // row exists.
        const auto *list = find<InvoiceLinesView>("lineList");
        return list && row < list->model()->rowCount()
                   ? list->model()->index(row, 0).data(InvoiceLinesModel::variantNoteRole).toString()
                   : QString();
    }
    // The screen may be the page itself or sit somewhere inside it, so the cast is tried first and
    // the search second. Null when the top page holds no such screen; tests use that to see that a
    // form has closed.
    template <class S> S *top() const
    {
        QWidget *page = navigator->top();
        if (!page)
            return nullptr;
        if (auto *s = qobject_cast<S *>(page))
            return s;
        return page->findChild<S *>();
    }
    // The row must exist, since the result is dereferenced without a check. The same goes for
    // item() and voucher() below; pass them ids from the seeding, from document() or from newest()
    // after a count has been confirmed.
    Party party(int64_t id)
    {
        return *db().runSync([&](sql::Executor &ex) { return db().parties().byId(ex, id); });
    }
    Item item(int64_t id)
    {
        return *db().runSync([&](sql::Executor &ex) { return db().items().byId(ex, id); });
    }
    Voucher voucher(int64_t id)
    {
        return *db().runSync([&](sql::Executor &ex) { return db().vouchers().byId(ex, id); });
    }
    // Sorted by id, which is the order the lines were inserted in, so tests may address them by
    // index.
    std::vector<VoucherLine> linesOf(int64_t id)
    {
        return db().runSync([&](sql::Executor &ex) {
            return db().voucherLines().select(ex, "WHERE voucher_id = ? ORDER BY id", {id});
        });
    }
    int64_t newest(const QString &type)
    {
        return db().runSync([&](sql::Executor &ex) {
            // MAX over no rows gives NULL, not a number, so the variant is checked and 0 stands
            // for "no such document yet".
            const auto v = ex.scalar("SELECT MAX(id) FROM vouchers WHERE type = ?", {type});
            return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : int64_t(0);
        });
    }
    int64_t count(const QString &type)
    {
        return db().runSync([&](sql::Executor &ex) {
            // COUNT gives an integer even for an empty table, so unlike in newest() the variant
            // needs no check here.
            return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers WHERE type = ?", {type}));
        });
    }
    // Saves on the worker, then waits until the scope's own copy shows the value. Without the wait
    // a form opened next could still work from the old setting.
    void setting(const QString &key, const QString &value)
    {
        db().runSync([&](sql::Executor &ex) { saveSetting(ex, db(), key, value); });
        testsupport::waitUntil([&] { return scope->settings().value(key) == value; });
    }
    // A document written straight through the store.
    int64_t document(const QString &type, int64_t partyId, std::vector<std::pair<int64_t, double>> lines,
                     std::optional<int64_t> source = std::nullopt, double rate = 50,
                     const QDateTime &date = QDateTime(QDate(2026, 12, 1), QTime(10, 0)))
    {
        // Skips the forms and their tax computation: the lines carry an 18% rate but no tax
        // amounts, so value and line total are both qty × rate. For example 2 at the default rate
        // of 50 gives 100 in each.
        std::vector<DocumentLine> rows;
        for (const auto &[itemId, qty] : lines) {
            DocumentLine l;
            l.itemId = itemId;
            l.qty = qty;
            l.rate = rate;
            l.gstRate = 18;
            l.taxableValue = qty * rate;
            l.lineTotal = qty * rate;
            rows.push_back(l);
        }
        DocumentHeader h;
        h.date = date;
        h.partyId = partyId;
        // A fixed figure that does not follow the lines. Tests that check totals therefore save
        // through a form and do not read this one.
        h.total = 100;
        return db().runSync([&](sql::Executor &ex) {
            // Numbers run per type from 1 in each new company, giving QUO-1, SO-1, DC-1 and so on.
            // The source id links the document to the one it was made from, and the statuses and
            // pending quantities in the tests below rest on that link.
            return createNumberedDocument(ex, db(), type, numberingFor(type, {}), h, rows, std::nullopt, source).id;
        });
    }
    // Sends real key presses, so the field's own input checks apply as they would for a user. The
    // old text is selected first and the first key replaces it.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        // keyClicks with an empty string sends no key at all and would leave the old text
        // standing, so clearing needs a Backspace on the selection.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Titles come back in the order of the child widgets, which is how tests check the sorting of
    // a list. A page must be open, as top() is used without a check; chips() has the same need.
    QStringList rowTitles() const
    {
        QStringList titles;
        for (QLabel *l : navigator->top()->findChildren<QLabel *>("rowTitle"))
            titles << l->text();
        return titles;
    }
    QStringList chips() const
    {
        QStringList out;
        for (QLabel *l : navigator->top()->findChildren<QLabel *>("statusChip"))
            out << l->text();
        return out;
    }

    // A T-shirt sold by colour (Red, Blue) and size (S, M), with 33 pieces of opening stock spread over the four.
    int64_t shirt()
    {
        // The opening stock is 10 Red/S, 10 Red/M, 8 Blue/S and 5 Blue/M, together 33. Colours and
        // sizes are set in the order in which the grid later shows them: row 0 is Red, row 1 Blue,
        // column 0 S and column 1 M.
        return db().runSync([&](sql::Executor &ex) {
            ItemsChanges c = ItemsChanges::insert("T-shirt");
            c.hasVariants = true;
            c.salePrice = 400.0;
            c.purchasePrice = 250.0;
            c.gstRate = 5.0;
            const int64_t id = db().items().insert(ex, c);
            setItemColors(ex, db(), id, {"Red", "Blue"});
            setItemSizes(ex, db(), id, {"S", "M"});
            const std::pair<const char *, const char *> cells[] = {{"Red", "S"}, {"Red", "M"}, {"Blue", "S"}, {"Blue", "M"}};
            const double openings[] = {10, 10, 8, 5};
            for (int i = 0; i < 4; ++i)
                setItemVariantOpeningStock(ex, db(), id, QString(cells[i].first), QString(cells[i].second), openings[i]);
            return id;
        });
    }
    // The item's stock and what its size-and-colour grid adds up to.
    std::pair<double, double> stockAndGrid(int64_t itemId)
    {
        // Both figures are read in one worker run. The item's stock is asked for separately and
        // not derived from the grid, so comparing the pair with, say, (33, 33) shows whether the
        // two records agree.
        return db().runSync([&](sql::Executor &ex) {
            double grid = 0;
            for (const auto &[variant, stock] : itemVariantStockMap(ex, db(), itemId))
                grid += stock;
            return std::pair{itemStock(ex, db(), itemId), grid};
        });
    }
    // An order raised through its form: the party and one line of the item with the quantity typed, saved.
    void raiseOrder(const Route &form, const QString &orderType, int64_t partyId, int64_t itemId, const QString &qty)
    {
        // A failing QVERIFY or QTRY macro leaves only this helper, not the test that called it,
        // though the test is still marked as failed. The helper expects to make the company's
        // first document of its type, because it waits for a count of exactly 1.
        navigator->open(form);
        auto *order = top<OrderFormScreen>();
        QVERIFY(order);
        order->setParty(party(partyId));
        order->addLine(item(itemId));
        // The line's row of fields may appear a moment after addLine, so the quantity field is
        // waited for before anything is typed.
        QTRY_VERIFY(find<QLineEdit>("qtyField"));
        type(find<QLineEdit>("qtyField"), qty);
        QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(count(orderType), int64_t(1));
        navigator->closeAll();
    }
    // The next document of the chain made from the list's first row through its menu entry `action`, saved as
    // its form fills itself.
    template <class Form> void carryOn(const Route &list, const char *action, const QString &childType)
    {
        // Follows the path a user takes: the row's menu, the entry, the form it opens, Save. It
        // acts on the first row only and waits for exactly one child document, so it suits a chain
        // in which each type occurs once.
        navigator->open(list);
        QTRY_VERIFY(find<QToolButton>("rowMenuButton"));
        find<QToolButton>("rowMenuButton")->menu()->findChild<QAction *>(action)->trigger();
        // The form fills its lines from the parent in the background. Pressing Save before
        // isLoaded() would act on a form that is still empty.
        QTRY_VERIFY(top<Form>() && top<Form>()->isLoaded());
        QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(count(childType), int64_t(1));
        navigator->closeAll();
    }
    // The size-and-colour grid the invoice form opened over itself.
    VariantGridSheet *gridSheet() const
    {
        // Goes through the application's top-level windows, since the sheet is a window of its
        // own. Hidden sheets are passed over, so a sheet that was closed but not yet deleted no
        // longer counts and a test can wait for the result to become null.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *sheet = qobject_cast<VariantGridSheet *>(w); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Types the quantities into the open grid by (row, column) and adds them to the bill.
    void fillGrid(const std::map<std::pair<int, int>, QString> &cells)
    {
        // The pair is (colour row, size column): {0, 1} is the field variantQty_0_1, which is Red
        // / M for the T-shirt. An empty map types nothing and just presses the add button, for a
        // test that has filled the cells itself.
        VariantGridSheet *sheet = gridSheet();
        QVERIFY(sheet);
        for (const auto &[at, text] : cells)
            type(sheet->findChild<QLineEdit *>(QString("variantQty_%1_%2").arg(at.first).arg(at.second)), text);
        QTest::mouseClick(sheet->findChild<QPushButton *>("variantAddButton"), Qt::LeftButton);
    }

    // Ids of the seeded rows, filled by the constructor; 0 means not yet inserted.
    int64_t teaId = 0, soapId = 0, localId = 0, farId = 0, supplierId = 0;
};

// Every button, field and list under `root` carries an object name.
QStringList unnamedWidgets(QWidget *root)
{
    // Returns one entry for each offender, its class name followed by the button's text if it is a
    // button, as the class alone would not tell which one it is. Labels and plain containers are
    // not judged. The search covers hidden widgets too.
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                                 qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QListWidget *>(w);
        if (interactive && w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            out << QString::fromLatin1(w->metaObject()->className()) + ":" +
                       (qobject_cast<QAbstractButton *>(w) ? qobject_cast<QAbstractButton *>(w)->text() : QString());
    }
    return out;
}

} // namespace

// Each test builds its own Window, and so starts with a fresh company whose numbering begins at 1
// and whose counts begin at 0. Actions run partly on a database worker, so results are awaited
// with the QTRY macros; plain checks are kept for what is already settled by then.
class OrderScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs the test below twice with the same amounts, once for the customer in the seller's state
    // and once for the one outside it. Only the split of the tax may differ.
    void quotationTaxFollowsThePartysState_data()
    {
        QTest::addColumn<bool>("interState");
        QTest::newRow("intra-state") << false;
        QTest::newRow("inter-state") << true;
    }
    // Worked through: 2 × 100 less 10% is 180.00 taxable, 18% of it is 32.40, so the line comes to
    // 212.40. The document is rounded to 212.00 with a round-off of -0.40. In the same state the
    // tax is split 16.20 + 16.20 into CGST and SGST; otherwise all 32.40 is IGST.
    void quotationTaxFollowsThePartysState()
    {
        QFETCH(bool, interState);
        Window w;
        w.navigator->open(route::QuotationForm{});
        auto *form = w.top<QuotationFormScreen>();
        QVERIFY(form);
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("New Quotation"));
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select customer *"));
        // Accepting makes an order out of a stored quotation, so the button stays hidden while the
        // form is still a new one.
        QVERIFY(!w.find<QPushButton>("acceptButton")->isVisible());
        form->addLine(w.item(w.teaId));
        QTRY_VERIFY(w.find<QLineEdit>("qtyField"));
        // A line starts with quantity 1, the item's sale price and no discount. Checking this
        // first shows that the later amounts come from the values typed here.
        QCOMPARE(w.find<QLineEdit>("qtyField")->text(), QString("1"));
        QCOMPARE(w.find<QLineEdit>("rateField")->text(), QString("100.00"));
        QCOMPARE(w.find<QLineEdit>("discField")->text(), QString("0"));
        Window::type(w.find<QLineEdit>("qtyField"), "2");
        Window::type(w.find<QLineEdit>("discField"), "10");
        // Saving without a customer must stop with a message and write nothing. The form stays
        // open with its line, and the rest of the test completes that same form.
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Select a customer"));
        QCOMPARE(w.count("quotation"), int64_t(0));
        form->setParty(w.party(interState ? w.farId : w.localId));
        // The total is the rounded 212.00, while the line's own amount below keeps its paise at
        // 212.40.
        QCOMPARE(w.find<QLabel>("totalValue")->text(), QString::fromUtf8("₹212.00"));
        QVERIFY(w.find<QWidget>("gstValue")->isVisible());
        QCOMPARE(w.find<QLabel>("lineAmount")->text(), QString::fromUtf8("₹212.40"));
        QVERIFY(unnamedWidgets(w.navigator->top()).isEmpty());
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        // The row in the database comes first and the form closes afterwards; both are awaited
        // before the stored values are read.
        QTRY_VERIFY(w.count("quotation") == 1);
        QTRY_VERIFY(!w.top<QuotationFormScreen>());

        const Voucher v = w.voucher(w.newest("quotation"));
        QCOMPARE(v.docNo, std::optional<QString>("QUO-1"));
        QCOMPARE(v.subtotal, 180.0);
        QCOMPARE(v.taxAmount, 32.4);
        QCOMPARE(v.roundOff, -0.4);
        QCOMPARE(v.total, 212.0);
        QCOMPARE(v.createdBy, std::optional<int64_t>(w.userId));
        // A notes field left empty is stored as no value, not as an empty string.
        QVERIFY(!v.notes);
        const auto lines = w.linesOf(v.id);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].taxableValue, 180.0);
        QCOMPARE(lines[0].cgst, interState ? 0.0 : 16.2);
        QCOMPARE(lines[0].sgst, interState ? 0.0 : 16.2);
        QCOMPARE(lines[0].igst, interState ? 32.4 : 0.0);
        QCOMPARE(lines[0].lineTotal, 212.4);
        QCOMPARE(lines[0].gstRate, 18.0);
        QCOMPARE(lines[0].unitCode, std::optional<QString>("KG"));
        // The quantity in the item's base unit. The line is in the item's own unit, KG, so it
        // equals the 2 that were typed.
        QCOMPARE(lines[0].baseQty, std::optional<double>(2.0));
    }

    void withoutRegularRegistrationNothingIsTaxed()
    {
        // Each registration type gets a company of its own, which keeps the wait for exactly one
        // purchase order valid on the second pass.
        for (const char *type : {"composition", "unregistered"}) {
            Window w;
            w.setting("gst_registration_type", type);
            w.navigator->open(route::PurchaseOrderForm{});
            auto *form = w.top<PurchaseOrderFormScreen>();
            QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select supplier *"));
            form->setParty(w.party(w.supplierId));
            form->addLine(w.item(w.teaId));
            QTRY_VERIFY(w.find<QLineEdit>("rateField"));
            QCOMPARE(w.find<QLineEdit>("rateField")->text(), QString("60.00")); // the purchase price
            // The row still shows the item's slab although nothing is charged. The saved line, by
            // contrast, holds a rate of 0, as the last check of this loop shows.
            QCOMPARE(w.find<QLabel>("lineGstRate")->text(), QString("GST 18%"));
            QVERIFY(!w.find<QWidget>("gstValue")->isVisible());
            QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
            QTRY_VERIFY(w.count("purchase_order") == 1);
            const Voucher v = w.voucher(w.newest("purchase_order"));
            QCOMPARE(v.taxAmount, 0.0);
            // One unit at the purchase price of 60.00 and no tax on top.
            QCOMPARE(v.total, 60.0);
            QCOMPARE(w.linesOf(v.id)[0].gstRate, 0.0);
        }
    }

    // A slab with decimals prints as charged on the rows, never rounded to a whole percent.
    void orderRowsShowTheGstRateAsCharged()
    {
        Window w;
        const double rates[] = {0.25, 1.5, 3, 18};
        std::vector<int64_t> items;
        w.db().runSync([&](sql::Executor &ex) {
            for (const double rate : rates) {
                ItemsChanges c = ItemsChanges::insert(QString("Slab %1").arg(rate));
                c.salePrice = 100.0;
                c.gstRate = rate;
                items.push_back(w.db().items().insert(ex, c));
            }
        });
        w.navigator->open(route::QuotationForm{});
        auto *form = w.top<QuotationFormScreen>();
        QVERIFY(form);
        for (const int64_t id : items)
            form->addLine(w.item(id));
        // The four rows are counted first, so the labels are not collected while some rows are
        // still missing.
        QTRY_COMPARE(form->findChildren<QLabel *>("lineGstRate").size(), 4);
        QStringList shown;
        for (const QLabel *label : form->findChildren<QLabel *>("lineGstRate"))
            shown << label->text();
        // Sorted as text, which puts "GST 18%" before "GST 3%"; the expected list is written in
        // that order and not by value.
        shown.sort();
        QCOMPARE(shown, QStringList({"GST 0.25%", "GST 1.5%", "GST 18%", "GST 3%"}));
    }

    void quantitiesThatAreZeroUnreadableOrNegative()
    {
        Window w;
        w.navigator->open(route::SalesOrderForm{});
        auto *form = w.top<SalesOrderFormScreen>();
        form->setParty(w.party(w.localId));
        form->addLine(w.item(w.teaId));
        form->addLine(w.item(w.soapId));
        QTRY_COMPARE(w.navigator->top()->findChildren<QLineEdit *>("qtyField").size(), 2);
        const auto qty = w.navigator->top()->findChildren<QLineEdit *>("qtyField");
        // A typed 0 is a valid quantity and replaces the starting 1, but a line with 0 is not
        // saved. With both lines at 0 nothing remains to save, so the form refuses.
        Window::type(qty[0], "0");
        Window::type(qty[1], "0");
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Add at least one item with a quantity"));
        // A cleared, unreadable or negative quantity leaves the last good one in force.
        Window::type(qty[1], "3");
        // The field is empty on screen now, yet the line goes on with 3. Only a readable quantity
        // that is not negative changes the line.
        Window::type(qty[1], "");
        QCOMPARE(form->lines()[1].qty, 3.0);
        Window::type(qty[1], "abc");
        Window::type(qty[1], "-2");
        QCOMPARE(form->lines()[1].qty, 3.0);
        // Soap gives 3 × 10 = 30, and the tea line at quantity 0 adds nothing.
        QCOMPARE(form->computation().taxableValue, 30.0);
        QCOMPARE(form->lines().size(), size_t(2)); // the zero line stays on screen
        // Removing the first line leaves the second with its own values.
        QTest::mouseClick(w.navigator->top()->findChildren<QToolButton *>("removeRowButton").at(0), Qt::LeftButton);
        QCOMPARE(form->lines().size(), size_t(1));
        QCOMPARE(form->lines()[0].item.id, w.soapId);
        QCOMPARE(form->lines()[0].qty, 3.0);
        QCOMPARE(form->computation().taxableValue, 30.0);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(w.count("sales_order") == 1);
        const auto lines = w.linesOf(w.newest("sales_order"));
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].itemId, w.soapId);
        QCOMPARE(w.voucher(w.newest("sales_order")).subtotal, 30.0);
    }

    void editingKeepsTheNumberAndRecomputesAtTodaysRates()
    {
        Window w;
        // Written directly at 2 × 100 with a stored GST rate of 18%, so that the item's rate can
        // be changed between making the order and editing it.
        const int64_t order = w.document("sales_order", w.localId, {{w.teaId, 2}}, std::nullopt, 100);
        const Voucher before = w.voucher(order);
        w.db().runSync([&](sql::Executor &ex) {
            // Only the GST rate is set in this change set; the item's other fields stay as they
            // were, and the order's stored line is not touched.
            ItemsChanges c;
            c.gstRate = 5.0;
            return w.db().items().updateById(ex, c, w.teaId);
        });
        w.navigator->open(route::SalesOrderForm{order});
        auto *form = w.top<SalesOrderFormScreen>();
        QTRY_VERIFY(form->isLoaded());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Edit Sales Order"));
        QCOMPARE(w.find<QPushButton>("saveButton")->text(), QString("Save changes"));
        // An order that exists can be delivered against, so the button shows here, unlike on a new
        // order.
        QVERIFY(w.find<QPushButton>("deliverButton")->isVisible());
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Asha Traders"));
        // The stored order is dated December 2026 and May 2027 falls after the year's turn in
        // April. The number must stay the same even so: editing does not number the document
        // again.
        form->setDate(QDateTime(QDate(2027, 5, 1), QTime(0, 0))); // into the next financial year
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(!w.top<SalesOrderFormScreen>());
        const Voucher after = w.voucher(order);
        QCOMPARE(after.number, before.number);
        QCOMPARE(after.docNo, before.docNo);
        QCOMPARE(after.date, QDateTime(QDate(2027, 5, 1), QTime(0, 0)));
        // 2 × 100 = 200 at the item's present 5% is 10.00. With the old 18% it would have been
        // 36.00.
        QCOMPARE(after.taxAmount, 10.0);
        QCOMPARE(w.linesOf(order)[0].gstRate, 5.0);
    }

    void acceptingAQuotationMakesOrdersOfItsOwn()
    {
        Window w;
        const int64_t quote = w.document("quotation", w.localId, {{w.teaId, 4}}, std::nullopt, 100);
        w.db().runSync([&](sql::Executor &ex) {
            VouchersChanges c;
            c.notes = std::optional<QString>("Deliver by Friday");
            return w.db().vouchers().updateById(ex, c, quote);
        });
        // The same quotation is accepted twice. The second round must give a further order, SO-2,
        // with its own link to the quotation, and not reopen or replace SO-1.
        for (int round = 1; round <= 2; ++round) {
            w.navigator->open(route::QuotationForm{quote});
            QTRY_VERIFY(w.top<QuotationFormScreen>()->isLoaded());
            QTest::mouseClick(w.find<QPushButton>("acceptButton"), Qt::LeftButton);
            auto *order = w.top<SalesOrderFormScreen>();
            QVERIFY(order);
            QTRY_VERIFY(order->isLoaded());
            QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("New Sales Order"));
            // The form is filled from the quotation but not yet saved, so there is no order to
            // deliver against.
            QVERIFY(!w.find<QPushButton>("deliverButton")->isVisible());
            QCOMPARE(w.find<QPlainTextEdit>("notesField")->toPlainText(), QString("Deliver by Friday"));
            QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
            QTRY_COMPARE(w.count("sales_order"), int64_t(round));
            // Closes whatever is still open, so that the next round starts from an empty navigator
            // and top() cannot find a form left from this one.
            w.navigator->closeAll();
            const Voucher made = w.voucher(w.newest("sales_order"));
            QCOMPARE(made.sourceVoucherId, std::optional<int64_t>(quote));
            QCOMPARE(made.partyId, std::optional<int64_t>(w.localId));
            QCOMPARE(made.docNo, std::optional<QString>(QString("SO-%1").arg(round)));
            // The order is dated by the clock at the moment of acceptance and does not take over
            // the quotation's date. Notes, party and quantities, on the other hand, are carried
            // along.
            QCOMPARE(made.date, w.clock.now());
            QCOMPARE(made.notes, std::optional<QString>("Deliver by Friday"));
            QCOMPARE(w.linesOf(made.id)[0].qty, 4.0);
        }
    }

    void deliveringAgainstAnOrder()
    {
        Window w;
        // Tea stands on two lines, 10 and 4, to show how deliveries of an item are spread over
        // lines that share it. The rate of 20 is used for the amounts at the end.
        const int64_t order =
            w.document("sales_order", w.localId, {{w.teaId, 10}, {w.soapId, 2.5}, {w.teaId, 4}}, std::nullopt, 20);
        w.document("delivery_challan", w.localId, {{w.teaId, 3}}, order);
        w.document("delivery_challan", w.localId, {{w.teaId, 4}}, order);
        const int64_t cancelled = w.document("delivery_challan", w.localId, {{w.teaId, 2}}, order);
        // A cancelled challan must not count as delivered. Were its 2 included, the first line
        // would read 9 delivered and 1 pending.
        w.db().runSync([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, w.db(), w.clock.now(), cancelled, {}); });

        w.navigator->open(route::DeliveryChallanForm{order});
        auto *form = w.top<DeliveryChallanFormScreen>();
        QTRY_VERIFY(form->isLoaded());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Deliver against SO-1"));
        QStringList summaries, prefilled;
        for (QLabel *l : w.navigator->top()->findChildren<QLabel *>("lineSummary"))
            summaries << l->text();
        for (QLineEdit *f : w.navigator->top()->findChildren<QLineEdit *>("qtyField"))
            prefilled << f->text();
        // The 3 + 4 = 7 KG delivered are set against the first tea line, leaving 10 - 7 = 3, and
        // the second tea line stays at its full 4. The part about earlier deliveries is left out
        // where there are none.
        QCOMPARE(summaries, (QStringList{QString::fromUtf8("Ordered 10 KG · already delivered 7 · pending 3"),
                                         QString::fromUtf8("Ordered 2.5 PCS · pending 2.5"),
                                         QString::fromUtf8("Ordered 4 KG · pending 4")}));
        // Each field starts with its line's pending quantity, so saving unchanged would deliver
        // exactly what is left.
        QCOMPARE(prefilled, (QStringList{"3", "2.5", "4"}));
        QVERIFY(!w.find<QLabel>("allDoneText")->isVisible());
        QVERIFY(unnamedWidgets(w.navigator->top()).isEmpty());

        const auto fields = w.navigator->top()->findChildren<QLineEdit *>("qtyField");
        // 12 is more than the 3 still pending, and the form accepts it: pending is a suggestion
        // and not a limit. The cleared line and the one at 0 are both left out of the challan, so
        // clearing means "none" here, whereas an order form keeps the last good quantity.
        Window::type(fields[0], "12");
        Window::type(fields[1], "");
        Window::type(fields[2], "0");
        w.find<QPlainTextEdit>("notesField")->setPlainText("   ");
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(!w.top<DeliveryChallanFormScreen>());
        const Voucher made = w.voucher(w.newest("delivery_challan"));
        // Three challans exist already and the cancelled one keeps its number, so this is the
        // fourth.
        QCOMPARE(made.docNo, std::optional<QString>("DC-4"));
        QCOMPARE(made.sourceVoucherId, std::optional<int64_t>(order));
        QCOMPARE(made.partyId, std::optional<int64_t>(w.localId));
        // Notes of nothing but spaces are stored as no notes at all.
        QVERIFY(!made.notes);
        QVERIFY(!made.createdBy);
        // 12 × 20 = 240, and the total is the same because a challan charges no tax. The line
        // still carries the order's 18% rate, with all three tax amounts at 0.
        QCOMPARE(made.subtotal, 240.0);
        QCOMPARE(made.total, 240.0);
        QCOMPARE(made.taxAmount, 0.0);
        const auto lines = w.linesOf(made.id);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].qty, 12.0);
        QCOMPARE(lines[0].taxableValue, 240.0);
        QCOMPARE(lines[0].lineTotal, 240.0);
        QCOMPARE(lines[0].cgst + lines[0].sgst + lines[0].igst, 0.0);
        QCOMPARE(lines[0].gstRate, 18.0);
    }

    void aFullyReceivedOrderSaysSo()
    {
        Window w;
        // One receipt of 8 has to cover both lines of the same item: 5 go to the first and the
        // remaining 3 to the second, which leaves nothing pending on either.
        const int64_t order = w.document("purchase_order", w.supplierId, {{w.teaId, 5}, {w.teaId, 3}});
        w.document("grn", w.supplierId, {{w.teaId, 8}}, order);
        w.navigator->open(route::GrnForm{order});
        auto *form = w.top<GrnFormScreen>();
        QTRY_VERIFY(form->isLoaded());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Receive against PO-1"));
        QVERIFY(w.find<QLabel>("allDoneText")->isVisible());
        QCOMPARE(w.find<QLabel>("allDoneText")->text(), QString("Everything on this order has already been received."));
        // With nothing pending each field starts at 0. Saving it like that is refused with a
        // message, and the count stays at the one note written above.
        for (QLineEdit *f : w.navigator->top()->findChildren<QLineEdit *>("qtyField"))
            QCOMPARE(f->text(), QString("0"));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Enter a received quantity for at least one item"));
        QCOMPARE(w.count("grn"), int64_t(1));
    }

    // Checks the three status functions directly, without a window or database. They take the
    // document's own status and the set of types made from it, so how many children of one type
    // there are makes no difference.
    void statusesFollowTheActiveChildren()
    {
        using Types = std::set<QString>;
        const QString active = "active", cancelled = "cancelled";
        struct Case
        {
            const char *name;
            QString status;
            Types children;
            QuoStatus quo;
            SoStatus so;
            PoStatus po;
        };
        // Each row gives one input to all three functions, which also shows that each ignores
        // types that mean nothing to it: a GRN leaves a sales order open. The later step wins, so
        // a challan with a sale is invoiced and not delivered, and a document's own cancellation
        // wins over any children.
        const std::vector<Case> cases{
            {"nothing made", active, {}, QuoStatus::open, SoStatus::open, PoStatus::open},
            {"one order", active, {"sales_order"}, QuoStatus::accepted, SoStatus::open, PoStatus::open},
            {"a challan", active, {"delivery_challan"}, QuoStatus::open, SoStatus::delivered, PoStatus::open},
            {"challan and sale", active, {"delivery_challan", "sale"}, QuoStatus::open, SoStatus::invoiced,
             PoStatus::open},
            {"grn", active, {"grn"}, QuoStatus::open, SoStatus::open, PoStatus::received},
            {"grn and purchase", active, {"grn", "purchase"}, QuoStatus::open, SoStatus::open, PoStatus::billed},
            {"cancelled with children", cancelled, {"sales_order", "sale", "purchase"}, QuoStatus::cancelled,
             SoStatus::cancelled, PoStatus::cancelled},
        };
        for (const Case &c : cases) {
            // The row's name is passed as the message, since a failure inside the loop would
            // otherwise not say which case it was.
            QVERIFY2(quoStatusOf(c.status, c.children) == c.quo, c.name);
            QVERIFY2(soStatusOf(c.status, c.children) == c.so, c.name);
            QVERIFY2(poStatusOf(c.status, c.children) == c.po, c.name);
        }
        QCOMPARE(soStatusText(SoStatus::delivered), QString("Delivered"));
        QCOMPARE(poStatusText(PoStatus::billed), QString("Billed"));
    }

    void quotationListStatusesAndCancelling()
    {
        Window w;
        w.navigator->open(route::Quotations{});
        QTRY_VERIFY(w.find<QLabel>("emptyText")->isVisible());
        QCOMPARE(w.find<QLabel>("emptyText")->text(),
                 QString("No quotations yet. Raise one for a customer, then accept it into a Sales Order once they agree."));
        QVERIFY(w.find<QPushButton>("newDocumentButton")->isVisible());
        w.navigator->closeAll();

        const int64_t accepted = w.document("quotation", w.localId, {{w.teaId, 1}});
        const int64_t open = w.document("quotation", w.localId, {{w.teaId, 1}});
        w.db().runSync([&](sql::Executor &ex) {
            VouchersChanges c;
            // A number of only spaces counts as missing. The list must then build the title from
            // the type and the running number, so this row still reads QUO-2.
            c.docNo = std::optional<QString>("  ");
            return w.db().vouchers().updateById(ex, c, open);
        });
        const int64_t firstOrder = w.document("sales_order", w.localId, {{w.teaId, 1}}, accepted);
        const int64_t secondOrder = w.document("sales_order", w.localId, {{w.teaId, 1}}, accepted);
        w.navigator->open(route::Quotations{});
        QVERIFY(w.top<QuotationListScreen>());
        QTRY_COMPARE(w.rowTitles(), (QStringList{"QUO-2", "QUO-1"})); // same date: the higher id first
        QCOMPARE(w.chips(), (QStringList{"Open", "Accepted"}));
        QVERIFY(unnamedWidgets(w.navigator->top()).isEmpty());

        // Back, then an empty reason, then a padded one, through the dialog's seam.
        w.navigator->closeAll();
        QStringList asked;
        // One answer for each of the three menu runs below, in that order. No value stands for
        // going back, which cancels nothing; two spaces are a given but empty reason; the last
        // shows that padding is trimmed.
        std::vector<std::optional<QString>> answers{std::nullopt, QString("  "), QString("  price too high  ")};
        size_t next = 0;
        DocumentListScreen::Actions actions;
        // Takes the place of the dialog that would otherwise wait for a user. It notes the title
        // and button text it was asked with, so the wording can be checked at the end.
        actions.cancelReason = [&](QWidget *, const QString &title, const QString &button) {
            asked << title + "|" + button;
            return answers[next++];
        };
        // Built directly and not through the navigator, because this is how the replaced action
        // gets in. It is declared after the answers and the lambda's other captures, so it is
        // destroyed before them.
        QuotationListScreen own(*w.scope, actions);
        own.show();
        QTRY_COMPARE(own.rows().size(), size_t(2));
        own.runMenuAction(accepted, "cancel");
        // Nothing is expected to happen after going back, so there is no change to wait for.
        // Draining the worker gives a wrongly queued cancellation the time to show before the
        // status is read.
        testsupport::drainWorker(w.db());
        QCOMPARE(w.voucher(accepted).status, QString("active"));
        own.runMenuAction(accepted, "cancel");
        QTRY_COMPARE(w.voucher(accepted).status, QString("cancelled"));
        QCOMPARE(w.voucher(accepted).cancelReason, std::optional<QString>(""));
        own.runMenuAction(open, "cancel");
        QTRY_COMPARE(w.voucher(open).cancelReason, std::optional<QString>("price too high"));
        QCOMPARE(asked, (QStringList(3, "Cancel this quotation?|Cancel quotation")));
        // The orders made from the cancelled quotation stay active.
        QCOMPARE(w.voucher(firstOrder).status, QString("active"));
        QCOMPARE(w.voucher(secondOrder).status, QString("active"));
        // The watched list redraws when its re-run arrives.
        const auto texts = [&own](const char *name) {
            QStringList out;
            for (QLabel *l : own.findChildren<QLabel *>(name))
                out << l->text();
            return out;
        };
        QTRY_COMPARE(texts("rowTitle"), (QStringList{"QUO-2  (cancelled)", "QUO-1  (cancelled)"}));
        QCOMPARE(texts("statusChip"), (QStringList{"Cancelled", "Cancelled"}));
        // Once cancelled, a row offers no further actions and its menu button is gone.
        QVERIFY(own.findChildren<QToolButton *>("rowMenuButton").isEmpty());
    }

    void anAcceptedQuotationStaysAcceptedUntilEveryOrderIsCancelled()
    {
        Window w;
        // Two orders from one quotation, so that cancelling them one at a time shows the status
        // depends on whether any active order is left, not on the latest change.
        const int64_t quote = w.document("quotation", w.localId, {{w.teaId, 1}});
        const int64_t first = w.document("sales_order", w.localId, {{w.teaId, 1}}, quote);
        const int64_t second = w.document("sales_order", w.localId, {{w.teaId, 1}}, quote);
        w.navigator->open(route::Quotations{});
        QTRY_COMPARE(w.chips(), QStringList{"Accepted"});
        w.db().runSync([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, w.db(), w.clock.now(), first, {}); });
        // The chip read "Accepted" before this step and must read the same after it, so a wait
        // alone would pass at once. Draining the worker first gives the cancellation's follow-up
        // reads time to run.
        testsupport::drainWorker(w.db());
        QTRY_COMPARE(w.chips(), QStringList{"Accepted"});
        w.db().runSync([&](sql::Executor &ex) { return cancelDocumentVoucher(ex, w.db(), w.clock.now(), second, {}); });
        QTRY_COMPARE(w.chips(), QStringList{"Open"});
        // The menu's second entry opens a new order made from the quotation.
        auto *menuButton = w.find<QToolButton>("rowMenuButton");
        QVERIFY(menuButton);
        // The action is triggered directly, without opening the menu, which would block the test
        // in the menu's own event loop if it were run modally.
        menuButton->menu()->findChild<QAction *>("acceptAction")->trigger();
        auto *order = w.top<SalesOrderFormScreen>();
        QVERIFY(order);
        QTRY_VERIFY(order->isLoaded());
        QCOMPARE(order->party()->id, w.localId);
    }

    void convertingAChallanIntoASale()
    {
        Window w;
        const int64_t order = w.document("sales_order", w.localId, {{w.teaId, 5}});
        const int64_t challan = w.document("delivery_challan", w.localId, {{w.teaId, 5}, {w.soapId, 2}}, order);
        // Has no order behind it and is dated a month earlier. It therefore sorts below the first
        // challan in spite of its higher number, and its subtitle lacks the "against SO" part.
        const int64_t loose = w.document("delivery_challan", w.farId, {{w.soapId, 1}}, std::nullopt, 50,
                                         QDateTime(QDate(2026, 11, 1), QTime(10, 0)));
        w.db().runSync([&](sql::Executor &ex) {
            // One line with a blank unit, one whose item is gone.
            ex.execute("UPDATE voucher_lines SET unit_code = '' WHERE voucher_id = ? AND item_id = ?",
                       {challan, w.teaId});
            ItemsChanges gone = ItemsChanges::insert("Gone");
            const int64_t goneId = w.db().items().insert(ex, gone);
            ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, taxable_value, line_total) "
                       "VALUES (?, ?, 1, 1, 1, 1)",
                       {challan, goneId});
            ex.execute("PRAGMA foreign_keys = OFF");
            ex.execute("DELETE FROM items WHERE id = ?", {goneId});
            ex.execute("PRAGMA foreign_keys = ON");
            return 0;
        });
        w.navigator->open(route::DeliveryChallans{});
        QTRY_COMPARE(w.rowTitles(), (QStringList{"DC-1", "DC-2"}));
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Delivery Challans"));
        // The list has no button for a new challan, in contrast to the quotation list.
        QVERIFY(!w.find<QPushButton>("newDocumentButton"));
        QStringList subtitles;
        for (QLabel *l : w.navigator->top()->findChildren<QLabel *>("rowSubtitle"))
            subtitles << l->text();
        QCOMPARE(subtitles, (QStringList{QString::fromUtf8("Asha Traders · 01 Dec 2026 · against SO"),
                                         QString::fromUtf8("Bengaluru Stores · 01 Nov 2026")}));
        QCOMPARE(w.navigator->top()->findChildren<QPushButton *>("convertButton").size(), 2);

        // Left without saving: nothing changes.
        QWidget *listPage = w.navigator->top();
        QTest::mouseClick(w.navigator->top()->findChildren<QPushButton *>("convertButton")[0], Qt::LeftButton);
        QTRY_VERIFY(w.top<VoucherFormScreen>());
        VoucherFormScreen *sale = w.top<VoucherFormScreen>();
        // The challan holds three lines by now, but the one whose item was deleted cannot be
        // offered for sale and is left out.
        QTRY_COMPARE(sale->form().lines.size(), size_t(2));
        QCOMPARE(sale->form().lines[0].unitCode, QString("KG")); // the item's own unit
        QCOMPARE(sale->form().lines[1].item.id, w.soapId);
        QTRY_VERIFY(sale->form().party.has_value());
        QCOMPARE(sale->form().party->id, w.localId);
        w.navigator->close(w.navigator->top());
        QCOMPARE(w.navigator->top(), listPage);
        // Opening the conversion must write nothing by itself; the sale comes into being only when
        // the form is saved.
        QCOMPARE(w.count("sale"), int64_t(0));

        // Saved: "Invoiced"; the sale cancelled: the button is back.
        QTest::mouseClick(w.navigator->top()->findChildren<QPushButton *>("convertButton")[0], Qt::LeftButton);
        QTRY_VERIFY(w.top<VoucherFormScreen>());
        QTRY_COMPARE(w.top<VoucherFormScreen>()->form().lines.size(), size_t(2));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.count("sale"), int64_t(1));
        const int64_t saleId = w.newest("sale");
        QCOMPARE(w.voucher(saleId).sourceVoucherId, std::optional<int64_t>(challan));
        // The saved sale gives way to its preview; closing that comes back to the list.
        QTRY_VERIFY(w.top<InvoicePreviewScreen>());
        while (w.navigator->top() != listPage)
            w.navigator->close(w.navigator->top());
        // Only the converted challan gets a chip. The other has none, which is why the list of
        // chips has one entry for two rows, and it alone keeps its convert button.
        QTRY_COMPARE(w.chips(), QStringList{"Invoiced"});
        QTRY_COMPARE(w.navigator->top()->findChildren<QPushButton *>("convertButton").size(), 1);
        // Cancelling the sale frees the challan again. The list is still open, so the returning
        // button also shows that it follows changes made elsewhere.
        w.db().runSync([&](sql::Executor &ex) { return cancelVoucher(ex, w.db(), w.clock, {}, "wrong", saleId); });
        QTRY_COMPARE(w.navigator->top()->findChildren<QPushButton *>("convertButton").size(), 2);
        QVERIFY(w.chips().isEmpty());
        // The second challan is needed only as a row in the list; its id is not used.
        Q_UNUSED(loose);
    }

    void goodsReceivedNotesBecomePurchases()
    {
        Window w;
        w.navigator->open(route::GoodsReceivedNotes{});
        QTRY_VERIFY(w.find<QLabel>("emptyText")->isVisible());
        QCOMPARE(w.find<QLabel>("emptyText")->text(),
                 QString("No goods received yet. Open a Purchase Order and use \"Receive (GRN)\" once the supplier delivers."));
        w.navigator->closeAll();
        const int64_t order = w.document("purchase_order", w.supplierId, {{w.teaId, 5}});
        const int64_t grn = w.document("grn", w.supplierId, {{w.teaId, 5}}, order);
        w.navigator->open(route::GoodsReceivedNotes{});
        QTRY_COMPARE(w.rowTitles(), QStringList{"GRN-1"});
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString::fromUtf8("GRN — Goods Received"));
        QCOMPARE(w.find<QPushButton>("convertButton")->text(), QString("Convert to Purchase"));
        QTest::mouseClick(w.find<QPushButton>("convertButton"), Qt::LeftButton);
        QTRY_VERIFY(w.top<VoucherFormScreen>());
        QCOMPARE(w.top<VoucherFormScreen>()->form().type, QString("purchase"));
        QTRY_COMPARE(w.top<VoucherFormScreen>()->form().lines.size(), size_t(1));
        // The form may hold the note's id in either of two fields, so the second is read when the
        // first is empty. With neither set the result is 0, which matches no stored document.
        QCOMPARE(w.top<VoucherFormScreen>()->form().sourceVoucherId.value_or(w.top<VoucherFormScreen>()->form().prefillSourceId.value_or(0)), grn);
    }

    // A list whose read fails says why with Retry in place of its rows; Retry shows them once the books read again.
    void aListThatCannotBeReadSaysWhyWithRetry()
    {
        Window w;
        w.document("quotation", w.localId, {{w.teaId, 1}});
        w.document("delivery_challan", w.localId, {{w.teaId, 1}});
        // Two kinds of list are tried, one after the other. Each has exactly one document, so a
        // single row after Retry is the full content.
        for (const Route &list : {Route(route::Quotations{}), Route(route::DeliveryChallans{})}) {
            // Broken before the page opens, so that its very first read fails. It is mended before
            // Retry is pressed, since the button only repeats the read.
            w.breakTable("vouchers", true);
            auto *page = qobject_cast<Page *>(w.navigator->open(list));
            QVERIFY(page);
            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), qPrintable(page->stateText()));
            w.breakTable("vouchers", false);
            page->findChild<QPushButton *>("retryButton")->click();
            QTRY_COMPARE(w.rowTitles().size(), qsizetype(1));
            QCOMPARE(page->state(), Page::State::content);
            w.navigator->closeAll();
        }
    }

    // A T-shirt sold by colour and size goes quotation → sales order → delivery challan → sale. The documents
    // carry no size or colour; the sale asks for them through the grid before it can be saved, and afterwards
    // the item's stock and its size-and-colour grid agree.
    void aShirtInSizesAndColoursAlongTheSalesChain()
    {
        Window w;
        const int64_t shirtId = w.shirt();
        QCOMPARE(w.stockAndGrid(shirtId), std::pair(33.0, 33.0));

        // 31 of the 33 pieces in stock, on one line without a size or colour. The order and the
        // challan take this quantity over from their forms as they stand.
        w.raiseOrder(route::QuotationForm{}, "quotation", w.localId, shirtId, "31");
        w.carryOn<SalesOrderFormScreen>(route::Quotations{}, "acceptAction", "sales_order");
        w.carryOn<DeliveryChallanFormScreen>(route::SalesOrders{}, "deliverAction", "delivery_challan");
        QCOMPARE(w.linesOf(w.newest("delivery_challan"))[0].qty, 31.0);
        QCOMPARE(w.stockAndGrid(shirtId), std::pair(33.0, 33.0)); // documents move no stock

        w.navigator->open(route::DeliveryChallans{});
        QTRY_VERIFY(w.find<QPushButton>("convertButton"));
        QTest::mouseClick(w.find<QPushButton>("convertButton"), Qt::LeftButton);
        QTRY_VERIFY(w.top<VoucherFormScreen>());
        VoucherFormScreen *sale = w.top<VoucherFormScreen>();
        // The grid asks at once, for the line's 31 pieces at the challan's price.
        QTRY_VERIFY(w.gridSheet());
        QCOMPARE(w.gridSheet()->findChild<QLabel *>("variantGridToPlace")->text(),
                 QString("31 PCS to enter by colour & size"));
        QCOMPARE(w.gridSheet()->findChild<QLineEdit *>("variantPriceField")->text(), QString("400.00"));
        // Closed without an answer: the line stays, says what it lacks, and the sale is refused.
        w.gridSheet()->reject();
        QTRY_VERIFY(!w.gridSheet());
        QTRY_VERIFY(!w.variantNote(0).isEmpty());
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Choose a size and colour for T-shirt"));
        QCOMPARE(w.count("sale"), int64_t(0));
        // Its edit button opens the grid again.
        auto *lines = w.find<InvoiceLinesView>("lineList");
        // The list paints its rows and their buttons itself, so there is no button widget to find.
        // The click goes to the viewport at the centre of the area the view reports for that
        // action.
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->actionRect(0, InvoiceLinesView::editAction).center());
        QTRY_VERIFY(w.gridSheet());
        // Red/S 10, Red/M 9 and Blue/S 7 make 26, fewer than the 31 asked for. The grid accepts
        // this, and the one waiting line is replaced by three, one for each filled cell.
        w.fillGrid({{{0, 0}, "10"}, {{0, 1}, "9"}, {{1, 0}, "7"}});
        QTRY_COMPARE(sale->form().lines.size(), size_t(3));
        QVERIFY(!sale->form().lineAwaitingVariant());
        // The new lines follow the order of the grid, so index 1 is row 0, column 1. Each keeps
        // the price of 400.00 from the challan.
        QCOMPARE(sale->form().lines[1].cardTitle(), QString::fromUtf8("T-shirt · Red / M"));
        QCOMPARE(sale->form().lines[1].rate, 400.0);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.count("sale"), int64_t(1));
        QCOMPARE(w.voucher(w.newest("sale")).sourceVoucherId, std::optional<int64_t>(w.newest("delivery_challan")));
        // 33 - 26 = 7: what counts is the quantity placed in the grid, not the 31 on the challan.
        // The item's stock and its grid must come down by the same amount.
        QCOMPARE(w.stockAndGrid(shirtId), std::pair(7.0, 7.0));
    }

    // The same for a purchase: purchase order → goods received note → purchase.
    void aShirtInSizesAndColoursAlongThePurchaseChain()
    {
        Window w;
        const int64_t shirtId = w.shirt();
        w.raiseOrder(route::PurchaseOrderForm{}, "purchase_order", w.supplierId, shirtId, "12");
        w.carryOn<GrnFormScreen>(route::PurchaseOrders{}, "receiveAction", "grn");

        w.navigator->open(route::GoodsReceivedNotes{});
        QTRY_VERIFY(w.find<QPushButton>("convertButton"));
        QTest::mouseClick(w.find<QPushButton>("convertButton"), Qt::LeftButton);
        QTRY_VERIFY(w.gridSheet());
        // The purchase price carried along from the order, where the sales chain showed 400.00.
        QCOMPARE(w.gridSheet()->findChild<QLineEdit *>("variantPriceField")->text(), QString("250.00"));
        QLabel *entered = w.gridSheet()->findChild<QLabel *>("variantGridEntered");
        QCOMPARE(entered->text(), QString("Entered: 0 of 12 PCS"));
        // Row 1, column 1 is Blue / M. The sheet stays open, so the label fetched above can be
        // read again to see the count follow the typing.
        Window::type(w.gridSheet()->findChild<QLineEdit *>("variantQty_1_1"), "12");
        QCOMPARE(entered->text(), QString("Entered: 12 of 12 PCS"));
        // The quantity is already in its cell, so nothing more is typed and only the add button is
        // pressed. One filled cell turns the waiting line into one line, not several.
        w.fillGrid({});
        VoucherFormScreen *purchase = w.top<VoucherFormScreen>();
        QTRY_VERIFY(!purchase->form().lineAwaitingVariant());
        QCOMPARE(purchase->form().lines.size(), size_t(1));
        QCOMPARE(purchase->form().lines[0].variantLabel(), QString("Blue / M"));
        Window::type(w.find<QLineEdit>("supplierInvoiceField"), "KS-88");
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.count("purchase"), int64_t(1));
        // 33 + 12 = 45, in the item's stock and in the grid alike.
        QCOMPARE(w.stockAndGrid(shirtId), std::pair(45.0, 45.0));
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            Window w;
            // Waits for the screen to settle before the picture is taken, so that no half-loaded
            // list is saved. A failed save ends only this lambda, but it still marks the test as
            // failed.
            const auto shot = [&](const QString &name) {
                testsupport::settle(w.db());
                QVERIFY(testsupport::saveScreenshot(&w.window, "orders_" + name + "_" + look + ".png"));
            };
            // The documents are chosen to fill the lists with different statuses: a quotation with
            // an order, one without and one cancelled, then orders with a challan, with a challan
            // and a sale, and with nothing made from them yet.
            const int64_t quote = w.document("quotation", w.localId, {{w.teaId, 2}, {w.soapId, 10}});
            w.document("quotation", w.farId, {{w.soapId, 1}});
            const int64_t cancelledQuote = w.document("quotation", w.localId, {{w.teaId, 1}});
            w.db().runSync([&](sql::Executor &ex) {
                return cancelDocumentVoucher(ex, w.db(), w.clock.now(), cancelledQuote, QString("lost"));
            });
            const int64_t order = w.document("sales_order", w.localId, {{w.teaId, 10}, {w.soapId, 4}}, quote);
            const int64_t invoiced = w.document("sales_order", w.farId, {{w.soapId, 3}});
            w.document("sales_order", w.localId, {{w.teaId, 1}});
            w.document("delivery_challan", w.localId, {{w.teaId, 3}}, order);
            const int64_t billed = w.document("delivery_challan", w.farId, {{w.soapId, 3}}, invoiced);
            w.document("sale", w.farId, {{w.soapId, 3}}, invoiced);
            // The sale above is linked to the order and this one to the challan, so each of the
            // two has an invoice of its own to show.
            w.document("sale", w.farId, {{w.soapId, 3}}, billed);
            const int64_t po = w.document("purchase_order", w.supplierId, {{w.teaId, 20}});
            w.document("grn", w.supplierId, {{w.teaId, 5}}, po);

            for (const Route &list : {Route(route::Quotations{}), Route(route::SalesOrders{}), Route(route::PurchaseOrders{}),
                                      Route(route::DeliveryChallans{}), Route(route::GoodsReceivedNotes{})}) {
                w.navigator->open(list);
                QTRY_VERIFY(!w.rowTitles().isEmpty());
                shot(routeId(list));
                w.navigator->closeAll();
            }
            w.navigator->open(route::SalesOrderForm{order});
            QTRY_VERIFY(w.top<SalesOrderFormScreen>()->isLoaded());
            for (int width : {1366, 800}) {
                w.window.resize(width, 900);
                shot("sales_order_form_" + QString::number(width));
            }
            // Back to the starting size, as the pictures that follow are taken without setting a
            // width.
            w.window.resize(1100, 900);
            w.navigator->closeAll();
            w.navigator->open(route::QuotationForm{});
            shot("quotation_form_empty");
            w.navigator->closeAll();
            w.navigator->open(route::DeliveryChallanForm{order});
            QTRY_VERIFY(w.top<DeliveryChallanFormScreen>()->isLoaded());
            for (int width : {1366, 800}) {
                w.window.resize(width, 900);
                shot("delivery_challan_form_" + QString::number(width));
            }
            w.window.resize(1100, 900);
            w.navigator->closeAll();

            // A challan of a T-shirt in sizes and colours made into a sale: the grid asks over the form.
            const int64_t shirtId = w.shirt();
            const int64_t shirtOrder = w.document("sales_order", w.localId, {{shirtId, 31}}, std::nullopt, 400);
            w.document("delivery_challan", w.localId, {{shirtId, 31}}, shirtOrder, 400);
            w.navigator->open(route::DeliveryChallans{});
            QTRY_VERIFY(!w.navigator->top()->findChildren<QPushButton *>("convertButton").isEmpty());
            // Takes the first row's button, so it relies on the T-shirt's challan, the last one
            // written, standing at the top among challans of the same date.
            QTest::mouseClick(w.navigator->top()->findChildren<QPushButton *>("convertButton").first(), Qt::LeftButton);
            QTRY_VERIFY(w.gridSheet());
            testsupport::settle(w.db());
            // grab() draws only the window's own content, and the sheet is a separate window. It
            // is grabbed by itself and painted over the middle of the picture.
            QPixmap picture = w.window.grab();
            {
                // The inner block ends the painter before the picture is saved; a pixmap should
                // not be used elsewhere while a painter is still active on it.
                QPainter painter(&picture);
                const QPixmap sheet = w.gridSheet()->grab();
                painter.drawPixmap((picture.width() - sheet.width()) / 2, (picture.height() - sheet.height()) / 2, sheet);
            }
            QVERIFY(picture.save(QDir(dir).filePath("orders_sale_from_challan_grid_" + look + ".png")));
            // Closes the sheet so that the last picture shows the line still waiting for its size
            // and colour, and so that no visible sheet is left for gridSheet() to find in the next
            // round.
            w.gridSheet()->reject();
            QTRY_VERIFY(!w.variantNote(0).isEmpty());
            shot("sale_from_challan_waiting");
            w.navigator->closeAll();
        }
    }
};

// Registers the class with the test support. The include below brings in the generated meta-object
// code, which a class with Q_OBJECT needs when it is defined in a source file and not in a header.
VARNELO_QTEST(OrderScreensTest)
#include "order_screens_test.moc"
