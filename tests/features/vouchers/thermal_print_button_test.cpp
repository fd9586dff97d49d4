/*
 * Checks a receipt-print button from the press to the bytes written, with a scripted link in place
 * of a Bluetooth printer. Each test builds a window for one role with a single sale in the books
 * and then prints. With no printer stored, a dialog leads to the set-up screen or, for a cashier,
 * to a refusal; with one stored, the link connects, the ticket is written and the message bar
 * tells the outcome. Settings saved to the database reach the scope a little later, so they are
 * awaited before the next press.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/printer_queries_worker.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/settings/thermal_printer_screen.h"
#include "features/vouchers/thermal_print_action.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/await_future.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/fake_printer_link.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/ticket_listing.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A company window as a preview shows the button: a signed-in user of the given role, the scope's printer over
// a scripted link, the window's page stack and its message bar; one sale in the books.
struct Preview : testsupport::CompanyWindow
{
    // There is no base page and the button's page goes straight into the stack, so the navigator's
    // depth starts at 0 and counts only pages opened afterwards.
    explicit Preview(const QString &role)
        : CompanyWindow({.now = QDateTime(QDate(2025, 4, 1), QTime(10, 15, 30, 123)), .role = role, .printerLink = true,
                         .size = QSize(900, 600), .basePage = false})
    {
        AppDatabase &db = scope->database();
        sale = db.runSync([&db](sql::Executor &ex) {
            return db.vouchers().insert(
                ex, VouchersChanges::insert("sale", 1, QDateTime(QDate(2025, 4, 5), QTime(10, 0)), 118.0));
        });
        auto *page = new QWidget;
        button = new ThermalPrintButton(*scope, *navigator, sale, page);
        stack->addWidget(page);
        // The button's tests depend on whether a printer is among the settings, so no press may
        // come before they have loaded.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
    }
    // A test may end with its dialog still open, as the last one here does. dialog() searches the
    // whole application, so a leftover would be taken for the next test's own.
    ~Preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                delete w;
        }
    }

    // Saving finishes in the database first and shows in the scope's settings afterwards, so this
    // waits for both; a press made between the two could still see the old value.
    void set(const QString &key, const QString &value)
    {
        testsupport::awaitFuture(saveSetting(scope->database(), key, value));
        QTRY_COMPARE(scope->settings().value(key), value);
    }
    void rememberPrinter()
    {
        testsupport::awaitFuture(rememberThermalPrinter(scope->database(), "66:77:88:99:AA:BB", "RPP02N"));
        QTRY_COMPARE(scope->settings().value("thermal_printer_mac"), QString("66:77:88:99:AA:BB"));
    }
    // Only a visible dialog counts, so one that was dismissed but not yet deleted reads as gone.
    QDialog *dialog() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "noPrinterDialog" && w->isVisible())
                return qobject_cast<QDialog *>(w);
        }
        return nullptr;
    }

    int64_t sale = 0;
    ThermalPrintButton *button = nullptr;
};

} // namespace

class ThermalPrintButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void withoutAPrinterTheOwnerIsOfferedTheSetUp()
    {
        Preview p("owner");
        QCOMPARE(p.button->toolTip(), QString("Print on receipt printer"));
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_VERIFY(p.dialog());
        QCOMPARE(p.dialog()->windowTitle(), QString("No receipt printer set up"));
        QCOMPARE(p.dialog()->findChild<QLabel *>("noPrinterText")->text(),
                 QString("Pair a 58mm/80mm Bluetooth receipt printer once, then every bill can print straight to it."));
        QTest::mouseClick(p.dialog()->findChild<QPushButton *>("notNowButton"), Qt::LeftButton);
        QTRY_VERIFY(!p.dialog());
        // "Not now" closes the dialog without opening a page, and the next press offers the set-up
        // again.
        QCOMPARE(p.navigator->depth(), 0);

        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_VERIFY(p.dialog());
        QTest::mouseClick(p.dialog()->findChild<QPushButton *>("setUpPrinterButton"), Qt::LeftButton);
        QTRY_VERIFY(!p.dialog());
        QCOMPARE(p.navigator->depth(), 1);
        QVERIFY(qobject_cast<ThermalPrinterScreen *>(p.navigator->top()));
        // Being led to the set-up screen makes no attempt to connect.
        QVERIFY(p.link.connects.isEmpty());
    }

    void aRoleWithoutSettingsRightsPrintsButCannotOpenThePrinterScreen()
    {
        Preview p("cashier");
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_VERIFY(p.dialog());
        QTest::mouseClick(p.dialog()->findChild<QPushButton *>("setUpPrinterButton"), Qt::LeftButton);
        QTRY_VERIFY(!p.dialog());
        QCOMPARE(p.bar->text(), QString("Only the owner can set up the receipt printer"));
        QCOMPARE(p.navigator->depth(), 0);
        // Nor by its screen id.
        p.navigator->open(route::ReceiptPrinter{});
        // Opening the route does push a page, but one that holds the refusal text in place of the
        // printer screen.
        QVERIFY(!p.navigator->top()->findChild<ThermalPrinterScreen *>());
        QCOMPARE(p.navigator->top()->findChild<QLabel *>("refusalText")->text(),
                 QString("Only the owner can set up the receipt printer"));
        p.navigator->closeAll();

        // Printing itself is open to the cashier: once a printer is stored, here written straight
        // to the database, the same button sends one ticket.
        p.rememberPrinter();
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_COMPARE(p.bar->text(), QString("Sent to the printer"));
        QCOMPARE(p.link.written.size(), 1);
    }

    void aPressPrintsTheVouchersTicketOnTheRememberedPaper()
    {
        Preview p("owner");
        p.rememberPrinter();
        p.set("thermal_paper_width", "80");
        // Holding the connection keeps the print half done, so the "Printing…" message and the
        // disabled button can be checked before finishConnect lets it go on.
        p.link.holdConnect = true;
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_COMPARE(p.link.connects.size(), 1);
        QCOMPARE(p.bar->text(), QString("Printing…"));
        QVERIFY(!p.button->isEnabled());
        p.link.finishConnect();
        QTRY_COMPARE(p.bar->text(), QString("Sent to the printer"));
        QVERIFY(p.button->isEnabled());
        QCOMPARE(p.link.connects, QStringList{"66:77:88:99:AA:BB"});
        QCOMPARE(p.link.disconnects, 1);
        QCOMPARE(p.link.written.size(), 1);
        const QStringList listing = testsupport::ticketListing(p.link.written[0]);
        // On 80 mm paper the ruled line is 42 dashes wide, which shows that the stored width was
        // used.
        QVERIFY(listing.contains(QString("text \"%1\"").arg(QString(42, '-'))));
        QVERIFY(listing.contains("text \"SALE INVOICE\""));
        AppDatabase &db = p.scope->database();
        // The bytes sent must equal a ticket built afresh from the same sale, settings and width.
        QCOMPARE(p.link.written[0], testsupport::awaitFuture(buildThermalTicket(db, p.scope->settings(), p.sale, 80)));
    }

    void failuresAreReportedInTheirWords()
    {
        Preview p("owner");
        p.rememberPrinter();
        // The link is told to refuse, and held so that the refusal comes only after "Printing…"
        // has been seen.
        p.link.connectAccepts = false;
        p.link.holdConnect = true;
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_COMPARE(p.link.connects.size(), 1);
        QCOMPARE(p.bar->text(), QString("Printing…"));
        p.link.finishConnect();
        // Lifted so that a later press would not be left waiting for finishConnect.
        p.link.holdConnect = false;
        QTRY_COMPARE(p.bar->text(), QString("Could not connect to the printer"));
        QVERIFY(p.button->isEnabled());

        p.link.connectAccepts = true;
        // A rupee sign in the business name is a character the ticket cannot carry, so the print
        // fails with a message and nothing is written.
        p.set("business_name", "\u20B9 Mart");
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_VERIFY(p.bar->text().startsWith("Could not print: The receipt printer cannot print"));
        QVERIFY(p.link.written.isEmpty());

        // A voucher deleted meanwhile.
        p.set("business_name", "Asha Traders");
        // Only one sale was inserted, so no voucher has the id 404. The button is enabled again
        // after this failure too.
        auto *gone = new ThermalPrintButton(*p.scope, *p.navigator, 404, p.button->parentWidget());
        gone->print();
        QTRY_COMPARE(p.bar->text(), QString("Could not print: This voucher is no longer in the books"));
        QVERIFY(gone->isEnabled());
        QVERIFY(p.link.written.isEmpty());
    }

    void forgettingThePrinterBringsTheSetUpDialogBack()
    {
        Preview p("owner");
        p.rememberPrinter();
        testsupport::awaitFuture(forgetThermalPrinter(p.scope->database()));
        // The key must be gone from the scope's settings, not only from the database, before the
        // press can bring up the dialog.
        QTRY_VERIFY(!p.scope->settings().contains("thermal_printer_mac"));
        QTest::mouseClick(p.button, Qt::LeftButton);
        QTRY_VERIFY(p.dialog());
        QVERIFY(p.link.connects.isEmpty());
    }
};

VARNELO_QTEST(ThermalPrintButtonTest)
#include "thermal_print_button_test.moc"
