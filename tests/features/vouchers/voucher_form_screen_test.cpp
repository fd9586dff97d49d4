// The invoice form driven by its widgets' object names in a company window: a new sale with a scanned item,
// a party from the search sheet, a Split payment, the save and the preview; then reopening and editing it.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/common/page.h"
#include "features/common/search_sheet.h"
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

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// One company in a window with its navigator and message bar, an owner signed in, two items (one with a
// barcode) and a customer.
struct Window : testsupport::CompanyWindow
{
    // The base class opens the window with a stored user; the body then seeds the books in one
    // synchronous job, so a test can use the rows and the four ids as soon as its Window exists.
    Window() : CompanyWindow({.storedUser = true, .size = QSize(1100, 900)})
    {
        // The first load of the settings has ended before anything is written, so the seed below
        // cannot run in the middle of it.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        db().runSync([&](sql::Executor &ex) {
            // This comes first because the seed ends by looking up the cash and bank accounts by
            // their system_key; std::get throws if a lookup does not give an integer.
            ensureAccountingReady(ex, db());
            // The customer below has the same state code, 27, and that match is why the form calls
            // the sale a local supply with CGST and SGST.
            saveSetting(ex, db(), "state_code", "27");
            // Both first-time tips are marked as seen, so an ordinary test opens the form without
            // one. A test about the tips deletes these two settings again before it opens a page.
            for (const auto &[key, value] : {std::pair{"tip_seen_new_sale", "1"}, std::pair{"tip_seen_new_purchase", "1"}})
                saveSetting(ex, db(), key, value);
            // Round figures make the totals easy to follow: two Teas are 2 × 1000 = 2000, GST at
            // 18% adds 360, and the form shows 2360. The code "T1" and the barcode "8901" are
            // separate keys, one typed in the item search and the other scanned.
            ItemsChanges tea = ItemsChanges::insert("Tea");
            tea.salePrice = 1000.0;
            tea.gstRate = 18.0;
            tea.code = std::optional<QString>("T1");
            teaId = db().items().insert(ex, tea);
            setItemBarcode(ex, db(), teaId, QString("8901"));
            // A second item without a barcode gives the item search something to leave out: "t1"
            // must find Tea and not Soap.
            testsupport::insertItem(ex, db(), "Soap", 10.0, 5.0);
            PartiesChanges asha = PartiesChanges::insert("Asha Traders");
            asha.type = QString("customer");
            asha.stateCode = std::optional<QString>("27");
            asha.phone = std::optional<QString>("98450 00000");
            customerId = db().parties().insert(ex, asha);
            cashId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
            bankId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'bank'"));
        });
    }
    // A derived destructor runs before the base's members go, so the pages, which were built on
    // references to the scope and the navigator, are closed while both still exist.
    ~Window() { navigator->closeAll(); }

    // Looks below the top page only, and findChild does not match that page itself. The result is
    // null without a page or a match, so a test that waits for a widget to be created checks the
    // pointer before it uses it.
    template <class W = QWidget> W *find(const QString &name) const
    {
        QWidget *top = navigator->top();
        return top ? top->findChild<W *>(name) : nullptr;
    }
    // A text of the form's line in `row` as its list shows it: the card's title, or `role`'s; empty without one.
    QString lineText(int row, int role = Qt::DisplayRole) const
    {
        // The row count is checked first so that a test can poll for a line still on its way:
        // until the row exists the text is empty and the comparison simply tries again.
        const auto *list = find<InvoiceLinesView>("lineList");
        return list && row < list->model()->rowCount() ? list->model()->index(row, 0).data(role).toString() : QString();
    }
    // The form may stand inside the top page or be the top page itself, as when a test pushes its
    // own VoucherFormScreen. The children are searched first, then the page is cast; null means
    // neither held.
    VoucherFormScreen *form() const
    {
        QWidget *top = navigator->top();
        return top ? top->findChild<VoucherFormScreen *>() ? top->findChild<VoucherFormScreen *>()
                                                            : qobject_cast<VoucherFormScreen *>(top)
                   : nullptr;
    }
    // The sheet is a top-level window, so find(), which searches under the top page, would miss
    // it. Hidden sheets are passed over, so null also means that the sheet has closed.
    static SearchSheet *sheet()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<SearchSheet *>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    // Finds a visible top-level window by object name. Null serves both waits: for a dialog to
    // appear, and for it to be gone after OK.
    static QDialog *dialog(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return qobject_cast<QDialog *>(w);
        return nullptr;
    }
    // Hides a table from the company's reads (and brings it back), so a read fails as a damaged file's would.
    void breakTable(const QString &table, bool broken)
    {
        // With `broken` true, "accounts" becomes "accounts_hidden"; with false the name goes back.
        // The rows stay in the renamed table, so a later read finds them unchanged. Calls must
        // come in pairs, as a second rename in the same direction would find no table of the old
        // name.
        const QString hidden = table + QStringLiteral("_hidden");
        db().runSync([&](sql::Executor &ex) {
            ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                           .arg(broken ? table : hidden, broken ? hidden : table)
                           .toStdString());
        });
    }
    static void type(QLineEdit *field, const QString &text)
    {
        // Selecting everything makes the first key replace the old text, and real key events pass
        // through the field's validation and edit signals as a user's would. An empty `text` sends
        // no key, so it does not clear the field.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // `count` items, "Item 1" on, each with its barcode ("7001" on); their names.
    QStringList addItems(int count)
    {
        // Item i costs 10 × i at 18% and has the barcode 7000 + i, so "Item 3" costs 30 and scans
        // as "7003". Numbering starts at 1 on each call, so a second call in the same window would
        // repeat names and barcodes.
        QStringList names;
        db().runSync([&](sql::Executor &ex) {
            for (int i = 1; i <= count; ++i) {
                names << QStringLiteral("Item %1").arg(i);
                setItemBarcode(ex, db(), testsupport::insertItem(ex, db(), names.back(), 10.0 * i, 18.0),
                               QString::number(7000 + i));
            }
        });
        return names;
    }
    // A sale form whose line editor records the lines it was opened on.
    VoucherFormScreen *recordingForm(QStringList *opened)
    {
        VoucherFormDialogs dialogs;
        dialogs.editLine = [opened](QWidget *, const FormLine &line, const StockBadge &, bool,
                                    std::function<void(const std::optional<LineEditor> &)> done) {
            *opened << line.item.name;
            done(std::nullopt);
        };
        // The close callback needs the form's address, which is not known until the constructor
        // has returned, and a local variable would be gone once this method returns. The shared
        // holder outlives both: it is filled by the assignment and read when the form asks to
        // close.
        auto page = std::make_shared<VoucherFormScreen *>(nullptr);
        *page = new VoucherFormScreen(*scope, *navigator, "sale", std::nullopt, std::nullopt,
                                      [this, page] { navigator->close(*page); }, dialogs);
        navigator->push(*page);
        return *page;
    }
    // A sale form as recordingForm makes it, with a line of each of `count` items ("Item 1" on) scanned in.
    VoucherFormScreen *formWithLines(int count, QStringList *opened)
    {
        addItems(count);
        VoucherFormScreen *form = recordingForm(opened);
        // A scan is answered later, so each one waits for its line before the next is sent. That
        // keeps the lines in item order: row 0 is "Item 1", row 1 is "Item 2". The barcodes
        // differ, so every scan adds a line instead of raising a quantity.
        for (int i = 1; i <= count; ++i) {
            form->addByBarcode(QString::number(7000 + i));
            testsupport::waitUntil([form, i] { return form->form().lines.size() == size_t(i); });
        }
        return form;
    }
    // Where `w` stands in the form's scrolled view; whether it stands wholly in it.
    QRect inFormView(QWidget *w) const
    {
        // The position is relative to the visible part of the page, so a negative top means that
        // the widget starts above it: a top of -120 has its first 120 pixels scrolled out of
        // sight.
        auto *scroll = find<QScrollArea>("formScroll");
        return QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    }
    bool wholeInFormView(QWidget *w) const
    {
        // The whole rectangle must fit; a widget cut off at one edge does not count as in view.
        return find<QScrollArea>("formScroll")->viewport()->rect().contains(inFormView(w));
    }
    // Counts vouchers of every type, so zero proves that no key or click saved anything at all.
    int64_t vouchers()
    {
        return db().runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers")); });
    }

    // Row ids, zero until the constructor's seed has filled them.
    int64_t teaId = 0, customerId = 0, cashId = 0, bankId = 0;
};

} // namespace

// Qt Test runs each private slot as a test of its own. Those that need a company build a fresh
// Window with its own seed, so they do not lean on rows left by another and can be run alone.
class VoucherFormScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // One voucher is followed from an empty form to its audit entry, so each stage needs the one
    // before it. The figure to keep in mind is 2360: two Teas at 1000 plus 18% GST.
    void newSaleWithAScanSplitAndSaveThenEdit()
    {
        Window w;
        w.navigator->open(route::VoucherForm{.type = "sale"});
        QTRY_VERIFY(w.form());
        QCOMPARE(w.find<QLabel>("formTitle")->text(), QString("New Sale"));
        // The number is waited for because it may arrive after the form shows; it is INV-1 because
        // these books hold no sale yet.
        QTRY_COMPARE(w.find<QLineEdit>("numberField")->text(), QString("INV-1"));
        QVERIFY(w.find<QLineEdit>("numberField")->isReadOnly());
        QVERIFY(!w.find<QWidget>("moneyBlock")->isVisible()); // no lines, no totals
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Cash Sale (no party)"));

        // A scanner types the code and presses Enter; the unknown code is refused with its message.
        QLineEdit *scan = w.find<QLineEdit>("barcodeField");
        Window::type(scan, "nope");
        QTest::keyClick(scan, Qt::Key_Return);
        QTRY_COMPARE(w.bar->text(), QString("No item found for barcode \"nope\""));
        // The spaces around the code must not matter, though the same field has just refused an
        // unknown code.
        Window::type(scan, " 8901 ");
        QTest::keyClick(scan, Qt::Key_Return);
        QTRY_COMPARE(w.lineText(0), QString("Tea"));
        // The field must be empty and still focused after a scan, since a scanner simply types on:
        // the next code goes in without selecting the old text, and leftovers would turn it into
        // "89018901".
        QCOMPARE(scan->text(), QString());
        QVERIFY(scan->hasFocus());
        QTest::keyClicks(scan, "8901");
        QTest::keyClick(scan, Qt::Key_Return);
        // The second scan of the same barcode raises the quantity of the first line to 2 and adds
        // no other line.
        QTRY_COMPARE(w.form()->form().lines.at(0).qty, 2.0);
        QCOMPARE(w.lineText(0, InvoiceLinesModel::subtitleRole), QString::fromUtf8("2 PCS × ₹1,000.00 · GST 18%"));
        QTRY_VERIFY(w.find<QWidget>("moneyBlock")->isVisible());
        QCOMPARE(w.find<QLabel>("total_Total")->text(), QString::fromUtf8("₹2,360.00"));
        QVERIFY(w.find<QLineEdit>("paidField")->isVisible());
        QCOMPARE(w.find<QLabel>("paidHelp")->text(), QString("Received in full — select a customer to leave a balance"));

        // The party from the search sheet.
        QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        SearchSheet *sheet = Window::sheet();
        // The sheet filters as the keys arrive, so its texts are compared straight away without
        // waiting. A search that matches nothing offers to add the typed name instead.
        QTest::keyClicks(sheet->findChild<QLineEdit *>("searchField"), "xyz");
        QCOMPARE(sheet->findChild<QLabel *>("searchEmptyText")->text(), QString("No match for \"xyz\"."));
        QCOMPARE(sheet->findChild<QPushButton *>("searchAddNewEntry")->text(), QString("Add \"xyz\" as a new party"));
        sheet->findChild<QLineEdit *>("searchField")->clear();
        QTest::keyClicks(sheet->findChild<QLineEdit *>("searchField"), "asha");
        auto *list = sheet->findChild<QListView *>("searchList");
        QCOMPARE(list->model()->rowCount(), 1);
        // A list view takes its mouse events on its viewport, and visualRect gives the row in the
        // viewport's coordinates, so the click has to go there and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Asha Traders"));
        // Credit is offered once a party is chosen; until then the sale had to be received in
        // full.
        QTRY_VERIFY(w.find<QWidget>("payMode_credit")->isVisible());
        QCOMPARE(w.find<QLabel>("supplyLine")->text(), QString::fromUtf8("Local supply within Maharashtra — CGST + SGST"));

        // Split: one cash row seeded with the total, then a bank row.
        QTest::mouseClick(w.find<QPushButton>("payMode_combo"), Qt::LeftButton);
        QTRY_VERIFY(w.find<QLineEdit>("splitAmount_0"));
        QCOMPARE(w.find<QLineEdit>("splitAmount_0")->text(), QString("2360.00"));
        Window::type(w.find<QLineEdit>("splitAmount_0"), "1360");
        QTest::mouseClick(w.find<QPushButton>("addSplitRowButton"), Qt::LeftButton);
        QTRY_VERIFY(w.find<QLineEdit>("splitAmount_1"));
        // 1360 + 1100 = 2460 is 100 more than the invoice's 2360, so the note shows at once, and
        // the save that follows is refused with its message.
        Window::type(w.find<QLineEdit>("splitAmount_1"), "1100");
        QCOMPARE(w.find<QLabel>("splitCovered")->text(), QString::fromUtf8("₹2,460.00"));
        QVERIFY(w.find<QLabel>("splitOverNote")->isVisible());
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("The Split lines add up to more than the invoice total"));
        QVERIFY(w.find<QPushButton>("saveButton")->isEnabled()); // a refusal leaves the form as it was
        // 1360 + 1000 meets the total of 2360 exactly, so the note goes and the same button now
        // saves.
        Window::type(w.find<QLineEdit>("splitAmount_1"), "1000");
        QVERIFY(!w.find<QLabel>("splitOverNote")->isVisible());
        Window::type(w.find<QLineEdit>("notesField"), "Diwali order");
        QCOMPARE(w.find<QPushButton>("saveButton")->text(), QString::fromUtf8("Save Sale — ₹2,360.00"));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);

        // The preview replaces the form.
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // A depth of one shows that the preview took the form's place: going back from it cannot
        // return to a form that has already been saved.
        QCOMPARE(w.navigator->depth(), 1);
        // This window has saved one sale, so the highest id is that sale. Everything below, the
        // edit included, works on this id.
        const int64_t id = w.db().runSync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM vouchers WHERE type = 'sale'"));
        });
        const Voucher v = *w.db().runSync([&](sql::Executor &ex) { return voucherById(ex, w.db(), id); });
        QCOMPARE(v.docNo, std::optional<QString>("INV-1"));
        QCOMPARE(v.total, 2360.0);
        QCOMPARE(v.amountPaid, 2360.0);
        QCOMPARE(v.partyId, std::optional<int64_t>(w.customerId));
        QCOMPARE(v.notes, std::optional<QString>("Diwali order"));
        QCOMPARE(v.createdBy, std::optional<int64_t>(w.scope->currentUser().user()->id));
        // The payment lines come back in the order of the form's split rows: cash first, then
        // bank.
        const auto payments = w.db().runSync([&](sql::Executor &ex) { return voucherPaymentLinesFor(ex, w.db(), id); });
        QCOMPARE(payments.size(), size_t(2));
        QCOMPARE(payments[0].accountId, w.cashId);
        QCOMPARE(payments[1].accountId, w.bankId);

        // Reopen and edit: the form loads as saved; a cashier may not save; the owner changes the notes.
        w.navigator->closeAll();
        std::optional<QString> reasonAnswer = QStringLiteral("Customer asked");
        QString reasonTitle;
        VoucherFormDialogs dialogs;
        dialogs.reason = [&](QWidget *, const ReasonPrompt &p) {
            reasonTitle = p.title;
            return reasonAnswer;
        };
        // The pointer is declared before the form is built so that the close callback can capture
        // it by reference; by the time the form asks to close, it holds the form's address. The
        // local lives through the whole test, so no shared holder is needed here.
        VoucherFormScreen *edit = nullptr;
        edit = new VoucherFormScreen(*w.scope, *w.navigator, "sale", id, std::nullopt,
                                           [&w, &edit] { w.navigator->close(edit); }, dialogs);
        w.navigator->push(edit);
        QCOMPARE(edit->findChild<QLabel *>("formTitle")->text(), QString("Edit Sale"));
        QTRY_VERIFY(edit->findChild<QWidget *>("moneyBlock")->isVisible());
        QCOMPARE(edit->findChild<QLineEdit *>("numberField")->text(), QString("INV-1"));
        QVERIFY(edit->findChild<QLineEdit *>("numberField")->isReadOnly());
        QCOMPARE(edit->findChild<QLabel *>("numberHelp")->text(), QString("The number never changes once issued."));
        // "combo" is the stored name of the mode that the chip shows as Split; the two saved
        // payment lines bring it and its rows back.
        QCOMPARE(edit->form().payMode, QString("combo"));
        QCOMPARE(edit->findChild<QLineEdit *>("splitAmount_1")->text(), QString("1000.00"));
        QCOMPARE(edit->findChild<QPushButton *>("saveButton")->text(), QString::fromUtf8("Save changes — ₹2,360.00"));

        // A copy of the signed-in user with only the role changed, so the id stays the same and
        // the refusal can come from the role alone. The same copy is made the owner again below,
        // despite the variable's name.
        AppUser cashier = *w.scope->currentUser().user();
        cashier.role = "cashier";
        w.scope->currentUser().set(cashier);
        QTest::mouseClick(edit->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Only the owner can edit a saved transaction"));
        cashier.role = "owner";
        w.scope->currentUser().set(cashier);

        // With no reason given the save stops, the form stays open and the button works again. The
        // notes typed here stay in the form, which is why the later save stores "Deliver Monday"
        // without typing it a second time.
        reasonAnswer.reset();
        Window::type(edit->findChild<QLineEdit *>("notesField"), "Deliver Monday");
        QTest::mouseClick(edit->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(edit->findChild<QPushButton *>("saveButton")->isEnabled());
        QCOMPARE(reasonTitle, QString("Reason for this edit"));
        QCOMPARE(w.navigator->top(), static_cast<QWidget *>(edit)); // no reason, nothing saved

        reasonAnswer = QStringLiteral("Customer asked");
        // Moving from Split to Cash must also clean up what was stored: the account now stands on
        // the voucher itself, and the two payment lines are gone.
        QTest::mouseClick(edit->findChild<QPushButton *>("payMode_cash"), Qt::LeftButton);
        QTest::mouseClick(edit->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        const Voucher after = *w.db().runSync([&](sql::Executor &ex) { return voucherById(ex, w.db(), id); });
        QCOMPARE(after.notes, std::optional<QString>("Deliver Monday"));
        QCOMPARE(after.paymentAccountId, std::optional<int64_t>(w.cashId));
        QCOMPARE(w.db().runSync([&](sql::Executor &ex) { return voucherPaymentLinesFor(ex, w.db(), id); }).size(),
                 size_t(0));
        const auto audit = w.db().runSync([&](sql::Executor &ex) { return auditLogsFor(ex, w.db(), id); });
        // One entry only: neither the first save, nor the cashier's attempt, nor the one without a
        // reason left any for this voucher. The entry names the notes alone, although the payment
        // mode changed in the same save.
        QCOMPARE(audit.size(), size_t(1));
        QCOMPARE(audit[0].changes, QString(R"({"Notes":{"old":"Diwali order","new":"Deliver Monday"}})"));
    }

    // The first-time tip and the amount's help line say what a bill without its party does: a sale without a
    // customer is received in full; a purchase is saved only once its supplier is chosen.
    void tipAndHelpSayWhatABillWithoutAPartyDoes()
    {
        Window w;
        // The Window has marked both tips as seen, so the marks are removed before any form opens;
        // otherwise no tip would show.
        w.db().runSync([&](sql::Executor &ex) {
            for (const char *key : {"tip_seen_new_sale", "tip_seen_new_purchase"})
                deleteSetting(ex, w.db(), key);
        });
        const struct
        {
            const char *type;
            QString tip;
            QString help;
        } cases[] = {
            {"sale",
             "Leave the customer blank for a quick cash sale, received in full. With a customer, pick Cash or Bank and "
             "enter what they actually paid in \"Received now\" — the rest becomes their balance.",
             "Received in full — select a customer to leave a balance"},
            {"purchase", "Recording a purchase increases your stock and what you owe the supplier.",
             "Leave blank for full credit"},
        };
        // Each form is closed before the next opens, so find() looks at the form of this case. The
        // label is checked for null first because the tip may not have been made yet when the wait
        // begins.
        for (const auto &c : cases) {
            w.navigator->open(route::VoucherForm{.type = c.type});
            QTRY_VERIFY(w.find<QLabel>("tipText") && w.find<QLabel>("tipText")->isVisible());
            QCOMPARE(w.find<QLabel>("tipText")->text(), c.tip);
            QCOMPARE(w.find<QLabel>("paidHelp")->text(), c.help);
            QVERIFY(testsupport::saveScreenshot(&w.window, QStringLiteral("tip_%1.png").arg(c.type)));
            w.navigator->closeAll();
        }
    }

    // The lines are a list for the mouse and the keyboard: a click on a line or on its Edit opens its editor, Enter
    // on the current line does too and saves nothing, Delete (the button or the key) removes the line.
    void theLinesAreEditedAndRemovedFromTheirList()
    {
        Window w;
        // A second scannable item, so that the list has two lines whose names tell which of them
        // was opened or removed.
        w.db().runSync([&](sql::Executor &ex) {
            setItemBarcode(ex, w.db(), testsupport::insertItem(ex, w.db(), "Ink", 40.0, 30.0), QString("4001"));
        });
        QStringList opened;
        VoucherFormDialogs dialogs;
        // Records the item instead of opening the editor, so the order of names in `opened` shows
        // which line each click or key reached.
        dialogs.editLine = [&](QWidget *, const FormLine &line, const StockBadge &, bool,
                               std::function<void(const std::optional<LineEditor> &)> done) {
            opened << line.item.name;
            done(std::nullopt);
        };
        VoucherFormScreen *form = nullptr;
        form = new VoucherFormScreen(*w.scope, *w.navigator, "sale", std::nullopt, std::nullopt,
                                     [&w, &form] { w.navigator->close(form); }, dialogs);
        w.navigator->push(form);
        auto *list = w.find<InvoiceLinesView>("lineList");
        QVERIFY(!list->isVisible());
        // Each scan is waited for before the next, which fixes Tea as row 0 and Ink as row 1; the
        // rows used below rely on that order.
        form->addByBarcode("8901");
        QTRY_COMPARE(w.lineText(0), QString("Tea"));
        form->addByBarcode("4001");
        QTRY_COMPARE(w.lineText(1), QString("Ink"));
        QVERIFY(list->isVisible());

        const auto click = [list](const QPoint &at) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); };
        // A point near the row's top left corner tests a click on the line itself, as opposed to
        // one on its Edit button, which comes next.
        click(list->visualRect(list->model()->index(1, 0)).topLeft() + QPoint(20, 10));
        QTRY_COMPARE(opened, QStringList({"Ink"}));
        click(list->actionRect(0, InvoiceLinesView::editAction).center());
        QTRY_COMPARE(opened, QStringList({"Ink", "Tea"}));
        // The click on Tea's Edit also made row 0 current. Down therefore moves to row 1, and
        // Enter opens Ink: the third name in the list.
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(opened, QStringList({"Ink", "Tea", "Ink"}));
        // Lets any work that Enter may have started come to its end first; without this, a count
        // of zero could merely mean that a save had not finished yet.
        testsupport::settle(w.db());
        QCOMPARE(w.navigator->top(), form);
        const auto vouchers = [](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
        };
        QCOMPARE(w.db().runSync(vouchers), int64_t(0));

        // Ink is still the current line, so the key removes it and leaves Tea as row 0. The Delete
        // button then takes the last line, and the list and the totals hide as on a new form.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(form->form().lines.size(), size_t(1));
        QCOMPARE(w.lineText(0), QString("Tea"));
        click(list->actionRect(0, InvoiceLinesView::deleteAction).center());
        QVERIFY(form->form().lines.empty());
        QVERIFY(!list->isVisible());
        QVERIFY(!w.find<QWidget>("moneyBlock")->isVisible());
    }

    // The lines' Edit and Delete are reached from the keyboard (Right onto them, Enter or Space to press, a button's
    // key, the row's menu) and are push buttons in their row for screen readers; a removed line comes back with
    // Ctrl+Z or the Undo of the message that says it went, where it was.
    void theLinesButtonsAreReachedByKeysAndScreenReadersAndARemovalIsUndone()
    {
        Window w;
        QStringList opened;
        VoucherFormScreen *form = w.formWithLines(3, &opened);
        const QStringList names{"Item 1", "Item 2", "Item 3"};
        QCOMPARE(w.lineText(2), names[2]);
        auto *list = w.find<InvoiceLinesView>("lineList");
        // Reads the names from the form's own lines and not from the list, so removal and undo are
        // checked in the data that would be saved.
        const auto lineNames = [form] {
            QStringList shown;
            for (const FormLine &line : form->form().lines)
                shown << line.item.name;
            return shown;
        };
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        // With no button focused, the first Right goes to Edit and the next to Delete. Enter
        // presses the focused button, so only the first line's editor opens here.
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->focusedButton(), int(InvoiceLinesView::editAction));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(opened, QStringList({"Item 1"}));
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right); // the last button stays
        QCOMPARE(list->focusedButton(), int(InvoiceLinesView::deleteAction));
        QTest::keyClick(list, Qt::Key_Down); // the same button of the next line
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(lineNames(), QStringList({"Item 1", "Item 3"}));
        QCOMPARE(w.bar->text(), QString("Line removed: Item 2"));
        QCOMPARE(list->focusedButton(), int(InvoiceLinesView::noAction)); // back on the row, not on the next Delete
        // The line returns to its old place, between Item 1 and Item 3, and becomes current again;
        // added at the end, it would have changed the order of the bill.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lineNames(), names);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(w.bar->text(), QString("Line put back: Item 2"));

        // The Delete key removes the current line; the message's Undo puts it back; an older message's Undo puts
        // back nothing that Ctrl+Z took back already.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(lineNames(), QStringList({"Item 1", "Item 3"}));
        QTest::mouseClick(w.bar->findChild<QPushButton *>("messageBarAction"), Qt::LeftButton);
        QCOMPARE(lineNames(), names);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier); // nothing left to undo
        QCOMPARE(lineNames(), names);

        // Screen readers: the list of lines, each line an item named by its card, its buttons push buttons.
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(access->role(), QAccessible::List);
        QCOMPARE(access->text(QAccessible::Name), QString("Lines"));
        QCOMPARE(access->childCount(), 3);
        // The third line. Its children are numbered by the list's action values, so the same
        // constants that name a button's rectangle also pick its accessible child.
        QAccessibleInterface *row = access->child(2);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), w.lineText(2, Qt::AccessibleTextRole));
        QCOMPARE(row->childCount(), 2);
        QAccessibleInterface *remove = row->child(InvoiceLinesView::deleteAction);
        QCOMPARE(remove->role(), QAccessible::PushButton);
        QCOMPARE(remove->text(QAccessible::Name), QString("Delete"));
        QCOMPARE(remove->text(QAccessible::Description), QString("Item 3"));
        QCOMPARE(row->child(InvoiceLinesView::editAction)->text(QAccessible::Name), QString("Edit"));
        QCOMPARE(remove->parent(), row);
        QCOMPARE(row->indexOfChild(remove), int(InvoiceLinesView::deleteAction));
        QCOMPARE(access->indexOfChild(row), 2);
        // Accessible rectangles are in screen coordinates, while actionRect is relative to the
        // viewport, hence the mapping before the two centres are compared.
        QCOMPARE(remove->rect().center(),
                 list->viewport()->mapToGlobal(list->actionRect(2, InvoiceLinesView::deleteAction).center()));
        list->setFocus();
        list->setCurrentIndex(list->model()->index(2, 0));
        // Once a button has the focus, a screen reader must be told of the button and not of its
        // row. The pointer comparison also requires the list to hand out the same interface object
        // each time it is asked.
        list->setFocusedButton(InvoiceLinesView::deleteAction);
        QVERIFY(remove->state().focused);
        QVERIFY(!row->state().focused);
        QCOMPARE(access->focusChild(), remove);
        QVERIFY(remove->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // A press through accessibility does what a click does: Item 3 goes and the list reports
        // two children. Pressing a row, as opposed to one of its buttons, opens that line's
        // editor.
        remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(lineNames(), QStringList({"Item 1", "Item 2"}));
        QCOMPARE(access->childCount(), 2);
        access->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(opened, QStringList({"Item 1", "Item 1"}));

        // The current line's menu, from the keyboard: Edit and Delete by name.
        QStringList menu;
        // The menu holds up the key click that opens it until it closes, so its keys have to come
        // from a timer that fires while it is open. If no menu appears, `menu` stays empty and the
        // comparison below fails.
        QTimer::singleShot(0, [&menu] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup)
                return;
            for (QAction *a : popup->actions())
                menu << a->text();
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menu, QStringList({"Edit", "Delete"}));
        // Item 3 was removed while it was current, which left Item 2 as the current line; Down and
        // Enter in the menu choose its first entry, Edit, so "Item 2" is the name added.
        QTRY_COMPARE(opened, QStringList({"Item 1", "Item 1", "Item 2"}));

        testsupport::settle(w.db());
        QCOMPARE(w.vouchers(), int64_t(0));
    }

    // With the page scrolled so the top of the lines is hidden, a click on a line that is not current opens its
    // editor and the page stays still; a press on one line and its release on another opens nothing, and Enter
    // then opens the line the keyboard is on: it never saves.
    void aClickOnALineOfAListScrolledPartlyAwayOpensItsEditor()
    {
        Window w;
        // The window is made low enough for eight lines to need scrolling; at the usual 900 pixels
        // there would be less to hide.
        w.window.resize(1366, 768);
        QStringList opened;
        VoucherFormScreen *form = w.formWithLines(8, &opened);
        QCOMPARE(form->form().lines.size(), size_t(8));
        const auto names = [form](int row) { return form->form().lines.at(size_t(row)).item.name; };
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        testsupport::settle(w.db());
        auto *list = w.find<InvoiceLinesView>("lineList");
        auto *scroll = w.find<QScrollArea>("formScroll");
        // The keyboard starts outside the list, so the click has to bring the focus in, and that
        // change of focus must not scroll the page.
        w.find<QLineEdit>("barcodeField")->setFocus();
        QCOMPARE(list->currentIndex().row(), 0);
        // Adding the list's top to the scroll value would bring it level with the view's edge, and
        // 120 more hides that much of it. With the bar at 0 and the list at 300, the bar goes to
        // 420 and the list's top to -120.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + w.inFormView(list).top() + 120);
        testsupport::settleEvents();
        QVERIFY(w.inFormView(list).top() < -100);
        const int scrolledTo = scroll->verticalScrollBar()->value();
        // A line wholly in view, well below the page's top.
        int row = 0;
        const auto rowInWindow = [&](int r) {
            return list->viewport()->mapTo(&w.window, list->visualRect(list->model()->index(r, 0)).center());
        };
        // Finds the first row whose top is at least 40 pixels below the view's upper edge. The
        // check after the loop needs a row above 0, which shows that some line really is scrolled
        // away, and below 8, which shows that one was found.
        while (row < 8 && list->viewport()->mapTo(scroll->viewport(), list->visualRect(list->model()->index(row, 0)).topLeft()).y() < 40)
            ++row;
        QVERIFY(row > 0 && row < 8);

        // Sent to the window and not to the list, so Qt itself finds the widget under the point,
        // as it does for a real mouse.
        QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, rowInWindow(row));
        QTRY_COMPARE(opened, QStringList({names(row)}));
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolledTo);
        QVERIFY(list->hasFocus());

        w.find<QLineEdit>("barcodeField")->setFocus();
        // A neighbour of the clicked row: the next one, or for the last row, 7, the one before it,
        // so that the index stays within the eight lines.
        const int other = row == 7 ? row - 1 : row + 1;
        QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, {}, rowInWindow(other));
        QTest::mouseMove(w.window.windowHandle(), rowInWindow(row));
        QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, {}, rowInWindow(row));
        testsupport::settle(w.db());
        // After the events have settled, `opened` still holds just the name from the first click:
        // a press and a release on different lines are not a click.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolledTo);
        // The drag took the keyboard's row along to where it ended; Enter opens that line.
        QCOMPARE(list->currentIndex().row(), row);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(opened, QStringList({names(row), names(row)}));
        testsupport::settle(w.db());
        QCOMPARE(w.navigator->top(), form);
        QCOMPARE(w.vouchers(), int64_t(0));
    }

    // A scanner adds line after line above its field, on a sale and on a purchase (whose supplier's bill fields stand
    // above the lines), with the first-time tip shown: the page follows the field, which stays in view.
    void theScanFieldStaysInViewWhileFiftyLinesAreScanned()
    {
        for (const char *type : {"sale", "purchase"}) {
            // A fresh company for each type, because addItems would otherwise insert the same
            // names and barcodes twice.
            Window w;
            w.window.resize(1366, 768);
            w.db().runSync([&](sql::Executor &ex) {
                for (const char *key : {"tip_seen_new_sale", "tip_seen_new_purchase"})
                    deleteSetting(ex, w.db(), key);
            });
            w.addItems(50);
            w.navigator->open(route::VoucherForm{.type = type});
            QTRY_VERIFY(w.form());
            QTRY_VERIFY(w.find<QLabel>("tipText") && w.find<QLabel>("tipText")->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            auto *scan = w.find<QLineEdit>("barcodeField");
            scan->setFocus();
            for (int i = 1; i <= 50; ++i) {
                QTest::keyClicks(scan, QString::number(7000 + i));
                QTest::keyClick(scan, Qt::Key_Return);
                QTRY_COMPARE(w.form()->form().lines.size(), size_t(i));
                // The page follows the field when its layout is brought up to date after a line is
                // added, so those events run before the position is checked. It is checked after
                // every scan, and the message gives the type and the number of lines at which the
                // field was lost.
                testsupport::settleEvents();
                QVERIFY2(w.wholeInFormView(scan), qPrintable(QString("%1 after %2 lines").arg(type).arg(i)));
            }
            QVERIFY(scan->hasFocus());
        }
    }

    void pickingALineOpensTheEditorAndFailuresReEnableSave()
    {
        Window w;
        w.navigator->open(route::VoucherForm{.type = "purchase"});
        QTRY_VERIFY(w.form());
        QTest::mouseClick(w.find<QPushButton>("addItemButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        SearchSheet *sheet = Window::sheet();
        // Neither item has "t1" in its name, so the single row can only come from Tea's code,
        // found without regard to case. Enter then picks it and opens the line editor.
        QTest::keyClicks(sheet->findChild<QLineEdit *>("searchField"), "t1");
        QCOMPARE(sheet->model()->rowCount(), 1); // the code is searched
        QTest::keyClick(sheet->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
        QTRY_VERIFY(Window::dialog("lineEditorDialog"));
        QDialog *editor = Window::dialog("lineEditorDialog");
        QCOMPARE(editor->findChild<QLabel *>("stockBadge")->text(), QString("Available: 0 PCS"));
        // The comma is read as a thousands separator, giving 1500, and a discount of 150 is held
        // to 100 percent when the line is accepted.
        Window::type(editor->findChild<QLineEdit *>("lineQtyField"), "1,500");
        Window::type(editor->findChild<QLineEdit *>("lineDiscountField"), "150");
        QTest::mouseClick(editor->findChild<QPushButton *>("lineOkButton"), Qt::LeftButton);
        QTRY_COMPARE(w.form()->form().lines.at(0).qty, 1500.0);
        QCOMPARE(w.form()->form().lines.at(0).discountPct, 100.0);
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select supplier"));

        // The line is complete, so the missing supplier is the one thing that stops the save. The
        // button must work again afterwards, or the user could not choose a supplier and retry.
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Select a supplier for this purchase"));
        QVERIFY(w.find<QPushButton>("saveButton")->isEnabled());
    }

    // A saved line of an item priced 99.995: its editor shows the price by the money rule ("100.00"), and OK on
    // the untouched editor changes nothing, neither the totals nor, once saved with another change, the rate.
    void anUntouchedLineKeepsItsPriceThroughAnEdit()
    {
        Window w;
        w.db().runSync([&](sql::Executor &ex) {
            ItemsChanges chai = ItemsChanges::insert("Chai Masala");
            chai.salePrice = 99.995;
            chai.gstRate = 18.0;
            setItemBarcode(ex, w.db(), w.db().items().insert(ex, chai), QString("9995"));
        });
        w.navigator->open(route::VoucherForm{.type = "sale"});
        QTRY_VERIFY(w.form());
        w.form()->addByBarcode("9995");
        QTRY_VERIFY(!w.lineText(0).isEmpty());
        // The second scan waits for the first line to show, so it finds that line and raises its
        // quantity to 2 instead of racing with it.
        w.form()->addByBarcode("9995");
        QTRY_COMPARE(w.form()->form().lines.at(0).qty, 2.0);
        QTRY_VERIFY(w.find<QPushButton>("saveButton")->isEnabled());
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        const int64_t id = w.db().runSync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM vouchers WHERE type = 'sale'"));
        });
        // Reads the rate from the table and not from a form, so the full value is compared and not
        // its display. The sale has one line, so the voucher's id is enough to find it.
        const auto storedRate = [&] {
            return w.db().runSync([&](sql::Executor &ex) {
                return std::get<double>(ex.scalar("SELECT rate FROM voucher_lines WHERE voucher_id = ?", {id}));
            });
        };
        QCOMPARE(storedRate(), 99.995);

        w.navigator->closeAll();
        // Only the reason prompt is replaced; the line editor is left as it is, because this test
        // needs the real dialog with its rounded price.
        VoucherFormDialogs dialogs;
        dialogs.reason = [](QWidget *, const ReasonPrompt &) { return std::optional<QString>("Typo in notes"); };
        VoucherFormScreen *edit = nullptr;
        edit = new VoucherFormScreen(*w.scope, *w.navigator, "sale", id, std::nullopt,
                                     [&w, &edit] { w.navigator->close(edit); }, dialogs);
        w.navigator->push(edit);
        QTRY_VERIFY(edit->findChild<QWidget *>("moneyBlock")->isVisible());
        // A missing label gives a text with its name in it, so the comparison fails and says which
        // one was not found, where a null pointer would end the run.
        const auto shown = [edit](const char *name) {
            const auto *label = edit->findChild<QLabel *>(QString::fromLatin1(name));
            return label ? label->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
        };
        const QString subtotal = shown("total_Subtotal (taxable)");
        const QString total = shown("total_Total");
        // 2 × 99.995 = 199.99. If the price shown in the editor, 100.00, were taken over as the
        // rate, this would become 200.00, so the subtotal reveals a rounded price.
        QCOMPARE(subtotal, QString::fromUtf8("₹199.99"));

        edit->editLine(0);
        QTRY_VERIFY(Window::dialog("lineEditorDialog"));
        QDialog *editor = Window::dialog("lineEditorDialog");
        QCOMPARE(editor->findChild<QLineEdit *>("linePriceField")->text(), QString("100.00"));
        QCOMPARE(editor->findChild<QLineEdit *>("lineQtyField")->text(), QString("2"));
        QVERIFY(testsupport::saveScreenshot(editor, "line_editor_untouched_price.png"));
        QTest::mouseClick(editor->findChild<QPushButton *>("lineOkButton"), Qt::LeftButton);
        QTRY_VERIFY(!Window::dialog("lineEditorDialog"));
        // Once the dialog has closed, pending events run first, so that the totals read below
        // would already show a change if OK had made one.
        testsupport::settleEvents();
        QCOMPARE(edit->form().lines.at(0).rate, 99.995);
        QCOMPARE(shown("total_Subtotal (taxable)"), subtotal);
        QCOMPARE(shown("total_Total"), total);

        // Another field has to change so that the voucher is really written again; the stored rate
        // must come through that save as 99.995.
        Window::type(edit->findChild<QLineEdit *>("notesField"), "Deliver Monday");
        QTest::mouseClick(edit->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        QCOMPARE(storedRate(), 99.995);
    }

    // A page of the vouchers whose read fails says why in its place, with Retry, which brings the page back once
    // the books read again.
    void aFailedReadSaysWhyAndRetryBringsThePage()
    {
        Window w;
        // The sale is inserted straight into the table, with no lines and no audit entry. That is
        // enough for the pages below to open, and it is why a successful read of the edit history
        // shows its empty text.
        const int64_t saleId = w.db().runSync([&](sql::Executor &ex) {
            return w.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, w.clock.now(), 100.0));
        });
        struct Case
        {
            const char *page;
            Route route;
            QString table;
            const char *shown;
        };
        // Each case pairs a page with a table that it reads and with a widget that is visible once
        // the read has succeeded.
        const Case cases[] = {
            {"new sale", route::VoucherForm{.type = "sale"}, "accounts", "barcodeField"},
            {"edited sale", route::VoucherForm{.type = "sale", .voucherId = saleId}, "vouchers", "partyButton"},
            {"day book", route::Daybook{}, "vouchers", "daybookList"},
            {"edit history", route::EditHistory{saleId}, "audit_logs", "historyEmpty"},
        };
        for (const Case &c : cases) {
            // What the window started on opening has ended before a table goes.
            testsupport::settle(w.db());
            w.breakTable(c.table, true);
            auto *page = qobject_cast<Page *>(w.navigator->open(c.route));
            QVERIFY2(page, c.page);
            // A new sale and the day book show themselves at once: the failure comes with the read's end.
            testsupport::settle(w.db());
            QTRY_VERIFY2(page->state() == Page::State::error, c.page);
            // Only the beginning is compared, since what follows is the reason given by the
            // database.
            QVERIFY2(page->stateText().startsWith("Could not load: "), c.page);
            QVERIFY2(page->findChild<QPushButton *>("retryButton")->isVisible(), c.page);
            // The table comes back before Retry is pressed, so the second read can succeed. It
            // also has to be back before the next case, which may need it or hide it again.
            w.breakTable(c.table, false);
            QTest::mouseClick(page->findChild<QPushButton *>("retryButton"), Qt::LeftButton);
            QTRY_COMPARE(page->state(), Page::State::content);
            QVERIFY2(page->findChild<QWidget *>(c.shown)->isVisible(), c.page);
            w.navigator->closeAll();
        }
    }

    // The sheet is tested without a company, on a plain host widget. Ten thousand entries must be
    // rows of a model, because a widget for each would make opening the sheet slow.
    void itemSheetShowsTenThousandItemsAsRows()
    {
        SearchSheetOptions options;
        options.hint = "Select item";
        options.newNoun = QString("item");
        for (int i = 0; i < 10000; ++i) {
            // The three lists run in parallel, so entry i must be added to all of them. Number 7
            // has the label "Item 00007" and the search text "C7".
            options.labels << QStringLiteral("Item %1").arg(i, 5, 10, QLatin1Char('0'));
            options.subtitles << QStringLiteral("₹10.00 · GST 18%");
            options.searchTexts << QStringLiteral("C%1").arg(i);
        }
        QWidget host;
        host.resize(800, 600);
        host.show();
        SearchAnswer answer;
        showSearchSheet(&host, options, [&](const SearchAnswer &a) { answer = a; });
        QTRY_VERIFY(Window::sheet());
        SearchSheet *sheet = Window::sheet();
        QCOMPARE(sheet->model()->rowCount(), 10000);
        QVERIFY(sheet->findChildren<QLabel *>().size() < 10); // no widget per entry
        // No entry goes beyond 9999, so "c9999" can match just one. The label "Item 09999" has no
        // "c", so the match comes from the search texts, again without regard to case.
        QTest::keyClicks(sheet->findChild<QLineEdit *>("searchField"), "c9999");
        QCOMPARE(sheet->model()->rowCount(), 1);
        // Escape closes the sheet and still calls back, with SearchDismissed, so the caller can
        // tell a dismissal from a choice.
        QTest::keyClick(sheet->findChild<QLineEdit *>("searchField"), Qt::Key_Escape);
        QTRY_VERIFY(!Window::sheet());
        QVERIFY(std::holds_alternative<SearchDismissed>(answer));
    }

    // Each payment chip, once chosen, is wide enough for its whole label in the checked look, in both themes at the
    // narrow width ("Split" lost its first and last letters).
    void aChosenPaymentChipShowsItsWholeLabel()
    {
        testsupport::ScreenshotLooks looks;
        for (const Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            looks.use(brightness);
            // The window is built after the look has been set, so its widgets start out in the
            // theme being tested.
            Window w;
            w.window.resize(800, 768);
            w.navigator->open(route::VoucherForm{.type = "sale"});
            QTRY_VERIFY(w.form());
            w.form()->addByBarcode("8901");
            QTRY_VERIFY(!w.lineText(0).isEmpty());
            QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
            QTRY_VERIFY(Window::sheet());
            // Enter without a search text takes the first entry, the one customer in these books.
            // A party is needed because the credit chip is not offered without one.
            QTest::keyClick(Window::sheet()->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
            QTRY_VERIFY(w.find<QWidget>("payMode_credit")->isVisible());
            for (const char *mode : {"payMode_credit", "payMode_cash", "payMode_bank", "payMode_combo"}) {
                auto *chip = w.find<QPushButton>(mode);
                QTest::mouseClick(chip, Qt::LeftButton);
                // The checked look can change the chip's size, so the layout is brought up to date
                // before the label is measured.
                testsupport::settleEvents();
                QVERIFY2(chip->isChecked() && testsupport::wholeLabelFits(chip), mode);
            }
        }
    }

    // Pictures of the form for a person to look at (set VARNELO_SCREENSHOT_DIR); at 1366 × 768, its lines with the
    // page scrolled so the top of the list is hidden, the keyboard on a line's Edit and on its Delete, a removed
    // line's Undo.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        // Without a folder to write to, the test is skipped rather than passed, so a run shows
        // that no pictures were made.
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            for (int width : {1366, 800}) {
                Window w;
                w.window.resize(width, 1400);
                w.navigator->open(route::VoucherForm{.type = "sale"});
                QTRY_VERIFY(w.form());
                w.form()->addByBarcode("8901");
                QTRY_VERIFY(!w.lineText(0).isEmpty());
                w.form()->addByBarcode("8901");
                QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
                QTRY_VERIFY(Window::sheet());
                const QString tone = testsupport::ScreenshotLooks::name(brightness);
                // The names of the sheet's and the line editor's pictures hold the theme but not
                // the width, so each is taken at one width; at both, the second would overwrite
                // the first.
                if (width == 1366)
                    QVERIFY(testsupport::saveScreenshot(Window::sheet(), "party_sheet_" + tone + ".png"));
                QTest::keyClick(Window::sheet()->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
                QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Asha Traders"));
                QTest::mouseClick(w.find<QPushButton>("payMode_combo"), Qt::LeftButton);
                QTest::mouseClick(w.find<QPushButton>("addSplitRowButton"), Qt::LeftButton);
                Window::type(w.find<QLineEdit>("splitAmount_1"), "500");
                testsupport::settle(w.db());
                QVERIFY(testsupport::saveScreenshot(&w.window, QStringLiteral("sale_%1_%2.png").arg(tone).arg(width)));
                if (width == 1366) {
                    w.form()->editLine(0);
                    QTRY_VERIFY(Window::dialog("lineEditorDialog"));
                    QVERIFY(testsupport::saveScreenshot(Window::dialog("lineEditorDialog"),
                                                        "line_editor_" + tone + ".png"));
                    // The editor is closed without accepting it, as it was opened only for its
                    // picture.
                    Window::dialog("lineEditorDialog")->reject();
                }
            }
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            Window w;
            w.window.resize(1366, 768);
            QStringList opened;
            w.formWithLines(8, &opened);
            testsupport::settle(w.db());
            auto *list = w.find<InvoiceLinesView>("lineList");
            auto *scroll = w.find<QScrollArea>("formScroll");
            list->setFocus();
            // Index 6 is "Item 7", near the end of the eight lines, so the current line stays in
            // view when the top of the list is scrolled away.
            list->setCurrentIndex(list->model()->index(6, 0));
            testsupport::settleEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + w.inFormView(list).top() + 120);
            // Pending layout and painting run before each picture, so it shows the state after the
            // last key and not the one before it.
            const auto shot = [&w](const QString &name) {
                testsupport::settleEvents();
                return testsupport::saveScreenshot(&w.window, name);
            };
            QVERIFY(shot("lines_scrolled_" + tone + ".png"));
            // The same path as a user's: the first Right puts the keyboard on the line's Edit, the
            // second on its Delete, and Enter there removes Item 7, so the last picture has the
            // message with Undo.
            QTest::keyClick(list, Qt::Key_Right);
            QVERIFY(shot("lines_focus_edit_" + tone + ".png"));
            QTest::keyClick(list, Qt::Key_Right);
            QVERIFY(shot("lines_focus_delete_" + tone + ".png"));
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(shot("lines_removed_undo_" + tone + ".png"));
        }
    }
};

// The test class is declared in this .cpp, so the code that moc generates for its Q_OBJECT is
// included below, after the class; without it the link would fail for want of the class's
// meta-object.
VARNELO_QTEST(VoucherFormScreenTest)
#include "voucher_form_screen_test.moc"
