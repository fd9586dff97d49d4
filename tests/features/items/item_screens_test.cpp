/*
 * Tests the item form, the item list, the groups page and the units page one screen at a time,
 * without a navigator. Host supplies the temporary database, the signed-in user, a fixed clock and
 * a window with a message bar; Form wraps one item form and records what its callbacks report. A
 * test usually writes rows directly, acts on the widgets, then compares both the screen and the
 * stored rows. Saves and reads finish on a worker, so results are polled, and the worker is
 * drained before a check that nothing was written.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/items/item_form_screen.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_list_screen.h"
#include "features/items/unit_list_screen.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

using testsupport::child;

// A company with its units, a signed-in user and a window with a message bar to host one screen.
struct Host
{
    // Declared first because the context is built from its database, and therefore destroyed last,
    // after the window and the screens in it.
    testsupport::TempDatabase temp;
    // The added milliseconds move the clock to 2 June 2025, 20:17:36.789. A round time would give
    // generated barcodes that end in 000; this one makes them end in 789.
    testsupport::TestCompanyContext context{temp.db(),
                                            QDateTime(QDate(2025, 6, 1), QTime(10, 0, 0, 0)).addMSecs(123456789)};
    testsupport::FakeClock &clock = context.fakeClock;
    auth::CurrentUser &user = context.user;
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    MessageBar *bar = new MessageBar(&window);
    bool closed = false;

    // Writes the units before any screen exists, so that pickers have something to list. The
    // default role may change items; tests of the read-only state pass viewer.
    explicit Host(const QString &role = "cashier")
    {
        temp.sync([&](sql::Executor &ex) { ensureUnits(ex, temp.db()); });
        context.signIn(role);
        layout->addWidget(bar);
        window.resize(900, 800);
    }
    AppDatabase &db() { return temp.db(); }
    // Puts the screen above the message bar and gives it all the spare height. The layout makes
    // the screen a child of the window, which then owns it. A second screen shown in the same host
    // goes above the first, and both stay alive.
    void show(QWidget *screen)
    {
        layout->insertWidget(0, screen, 1);
        window.show();
    }
    // The interval of the timer inside the bar, in milliseconds, which is how long the latest
    // message stays.
    int barDuration() const { return bar->findChild<QTimer *>()->interval(); }
    template <class F> auto sync(F f) { return temp.sync(std::move(f)); }
    // Inserts the row directly, without the form's checks and defaults, so a test can start from a
    // state the form might not produce.
    int64_t item(const QString &name, ItemsChanges rest = {})
    {
        return sync([&](sql::Executor &ex) { return db().items().insert(ex, ItemsChanges::insert(name, rest)); });
    }
    std::optional<Item> stored(int64_t id)
    {
        return sync([&](sql::Executor &ex) { return db().items().byId(ex, id); });
    }
    int64_t count(const char *table)
    {
        // A table name cannot be bound as an SQL parameter, so it is joined into the text; callers
        // pass fixed names.
        return sync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar(std::string("SELECT COUNT(*) FROM ") + table));
        });
    }
    // A renamed table fails every read of it, as a damaged or locked file would.
    void renameTable(const QString &from, const QString &to)
    {
        sync([&](sql::Executor &ex) { ex.execute(("ALTER TABLE " + from + " RENAME TO " + to).toStdString()); });
    }
    // The line names no variant, even when the item has sizes or colours. Voucher number and date
    // are the same on each call.
    int64_t sale(int64_t itemId, double qty)
    {
        return sync([&](sql::Executor &ex) {
            const int64_t v = db().vouchers().insert(
                ex, VouchersChanges::insert("sale", 1, QDateTime(QDate(2025, 5, 1), QTime(10, 0)), 0));
            db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, itemId, qty, 1, qty, qty));
            return v;
        });
    }
};

// The item form of one host, new (no id) or editing.
struct Form
{
    Host &host;
    ItemFormScreen *screen;
    // Set by the saved signal and not cleared afterwards, so saveAndWait can be used once per
    // Form; a second call would return at once with the first id.
    std::optional<int64_t> savedId;
    // Stands in for the picker of the item to copy from. While it is empty the pick counts as
    // cancelled.
    std::function<std::optional<int64_t>(const std::vector<Item> &)> copySource;
    // One entry per barcode label opened, written as name|code.
    QStringList labels;

    // The callbacks hold a pointer to this Form, so it must not be copied or moved, and it has to
    // live for as long as the screen may call back.
    Form(Host &h, std::optional<int64_t> id, const QString &suggested = {}) : host(h)
    {
        ItemFormScreen::Actions actions;
        actions.close = [this] { host.closed = true; };
        actions.openBarcodeLabel = [this](const QString &name, const QString &code) { labels << name + "|" + code; };
        actions.pickCopySource = [this](const std::vector<Item> &items) {
            return copySource ? copySource(items) : std::nullopt;
        };
        screen = new ItemFormScreen(h.context, id, suggested, actions);
        QObject::connect(screen, &ItemFormScreen::saved, screen, [this](qint64 saved) { savedId = saved; });
        h.show(screen);
        // The item and its sizes and colours arrive separately, and draining the worker then lets
        // the remaining reads finish. Without these waits a late answer could fill a field after
        // the test has typed in it.
        QTRY_VERIFY(screen->isLoaded());
        QTRY_VERIFY(screen->variantsLoaded());
        testsupport::drainWorker(h.db());
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(screen, name); }
    QComboBox *box(const char *name) const { return child<QComboBox>(screen, name); }
    QCheckBox *check(const char *name) const { return child<QCheckBox>(screen, name); }
    // Each message label is named after its field with Error added. A hidden label counts as no
    // error, even if it still holds an old text.
    QString error(const char *field) const
    {
        auto *label = child<QLabel>(screen, QString(field) + "Error");
        return label->isVisibleTo(screen) ? label->text() : QString();
    }
    // Sends real key presses, because setting the text in code does not emit textEdited, and that
    // signal is how a line edit tells typing from a value filled in by the program.
    void type(const char *name, const QString &text)
    {
        field(name)->clear();
        QTest::keyClicks(field(name), text);
    }
    void save() { QTest::mouseClick(child<QPushButton>(screen, "saveButton"), Qt::LeftButton); }
    // Clicks a button once the form's layout has given it its size: a part shown late (when the item is read)
    // is laid out at the event loop's next pass, and a click on a button of no height does nothing.
    void click(const char *name)
    {
        // Looked up as QAbstractButton so that it finds push buttons and tool buttons alike.
        auto *button = child<QAbstractButton>(screen, name);
        QTRY_VERIFY(!button->size().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits up to five seconds for the saved signal. A refused save never sends it, so the run
    // stops with the message bar's text, which gives the reason, and the caller does not read an
    // empty id.
    int64_t saveAndWait()
    {
        save();
        if (!QTest::qWaitFor([this] { return savedId.has_value(); }, 5000))
            qFatal("not saved: %s", qPrintable(host.bar->text()));
        return *savedId;
    }
    QStringList entries(const char *name) const
    {
        QStringList out;
        for (int i = 0; i < box(name)->count(); ++i)
            out << box(name)->itemText(i);
        return out;
    }
    // Picks an entry as a user would. setCurrentIndex does not emit activated, the signal Qt keeps
    // for a choice made by the user, so it is sent by hand. A text that is not in the box fails
    // the check and leaves the box as it was.
    void choose(const char *name, const QString &text)
    {
        QComboBox *b = box(name);
        const int index = b->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        b->setCurrentIndex(index);
        emit b->activated(index);
    }
    // With enter false the text stays in the input, as when the user types a last value and goes
    // straight to Save.
    void addChip(const char *input, const QString &text, bool enter = true)
    {
        QTest::keyClicks(field(input), text);
        if (enter)
            QTest::keyClick(field(input), Qt::Key_Return);
    }
};

// Reads the stored openings keyed by colour and size, with a dash where a variant lacks one of
// them, so a test can compare the whole set in one step.
std::map<std::pair<QString, QString>, double> _openings(Host &h, int64_t item)
{
    return h.sync([&](sql::Executor &ex) {
        std::map<std::pair<QString, QString>, double> out;
        for (const ItemVariant &v : itemVariantsFor(ex, h.db(), item))
            out[{v.color.value_or("-"), v.size.value_or("-")}] = v.openingStock;
        return out;
    });
}

// A page of the items area that reads from `table`, opened by `open` (given the id of an item).
struct FailureCase
{
    // Names the case in a failure message, since all cases run through the same checks.
    const char *page;
    const char *table;
    // Returns the page without showing it; Host::show then hands it to the window.
    std::function<Page *(Host &, int64_t item)> open;
};

} // namespace

// Covers the item form: its defaults and checks, what a save writes, how prices are converted,
// copying lists, and what a viewer may do. Most tests save through one Form and open the stored
// item in another, so that both directions are checked.
class ItemFormTest : public QObject
{
    Q_OBJECT
private slots:
    void aNewItemStartsWithItsDefaultsAndRefusesBadFields()
    {
        Host host;
        // The slabs leave out 18, yet the picker must still offer 18% because a new item starts on
        // that rate.
        host.sync([&](sql::Executor &ex) { saveSetting(ex, host.db(), "gst_rate_slabs", "[0, 5, 12]"); });
        Form form(host, std::nullopt, "Basmati");
        QTRY_COMPARE(form.entries("gstField"), (QStringList{"Exempt (0%)", "5%", "12%", "18%"}));
        QCOMPARE(form.box("gstField")->currentText(), QString("18%"));
        QCOMPARE(form.field("nameField")->text(), QString("Basmati"));
        form.screen->setFocus();
        // focusWidget names the child that would have the focus, so this holds even when the
        // window is not active.
        QCOMPARE(form.screen->focusWidget(), form.field("nameField"));
        QCOMPARE(form.box("unitField")->currentText(), QString("PCS"));
        QCOMPARE(form.entries("unitField").last(), QString("+ Add unit…"));
        QCOMPARE(form.field("openingStockField")->text(), QString("0"));
        QVERIFY(!child<QPushButton>(form.screen, "printLabelButton")->isVisible());
        QVERIFY(!child<QWidget>(form.screen, "variantSection")->isVisible());

        form.field("nameField")->setText("   ");
        form.type("barcodeField", "A*B");
        form.check("bundleSwitch")->setChecked(true);
        // Return in the name field tries to save. All three messages must appear in one go, and
        // the focus goes to the name, the first field at fault.
        QTest::keyClick(form.field("nameField"), Qt::Key_Return);
        QCOMPARE(form.error("nameField"), QString("Name is required"));
        QCOMPARE(form.error("barcodeField"), QString("Use only letters, digits, space, - or ."));
        QCOMPARE(form.error("bundleFactorField"), QString("Enter how many PCS per bundle"));
        QCOMPARE(form.screen->focusWidget(), form.field("nameField"));
        // Lets any queued insert run first; otherwise a count of 0 could just mean that the write
        // was still waiting.
        testsupport::drainWorker(host.db());
        QCOMPARE(host.count("items"), 0);
        // Typing in a field clears its message; generating a code clears the barcode's.
        QTest::keyClicks(form.field("nameField"), "R");
        QCOMPARE(form.error("nameField"), QString());
        QTest::mouseClick(child<QToolButton>(form.screen, "generateBarcodeButton"), Qt::LeftButton);
        QCOMPARE(form.error("barcodeField"), QString());
        // A new item's code is the clock's milliseconds modulo a million, six digits at least.
        const qint64 ms = host.clock.now().toMSecsSinceEpoch() % 1000000;
        // Shorter numbers are padded with zeros on the left: 4567 would give I004567. The value is
        // computed from the clock here because the epoch milliseconds depend on the machine's time
        // zone.
        QCOMPARE(form.field("barcodeField")->text(), QString("I%1").arg(ms, 6, 10, QLatin1Char('0')));
    }

    void savingWritesTheItemWithItsBarcodeAndVariants()
    {
        Host host;
        Form form(host, std::nullopt);
        form.type("nameField", "Kurta");
        form.type("barcodeField", "kurta-01");
        form.check("variantsSwitch")->setChecked(true);
        QVERIFY(child<QWidget>(form.screen, "variantSection")->isVisible());
        QVERIFY(!child<QWidget>(form.screen, "openingStockField")->isVisible());
        // Spaces around a colour are dropped, letter case makes a different colour, and an exact
        // repeat is ignored. The three entries therefore leave two: Red and red.
        form.addChip("colourInput", " Red ");
        form.addChip("colourInput", "red");
        form.addChip("colourInput", "Red");
        QCOMPARE(form.screen->colours(), (QStringList{"Red", "red"}));
        form.addChip("sizeInput", "M");
        // Typed without Enter: saved all the same.
        form.addChip("sizeInput", "L", false);
        child<QLineEdit>(form.screen, "cell_0_0")->setText("");
        QTest::keyClicks(child<QLineEdit>(form.screen, "cell_0_0"), "1500");
        form.field("minStockField")->setText("3");
        const int64_t id = form.saveAndWait();
        QVERIFY(host.closed);

        const Item item = *host.stored(id);
        QCOMPARE(item.name, QString("Kurta"));
        QVERIFY(item.hasVariants);
        // For an item with variants the stock is opened on the variants, so the item's own figure
        // stays 0 and is not counted twice.
        QCOMPARE(item.openingStock, 0.0);
        QCOMPARE(item.minStock, std::optional<double>(3));
        QCOMPARE(item.gstRate, 18.0);
        QCOMPARE(item.unit, QString("PCS"));
        QCOMPARE(host.sync([&](sql::Executor &ex) { return loadItemBarcodes(ex, host.db()).value(id); }),
                 std::optional<QString>("KURTA-01"));
        // Two colours by two sizes make four variants. The three cells left alone are stored with
        // 0, including those of size L, which was still in its input when the save began.
        const std::map<std::pair<QString, QString>, double> expected{
            {{"Red", "M"}, 1500}, {{"Red", "L"}, 0}, {{"red", "M"}, 0}, {{"red", "L"}, 0}};
        QCOMPARE(_openings(host, id), expected);

        // Reopened after a sale of a variant, with Red removed and saved: every opening stays.
        host.sale(id, 2);
        host.closed = false;
        Form again(host, id);
        QCOMPARE(again.screen->colours(), (QStringList{"Red", "red"}));
        QCOMPARE(again.screen->sizes(), (QStringList{"M", "L"}));
        // The form shows the opening figure, which a sale does not lower, and not the current
        // stock.
        QCOMPARE(child<QLineEdit>(again.screen, "cell_0_0")->text(), QString("1500"));
        QCOMPARE(again.field("barcodeField")->text(), QString("KURTA-01"));
        QTest::mouseClick(child<QToolButton>(again.screen, "colourChip0"), Qt::LeftButton);
        QCOMPARE(again.screen->colours(), QStringList{"red"});
        again.saveAndWait();
        // Taking Red off the list does not delete its variants, so the 1500 opened on Red / M is
        // still there. The next line shows that the list of colours, stored apart from them, did
        // shrink to one.
        QCOMPARE(_openings(host, id), expected);
        QCOMPARE(host.sync([&](sql::Executor &ex) { return itemColorsFor(ex, host.db(), id).size(); }), size_t(1));
    }

    void aBarcodeHeldByAnotherItemStopsTheSave()
    {
        Host host;
        const int64_t rice = host.item("Rice");
        host.sync([&](sql::Executor &ex) { setItemBarcode(ex, host.db(), rice, QString("RICE1")); });
        Form form(host, std::nullopt);
        form.type("nameField", "Dal");
        // Typed in small letters on purpose: codes are turned to capitals, so rice1 must clash
        // with the stored RICE1.
        form.type("barcodeField", "rice1");
        form.save();
        // The clash is found in the database and comes back later, unlike the field checks that
        // answer at once. The button must then be enabled again so the user can correct the code
        // and retry.
        QTRY_COMPARE(form.error("barcodeField"), QString("Already used by Rice"));
        QVERIFY(child<QPushButton>(form.screen, "saveButton")->isEnabled());
        QCOMPARE(host.count("items"), 1);
        QTest::keyClicks(form.field("barcodeField"), "0");
        QCOMPARE(form.error("barcodeField"), QString());

        // Editing Rice itself with its own code is no clash.
        Form own(host, rice);
        QCOMPARE(own.field("barcodeField")->text(), QString("RICE1"));
        own.type("barcodeField", "rice1");
        // The check has to leave out the item being edited, or no item with a barcode could be
        // saved again. The returned id shows that the same row was updated.
        QCOMPARE(own.saveAndWait(), rice);
    }

    void theInclusivePriceIsStoredNetAndShownGross()
    {
        Host host;
        Form form(host, std::nullopt);
        form.type("nameField", "Soap");
        // With the new item's 18% rate the typed 118 includes tax, so 118 / 1.18 = 100 is stored,
        // and reopening shows 100 x 1.18 = 118 again. The unreadable MRP is stored as no value and
        // the untouched purchase price as 0.
        form.type("salePriceField", "118");
        form.check("inclusiveSwitch")->setChecked(true);
        form.type("mrpField", "abc");
        const int64_t id = form.saveAndWait();
        Item soap = *host.stored(id);
        QCOMPARE(soap.salePrice, 100.0);
        QVERIFY(soap.salePriceInclusive);
        QCOMPARE(soap.purchasePrice, 0.0);
        QCOMPARE(soap.mrp, std::nullopt);

        Form again(host, id);
        QCOMPARE(again.field("salePriceField")->text(), QString("118"));
        QVERIFY(again.check("inclusiveSwitch")->isChecked());
        again.saveAndWait();
        QCOMPARE(host.stored(id)->salePrice, 100.0);

        // A stored price whose gross has more decimals than shown is kept exactly on an unchanged save.
        host.sync([&](sql::Executor &ex) { host.db().items().updateById(ex, {.salePrice = 10.123}, id); });
        Form third(host, id);
        // 10.123 x 1.18 = 11.94514 is shown as 11.95. Working back from the shown text would give
        // about 10.127, so a save that did not touch the price must keep the stored number or it
        // would drift with each save.
        QCOMPARE(third.field("salePriceField")->text(), QString("11.95"));
        third.saveAndWait();
        QCOMPARE(host.stored(id)->salePrice, 10.123);

        // At 0 % the typed price is the stored one.
        Form exempt(host, std::nullopt);
        exempt.type("nameField", "Rice");
        exempt.choose("gstField", "Exempt (0%)");
        exempt.type("salePriceField", "55.5");
        exempt.check("inclusiveSwitch")->setChecked(true);
        QCOMPARE(host.stored(exempt.saveAndWait())->salePrice, 55.5);
    }

    void servicesBundlesAndExistingItems()
    {
        Host host;
        // A service keeps no opening stock and no minimum, whatever its hidden fields hold.
        Form service(host, std::nullopt);
        service.type("nameField", "Stitching");
        // The stock fields are filled while still visible; the service switch then hides them with
        // their values inside, which the save has to ignore.
        service.type("openingStockField", "12");
        service.type("minStockField", "2");
        service.check("serviceSwitch")->setChecked(true);
        QVERIFY(!child<QWidget>(service.screen, "variantsSwitch")->isVisible());
        QVERIFY(!service.field("openingStockField")->isVisible());
        // A bundle unit equal to the base unit is no bundle.
        service.check("bundleSwitch")->setChecked(true);
        service.choose("bundleUnitField", "BOX");
        // The base unit is changed after the bundle unit was picked, so the two become equal only
        // at this point. The save must drop the bundle unit together with the factor 12 typed
        // below.
        service.choose("unitField", "BOX");
        service.type("bundleFactorField", "12");
        const Item saved = *host.stored(service.saveAndWait());
        QVERIFY(saved.isService);
        QCOMPARE(saved.openingStock, 0.0);
        QCOMPARE(saved.minStock, std::nullopt);
        QCOMPARE(saved.unit, QString("BOX"));
        QCOMPARE(saved.altUnit, std::nullopt);
        QCOMPARE(saved.altUnitFactor, std::nullopt);

        // An item on a switched-off unit still shows it; ids of a million or more make longer codes; names
        // need not be unique.
        host.sync([&](sql::Executor &ex) { ex.execute("UPDATE units SET active = 0 WHERE code = 'DOZ'"); });
        const int64_t big = host.sync([&](sql::Executor &ex) {
            return host.db().items().insert(ex, ItemsChanges::insert("Stitching", {.id = int64_t(1234567),
                                                                                      .unit = QString("DOZ")}));
        });
        Form edit(host, big);
        QCOMPARE(edit.box("unitField")->currentText(), QString("DOZ"));
        // The switched-off unit is kept just for the item that already uses it as its base unit;
        // it is not offered for a new choice.
        QVERIFY(!edit.entries("bundleUnitField").contains("DOZ"));
        edit.click("generateBarcodeButton");
        // An existing item's code comes from its id and not from the clock. Six digits is the
        // least width, so the seven of 1234567 are kept in full.
        QCOMPARE(edit.field("barcodeField")->text(), QString("I1234567"));
        edit.check("bundleSwitch")->setChecked(true);
        edit.choose("bundleUnitField", "BOX");
        edit.type("bundleFactorField", "12");
        edit.click("printLabelButton");
        // The label opens with the code as it stands in the field, before the item has been saved.
        QCOMPARE(edit.labels, QStringList{"Stitching|I1234567"});
        edit.saveAndWait();
        QCOMPARE(host.stored(big)->altUnit, std::optional<QString>("BOX"));
        QCOMPARE(host.stored(big)->altUnitFactor, std::optional<double>(12));
        // The service and this item are both named Stitching, and the second save must not have
        // been refused or merged with the first.
        QCOMPARE(host.count("items"), 2);

        const int64_t small = host.item("Thread");
        Form forty(host, small);
        forty.click("generateBarcodeButton");
        QCOMPARE(forty.field("barcodeField")->text(), QString("I%1").arg(small, 6, 10, QLatin1Char('0')));
        // With the code removed there is nothing to print: the bar says so for four seconds and
        // the label page is not opened.
        forty.field("barcodeField")->clear();
        forty.click("printLabelButton");
        QCOMPARE(host.bar->text(), QString("Enter a valid barcode first"));
        QCOMPARE(host.barDuration(), 4000);
        QVERIFY(forty.labels.isEmpty());
    }

    // A choice made in a picker is an edit like typing, so leaving asks first; what the books fill in late (an
    // existing item's group and barcode) is none.
    void aChoiceInAPickerIsAnEdit()
    {
        Host host;
        const int64_t id = host.item("Thread", {.unit = QString("PCS")});
        host.sync([&](sql::Executor &ex) {
            const QString cotton = upsertItemGroup(ex, host.db(), host.clock, std::nullopt, "Cotton");
            host.clock.advanceMs(1); // a group's id is the clock's time
            upsertItemGroup(ex, host.db(), host.clock, std::nullopt, "Silk");
            setItemGroup(ex, host.db(), id, cotton);
            setItemBarcode(ex, host.db(), id, QString("THR-1"));
        });
        // The group picker appears twice, because moving to another group and leaving groups
        // altogether are separate choices.
        const std::vector<std::pair<const char *, QString>> choices = {
            {"unitField", "BOX"}, {"gstField", "5%"}, {"groupField", "Silk"}, {"groupField", "No group"}};
        for (const auto &[picker, choice] : choices) {
            // Each choice gets a fresh form, since a form already marked as edited could not show
            // that the next choice marks it too.
            Form form(host, id);
            QTRY_COMPARE(form.box("groupField")->currentText(), QString("Cotton"));
            QCOMPARE(form.field("barcodeField")->text(), QString("THR-1"));
            QVERIFY2(!form.screen->isEdited(), picker);
            form.choose(picker, choice);
            QVERIFY2(form.screen->isEdited(), picker);
            // The window would keep the screen after this Form goes out of scope, with callbacks
            // that still point to it, so the screen is deleted here.
            delete form.screen;
        }
    }

    void copyingListsFromAnotherItem()
    {
        Host host;
        Form first(host, std::nullopt);
        first.check("variantsSwitch")->setChecked(true);
        // No stored item has sizes or colours yet, so the button answers with a message.
        QTest::mouseClick(child<QPushButton>(first.screen, "copyListsButton"), Qt::LeftButton);
        QTRY_COMPARE(host.bar->text(), QString("No other size/colour item to copy from yet"));

        const int64_t tee = host.item("Tee", {.hasVariants = true});
        host.sync([&](sql::Executor &ex) {
            setItemColors(ex, host.db(), tee, {"Blue", "Black"});
            setItemSizes(ex, host.db(), tee, {"S", "M"});
            setItemVariantOpeningStock(ex, host.db(), tee, QString("Blue"), QString("S"), 40);
        });
        first.addChip("colourInput", "Blue");
        first.addChip("sizeInput", "M");
        child<QLineEdit>(first.screen, "cell_0_0")->setText("7");
        // setText does not emit textEdited, so the signal is sent by hand to make the 7 count as
        // typed by the user.
        emit child<QLineEdit>(first.screen, "cell_0_0")->textEdited("7");
        QStringList offered;
        // Notes which items the form offers before picking one, so the test can see the choice as
        // well as its result.
        first.copySource = [&](const std::vector<Item> &items) -> std::optional<int64_t> {
            for (const Item &i : items)
                offered << i.name;
            return tee;
        };
        QTest::mouseClick(child<QPushButton>(first.screen, "copyListsButton"), Qt::LeftButton);
        // The copied lists replace the form's own and keep the order of the source, so M moves
        // from first place to second.
        QTRY_COMPARE(first.screen->colours(), (QStringList{"Blue", "Black"}));
        QCOMPARE(offered, QStringList{"Tee"});
        QCOMPARE(first.screen->sizes(), (QStringList{"S", "M"}));
        // Blue / M keeps what was typed; the other cells start at 0, not at Tee's openings.
        QCOMPARE(first.screen->cells().value(ItemFormScreen::_cellKey("Blue", "M")), QString("7"));
        QCOMPARE(first.screen->cells().value(ItemFormScreen::_cellKey("Blue", "S")), QString("0"));
    }

    void sizesOnlyColoursOnlyAndNeither()
    {
        Host host;
        Form form(host, std::nullopt);
        form.check("variantsSwitch")->setChecked(true);
        // With neither a size nor a colour there is nothing to open stock on, so the grid stays
        // hidden.
        QVERIFY(!child<QWidget>(form.screen, "openingGrid")->isVisible());
        form.addChip("sizeInput", "S");
        // One list is enough: a size without any colour still gets its own cell, and so does a
        // colour without any size further down.
        QVERIFY(form.screen->cells().contains(ItemFormScreen::_cellKey("", "S")));
        QTest::mouseClick(child<QToolButton>(form.screen, "sizeChip0"), Qt::LeftButton);
        form.addChip("colourInput", "Red");
        QVERIFY(form.screen->cells().contains(ItemFormScreen::_cellKey("Red", "")));
        // With colours alone there are no sizes to head the columns, so the first label in the
        // table is the heading of the single quantity column.
        QCOMPARE(child<QFrame>(form.screen, "openingGridTable")->findChildren<QLabel *>().first()->text(), QString("Qty"));
    }

    void aViewerReadsAndAFailedSaveSaysSo()
    {
        Host host("viewer");
        const int64_t rice = host.item("Rice");
        Form view(host, rice);
        QVERIFY(!child<QPushButton>(view.screen, "saveButton")->isVisible());
        QVERIFY(child<QLabel>(view.screen, "readOnlyNote")->isVisible());
        QVERIFY(!view.field("nameField")->isEnabled());
        // Called directly because the button is hidden from a viewer; the method has to check the
        // role itself.
        view.screen->_save();
        QCOMPARE(host.bar->text(), QString("Only an owner or a cashier can change items and units"));

        // The role changes while the form is open, and the fields must follow without the form
        // being opened again.
        host.context.signIn("owner");
        QVERIFY(view.field("nameField")->isEnabled());
        // The trigger makes SQLite refuse every update of an item while reads still work, so the
        // failure comes from the save itself.
        host.sync([&](sql::Executor &ex) {
            ex.execute("CREATE TRIGGER refuse BEFORE UPDATE ON items BEGIN SELECT RAISE(ABORT, 'refused'); END");
        });
        view.type("nameField", "Rice 2");
        view.save();
        QTRY_VERIFY(host.bar->text().startsWith("Could not save: "));
        // After a failure the button is back in its normal state and the form stays open, so what
        // was typed is not lost and can be saved again.
        QVERIFY(child<QPushButton>(view.screen, "saveButton")->isEnabled());
        QCOMPARE(child<QPushButton>(view.screen, "saveButton")->text(), QString("Save Item"));
        QVERIFY(!host.closed);
        QCOMPARE(host.stored(rice)->name, QString("Rice"));
    }
};

VARNELO_QTEST(ItemFormTest)

class ItemListTest : public QObject
{
    Q_OBJECT
private slots:
    // Low means at or below the minimum: 5 against 5 is marked, 5.001 against 5 is not, and Salt
    // has no minimum, so it is not marked at all. The names are chosen to show that sorting
    // ignores case, since capitals first would put dal after Salt.
    void rowsSearchGroupsAndTheLowStockMark()
    {
        Host host;
        const int64_t rice = host.item("Basmati RICE", {.openingStock = 5.0, .minStock = 5.0});
        const int64_t dal = host.item("dal", {.openingStock = 5.001, .minStock = 5.0});
        const int64_t salt = host.item("Salt", {.openingStock = 1.0});
        std::optional<int64_t> opened;
        ItemListScreen::Actions actions;
        // The form opens without an id for a new item; -1 keeps that apart from no call having
        // been made.
        actions.openForm = [&](std::optional<int64_t> id) { opened = id.value_or(-1); };
        auto *screen = new ItemListScreen(host.context, actions);
        host.show(screen);
        ItemListModel *model = screen->model();
        QTRY_VERIFY(model->stockKnown() && model->rowCount() == 3);
        QCOMPARE(model->displayAt(0).name, QString("Basmati RICE"));
        QCOMPARE(model->displayAt(1).name, QString("dal"));
        QCOMPARE(model->displayAt(0).subtitle, QString("Stock: 5 PCS"));
        QVERIFY(model->displayAt(0).low);
        QVERIFY(!model->displayAt(1).low);
        QVERIFY(!model->displayAt(2).low);
        QVERIFY(!child<QWidget>(screen, "groupChips")->isVisible());

        // The spaces around the query are dropped and case is ignored, so it finds RICE.
        QTest::keyClicks(child<QLineEdit>(screen, "searchField"), "  rice ");
        QTRY_COMPARE(model->rowCount(), 1);
        QCOMPARE(model->displayAt(0).id, rice);
        child<QLineEdit>(screen, "searchField")->setText("zzz");
        QTRY_COMPARE(child<QLabel>(screen, "emptyText")->text(), QString("No item matches this filter"));
        child<QLineEdit>(screen, "searchField")->clear();

        // Groups: chips appear; "No group" is the items without an entry.
        host.sync([&](sql::Executor &ex) {
            const QString food = upsertItemGroup(ex, host.db(), host.clock, std::nullopt, "Food");
            setItemGroup(ex, host.db(), rice, food);
            // Points dal to a group that does not exist. Its row then shows no group name, yet the
            // No group filter leaves it out, because it does have an entry.
            setItemGroup(ex, host.db(), dal, QString("gone"));
        });
        QTRY_VERIFY(child<QWidget>(screen, "groupChips")->isVisible());
        QTRY_COMPARE(model->displayAt(0).subtitle, QString("Stock: 5 PCS · Food"));
        QCOMPARE(model->displayAt(1).subtitle, QString("Stock: 5.001 PCS"));
        QTest::mouseClick(child<QPushButton>(screen, "chipNoGroup"), Qt::LeftButton);
        QTRY_COMPARE(model->rowCount(), 1);
        QCOMPARE(model->displayAt(0).id, salt);
        QTest::mouseClick(child<QPushButton>(screen, "chipGroup0"), Qt::LeftButton);
        QTRY_COMPARE(model->displayAt(0).id, rice);
        QTest::mouseClick(child<QPushButton>(screen, "chipGroup0"), Qt::LeftButton);
        // Clicking the active chip again keeps it on; the way back to the full list is the All
        // chip.
        QVERIFY(child<QPushButton>(screen, "chipGroup0")->isChecked());
        QTest::mouseClick(child<QPushButton>(screen, "chipAll"), Qt::LeftButton);
        QTRY_COMPARE(model->rowCount(), 3);

        // A row opens the form; a new stock figure replaces the row's line without a reset.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        host.sale(salt, 4);
        QTRY_COMPARE(model->displayAt(2).subtitle, QString("Stock: -3 PCS"));
        // Stock may fall below zero: 1 - 4 = -3. The row must be changed in place, because a model
        // reset would make the view drop its selection and current row.
        QCOMPARE(resets.count(), 0);
        QListView *list = screen->list();
        // A point near the row's left edge, so that the click lands on the row itself and not on
        // one of its actions.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1)).topLeft() + QPoint(20, 10));
        QCOMPARE(opened, std::optional<int64_t>(dal));
    }

    void deletingAndTheVariantBreakdown()
    {
        Host host;
        const int64_t used = host.item("Used");
        const int64_t tee = host.item("Tee", {.unit = QString("PRS"), .hasVariants = true});
        host.sale(used, 1);
        host.sync([&](sql::Executor &ex) {
            setItemColors(ex, host.db(), tee, {"Red", "Blue"});
            // Opens 4 on Red without a size, and leaves Blue with no opening at all.
            setItemVariantOpeningStock(ex, host.db(), tee, QString("Red"), std::nullopt, 4);
        });
        auto *screen = new ItemListScreen(host.context, {});
        host.show(screen);
        QTRY_VERIFY(screen->model()->stockKnown() && screen->model()->rowCount() == 2);

        // Has to be called before the action that opens the dialog, because the dialog blocks the
        // caller in its own event loop. The timer fires inside that loop and clicks the button; if
        // no dialog is open it does nothing.
        const auto answer = [](const char *button) {
            QTimer::singleShot(0, [button] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
            });
        };
        answer("confirmButton");
        screen->_delete(used);
        // The bills are checked after the user has confirmed, and the sale made above keeps the
        // item. The reason stays on the bar for six seconds, against two for a plain deletion.
        QTRY_VERIFY(host.bar->text().startsWith("Used appears on 1 bill(s), so it cannot be deleted"));
        QCOMPARE(host.barDuration(), 6000);
        answer("cancelButton");
        screen->_delete(tee);
        // After a cancel nothing should be queued; draining first makes the count below show that.
        testsupport::drainWorker(host.db());
        QCOMPARE(host.count("items"), 2);

        screen->_showVariantBreakdown(tee);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>("variantBreakdownDialog")));
        QCOMPARE(dialog->windowTitle(), QString("Tee — stock by size & colour"));
        auto *table = child<QTableWidget>(dialog, "variantStockTable");
        // Tee has colours but no sizes, so the table has a single column headed by the item's unit
        // and one row per colour in list order: 4 for Red and 0 for Blue.
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("PRS"));
        QCOMPARE(table->item(0, 0)->text(), QString("4"));
        QCOMPARE(table->item(1, 0)->text(), QString("0"));
        dialog->close();

        answer("confirmButton");
        screen->_delete(tee);
        QTRY_COMPARE(host.bar->text(), QString("Tee deleted"));
        QCOMPARE(host.barDuration(), 2000);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
    }

    void aViewerCannotAddOrDelete()
    {
        Host host("viewer");
        const int64_t rice = host.item("Rice");
        auto *screen = new ItemListScreen(host.context, {});
        host.show(screen);
        QTRY_COMPARE(screen->model()->rowCount(), 1);
        QVERIFY(!child<QPushButton>(screen, "addItemButton")->isVisible());
        QVERIFY(child<QLabel>(screen, "readOnlyNote")->isVisible());
        // No answer is scheduled here, so the refusal must come before the question; a dialog
        // would block the test.
        screen->_delete(rice);
        QCOMPARE(host.bar->text(), QString("Only an owner or a cashier can change items and units"));
        QCOMPARE(host.count("items"), 1);
    }

    void anEmptyBook()
    {
        Host host;
        auto *screen = new ItemListScreen(host.context, {});
        host.show(screen);
        QTRY_COMPARE(child<QLabel>(screen, "emptyText")->text(), QString("No items yet"));
    }
};

VARNELO_QTEST(ItemListTest)

class ItemGroupsTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows two groups through the page: made with the same name, counted, one renamed and then
    // deleted. The counts and the item map are checked along the way, because deleting a group
    // must not touch its items.
    void addingRenamingCountingAndDeleting()
    {
        Host host;
        auto *screen = new ItemGroupsScreen(host.context, [&] { host.closed = true; });
        host.show(screen);
        QTRY_VERIFY(child<QLabel>(screen, "emptyText")->isVisible());
        QCOMPARE(child<QLabel>(screen, "emptyText")->text(), QString("No groups added yet"));

        // Only spaces: nothing saved, nothing returned.
        bool answered = false;
        auto *blank = showItemGroupEditor(screen, host.db(), host.user, host.clock, std::nullopt,
                                          [&](const QString &) { answered = true; });
        QCOMPARE(blank->windowTitle(), QString("New group"));
        QTest::keyClicks(blank->nameField(), "   ");
        QTest::keyClick(blank->nameField(), Qt::Key_Return);
        QVERIFY(blank->isVisible()); // Enter does not save
        QTest::mouseClick(child<QPushButton>(blank, "saveButton"), Qt::LeftButton);
        testsupport::drainWorker(host.db());
        QVERIFY(!answered);
        QCOMPARE(host.sync([&](sql::Executor &ex) { return loadItemGroups(ex, host.db()).size(); }), size_t(0));

        QString firstId;
        // Two groups may share a name, as the id tells them apart. The lambda keeps the first id
        // it is given and ignores the second.
        for (const char *name : {"Food", "Food"}) {
            auto *editor = showItemGroupEditor(screen, host.db(), host.user, host.clock, std::nullopt,
                                               [&](const QString &id) { firstId = firstId.isEmpty() ? id : firstId; });
            QTest::keyClicks(editor->nameField(), name);
            QTest::mouseClick(child<QPushButton>(editor, "saveButton"), Qt::LeftButton);
            testsupport::drainWorker(host.db());
            // Moves the clock after the save has finished, so the second group gets an id of its
            // own.
            host.clock.advanceMs(1);
        }
        QTRY_VERIFY(!firstId.isEmpty());
        const auto groups = host.sync([&](sql::Executor &ex) { return loadItemGroups(ex, host.db()); });
        QCOMPARE(groups.size(), size_t(2));
        const int64_t a = host.item("A"), b = host.item("B"), c = host.item("C");
        host.sync([&](sql::Executor &ex) {
            setItemGroup(ex, host.db(), a, groups[0].id);
            setItemGroup(ex, host.db(), b, groups[0].id);
            setItemGroup(ex, host.db(), c, groups[1].id);
        });
        QTRY_COMPARE(child<QLabel>(child<QWidget>(screen, "groupCard0"), "groupCount")->text(), QString("2 item(s)"));
        QCOMPARE(child<QLabel>(child<QWidget>(screen, "groupCard1"), "groupCount")->text(), QString("1 item(s)"));

        // Renaming keeps the place and the items.
        auto *rename = showItemGroupEditor(screen, host.db(), host.user, host.clock, groups[0]);
        QCOMPARE(rename->windowTitle(), QString("Edit group"));
        rename->nameField()->setText("Grocery");
        QTest::mouseClick(child<QPushButton>(rename, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(child<QLabel>(child<QWidget>(screen, "groupCard0"), "groupName")->text(), QString("Grocery"));
        QCOMPARE(child<QLabel>(child<QWidget>(screen, "groupCard0"), "groupCount")->text(), QString("2 item(s)"));

        // Deleting asks first; the items stay, without a group.
        QString asked;
        // Set up before _delete, which blocks until its question is answered. The title is noted
        // first, because the dialog is gone after the click.
        QTimer::singleShot(0, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                asked = dialog->windowTitle();
                QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
            }
        });
        screen->_delete({groups[0].id, "Grocery"});
        QCOMPARE(asked, QString("Delete \"Grocery\"?"));
        // With one group left its card takes index 0, so the card at index 1 must disappear.
        QTRY_VERIFY(!screen->findChild<QWidget *>("groupCard1"));
        QCOMPARE(host.count("items"), 3);
        const ItemIdMap map = host.sync([&](sql::Executor &ex) { return loadItemGroupMap(ex, host.db()); });
        // The entries of A and B go with their group, which leaves them without one, while C keeps
        // its own.
        QCOMPARE(map.size(), size_t(1));
        QCOMPARE(map.value(c), std::optional<QString>(groups[1].id));
    }

    void aViewerSeesTheGroupsReadOnly()
    {
        Host host("viewer");
        host.sync([&](sql::Executor &ex) { upsertItemGroup(ex, host.db(), host.clock, std::nullopt, "Food"); });
        auto *screen = new ItemGroupsScreen(host.context);
        host.show(screen);
        QTRY_VERIFY(screen->findChild<QWidget *>("groupCard0"));
        QVERIFY(!child<QPushButton>(screen, "addGroupButton")->isVisible());
        QVERIFY(!child<QToolButton>(screen, "deleteGroupButton")->isVisible());
        // The id matches no group, and the answer is still the one about the role, so the role is
        // checked first.
        screen->_delete({"x", "Food"});
        QCOMPARE(host.bar->text(), QString("Only an owner or a cashier can change items and units"));
    }
};

VARNELO_QTEST(ItemGroupsTest)

// The pages of the items area say a read that failed, with Retry, and show what they read once it works.
class ItemPagesFailureTest : public QObject
{
    Q_OBJECT
private slots:
    void aFailedReadIsSaidWithRetry()
    {
        // Each page is paired with a table it cannot do without. Groups are kept in the settings
        // table, so that is the one hidden for their page.
        const std::vector<FailureCase> cases{
            {"item form", "items", [](Host &h, int64_t id) -> Page * { return new ItemFormScreen(h.context, id, {}, {}); }},
            {"item list", "items", [](Host &h, int64_t) -> Page * { return new ItemListScreen(h.context, {}); }},
            {"item groups", "app_settings", [](Host &h, int64_t) -> Page * { return new ItemGroupsScreen(h.context); }},
            {"units", "units", [](Host &h, int64_t) -> Page * { return new UnitListScreen(h.context); }},
        };
        for (const FailureCase &c : cases) {
            // A new host for each case, so a table renamed in one cannot affect the next.
            Host host;
            const int64_t rice = host.item("Rice");
            // Renamed after the item is inserted and before the page is made, so the page's very
            // first read is the one that fails.
            host.renameTable(c.table, "hidden");
            Page *page = c.open(host, rice);
            host.show(page);
            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), c.page);
            auto *retry = child<QPushButton>(page, "retryButton");
            QVERIFY2(retry->isVisible(), c.page);
            // With the table back under its name the same page must recover through Retry, without
            // being opened again.
            host.renameTable("hidden", c.table);
            retry->click();
            QTRY_COMPARE(page->state(), Page::State::content);
        }

        // An item gone before its form could read it is said so.
        Host host;
        // The host has no items, so id 404 finds no row. The read itself succeeds here, and the
        // page must tell a missing item from a failed read.
        auto *gone = new ItemFormScreen(host.context, 404, {}, {});
        host.show(gone);
        QTRY_COMPARE(gone->stateText(), QString("That item no longer exists"));
    }
};

VARNELO_QTEST(ItemPagesFailureTest)
#include "item_screens_test.moc"
