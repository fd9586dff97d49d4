/*
 * Drives the invoice and receipt preview screens, and the send sheet opened from the invoice
 * screen, against a company window with a database. A test writes settings, parties and vouchers
 * through the window fixture, opens a screen on a voucher id and then checks titles, banners,
 * buttons and error text. Shared files, print jobs and opened links land in recorders owned by the
 * fixture, so their names, bytes and addresses can be compared. Much of the screen state arrives
 * after the constructor returns, so checks on it poll, and a signal is connected before the action
 * that emits it.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/attachments_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/common/pdf_preview_page.h"
#include "features/vouchers/invoice_preview_screen.h"
#include "features/vouchers/receipt_preview_screen.h"
#include "features/common/send_sheet.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/await_future.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/fake_printer_link.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/recording_printer.h"
#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The time of day is fixed at 11:00 and only the date varies; at(2025, 4, 5) is what the message
// text later shows as "05 Apr 2025".
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(11, 0));
}

// A company window with a signed-in owner, its page stack and message bar, and the recording seams the
// previews hand documents and messages to.
struct Window : testsupport::CompanyWindow
{
    // The business name is stored up front because it heads the outgoing message, where a test
    // expects "*Asha Traders*" as the first line.
    Window()
        : CompanyWindow({.now = at(2025, 6, 1), .printerLink = true, .size = QSize(1000, 700), .basePage = false})
    {
        set("business_name", "Asha Traders");
    }
    ~Window() override
    {
        // Dialogs are top-level widgets outside the page stack, so they are found through the
        // application. They and the pages go in this body because the recorders handed to the
        // screens are members of this struct, and those are destroyed before the base destructor
        // runs.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        deletePages();
    }

    void set(const QString &key, const QString &value)
    {
        // Waiting for the save is not enough: the scope's settings pick up the new value
        // separately, so this polls until they hold it and later code can rely on it.
        testsupport::awaitFuture(saveSetting(db(), key, value));
        QTRY_COMPARE(scope->settings().value(key), value);
    }
    // Returns the new row's id once the insert has finished; an empty optional stores a party with
    // no phone.
    int64_t party(const QString &name, std::optional<QString> phone)
    {
        PartiesChanges c;
        c.phone = std::move(phone);
        return db().runSync([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert(name, c)); });
    }
    // The voucher date is the same for each call, 5 April 2025. Leaving out docNo matters to the
    // tests on file names, since the name is then built from something other than a document
    // number.
    int64_t voucher(const QString &type, int64_t number, double total, std::optional<int64_t> partyId,
                    std::optional<QString> docNo = std::nullopt)
    {
        VouchersChanges c = VouchersChanges::insert(type, number, at(2025, 4, 5), total);
        c.partyId = partyId;
        c.docNo = std::move(docNo);
        return db().runSync([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    // Writes the row directly instead of going through the actions menu, so an open screen has to
    // be reloaded to show it. The NULL reason is what yields "No reason given" in the banner.
    void cancelInBooks(int64_t id)
    {
        db().runSync([&](sql::Executor &ex) {
            ex.execute("UPDATE vouchers SET status = 'cancelled', cancel_reason = NULL WHERE id = ?", {id});
            return 0;
        });
    }
    // Screens opened from one Window share these recorders, so counts add up across them: a second
    // screen's first shared file can be entry 2.
    PreviewPlatform platform() { return {urls, share, printer, dialogs}; }
    // Adding the screen to the stack hands its ownership to the stack, and the typed pointer comes
    // back so that callers can use it directly.
    template <class Screen> Screen *show(Screen *screen)
    {
        stack->addWidget(screen);
        stack->setCurrentWidget(screen);
        return screen;
    }
    InvoicePreviewScreen *invoice(int64_t id)
    {
        auto *s = show(new InvoicePreviewScreen(*scope, *navigator, id, platform(), [] {}));
        // Failure ends the wait as well as success, so a voucher id that does not exist returns
        // here too. Only the document is settled at this point; title, banner and attachments may
        // still be on their way.
        testsupport::waitUntil([s] { return s->preview()->isReady() || !s->preview()->failure().isEmpty(); });
        return s;
    }

    testsupport::RecordingUrlLauncher urls;
    testsupport::RecordingShareSheet share;
    testsupport::RecordingPrinter printer;
    // Fixed answers replace the confirm and reason prompts, so no modal dialog can hold up a test.
    VoucherDialogs dialogs{[](QWidget *, const ConfirmPrompt &) { return true; },
                           [](QWidget *, const ReasonPrompt &) { return std::optional<QString>("Wrong party"); }};
};

// Callers dereference the result without a check, because a missing name or wrong type ends the
// whole test program here with the name in the message.
template <class T> T *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// An absent banner gives an empty string, so comparing with QString() is how the tests state that
// a voucher is not shown as cancelled.
QString bannerText(QWidget *screen)
{
    auto *banner = screen->findChild<CancelledBanner *>();
    return banner ? banner->text() : QString();
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own Window, so the
// recorders start empty and indexes such as files[0] are predictable.
class InvoicePreviewTest : public QObject
{
    Q_OBJECT
private slots:
    void titleBannerBadgePrintAndShare()
    {
        Window w;
        const int64_t ravi = w.party("Ravi", QString("98765 43210"));
        const int64_t sale = w.voucher("sale", 12, 118, ravi);
        // Three rows on the same voucher, to be matched by the badge text "3" below.
        for (int i = 0; i < 3; ++i)
            w.db().runSync([&](sql::Executor &ex) {
                return w.db().attachments().insert(ex, AttachmentsChanges::insert(sale, "bill.jpg", QString("s%1.jpg").arg(i)));
            });
        auto *screen = w.invoice(sale);
        QTRY_COMPARE(screen->title(), QString("Sale"));
        QVERIFY(screen->preview()->isReady());
        // isVisibleTo(screen) asks whether the button would show if the screen did, so the answer
        // does not depend on the window really being on display.
        QTRY_VERIFY(child<QToolButton>(screen, "attachmentsButton")->isVisibleTo(screen));
        QCOMPARE(child<QLabel>(screen, "attachmentBadge")->text(), QString("3"));
        QCOMPARE(child<QToolButton>(screen, "attachmentsButton")->toolTip(), QString("Supplier's bill"));
        QVERIFY(!screen->orientationButton()->isVisibleTo(screen)); // classic layout
        QCOMPARE(bannerText(screen), QString());

        // The file is checked straight after the click, without polling, so sharing a ready
        // document has to finish within the click. The name carries the row id here, not the
        // voucher number 12.
        child<QPushButton>(screen, "shareButton")->click();
        QCOMPARE(w.share.files.size(), 1);
        QCOMPARE(w.share.files[0].fileName, QString("invoice_%1.pdf").arg(sale));
        QVERIFY(w.share.files[0].bytes.startsWith("%PDF"));
        child<QPushButton>(screen, "printButton")->click();
        QCOMPARE(w.printer.jobs.size(), 1);

        // A voucher without attachments shows no paper clip.
        auto *plain = w.invoice(w.voucher("sale", 13, 50, ravi));
        // Waiting for the title first means the voucher has been read by the time the paper clip
        // is expected to be hidden.
        QTRY_COMPARE(plain->title(), QString("Sale"));
        QVERIFY(!child<QToolButton>(plain, "attachmentsButton")->isVisibleTo(plain));
    }

    void cancelledBannerAndCancellingWithoutLeaving()
    {
        Window w;
        // Covers both orders: this voucher is cancelled before its screen opens, the sale below
        // while its screen is already open.
        const int64_t purchase = w.voucher("purchase", 4, 500, std::nullopt);
        w.cancelInBooks(purchase);
        auto *screen = w.invoice(purchase);
        QTRY_COMPARE(bannerText(screen), QString("CANCELLED — No reason given"));
        QCOMPARE(screen->title(), QString("Purchase"));
        QVERIFY(child<QPushButton>(screen, "sendOnWhatsAppButton")->isVisibleTo(screen)); // purchases still send

        const int64_t sale = w.voucher("sale", 9, 100, std::nullopt);
        auto *live = w.invoice(sale);
        QTRY_COMPARE(live->title(), QString("Sale"));
        QCOMPARE(bannerText(live), QString());
        auto *menu = live->findChild<VoucherActionsMenu *>();
        // Seeing "cancel" offered first gives meaning to its absence at the end of the test.
        QTRY_VERIFY(menu->entries().contains("cancel"));
        // A change reported while the screen is open shows the banner without leaving it.
        w.cancelInBooks(sale);
        live->reload();
        QTRY_COMPARE(bannerText(live), QString("CANCELLED — No reason given"));
        QTRY_VERIFY(!menu->entries().contains("cancel"));
    }

    void orientationMenuFollowsTheLayoutSetting()
    {
        Window w;
        const int64_t sale = w.voucher("sale", 1, 100, std::nullopt);
        auto *screen = w.invoice(sale);
        QVERIFY(!screen->orientationButton()->isVisibleTo(screen));
        // The setting changes while the screen is open, so the button has to appear without the
        // screen being built again.
        w.set("invoice_template", "size_matrix");
        QTRY_VERIFY(screen->orientationButton()->isVisibleTo(screen));
        QCOMPARE(screen->orientationButton()->toolTip(), QString("Page orientation"));
        const QList<QAction *> entries = screen->orientationButton()->menu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), QString("Auto"));
        QVERIFY(entries[0]->isChecked());
        QCOMPARE(entries[2]->text(), QString("Landscape"));
        // Entry 2 is Landscape. Choosing it must both change the screen's orientation and move the
        // check mark off Auto, as the entries exclude one another.
        entries[2]->trigger();
        QVERIFY(screen->orientation() == InvoicePageOrientation::landscape);
        QVERIFY(entries[2]->isChecked() && !entries[0]->isChecked());
        QTRY_VERIFY(screen->preview()->isReady());
        w.set("invoice_template", "modern");
        QTRY_VERIFY(!screen->orientationButton()->isVisibleTo(screen));
    }

    void sendSheetSendsTheEditedTextThenThePdfUnderThePrintedNumber()
    {
        Window w;
        w.set("invoice_prefix", "INV");
        const int64_t ravi = w.party("Ravi", QString("98765 43210"));
        // The document number holds a slash and a space on purpose: the message prints it as it
        // is, while the file name turns both into hyphens, giving invoice_A-12-B.pdf.
        const int64_t sale = w.voucher("sale", 12, 118, ravi, QString("A/12 B"));
        auto *screen = w.invoice(sale);
        SendSheet *sheet = nullptr;
        // Connected before the click, since the signal is the only way the test gets hold of the
        // sheet. The sheet can open before its text is ready, hence the isPrepared() check below.
        connect(screen, &InvoicePreviewScreen::sheetOpened, screen, [&](SendSheet *s) { sheet = s; });
        child<QPushButton>(screen, "sendOnWhatsAppButton")->click();
        QTRY_VERIFY(sheet && sheet->isPrepared());
        QCOMPARE(sheet->windowTitle(), QString("Send bill"));
        QCOMPARE(child<QLabel>(sheet, "sendSheetRecipient")->text(), QString("To 98765 43210"));
        // Only the start of the text is pinned down; what follows the recipient line is free to
        // change without breaking this test.
        QVERIFY(sheet->text().startsWith("*Asha Traders*\nInvoice A/12 B · 05 Apr 2025\nTo: Ravi\n"));
        child<QPlainTextEdit>(sheet, "messageField")->setPlainText("Hi\nTotal");
        child<QPushButton>(sheet, "sendButton")->click();
        QCOMPARE(w.urls.urls.size(), 1);
        // The link drops the space in "98765 43210" and puts 91 in front, giving 919876543210. The
        // line break in the edited text is encoded as %0A.
        QCOMPARE(w.urls.urls[0].toString(QUrl::FullyEncoded), QString("https://wa.me/919876543210?text=Hi%0ATotal"));
        QCOMPARE(child<QPushButton>(sheet, "sendButton")->text(), QString("Send Again"));

        // One action at a time: Send waits while the PDF is handed over (however soon the PDF is ready).
        std::optional<bool> sendEnabledWhileSharing;
        // The button is sampled from inside the share call because it is enabled again afterwards.
        // The optional separates a hook that never ran (empty) from a button that was disabled
        // (false), and only the latter passes.
        w.share.whileSharing = [&] { sendEnabledWhileSharing = child<QPushButton>(sheet, "sendButton")->isEnabled(); };
        child<QPushButton>(sheet, "sendPdfButton")->click();
        QTRY_COMPARE(w.share.files.size(), 1);
        // Cleared so that later shares do not run the lambda, which reads whatever sheet the
        // variable points to by then.
        w.share.whileSharing = nullptr;
        QCOMPARE(sendEnabledWhileSharing, std::optional<bool>(false));
        QCOMPARE(w.share.files[0].fileName, QString("invoice_A-12-B.pdf"));
        QTRY_VERIFY(child<QPushButton>(sheet, "sendButton")->isEnabled());
        sheet->close();

        // Without a stored document number the file takes the prefix and number.
        sheet = nullptr;
        // The pointer was set back to null above, so the wait below can end only when this second
        // screen opens its own sheet.
        auto *plain = w.invoice(w.voucher("sale", 13, 100, ravi));
        connect(plain, &InvoicePreviewScreen::sheetOpened, plain, [&](SendSheet *s) { sheet = s; });
        plain->send();
        QTRY_VERIFY(sheet);
        sheet->sendPdf();
        QTRY_COMPARE(w.share.files.size(), 2);
        QCOMPARE(w.share.files[1].fileName, QString("invoice_INV-13.pdf"));
        // A share sheet that fails says nothing and leaves the sheet usable.
        w.share.failure = "disk full";
        sheet->sendPdf();
        // The end of the busy state marks the failed attempt as finished; only then is it worth
        // checking that the sheet is still open.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(sheet->isVisible());
    }

    void partyWithoutAUsableNumberPicksTheContact()
    {
        Window w;
        // A missing and a blank phone count as no number. "12345" is still shown as the recipient
        // but is not put in the link, so all three cases must open WhatsApp without a number.
        const struct
        {
            std::optional<QString> phone;
            const char *recipient;
        } cases[] = {{std::nullopt, "No number saved — you will pick the contact in WhatsApp"},
                     {QString("  "), "No number saved — you will pick the contact in WhatsApp"},
                     {QString("12345"), "To 12345"}};
        for (const auto &c : cases) {
            const int64_t sale = w.voucher("sale", 1, 100, w.party("P", c.phone));
            auto *screen = w.invoice(sale);
            SendSheet *sheet = nullptr;
            connect(screen, &InvoicePreviewScreen::sheetOpened, screen, [&](SendSheet *s) { sheet = s; });
            screen->send();
            QTRY_VERIFY(sheet && sheet->isPrepared());
            QCOMPARE(child<QLabel>(sheet, "sendSheetRecipient")->text(), QString::fromUtf8(c.recipient));
            sheet->send();
            // Nothing stands between the slash and the question mark, so the link names no
            // recipient. back() picks this round's link, as the recorder keeps those of earlier
            // rounds.
            QVERIFY(w.urls.urls.back().toString().startsWith("https://wa.me/?text="));
            QTRY_COMPARE(w.bar->text(), QString("No phone number saved for this party — pick the contact in WhatsApp"));
            sheet->close();
        }
    }

    void missingVoucherShowsTheFailure()
    {
        Window w;
        // This test saves no vouchers, so the id matches nothing, and the title stays at the
        // general "Invoice" instead of a voucher type.
        auto *screen = w.invoice(404);
        QTRY_VERIFY(!screen->preview()->failure().isEmpty());
        QCOMPARE(screen->title(), QString("Invoice"));
        QCOMPARE(bannerText(screen), QString());
        QVERIFY(!child<QPushButton>(screen, "shareButton")->isEnabled());
        SendSheet *sheet = nullptr;
        connect(screen, &InvoicePreviewScreen::sheetOpened, screen, [&](SendSheet *s) { sheet = s; });
        screen->send();
        // Polling cannot prove that something never happens, so outstanding work is allowed to
        // finish before checking that no sheet opened.
        testsupport::settle(w.db());
        QVERIFY(!sheet);
    }

    // A failed build says why with Retry, which reads and builds again: a voucher saved since shows; a document
    // handed over already built has nothing to build again and offers no Retry.
    void retryReadsAndBuildsAgain()
    {
        Window w;
        // The screen has to open on an id that is free now and taken later. One voucher is saved
        // to learn the current id, and the next insert is expected to get that id plus one, which
        // is verified before Retry is pressed.
        const int64_t next = w.voucher("sale", 1, 118, std::nullopt) + 1;
        auto *screen = w.invoice(next);
        QVERIFY(child<QLabel>(screen, "buildError")->text().startsWith("Could not load: "));
        auto *retry = child<QPushButton>(screen->preview(), "retryButton");
        QVERIFY(retry->isVisibleTo(screen));
        QVERIFY(testsupport::saveScreenshot(&w.window, "invoice_preview_failed.png"));
        QCOMPARE(w.voucher("sale", 2, 236, std::nullopt), next);
        retry->click();
        QTRY_VERIFY(screen->preview()->isReady());
        QTRY_COMPARE(screen->title(), QString("Sale"));
        QVERIFY(child<QPushButton>(screen, "shareButton")->isEnabled());

        DocumentPreview built;
        // The bytes begin like a PDF but have no document behind the header, so showing them must
        // end in a failure.
        built.show(QByteArray("%PDF-1.4 cut short"));
        QVERIFY(!built.failure().isEmpty());
        QVERIFY(!child<QPushButton>(&built, "retryButton")->isVisibleTo(&built));
    }

    void receiptPreview()
    {
        Window w;
        // The party has no phone, which does not matter here: the receipt screen offers no
        // WhatsApp button at all.
        const int64_t id = w.voucher("payment_in", 3, 1234.5, w.party("Ravi", std::nullopt));
        w.cancelInBooks(id);
        auto *screen = w.show(new ReceiptPreviewScreen(*w.scope, *w.navigator, id, "Payment In", w.platform(), [] {}));
        QTRY_VERIFY(screen->preview()->isReady());
        QCOMPARE(child<QLabel>(screen, "titleLabel")->text(), QString("Payment In"));
        QTRY_COMPARE(bannerText(screen), QString("CANCELLED — No reason given"));
        QVERIFY(!screen->findChild<QPushButton *>("sendOnWhatsAppButton"));
        child<QPushButton>(screen, "shareButton")->click();
        // As with invoices shared from the screen, the name uses the row id, not the voucher
        // number 3.
        QCOMPARE(w.share.files.back().fileName, QString("receipt_%1.pdf").arg(id));
        QCOMPARE(receiptPreviewTitle("income"), QString("Other Income"));
        // A type without a title of its own gets the general "Receipt".
        QCOMPARE(receiptPreviewTitle("journal"), QString("Receipt"));

        auto *gone = w.show(new ReceiptPreviewScreen(*w.scope, *w.navigator, 404, "Receipt", w.platform(), [] {}));
        QTRY_VERIFY(!gone->preview()->failure().isEmpty());
        QCOMPARE(bannerText(gone), QString());

        // The navigator opens both previews by id.
        QWidget *page = w.navigator->open(route::ReceiptPreview{id, "Payment In"});
        // The navigator may return the screen itself or a page that contains it, and either is
        // accepted.
        QVERIFY(page->findChild<ReceiptPreviewScreen *>() || qobject_cast<ReceiptPreviewScreen *>(page));
        page = w.navigator->open(route::InvoicePreview{id});
        QVERIFY(page->findChild<InvoicePreviewScreen *>() || qobject_cast<InvoicePreviewScreen *>(page));
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        // Checked before the Window is built, so a run without a folder skips at little cost.
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Window w;
        w.set("address", "12 MG Road, Bengaluru");
        w.set("phone", "98450 12345");
        const int64_t ravi = w.party("Ravi Kumar & Sons", QString("98765 43210"));
        const int64_t sale = w.voucher("sale", 104, 118000, ravi);
        w.db().runSync([&](sql::Executor &ex) {
            return w.db().attachments().insert(ex, AttachmentsChanges::insert(sale, "bill.jpg", "s.jpg"));
        });
        const int64_t receipt = w.voucher("payment_in", 12, 25000, ravi);
        // Cancelled so that the receipt pictures include the banner.
        w.cancelInBooks(receipt);
        testsupport::ScreenshotLooks looks;
        // New screens are opened for each look after it is applied, and the look's name goes into
        // the file names so the two sets do not overwrite each other.
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            auto *inv = w.invoice(sale);
            QTRY_VERIFY(child<QToolButton>(inv, "attachmentsButton")->isVisibleTo(inv));
            // Lets pending database work finish so that the picture does not catch the screen half
            // filled.
            testsupport::settle(w.db());
            QVERIFY(testsupport::saveScreenshot(&w.window, "invoice_preview_" + look + ".png"));
            SendSheet *sheet = nullptr;
            connect(inv, &InvoicePreviewScreen::sheetOpened, inv, [&](SendSheet *s) { sheet = s; });
            inv->send();
            QTRY_VERIFY(sheet && sheet->isPrepared());
            testsupport::settleEvents();
            QVERIFY(testsupport::saveScreenshot(sheet, "send_sheet_" + look + ".png"));
            sheet->close();
            auto *rec = w.show(new ReceiptPreviewScreen(*w.scope, *w.navigator, receipt, "Payment In", w.platform(), [] {}));
            QTRY_VERIFY(rec->preview()->isReady());
            testsupport::settle(w.db());
            QVERIFY(testsupport::saveScreenshot(&w.window, "receipt_preview_" + look + ".png"));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// below, after the class definition.
VARNELO_QTEST(InvoicePreviewTest)
#include "invoice_preview_test.moc"
