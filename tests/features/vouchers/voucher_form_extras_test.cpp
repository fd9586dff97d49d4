// The invoice form's extras driven by object names in a company window: a purchase filled from a supplier's
// bill (through a fake bill capture) and saved with the file attached, the offer to create an unknown
// supplier, a sales return copied from its source invoice, a sales return's credit applied to a sale, and the
// colour × size quantity grid.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/attachments_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/vouchers/voucher_form_model_worker.h"
#include "features/common/message_bar.h"
#include "features/common/search_sheet.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/import/import_readers.h"
#include "features/vouchers/bill_capture_screen.h"
#include "features/vouchers/voucher_form_line_list.h"
#include "features/vouchers/voucher_form_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/company_window.h"
#include "support/fake_bill_capture.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace {

// One company in a window with an owner signed in, Tea (barcode 8901), Soap, a customer and a supplier.
struct Window : testsupport::CompanyWindow
{
    // Seeds the rows that the bill tests match against. Metro's GSTIN is the one metroBill
    // carries, and Blue Pen exists beforehand while Ink does not, so reading that bill finds the
    // supplier and makes exactly one new item.
    Window() : CompanyWindow({.storedUser = true, .size = QSize(1100, 1000)})
    {
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        db().runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            saveSetting(ex, db(), "state_code", "27");
            for (const char *key : {"tip_seen_new_sale", "tip_seen_new_purchase"})
                saveSetting(ex, db(), key, "1");
            ItemsChanges tea = ItemsChanges::insert("Tea");
            tea.salePrice = 1000.0;
            tea.purchasePrice = 800.0;
            tea.gstRate = 18.0;
            teaId = db().items().insert(ex, tea);
            setItemBarcode(ex, db(), teaId, QString("8901"));
            soapId = testsupport::insertItem(ex, db(), "Soap", 10.0, 5.0);
            // It has no GST rate or unit of its own set here. Two lines of metroBill, "Blue Pen"
            // and "blue pen ", both have to land on this item in spite of case and the trailing
            // space.
            ItemsChanges pen = ItemsChanges::insert("Blue Pen");
            pen.purchasePrice = 4.0;
            penId = db().items().insert(ex, pen);
            customerId = testsupport::insertParty(ex, db(), "Asha Traders", "customer", "27");
            PartiesChanges metro = PartiesChanges::insert("Metro Wholesale");
            metro.type = QString("supplier");
            metro.stateCode = std::optional<QString>("27");
            metro.gstin = std::optional<QString>("27MMMMM0000M1ZZ");
            supplierId = db().parties().insert(ex, metro);
        });
        // The tests keep this object and the forms share it, so a test scripts the next reading by
        // setting result before the upload is pressed, and reads calls and context afterwards.
        capture = std::make_shared<testsupport::FakeBillCapture>();
    }
    // Closes the forms while the scope and the navigator of the base still exist.
    ~Window() { navigator->closeAll(); }

    // The form of `type` opened on the navigator with `dialogs` and the fake bill capture (or `capturing`).
    VoucherFormScreen *open(const QString &type, VoucherFormDialogs dialogs = {},
                            std::optional<int64_t> voucherId = std::nullopt,
                            std::shared_ptr<SupplierBillCapture> capturing = nullptr)
    {
        // A capture passed by the test wins; otherwise the shared fake is used. Any billCapture
        // set in dialogs beforehand is overwritten here.
        dialogs.billCapture = capturing ? capturing : capture;
        // The callback handed to the constructor needs the address of the screen being
        // constructed, so it goes through a holder that is filled just after.
        auto page = std::make_shared<QWidget *>(nullptr);
        auto *screen = new VoucherFormScreen(*scope, *navigator, type, voucherId, std::nullopt,
                                             [this, page] { navigator->close(*page); }, dialogs);
        *page = screen;
        // Points at the form opened last and is not reset when that page closes, so use find()
        // only while that form is open and reach other pages through the navigator.
        formPage = screen;
        navigator->push(screen);
        return screen;
    }
    // Gives null before the first open() and when the form has no such child, so a test can poll
    // it while the form is still being built.
    template <class W = QWidget> W *find(const QString &name) const
    {
        return formPage ? formPage->findChild<W *>(name) : nullptr;
    }
    // A text of the form's line in `row` as its list shows it: the card's title, or `role`'s.
    QString lineText(int row, int role = Qt::DisplayRole) const
    {
        // The lines are rows of a model, not widgets, so their texts are read from the model and
        // cannot be found with findChild.
        return find<InvoiceLinesView>("lineList")->model()->index(row, 0).data(role).toString();
    }
    // A click on a button of the line in `row`.
    void clickLine(int row, InvoiceLinesView::Action action) const
    {
        // The action's rectangle is in the viewport's coordinates, so a row far down a long list
        // has to be scrolled to before it can be clicked.
        auto *list = find<InvoiceLinesView>("lineList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(row, action).center());
    }
    // Sheets are top-level windows and are looked for by type; only one is expected to be open at
    // a time, as the first visible one is returned.
    static SearchSheet *sheet()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<SearchSheet *>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    static QDialog *dialog(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return qobject_cast<QDialog *>(w);
        return nullptr;
    }
    // Needs an open sheet: it dereferences sheet(), so callers wait for one first. Rows count from
    // 0 in the order shown.
    static void chooseRow(int row)
    {
        auto *list = sheet()->findChild<QListView *>("searchList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
    // Replaces the whole text by key presses, so the field sees it as typing and not as a text set
    // by code. An empty text would send no keys and leave the old one standing, hence Delete on
    // the selection.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    // Reads the single value as an integer without converting it, so a query on a fractional
    // column has to cast, as the one for a purchase's total in paise does.
    int64_t count(const char *sqlText, sql::SqlArgs args = {})
    {
        return db().runSync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sqlText, args)); });
    }
    // A sale to the customer with the lines (item, quantity, rate) saved through the form's own save.
    int64_t saleOf(const std::vector<std::tuple<int64_t, double, double>> &lines)
    {
        return db().runSync([&](sql::Executor &ex) {
            VoucherForm f(QStringLiteral("sale"), clock.now());
            f.party = invoiceform::partyById(ex, db(), customerId);
            for (const auto &[itemId, q, rate] : lines) {
                f.addPickedItem(*invoiceform::itemById(ex, db(), itemId));
                // Quantity and rate are set over those of the picked item, while its GST rate
                // stays: Tea at 900 is still taxed at 18 %.
                f.lines.back().qty = q;
                f.lines.back().rate = rate;
            }
            return *saveNewInvoice(ex, db(), f, scope->settings(), std::nullopt).voucherId;
        });
    }
    // Writes 2,048 bytes of filler, since the fake capture never reads the content. The size is
    // what later shows as "2 KB" on the card and as sizeBytes on the attachment.
    QString billFile(const QString &name)
    {
        const QString path = documents.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(2048, 'x'));
        return path;
    }

    std::shared_ptr<testsupport::FakeBillCapture> capture;
    VoucherFormScreen *formPage = nullptr;
    int64_t teaId = 0, soapId = 0, penId = 0, customerId = 0, supplierId = 0;
};

// Each line is description, quantity, unit, rate and GST. The supplier's name is only "Metro", so
// finding Metro Wholesale rests on the GSTIN. The file must already exist at the path, because the
// picked file is dereferenced.
BillCaptureResult metroBill(const QString &path)
{
    BillCaptureResult r;
    r.file = *pickFileAtPath(path);
    r.invoiceNo = QString("MW-501");
    r.billDate = QDateTime(QDate(2026, 12, 3), QTime(0, 0));
    r.gstin = QString("27MMMMM0000M1ZZ");
    r.supplierName = QString("Metro");
    r.lines = {{"Blue Pen", 10, "box", 5, 18}, {"blue pen ", 2, "", 6, 18}, {"Ink", 3, "kg", 40, 5}};
    return r;
}

} // namespace

// Every test and every round of a loop builds its own Window with its own books, so voucher
// numbers such as PUR-1 and the row counts start afresh and the tests do not lean on one another's
// order.
class VoucherFormExtrasTest : public QObject
{
    Q_OBJECT
private slots:
    void purchaseFromASupplierBillIsSavedWithItsFileAttached()
    {
        Window w;
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        QVERIFY(!w.find<QWidget>("billFileCard")->isVisible());
        QCOMPARE(w.find<QPushButton>("billDateButton")->text(), QString("Bill date"));
        // A line is put in before the bill is read, to show that the bill's lines are added after
        // it and do not replace it.
        form->addByBarcode("8901");
        QTRY_COMPARE(form->form().lines.size(), size_t(1));

        w.capture->result = metroBill(w.billFile("metro bill.pdf"));
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        // Tea and the bill's three lines. The message then counts three added but one new item,
        // because both pen lines use the existing Blue Pen.
        QTRY_COMPARE(form->form().lines.size(), size_t(4));
        QTRY_COMPARE(w.bar->text(), QString("3 line(s) added, 1 new item(s) created. Check the rates before saving."));
        QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Metro Wholesale"));
        QCOMPARE(form->form().lines[0].item.id, w.teaId); // lines already there stay first
        QCOMPARE(form->form().lines[1].item.id, w.penId);
        QCOMPARE(form->form().lines[2].item.id, w.penId);
        // The bill says "box", but an item already in the list keeps its own unit on the line.
        QCOMPARE(form->form().lines[1].unitCode, QString("PCS"));
        // Ink is new, so its unit comes from the bill, with "kg" turned into KG.
        QCOMPARE(form->form().lines[3].item.unit, QString("KG"));
        QCOMPARE(w.lineText(3, InvoiceLinesModel::subtitleRole), QString::fromUtf8("3 KG × ₹40.00 · GST 5%"));
        QCOMPARE(w.find<QLineEdit>("supplierInvoiceField")->text(), QString("MW-501"));
        QCOMPARE(w.find<QPushButton>("billDateButton")->text(), QString("03 Dec 2026"));
        // The bill's date fills two fields, the supplier's bill date and the voucher's own date.
        QCOMPARE(w.find<QPushButton>("dateButton")->text(), QString("03 Dec 2026"));
        QVERIFY(w.find<QWidget>("billFileCard")->isVisible());
        // The upload button gives way to the card, which from then on is what is clicked to read a
        // bill again.
        QVERIFY(!w.find<QWidget>("uploadBillButton")->isVisible());
        QCOMPARE(w.find<QLabel>("billFileName")->toolTip(), QString("metro bill.pdf"));
        QCOMPARE(w.find<QLabel>("billFileSize")->text(), QString::fromUtf8("2 KB · attached when you save"));

        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The form's callbacks do not hand out the new id, so the newest purchase is looked up; it
        // is the only one in these books.
        const int64_t id = w.count("SELECT MAX(id) FROM vouchers WHERE type = 'purchase'");
        const Voucher v = *w.db().runSync([&](sql::Executor &ex) { return voucherById(ex, w.db(), id); });
        QCOMPARE(v.partyId, std::optional<int64_t>(w.supplierId));
        QCOMPARE(v.supplierInvoiceNo, std::optional<QString>("MW-501"));
        // The attachment is looked up by the saved voucher's id, which shows that it was stored
        // with this purchase and not just kept on the form.
        const auto files = w.db().runSync([&](sql::Executor &ex) { return attachmentsFor(ex, w.db(), id); });
        QCOMPARE(files.size(), size_t(1));
        QCOMPARE(files[0].originalName, QString("metro bill.pdf"));
        QCOMPARE(files[0].sizeBytes, int64_t(2048));
    }

    // A bill of thousands of rows fills the purchase without a widget a line: its lines in a list that scrolls inside
    // the page, one edited and one removed as on a short bill, the totals following them.
    void aLongBillFillsThePurchaseWithoutAWidgetALine()
    {
        Window w;
        VoucherFormDialogs dialogs;
        // Stands in for the line editor: it opens the line as the editor would, changes only the
        // quantity to 9 and calls done at once, so the edit needs no window.
        dialogs.editLine = [](QWidget *, const FormLine &line, const StockBadge &, bool,
                              std::function<void(const std::optional<LineEditor> &)> done) {
            LineEditor typed = LineEditor::open(line);
            typed.qtyText = QStringLiteral("9");
            done(typed);
        };
        VoucherFormScreen *form = w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        BillCaptureResult bill = metroBill(w.billFile("long bill.pdf"));
        bill.lines.clear();
        // Every name is different, so each line also makes an item; the message therefore counts
        // 20,000 of both.
        for (int i = 0; i < 20000; ++i)
            bill.lines.push_back({QString("Brass hinge %1").arg(i + 1), 2, "NOS", 45, 18});
        w.capture->result = bill;
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(20000));
        QTRY_COMPARE(w.bar->text(),
                     QString("20000 line(s) added, 20000 new item(s) created. Check the rates before saving."));
        // A widget for each line would give at least 20,000 children, so the bound of 300 fails at
        // once if the list stops drawing its rows itself.
        QVERIFY(form->findChildren<QWidget *>().size() < 300);
        auto *list = w.find<InvoiceLinesView>("lineList");
        QCOMPARE(list->model()->rowCount(), 20000);
        // The list stays lower than the form and scrolls its own rows, in place of growing to the
        // height of them all.
        QVERIFY(list->height() < form->height());
        QCOMPARE(w.lineText(19999), QString("Brass hinge 20000"));
        // Each line ₹90 and 18 % GST: ₹106.20 a line.
        QTRY_COMPARE(w.find<QLabel>("total_Total")->text(), QString::fromUtf8("₹21,24,000.00"));

        // The click lands on a rectangle in the viewport, so the last row has to be brought into
        // view first, and the first row again before it is deleted.
        list->scrollTo(list->model()->index(19999, 0));
        w.clickLine(19999, InvoiceLinesView::editAction);
        QTRY_COMPARE(form->form().lines[19999].qty, 9.0);
        QCOMPARE(w.lineText(19999, InvoiceLinesModel::subtitleRole), QString::fromUtf8("9 NOS × ₹45.00 · GST 18%"));
        list->scrollTo(list->model()->index(0, 0));
        w.clickLine(0, InvoiceLinesView::deleteAction);
        QCOMPARE(form->form().lines.size(), size_t(19999));
        // Rows move up after a delete: what was the second hinge is now row 0, and the edited line
        // sits at index 19,998.
        QCOMPARE(w.lineText(0), QString("Brass hinge 2"));
        // 19,998 lines of ₹106.20 and one of ₹477.90, rounded to the rupee.
        QCOMPARE(w.find<QLabel>("total_Total")->text(), QString::fromUtf8("₹21,24,266.00"));
    }

    // While a bill's lines are being made the form says so once it takes a moment, and holds the bill and the save;
    // Cancel stops the work with nothing written, and the form is as it was but for the bill's fields.
    void aBillsLinesBeingMadeCanBeCancelled()
    {
        Window w;
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        // Lets the work started by opening the form finish, so the count below is a steady figure
        // to compare with after the cancel.
        testsupport::settle(w.db());
        const int64_t items = w.count("SELECT COUNT(*) FROM items");
        w.capture->result = metroBill(w.billFile("bill.pdf"));
        // The database's worker is held, so the lines wait for it.
        std::atomic<bool> release{false};
        // The job spins on the database's worker until release is set. The flag is atomic because
        // this thread writes it while the worker reads it. Queries through count() have to wait
        // until after the release, or they would wait for the blocked worker.
        auto held = w.db().run([&release](sql::Executor &) {
            while (!release.load())
                QThread::msleep(5);
        });
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        // The card appears only after a short delay, so it is polled for. It would not come up at
        // all if the lines were made at once, hence the held worker.
        QTRY_VERIFY(w.find<QWidget>("billLinesCard")->isVisible());
        QCOMPARE(w.find<QLabel>("billLinesText")->text(), QString::fromUtf8("Adding 3 line(s) from the bill…"));
        QVERIFY(!w.find<QWidget>("billFileCard")->isEnabled());
        // With the save shut off, a purchase cannot be stored while its lines are still on the
        // way.
        QVERIFY(!w.find<QPushButton>("saveButton")->isEnabled());

        // The card stays until the work has stopped.
        QTest::mouseClick(w.find<QPushButton>("cancelBillLinesButton"), Qt::LeftButton);
        // The button goes dead on the first press, which shows that the cancel was taken even
        // though the work behind it has not ended.
        QVERIFY(!w.find<QPushButton>("cancelBillLinesButton")->isEnabled());
        QVERIFY(w.find<QWidget>("billLinesCard")->isVisible());
        // Only now can the queued work run, find itself cancelled and stop.
        release = true;
        held.waitForFinished();
        QTRY_VERIFY(!w.find<QWidget>("billLinesCard")->isVisible());
        QVERIFY(w.find<QWidget>("billFileCard")->isEnabled());
        testsupport::settle(w.db());
        // Ink would have been a new item, so an unchanged count shows that the cancelled work left
        // nothing behind.
        QCOMPARE(w.count("SELECT COUNT(*) FROM items"), items);
        QVERIFY(form->form().lines.empty());
        // The bill's number was filled in before the lines were begun, and a cancel does not take
        // it back.
        QCOMPARE(w.find<QLineEdit>("supplierInvoiceField")->text(), QString("MW-501"));
        QVERIFY(!w.bar->text().contains("line(s)"));
    }

    void unknownSupplierIsOfferedAndAttachOnlyFillsOnlyTheCard()
    {
        Window w;
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        // The file alone: only the card.
        w.capture->result = BillCaptureResult::attachOnly(*pickFileAtPath(w.billFile("scan.xlsx")));
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_VERIFY(w.find<QWidget>("billFileCard")->isVisible());
        // An attach-only result carries a file and no readings, so number, dates, party and lines
        // keep the state of a form just opened. 13 Dec 2026 is the day on the test's clock.
        QCOMPARE(w.find<QLineEdit>("supplierInvoiceField")->text(), QString());
        QCOMPARE(w.find<QPushButton>("billDateButton")->text(), QString("Bill date"));
        QCOMPARE(w.find<QPushButton>("dateButton")->text(), QString("13 Dec 2026"));
        QVERIFY(form->form().lines.empty());
        QVERIFY(!form->form().party);
        QCOMPARE(w.bar->text(), QString());

        // A GSTIN nobody has and no name: no party and no offer.
        BillCaptureResult unknown = BillCaptureResult::attachOnly(w.capture->result->file);
        // The same file again, now with a GSTIN that no seeded party holds.
        unknown.gstin = QString("29ZZZZZ0000Z1ZM");
        w.capture->result = unknown;
        QTest::mouseClick(w.find<QWidget>("billFileCard"), Qt::LeftButton); // tapping the card reads again
        QTRY_COMPARE(w.capture->calls, 2);
        // Nothing is expected to happen, and nothing can be polled for, so the database work is
        // allowed to finish before the party and the bar are checked.
        testsupport::settle(w.db());
        QVERIFY(!form->form().party);
        QCOMPARE(w.bar->text(), QString());

        // A name nobody has: the offer, whose Create opens the party form filled in.
        unknown.supplierName = QString("  Kaveri Paper Mills ");
        // The name is surrounded by spaces; both the message and the party form must show it
        // trimmed.
        w.capture->result = unknown;
        QTest::mouseClick(w.find<QWidget>("billFileCard"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString::fromUtf8("Supplier on the bill: Kaveri Paper Mills — not found in your list"));
        // The offer stands in the message bar's action button, so its visibility and wording are
        // checked before it is pressed.
        auto *create = w.bar->findChild<QPushButton *>("messageBarAction");
        QVERIFY(create->isVisible());
        QCOMPARE(create->text(), QString("Create"));
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("party_form"));
        QCOMPARE(w.navigator->top()->findChild<QLineEdit *>("nameField")->text(), QString("Kaveri Paper Mills"));
        // The GSTIN goes along with the name, so the new supplier can be matched by it on the next
        // bill.
        QCOMPARE(w.navigator->top()->findChild<QLineEdit *>("gstinField")->text(), QString("29ZZZZZ0000Z1ZM"));

        // Removing the card leaves nothing to attach.
        w.navigator->close(w.navigator->top());
        // The purchase is on top again once the party form is closed, and its card can be pressed.
        QTest::mouseClick(w.find<QWidget>("removeBillButton"), Qt::LeftButton);
        QVERIFY(!form->billFile());
        QVERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
    }

    void billTotalAndBillDateAreSetBesideTheFormsOwnWhileTheyMatter()
    {
        Window w;
        // Saved before the form is opened: the date's note compares the bill's date with the day
        // the books start.
        w.db().runSync([&](sql::Executor &ex) { saveSetting(ex, w.db(), "opening_balance_date", "2026-04-01"); });
        VoucherFormDialogs dialogs;
        // Stands in for the calendar of the form's own date and picks 2 Apr 2026, a day after the
        // books start.
        dialogs.pickDate = [](QWidget *, const QDate &, std::function<void(const QDate &)> done) {
            done(QDate(2026, 4, 2));
        };
        VoucherFormScreen *form = w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        BillCaptureResult bill = BillCaptureResult::attachOnly(*pickFileAtPath(w.billFile("last year.pdf")));
        bill.invoiceNo = QString("KP-88");
        bill.billDate = QDateTime(QDate(2026, 3, 20), QTime(0, 0));
        bill.supplierName = QString("Metro Wholesale");
        bill.lines = {{"Ink", 3, "kg", 40, 18, true}}; // a new item at the bill's one rate: ₹141.60, ₹142 in all
        // Chosen so that one more Tea makes the two agree: Ink comes to 141.60 and Tea to 944,
        // together 1,085.60, which rounds to 1,086. Alone, Ink rounds to 142 and the note shows.
        bill.total = 1086.0;
        w.capture->result = bill;
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(1));
        QTRY_VERIFY(w.find<QLabel>("billTotalNote")->isVisible());
        QCOMPARE(w.find<QLabel>("billTotalNote")->text(),
                 QString::fromUtf8("The bill says ₹1,086.00; this purchase comes to ₹142.00"));
        QCOMPARE(w.find<QLabel>("total_Total")->text(), QString::fromUtf8("₹142.00"));
        // The form's own settings may reach it after the bill: the note follows them.
        QTRY_COMPARE(w.find<QLabel>("billDateNote")->text(),
                     QString::fromUtf8("The date was taken from the bill: 20 Mar 2026 is before your books start "
                                       "(01 Apr 2026). Click the date above to change it."));

        // The lines change: the sentence follows them, and goes once the purchase comes to the bill's total.
        form->addByBarcode("8901"); // Tea at ₹800 + 18 %
        QTRY_COMPARE(form->form().lines.size(), size_t(2));
        QTRY_VERIFY(!w.find<QLabel>("billTotalNote")->isVisible());
        // Row 0 is Ink, so Tea alone remains at 800 + 18 % = 944 and the totals differ once more.
        w.clickLine(0, InvoiceLinesView::deleteAction);
        QTRY_VERIFY(w.find<QLabel>("billTotalNote")->isVisible());
        QCOMPARE(w.find<QLabel>("billTotalNote")->text(),
                 QString::fromUtf8("The bill says ₹1,086.00; this purchase comes to ₹944.00"));

        // Another date picked: the date's note goes; the total's does not stop the save.
        QTest::mouseClick(w.find<QPushButton>("dateButton"), Qt::LeftButton);
        QTRY_COMPARE(w.find<QPushButton>("dateButton")->text(), QString("02 Apr 2026"));
        // 2 Apr is inside the books, so there is nothing left to warn of.
        QVERIFY(!w.find<QLabel>("billDateNote")->isVisible());
        // Changing the voucher's date leaves the supplier's bill date as it was read.
        QCOMPARE(w.find<QPushButton>("billDateButton")->text(), QString("20 Mar 2026"));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The total is a fractional column, so it is turned into whole paise to be read as an
        // integer: 944.00 gives 94,400.
        QCOMPARE(w.count("SELECT CAST(total * 100 AS INTEGER) FROM vouchers WHERE type = 'purchase'"), int64_t(94400));
        QCOMPARE(w.count("SELECT COUNT(*) FROM attachments"), int64_t(1));
    }

    void aNumberOrDateReadAsAGuessStaysMarkedUntilChangedOrAccepted()
    {
        Window w;
        VoucherFormDialogs dialogs;
        // This is the picker of the supplier's bill date, a different one from pickDate, which
        // serves the form's own date.
        dialogs.extras.billDate = [](QWidget *, const QDate &, std::function<void(const QDate &)> done) {
            done(QDate(2026, 4, 3));
        };
        w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        BillCaptureResult bill = BillCaptureResult::attachOnly(*pickFileAtPath(w.billFile("bill.pdf")));
        bill.invoiceNo = QString("14");
        // Each reading has its own guess flag, so the number and the date are marked and cleared
        // separately.
        bill.invoiceNoGuess = true;
        bill.billDate = QDateTime(QDate(2026, 4, 2), QTime(0, 0));
        bill.billDateGuess = true;
        w.capture->result = bill;
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_VERIFY(w.find<QWidget>("supplierInvoiceGuess")->isVisible());
        QVERIFY(w.find<QWidget>("billDateGuess")->isVisible());

        // Accepted, the number's mark goes; another date picked, the date's.
        QTest::mouseClick(w.find<QPushButton>("acceptInvoiceGuess"), Qt::LeftButton);
        // The mark goes without the number being changed: accepting it is enough.
        QVERIFY(!w.find<QWidget>("supplierInvoiceGuess")->isVisible());
        QTest::mouseClick(w.find<QPushButton>("billDateButton"), Qt::LeftButton);
        QTRY_VERIFY(!w.find<QWidget>("billDateGuess")->isVisible());

        // The bill read again: marked again, and a number typed over clears it.
        QTest::mouseClick(w.find<QWidget>("billFileCard"), Qt::LeftButton);
        // The fake returns the same result again with both flags set, so a fresh reading brings
        // back marks that were already cleared.
        QTRY_VERIFY(w.find<QWidget>("supplierInvoiceGuess")->isVisible());
        // A single key added to the number counts as a change by the user and clears its mark,
        // while the date's mark stays.
        QTest::keyClicks(w.find<QLineEdit>("supplierInvoiceField"), "A");
        QVERIFY(!w.find<QWidget>("supplierInvoiceGuess")->isVisible());
        QVERIFY(w.find<QWidget>("billDateGuess")->isVisible());
    }

    void theCompanysOwnGstinIsToldToTheReaderAndNeverTakenForTheSupplier()
    {
        Window w;
        w.db().runSync([&](sql::Executor &ex) {
            // A buyer's own GSTIN is printed on its bills too, so the form hands it to the reader
            // and has to refuse it as the supplier's.
            saveSetting(ex, w.db(), "gstin", "27OWNCO0000A1Z5");
            // A party saved by mistake with the company's own GSTIN.
            PartiesChanges self = PartiesChanges::insert("Our own shop");
            self.gstin = std::optional<QString>("27OWNCO0000A1Z5");
            w.db().parties().insert(ex, self);
        });
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        // Lets the database work finish, so the company's GSTIN can reach the form before the bill
        // is read.
        testsupport::settle(w.db());
        BillCaptureResult bill = BillCaptureResult::attachOnly(*pickFileAtPath(w.billFile("bill.pdf")));
        // In small letters on purpose: the comparison with the company's own GSTIN must not depend
        // on case.
        bill.gstin = QString("27ownco0000a1z5");
        bill.supplierName = QString("Kaveri Paper Mills");
        w.capture->result = bill;
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(),
                     QString::fromUtf8("Supplier on the bill: Kaveri Paper Mills — not found in your list"));
        QCOMPARE(w.capture->context.ownGstin, QString("27OWNCO0000A1Z5"));
        // The party "Our own shop" holds this very GSTIN, so a plain lookup would have picked it;
        // the form goes on to the supplier's name instead.
        QVERIFY(!form->form().party);
        QTest::mouseClick(w.bar->findChild<QPushButton *>("messageBarAction"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("party_form"));
        QCOMPARE(w.navigator->top()->findChild<QLineEdit *>("nameField")->text(), QString("Kaveri Paper Mills"));
        // The company's own GSTIN must not be carried into the new supplier, so the field is left
        // empty although the bill had one.
        QCOMPARE(w.navigator->top()->findChild<QLineEdit *>("gstinField")->text(), QString());
    }

    void aBillFileGoneBeforeTheSaveLeavesThePurchaseSavedAndSaysSo()
    {
        Window w;
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        const QString path = w.billFile("moved.pdf");
        w.capture->result = metroBill(path);
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));
        // The supplier is looked up apart from the lines, so both are awaited; a save pressed
        // earlier could go without the party.
        QTRY_VERIFY(form->form().party);
        // The form holds only the path of the file until the save, so a file removed after the
        // reading is noticed only when it is to be attached.
        QVERIFY(QFile::remove(path));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        QCOMPARE(w.bar->text(), QString("The purchase was saved, but the bill file could not be attached."));
        QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase'"), int64_t(1));
        // The failed attachment does not undo the purchase, and it leaves no attachment row
        // behind.
        QCOMPARE(w.count("SELECT COUNT(*) FROM attachments"), int64_t(0));
    }

    // A purchase whose supplier, date and total are those of one already entered asks first, naming that one,
    // with the save button busy meanwhile: Cancel saves nothing, "Save anyway" saves it.
    void aPurchaseTypedLikeOneEnteredAsksBeforeItIsSaved()
    {
        Window w;
        w.db().runSync([&](sql::Executor &ex) {
            // Tea once at 800 + 18 % = 944 on the clock's day, saved past the form. The purchase
            // typed below comes to the same supplier, date and total under another bill number.
            VoucherForm first(QStringLiteral("purchase"), w.clock.now());
            first.party = invoiceform::partyById(ex, w.db(), w.supplierId);
            first.addPickedItem(*invoiceform::itemById(ex, w.db(), w.teaId));
            first.supplierInvoiceNo = QStringLiteral("MW-90");
            return *saveNewInvoice(ex, w.db(), first, w.scope->settings(), std::nullopt).voucherId;
        });
        QStringList asked;
        bool answer = false;
        bool busyWhileAsked = false;
        VoucherFormDialogs dialogs;
        // Each question adds three strings, so asked holds 3 after the first save and 6 after the
        // second. The state of the save button is taken inside the call, since it is busy only
        // while the answer is awaited.
        dialogs.extras.confirm = [&](QWidget *, const QString &title, const QString &text, const QString &action) {
            asked << title << text << action;
            busyWhileAsked = !w.find<QPushButton>("saveButton")->isEnabled();
            return answer;
        };
        VoucherFormScreen *form = w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("partyButton")->isVisible());
        QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        Window::chooseRow(0);
        QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Metro Wholesale"));
        form->addByBarcode("8901");
        QTRY_COMPARE(form->form().lines.size(), size_t(1));
        // The number differs from MW-90 so that the exact-number check does not stop the save and
        // the question about a likely double is reached.
        Window::type(w.find<QLineEdit>("supplierInvoiceField"), "MW-91");

        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(asked.size(), 3);
        QCOMPARE(asked, (QStringList{"Entered already?",
                                     QString::fromUtf8("PUR-1 of 13 Dec 2026 (their bill no. MW-90) from Metro "
                                                       "Wholesale has the same supplier, date and total, ₹944.00. "
                                                       "Save this one as another purchase?"),
                                     "Save anyway"}));
        QVERIFY(busyWhileAsked);
        // After "Cancel" the form is usable again, still on top and with its lines, so the same
        // save can be repeated.
        QTRY_VERIFY(w.find<QPushButton>("saveButton")->isEnabled());
        testsupport::settle(w.db());
        QCOMPARE(w.navigator->top(), static_cast<QWidget *>(form));
        QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase'"), int64_t(1));

        answer = true;
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The question comes up again on the second attempt, because a "Cancel" is not remembered.
        QCOMPARE(asked.size(), 6);
        QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase' AND supplier_invoice_no = 'MW-91'"),
                 int64_t(1));
    }

    // The same bill read in again under a misread number asks before it is entered a second time; the purchase
    // itself, opened and saved again, is not asked about.
    void aBillReadInAgainAsksAndAnEditedPurchaseIsNotItsOwnDouble()
    {
        Window w;
        QStringList asked;
        VoucherFormDialogs dialogs;
        // Refuses every time, so any purchase that does get saved in this test went through
        // without being asked about.
        dialogs.extras.confirm = [&](QWidget *, const QString &, const QString &text, const QString &) {
            asked << text;
            return false;
        };
        // Answers the prompt for a reason without a window, so that saving the opened voucher
        // again is not held up.
        dialogs.reason = [](QWidget *, const ReasonPrompt &) { return std::optional<QString>("Rate checked"); };
        VoucherFormScreen *form = w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        w.capture->result = metroBill(w.billFile("metro bill.pdf"));
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));
        QTRY_VERIFY(form->form().party);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        QVERIFY(asked.isEmpty());
        const int64_t first = w.count("SELECT MAX(id) FROM vouchers WHERE type = 'purchase'");
        w.navigator->closeAll();

        form = w.open("purchase", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        // Only the bill's number changes. Supplier, date and lines are as before, so the total is
        // the same too and the likely double is found in spite of the number.
        w.capture->result->invoiceNo = QString("14");
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));
        QTRY_VERIFY(form->form().party);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(asked.front().startsWith(QString("PUR-1 of 03 Dec 2026 (their bill no. MW-501) from Metro Wholesale")));
        QTRY_VERIFY(w.find<QPushButton>("saveButton")->isEnabled());
        // The refused save left the books with the first purchase only.
        QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase'"), int64_t(1));
        w.navigator->closeAll();

        // Opened by its id, so the form edits the stored voucher. It matches itself in supplier,
        // date and total and has to be left out of the comparison.
        form = w.open("purchase", dialogs, first);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // Still the one question from the second reading: the edit asked nothing, and the count
        // below shows that it made no second voucher.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase'"), int64_t(1));
    }

    // A bill's description longer than an item's name reaches the purchase line whole; the new item's name is
    // what fits of it, ending at a whole word.
    // A credit note or a proforma invoice read in through the review's "Use this" (every row chosen) is said on the
    // purchase, and its save asks first, once, naming it: Cancel saves nothing; "Save as purchase" goes on, and a
    // save refused after it for another reason does not ask again.
    void aDocumentThatIsNotABillIsSaidAndItsSaveAsksOnce()
    {
        // The two kinds differ only in the name put into the note and the question, so one body
        // serves both, each with fresh books.
        for (const BillKind kind : {BillKind::creditNote, BillKind::proforma}) {
            const QString name = billKindName(kind);
            Window w;
            // A purchase of Metro's bill "CN-77" is in the books already.
            w.db().runSync([&](sql::Executor &ex) {
                VoucherForm entered(QStringLiteral("purchase"), w.clock.now());
                entered.party = invoiceform::partyById(ex, w.db(), w.supplierId);
                // The same number as on the document read below. It makes the accepted save fail
                // later for a reason other than the document's kind.
                entered.supplierInvoiceNo = QStringLiteral("CN-77");
                entered.addPickedItem(*invoiceform::itemById(ex, w.db(), w.soapId));
                QVERIFY(saveNewInvoice(ex, w.db(), entered, w.scope->settings(), std::nullopt).voucherId);
            });
            CapturedBill read;
            read.kind = kind;
            // Every reading is given low confidence, and the way to the form is through the review
            // page and its "Use" button.
            read.invoiceNo = {QString("CN-77"), Confidence::low};
            read.gstin = {QString("27MMMMM0000M1ZZ"), Confidence::low};
            read.supplierName = {QString("Metro Wholesale"), Confidence::low};
            read.lines = {{"Blue Pen", 10, "box", 5, 18, false, false}};
            const PickedFile file = *pickFileAtPath(w.billFile("note.pdf"));
            // The real capture with only its ends replaced: the file chooser returns the prepared
            // file and the reader returns `read`. The review page between them is therefore the
            // real one, unlike with the fake used elsewhere.
            const auto reading = std::make_shared<FileBillCapture>(
                *w.navigator, [file](QWidget *, const QString &) { return std::optional<PickedFile>(file); },
                BillCaptureScreen::DatePicker{},
                [read](const PickedFile &, const BillReadContext &) { return BillRead{read, std::nullopt}; });
            VoucherFormDialogs dialogs;
            QStringList asked;
            bool answer = false;
            dialogs.extras.confirm = [&](QWidget *, const QString &title, const QString &text, const QString &action) {
                asked << title + " | " + text + " | " + action;
                return answer;
            };
            VoucherFormScreen *form = w.open("purchase", dialogs, std::nullopt, reading);
            QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
            QVERIFY(!w.find<QLabel>("notABillNote")->isVisible());
            form->captureBill();
            // The review opens as a page on the navigator, so its button is looked for on the top
            // page and not in the form.
            QTRY_VERIFY(w.navigator->top()->findChild<QPushButton *>("billCaptureUseButton"));
            QWidget *review = w.navigator->top();
            // Chooses the rows first; the line has to be chosen to come over to the purchase.
            QTest::mouseClick(review->findChild<QPushButton *>("billCaptureToggleLines"), Qt::LeftButton);
            QTest::mouseClick(review->findChild<QPushButton *>("billCaptureUseButton"), Qt::LeftButton);
            QTRY_COMPARE(form->form().lines.size(), size_t(1));
            QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Metro Wholesale"));
            QVERIFY(w.find<QLabel>("notABillNote")->isVisible());
            // The note names the kind in the words of billKindName, so it is compared with the
            // same function's text.
            QCOMPARE(w.find<QLabel>("notABillNote")->text(), "Read from " + name + ", not a bill");

            QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
            // Compared without waiting: the question is put during the click itself, before
            // anything goes to the database.
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked[0].startsWith("Save as a purchase? | Read from " + name + ", not a bill. "), qPrintable(asked[0]));
            QVERIFY(asked[0].endsWith(" | Save as purchase"));
            testsupport::settle(w.db());
            QVERIFY(w.find<QPushButton>("saveButton")->isEnabled());
            // The one voucher counted is the seeded CN-77.
            QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers"), int64_t(1));

            answer = true;
            QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
            // The "yes" lets the save go on to the check of the bill's number, which turns it down
            // because Metro's CN-77 is already entered.
            QTRY_VERIFY(w.bar->text().contains("is already entered"));
            QCOMPARE(asked.size(), 2);
            Window::type(w.find<QLineEdit>("supplierInvoiceField"), "CN-78");
            QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
            QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
            // The earlier "yes" still holds for this form, so the save after the corrected number
            // goes through with the count left at 2.
            QCOMPARE(asked.size(), 2);
            QCOMPARE(w.count("SELECT COUNT(*) FROM vouchers WHERE supplier_invoice_no = 'CN-78'"), int64_t(1));
        }
    }

    void aLongDescriptionReachesThePurchaseLineWhole()
    {
        Window w;
        VoucherFormScreen *form = w.open("purchase");
        QTRY_VERIFY(w.find<QPushButton>("uploadBillButton")->isVisible());
        const QString words = QStringLiteral(
            "Cotton poplin shirting 58 inch width, combed 40s yarn, reactive dyed navy blue, pre-shrunk and "
            "mercerised, wrinkle free finish, ");
        // The words are 128 characters long. Another 250 − 128 − 8 = 114 of them and the 8 of "lot
        // 2291" make 250, with an ending that shows whether the tail was cut.
        const QString whole = words + words.left(250 - words.size() - 8) + QStringLiteral("lot 2291");
        QCOMPARE(whole.size(), 250);
        BillCaptureResult bill = metroBill(w.billFile("long.pdf"));
        bill.lines = {{whole, 40, "mtr", 120, 5}, {"Ink", 3, "kg", 40, 5}};
        w.capture->result = bill;
        QTest::mouseClick(w.find<QPushButton>("uploadBillButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(2));
        QTRY_VERIFY(form->form().party);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));

        const auto saved = w.db().runSync([&](sql::Executor &ex) {
            std::vector<std::pair<QString, std::optional<QString>>> rows;
            // Sets each line's item name beside its description, in the order the lines were
            // stored, so a name cut short can be compared with the full text.
            ex.forEachRow("SELECT i.name, l.description FROM voucher_lines l JOIN items i ON i.id = l.item_id "
                          "ORDER BY l.id",
                          {}, [&](sql::Statement &st) {
                              rows.emplace_back(st.text(0), st.isNull(1) ? std::nullopt
                                                                         : std::optional<QString>(st.text(1)));
                          });
            return rows;
        });
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[0].second, std::optional<QString>(whole));
        // The name stops after "free", at 119 characters; the next word, "finish,", would bring it
        // to 127. The cut falls between words and leaves no trailing space.
        QCOMPARE(saved[0].first, QString("Cotton poplin shirting 58 inch width, combed 40s yarn, reactive dyed navy "
                                         "blue, pre-shrunk and mercerised, wrinkle free"));
        // "Ink" fits into a name as it is, so the line stores no description of its own.
        QCOMPARE(saved[1], (std::pair<QString, std::optional<QString>>{"Ink", std::nullopt}));
    }

    void salesReturnCopiedFromItsSourceStoresTheSource()
    {
        Window w;
        // Tea stands on two lines at different rates, so a copy has to go by line and not by item.
        // It comes to 2,000 + 50 + 900 = 2,950 and, with 360 + 2.50 + 162 GST, to 3,474.50.
        const int64_t source = w.saleOf({{w.teaId, 2, 1000}, {w.soapId, 5, 10}, {w.teaId, 1, 900}});
        // A second sale, so that the sheet has a choice to offer; the newer one comes first, which
        // puts the source at row 1.
        w.saleOf({{w.soapId, 1, 10}});
        bool answer = false;
        QStringList asked;
        VoucherFormDialogs dialogs;
        dialogs.extras.confirm = [&](QWidget *, const QString &title, const QString &text, const QString &action) {
            asked << title << text << action;
            return answer;
        };
        VoucherFormScreen *form = w.open("sales_return", dialogs);
        QTRY_VERIFY(w.find<QPushButton>("sourceButton")->isVisible());
        QCOMPARE(w.find<QPushButton>("sourceButton")->text(), QString("Select source sales invoice (optional)"));
        // With a line already on the return, choosing a source would replace it, and that is what
        // brings up the question.
        form->addByBarcode("8901");
        QTRY_COMPARE(form->form().lines.size(), size_t(1));

        // "Cancel" on the question keeps the lines and the party.
        QTest::mouseClick(w.find<QPushButton>("sourceButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        QCOMPARE(Window::sheet()->model()->rowCount(), 2);
        Window::chooseRow(1); // the older sale
        QTRY_COMPARE(asked.size(), 3);
        QCOMPARE(asked, (QStringList{"Replace current lines?",
                                     "Loading INV-1 replaces the items already on this sales return. Continue?",
                                     "Replace"}));
        QCOMPARE(form->form().lines.size(), size_t(1));
        // The party would have come from the source as well, so a refused copy must leave it
        // unset.
        QVERIFY(!form->form().party);

        answer = true;
        QTest::mouseClick(w.find<QPushButton>("sourceButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        Window::chooseRow(1);
        QTRY_VERIFY(Window::dialog("lineChecklistSheet"));
        QDialog *checklist = Window::dialog("lineChecklistSheet");
        auto *add = checklist->findChild<QPushButton *>("checklistAddButton");
        QCOMPARE(add->text(), QString("Add all 3 items"));
        QCOMPARE(checklist->findChild<QPushButton *>("checklistToggle")->text(), QString("Deselect all"));
        QTest::mouseClick(checklist->findChild<QPushButton *>("checklistToggle"), Qt::LeftButton);
        // With nothing ticked there is nothing to add, so the button is shut off. The second press
        // of the toggle ticks all three again.
        QVERIFY(!add->isEnabled());
        QTest::mouseClick(checklist->findChild<QPushButton *>("checklistToggle"), Qt::LeftButton);
        // Box 1 is the Soap line, the middle one. With one box off, the toggle offers to select
        // all again.
        checklist->findChild<QCheckBox *>("checklistBox_1")->click();
        QCOMPARE(add->text(), QString("Add 2 of 3 items"));
        QCOMPARE(checklist->findChild<QPushButton *>("checklistToggle")->text(), QString("Select all"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(2));
        QCOMPARE(form->form().lines[0].qty, 2.0);
        // The second copied line has the sale's own rate of 900, not the 1,000 in Tea's item.
        QCOMPARE(form->form().lines[1].rate, 900.0);
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Asha Traders"));
        QCOMPARE(w.find<QPushButton>("sourceButton")->text(), QString::fromUtf8("Copied from INV-1 — click to change"));
        // The sale is unpaid: ₹2,950 + GST = ₹3,475 (rounded); the two Tea lines come back as ₹3,422.
        QTRY_VERIFY(w.find<QLabel>("outstandingLine")->isVisible());
        // The return takes 2,900 + 18 % = 3,422 off the open 3,475, which leaves 53.
        QCOMPARE(w.find<QLabel>("outstandingLine")->text(),
                 QString::fromUtf8("Invoice outstanding before this return: ₹3,475.00 → after: ₹53.00"));

        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The link to the source is stored with the return, and it is the older sale that was
        // chosen, not the latest.
        QCOMPARE(w.count("SELECT source_voucher_id FROM vouchers WHERE type = 'sales_return'"), source);
    }

    void salesReturnCreditIsAppliedToASaleUpToItsTotal()
    {
        Window w;
        const int64_t ret = w.db().runSync([&](sql::Executor &ex) {
            // Written straight into the table, three days before the clock's 13 Dec, which gives
            // the "10 Dec 2026" in the list. The whole 1,500 is still free to apply.
            VouchersChanges c = VouchersChanges::insert("sales_return", 4, w.clock.now().addDays(-3), 1500);
            c.partyId = std::optional<int64_t>(w.customerId);
            return w.db().vouchers().insert(ex, c);
        });
        VoucherFormScreen *form = w.open("sale");
        QTRY_VERIFY(w.find<QPushButton>("partyButton"));
        form->addByBarcode("8901");
        QTRY_COMPARE(form->form().lines.size(), size_t(1));
        QVERIFY(!w.find<QPushButton>("applyReturnButton")->isVisible()); // only with a party
        QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        // Typing narrows the list, and Return takes the match, so this party is chosen without the
        // mouse.
        QTest::keyClicks(Window::sheet()->findChild<QLineEdit *>("searchField"), "asha");
        QTest::keyClick(Window::sheet()->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
        QTRY_VERIFY(w.find<QPushButton>("applyReturnButton")->isVisible());
        QCOMPARE(w.find<QPushButton>("applyReturnButton")->text(), QString("Apply a Sales Return"));

        QTest::mouseClick(w.find<QPushButton>("applyReturnButton"), Qt::LeftButton);
        QTRY_VERIFY(Window::sheet());
        QCOMPARE(Window::sheet()->model()->rowCount(), 1);
        QCOMPARE(Window::sheet()->model()->index(0, 0).data(SearchListModel::kSubtitleRole).toString(),
                 QString::fromUtf8("10 Dec 2026 · ₹1,500.00 available"));
        Window::chooseRow(0);
        QTRY_VERIFY(Window::dialog("applyReturnDialog"));
        QDialog *apply = Window::dialog("applyReturnDialog");
        // The field is filled with the smaller of the two sums: 1,500 is available, but Tea with
        // GST comes to only 1,000 + 180 = 1,180.
        QCOMPARE(apply->findChild<QLineEdit *>("applyAmountField")->text(), QString("1180.00"));
        // 1,200 is within the credit but above the sale's total, so the amount applied is brought
        // down to 1,180 and the balance cannot go below zero.
        Window::type(apply->findChild<QLineEdit *>("applyAmountField"), "1200");
        QTest::mouseClick(apply->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().appliedReturnAmount, 1180.0);
        // This row of the totals is looked for by its words, spaces included, and is awaited
        // because it comes with the applied credit.
        QTRY_VERIFY(w.find<QLabel>("total_Balance to collect"));
        QCOMPARE(w.find<QLabel>("total_Balance to collect")->text(), QString::fromUtf8("₹0.00"));
        QCOMPARE(w.find<QPushButton>("applyReturnButton")->text(), QString("Change applied Sales Return"));

        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The save writes the link between the return and the sale as a row of its own, with the
        // amount after the limit.
        QCOMPARE(w.count("SELECT COUNT(*) FROM voucher_credit_adjustments WHERE return_voucher_id = ? AND amount = 1180",
                         {ret}),
                 int64_t(1));
    }

    void variantGridAddsOneLinePerFilledCellInWalkOrder()
    {
        Window w;
        int64_t kurta = 0, blueM = 0;
        w.db().runSync([&](sql::Executor &ex) {
            ItemsChanges k = ItemsChanges::insert("Kurta");
            k.salePrice = 12345.675; // shown as the money rule rounds it, kept whole when left alone
            k.unit = QString("NOS");
            k.hasVariants = true;
            kurta = w.db().items().insert(ex, k);
            setItemBarcode(ex, w.db(), kurta, QString("KUR"));
            setItemColors(ex, w.db(), kurta, {"Red", "Blue"});
            setItemSizes(ex, w.db(), kurta, {"S", "M"});
            // Red / S has 4 and Blue / M has 1; the other two cells get no opening stock, so one
            // of them can show a plain 0.
            setItemVariantOpeningStock(ex, w.db(), kurta, QString("Red"), QString("S"), 4);
            setItemVariantOpeningStock(ex, w.db(), kurta, QString("Blue"), QString("M"), 1);
            blueM = findOrCreateItemVariant(ex, w.db(), kurta, QString("Blue"), QString("M"));
            // Sells 3 of Blue / M straight in the tables. With 1 to open with, its stock is 1 − 3
            // = −2, the negative figure expected in the grid.
            const int64_t v = w.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, w.clock.now(), 0));
            VoucherLinesChanges line = VoucherLinesChanges::insert(v, kurta, 3, 650, 1950, 1950);
            line.itemVariantId = std::optional<int64_t>(blueM);
            w.db().voucherLines().insert(ex, line);
            // Marked as sold by variants but given no colours or sizes, so there is no grid to
            // show for it.
            ItemsChanges bare = ItemsChanges::insert("Saree");
            bare.hasVariants = true;
            w.db().items().insert(ex, bare);
        });
        VoucherFormScreen *form = w.open("sale");
        QTRY_VERIFY(w.find<QPushButton>("partyButton"));

        // An item set to sell by variants without any: the message, no sheet.
        form->pickItem();
        QTRY_VERIFY(Window::sheet());
        QTest::keyClicks(Window::sheet()->findChild<QLineEdit *>("searchField"), "saree");
        QTest::keyClick(Window::sheet()->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
        QTRY_COMPARE(w.bar->text(), QString::fromUtf8("Saree is set to sell by size/colour but has none set up yet — add "
                                                      "them from the item's Edit screen first."));

        form->addByBarcode("KUR");
        QTRY_VERIFY(Window::dialog("variantGridSheet"));
        QDialog *grid = Window::dialog("variantGridSheet");
        // Names in the grid end in row and column from 0, colours down and sizes across: 1_1 is
        // Blue / M and 0_1 is Red / M.
        QCOMPARE(grid->findChild<QLabel *>("variantGridSubtitle")->text(), QString("Quantity by colour & size"));
        QCOMPARE(grid->findChild<QLabel *>("variantPriceLabel")->text(), QString("Price per NOS (ex-GST)"));
        QCOMPARE(grid->findChild<QLabel *>("variantHeader_0")->text(), QString("S"));
        QCOMPARE(grid->findChild<QLabel *>("variantRow_1")->text(), QString("Blue"));
        QCOMPARE(grid->findChild<QLabel *>("variantStock_0_0")->text(), QString("4"));
        QCOMPARE(grid->findChild<QLabel *>("variantStock_1_1")->text(), QString("-2"));
        QVERIFY(grid->findChild<QLabel *>("variantStock_1_1")->property("negative").toBool());
        QCOMPARE(grid->findChild<QLabel *>("variantStock_0_1")->text(), QString("0"));
        // Zero is not marked as negative; the mark is for stock below it.
        QVERIFY(!grid->findChild<QLabel *>("variantStock_0_1")->property("negative").toBool());
        // 12,345.675 is shown with two decimals, the half going up.
        QCOMPARE(grid->findChild<QLineEdit *>("variantPriceField")->text(), QString("12345.68"));
        // Blue / M is typed first on purpose: the lines must come out in the grid's order, Red / S
        // before it, whatever the order of typing.
        Window::type(grid->findChild<QLineEdit *>("variantQty_1_1"), "3");
        Window::type(grid->findChild<QLineEdit *>("variantQty_0_0"), "2");
        // "1,5" is not taken as a quantity, so Red / M gives no line and the three filled cells
        // make two lines.
        Window::type(grid->findChild<QLineEdit *>("variantQty_0_1"), "1,5");
        Window::type(grid->findChild<QLineEdit *>("variantPriceField"), "");
        QTest::mouseClick(grid->findChild<QPushButton *>("variantAddButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(2));
        QCOMPARE(w.lineText(0), QString::fromUtf8("Kurta · Red / S"));
        QCOMPARE(w.lineText(1), QString::fromUtf8("Kurta · Blue / M"));
        QCOMPARE(form->form().lines[1].itemVariantId, std::optional<int64_t>(blueM));
        QCOMPARE(form->form().lines[0].rate, 12345.675); // a blank price is the catalogue price
        QCOMPARE(form->form().lines[0].unitCode, QString("NOS"));
        // The grid already asks for quantity and price, so the editor for a single line must not
        // open as well.
        QVERIFY(!Window::dialog("lineEditorDialog"));

        // A blank grid adds nothing and says nothing.
        w.bar->hide();
        // The bar was hidden just before, so any text found in it afterwards would come from this
        // empty grid.
        form->addByBarcode("KUR");
        QTRY_VERIFY(Window::dialog("variantGridSheet"));
        QTest::mouseClick(Window::dialog("variantGridSheet")->findChild<QPushButton *>("variantAddButton"), Qt::LeftButton);
        QTRY_VERIFY(!Window::dialog("variantGridSheet"));
        // Waits for work that might still add a line or a message, as neither is expected and
        // there is nothing to poll for.
        testsupport::settle(w.db());
        QCOMPARE(form->form().lines.size(), size_t(2));
        QCOMPARE(w.bar->text(), QString());

        // The price left as the sheet wrote it is the item's price itself, not its two-decimal text.
        form->addByBarcode("KUR");
        QTRY_VERIFY(Window::dialog("variantGridSheet"));
        // The price field is not touched this time; only Red / M gets a quantity.
        Window::type(Window::dialog("variantGridSheet")->findChild<QLineEdit *>("variantQty_0_1"), "1");
        QTest::mouseClick(Window::dialog("variantGridSheet")->findChild<QPushButton *>("variantAddButton"), Qt::LeftButton);
        QTRY_COMPARE(form->form().lines.size(), size_t(3));
        // Reading the field's text back would give 12,345.68, so an untouched field has to be
        // recognised and the item's full price used.
        QCOMPARE(form->form().lines[2].rate, 12345.675);
    }

    // Pictures for a person to look at (set VARNELO_SCREENSHOT_DIR).
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        // Without a directory there is nowhere to write, so the test is skipped and not counted as
        // passed.
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            // A bill of last year whose total the purchase does not come to, at both widths.
            for (int width : {1366, 800}) {
                // A new window for each width, so both pictures start from the same books and the
                // bill's new item is made each time.
                Window p;
                p.window.resize(width, 1700);
                p.db().runSync(
                    [&](sql::Executor &ex) { saveSetting(ex, p.db(), "opening_balance_date", "2026-04-01"); });
                VoucherFormScreen *purchase = p.open("purchase");
                BillCaptureResult bill = metroBill(p.billFile("metro bill.pdf"));
                bill.billDate = QDateTime(QDate(2026, 3, 20), QTime(0, 0));
                // Far from what the three lines come to, about 199 with GST, so the note about the
                // bill's total shows. The date before the books' start brings up the other note.
                bill.total = 94152.0;
                p.capture->result = bill;
                QTRY_VERIFY(p.find<QPushButton>("uploadBillButton")->isVisible());
                purchase->captureBill();
                QTRY_COMPARE(purchase->form().lines.size(), size_t(3));
                QTRY_VERIFY(p.find<QLabel>("billTotalNote")->isVisible());
                testsupport::settle(p.db());
                QVERIFY(
                    testsupport::saveScreenshot(&p.window, QString("purchase_bill_%1_%2.png").arg(tone).arg(width)));
            }
            // A long bill: its lines scroll in their list; first the card while they are made.
            for (int width : {1366, 800}) {
                Window p;
                p.window.resize(width, 900);
                VoucherFormScreen *purchase = p.open("purchase");
                BillCaptureResult bill = metroBill(p.billFile("long bill.pdf"));
                // The 2,000 hinges are added behind metroBill's three lines, which makes the 2,003
                // awaited below. Quantities run from 1 to 7 and start over.
                for (int i = 0; i < 2000; ++i)
                    bill.lines.push_back({QString("Brass hinge 4 in lot %1").arg(i + 1), double(i % 7 + 1), "NOS", 45, 18});
                // Index 4 is the second hinge, near enough to the top for its long text to be in
                // the picture.
                bill.lines[4].description = QString("Galvanised iron pipe, medium class, threaded both ends with sockets "
                                                    "and one coupling a length, IS 1239 part 1, 25 mm nominal bore, "
                                                    "6 m lengths, heavy");
                p.capture->result = bill;
                QTRY_VERIFY(p.find<QPushButton>("uploadBillButton")->isVisible());
                testsupport::settle(p.db());
                std::atomic<bool> release{false};
                // Keeps the database's worker busy, as in the test of the cancel, so that the card
                // can be photographed while the lines wait behind it.
                auto held = p.db().run([&release](sql::Executor &) {
                    while (!release.load())
                        QThread::msleep(5);
                });
                purchase->captureBill();
                QTRY_VERIFY(p.find<QWidget>("billLinesCard")->isVisible());
                QVERIFY(testsupport::saveScreenshot(&p.window,
                                                    QString("purchase_long_bill_adding_%1_%2.png").arg(tone).arg(width)));
                release = true;
                held.waitForFinished();
                QTRY_COMPARE(purchase->form().lines.size(), size_t(2003));
                testsupport::settle(p.db());
                QVERIFY(testsupport::saveScreenshot(&p.window,
                                                    QString("purchase_long_bill_%1_%2.png").arg(tone).arg(width)));
            }
            // A credit note read in: the purchase says what it was read from, and its save asks first.
            {
                Window p;
                p.window.resize(1366, 768);
                VoucherFormDialogs dialogs;
                // The form's usual question is copied before the member is replaced. The wrapper
                // calls this copy; through dialogs it would end up calling itself.
                const auto realConfirm = dialogs.extras.confirm;
                dialogs.extras.confirm = [realConfirm, tone](QWidget *over, const QString &title, const QString &text,
                                                             const QString &action) {
                    // Has to be started before the question opens, since realConfirm returns only
                    // when its dialog is closed. The timer fires inside the dialog's own event
                    // loop, takes the picture and rejects it, which lets the call return.
                    QTimer::singleShot(200, [tone] {
                        if (auto *asked = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                            testsupport::saveScreenshot(asked, "purchase_not_a_bill_question_" + tone + ".png");
                            asked->reject();
                        }
                    });
                    return realConfirm(over, title, text, action);
                };
                VoucherFormScreen *purchase = p.open("purchase", dialogs);
                BillCaptureResult bill = metroBill(p.billFile("metro credit note.pdf"));
                bill.notABill = BillKind::creditNote;
                p.capture->result = bill;
                QTRY_VERIFY(p.find<QPushButton>("uploadBillButton")->isVisible());
                purchase->captureBill();
                QTRY_COMPARE(purchase->form().lines.size(), size_t(3));
                QTRY_COMPARE(p.find<QPushButton>("partyButton")->text(), QString("Metro Wholesale"));
                testsupport::settle(p.db());
                QVERIFY(testsupport::saveScreenshot(&p.window, "purchase_not_a_bill_" + tone + ".png"));
                QTest::mouseClick(p.find<QPushButton>("saveButton"), Qt::LeftButton);
                // The rejected question saves nothing, and the form is free again once the button
                // is enabled; only then may this window go.
                QTRY_VERIFY(p.find<QPushButton>("saveButton")->isEnabled());
            }
            Window w;
            w.window.resize(1100, 1300);

            // A sale of two lines to copy from; as the only one in these books it is at row 0 of
            // the sheet.
            w.saleOf({{w.teaId, 2, 1000}, {w.soapId, 5, 10}});
            w.navigator->closeAll();
            w.open("sales_return");
            QTRY_VERIFY(w.find<QPushButton>("sourceButton")->isVisible());
            QTest::mouseClick(w.find<QPushButton>("sourceButton"), Qt::LeftButton);
            QTRY_VERIFY(Window::sheet());
            Window::chooseRow(0);
            QTRY_VERIFY(Window::dialog("lineChecklistSheet"));
            QVERIFY(
                testsupport::saveScreenshot(Window::dialog("lineChecklistSheet"), "return_checklist_" + tone + ".png"));
            QTest::mouseClick(Window::dialog("lineChecklistSheet")->findChild<QPushButton *>("checklistAddButton"), Qt::LeftButton);
            QTRY_VERIFY(w.find<QLabel>("outstandingLine")->isVisible());
            QVERIFY(testsupport::saveScreenshot(&w.window, "sales_return_" + tone + ".png"));

            w.db().runSync([&](sql::Executor &ex) {
                ItemsChanges k = ItemsChanges::insert("Kurta");
                k.salePrice = 650.0;
                k.hasVariants = true;
                const int64_t kurta = w.db().items().insert(ex, k);
                setItemBarcode(ex, w.db(), kurta, QString("KUR"));
                setItemColors(ex, w.db(), kurta, {"Red", "Blue", "Green"});
                setItemSizes(ex, w.db(), kurta, {"S", "M", "L", "XL"});
                setItemVariantOpeningStock(ex, w.db(), kurta, QString("Red"), QString("S"), 4);
                // A negative opening stock gives the marked cell for the picture without having to
                // seed a sale.
                setItemVariantOpeningStock(ex, w.db(), kurta, QString("Blue"), QString("M"), -2);
            });
            w.navigator->closeAll();
            VoucherFormScreen *sale = w.open("sale");
            sale->addByBarcode("KUR");
            QTRY_VERIFY(Window::dialog("variantGridSheet"));
            // Set directly, without key presses, since only the look matters here and nothing is
            // added from this grid.
            Window::dialog("variantGridSheet")->findChild<QLineEdit *>("variantQty_0_0")->setText("2");
            testsupport::settleEvents();
            QVERIFY(testsupport::saveScreenshot(Window::dialog("variantGridSheet"), "variant_grid_" + tone + ".png"));
            // Closed so that the next round, in the other tone, does not find this grid when it
            // looks for its own.
            Window::dialog("variantGridSheet")->reject();
        }
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after it.
VARNELO_QTEST(VoucherFormExtrasTest)
#include "voucher_form_extras_test.moc"
