/*
 * Runs the receipt printer screen against a temporary database and a fake printer link, acting
 * through clicks and keys and finding widgets by object name. Printer sets the stage: it stores
 * the settings and scripts the link first, then builds the screen, which reads both. Results are
 * checked in the widgets, the message bar, the stored settings and the link's record of calls.
 * Much of the screen's work ends after the click returns, so those results are polled with the
 * QTRY macros.
 */
#include "core/printing/thermal_ticket.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/printer_queries_worker.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/settings/thermal_printer_screen.h"
#include "services/printing/thermal_printer_service.h"
#include "support/screenshots.h"
#include "support/fake_printer_link.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The printer screen in a window with a message bar, over a fresh company file and a scripted link.
struct Printer
{
    // The order matters: settings are saved and reloaded, and the link is scripted, before the
    // screen is built, because its first scan starts without a click. A script applied later could
    // miss that scan.
    explicit Printer(const SettingsMap &settings = {}, std::function<void(testsupport::FakePrinterLink &)> script = {})
    {
        AppDatabase &db = temp.db();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            temp.sync([&db, key = it.key(), value = it.value()](sql::Executor &ex) { saveSetting(ex, db, key, value); });
        context.reloadSettings();
        if (script)
            script(link);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new ThermalPrinterScreen(context, &window);
        layout->addWidget(screen, 1);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(900, 700);
        window.show();
    }

    // Gives null after a warning when no widget has this name and type. Callers mostly use the
    // result unchecked, so the warning is what tells a misspelt name from a crash in the screen.
    template <class W = QWidget> W *find(const char *name) const
    {
        auto *widget = window.findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget named %s", name);
        return widget;
    }
    // isVisible() also needs every ancestor to be shown, so this holds only because the
    // constructor shows the window.
    bool shown(const char *name) const { return find(name) && find(name)->isVisible(); }
    // Reads the settings table afresh, so a check proves what was saved and not just what the
    // screen displays.
    SettingsMap stored()
    {
        AppDatabase &db = temp.db();
        return temp.sync([&db](sql::Executor &ex) { return readSettingsMap(ex, db); });
    }
    QListWidget *list() const { return find<QListWidget>("deviceList"); }
    void clickDevice(int row)
    {
        QListWidget *devices = list();
        // A list view takes its mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates, so the click has to be sent there.
        QTest::mouseClick(devices->viewport(), Qt::LeftButton, {}, devices->visualItemRect(devices->item(row)).center());
    }
    // Reads the remembered mark from the item's data, so this role number must stay equal to the
    // one the list's items use.
    bool checked(int row) const { return list()->item(row)->data(Qt::UserRole + 3).toBool(); }

    // Declaration order is construction order: the context needs the database, and link refers
    // into the context. Destruction runs backwards, so the window and its child screen go before
    // the context and database they use.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db()};
    testsupport::FakePrinterLink &link = context.link;
    QWidget window;
    ThermalPrinterScreen *screen = nullptr;
    MessageBar *bar = nullptr;
};

// One device with a name and one without, so both the name and the fallback to the address are
// covered.
const QList<ThermalPrinterDevice> _devices{{"RPP02N", "66:77:88:99:AA:BB"}, {"", "00:11:22:33:44:55"}};

} // namespace

class ThermalPrinterScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void bluetoothOffShowsTheCardAndNoList()
    {
        // Devices are listed although Bluetooth is off, so the missing list below comes from the
        // radio's state and not from having nothing to show.
        Printer p({}, [](testsupport::FakePrinterLink &l) {
            l.on = false;
            l.devices = _devices;
        });
        QVERIFY(p.shown("errorCard"));
        QCOMPARE(p.find<QLabel>("errorText")->text(), QString("Turn on Bluetooth, then reopen this screen."));
        QVERIFY(!p.shown("deviceList"));
        QVERIFY(!p.shown("emptyText"));
        QVERIFY(!p.shown("scanSpinner"));
        QVERIFY(!p.shown("rememberedCard"));
        QVERIFY(p.find<QToolButton>("refreshButton")->isEnabled());
        QCOMPARE(p.find<QLabel>("screenTitle")->text(), QString("Receipt Printer"));
    }

    void aScanShowsItsSpinnerThenTheDevicesOrTheFailure()
    {
        Printer p({}, [](testsupport::FakePrinterLink &l) {
            // Holds the scan open until finishScan(), so the spinner and the disabled refresh
            // button can be checked without racing the result.
            l.holdScan = true;
            l.devices = _devices;
        });
        QVERIFY(p.shown("scanSpinner"));
        QVERIFY(!p.find<QToolButton>("refreshButton")->isEnabled());
        QVERIFY(!p.shown("deviceList") && !p.shown("emptyText"));
        p.link.finishScan();
        QTRY_VERIFY(p.shown("deviceList"));
        QVERIFY(!p.shown("scanSpinner"));
        QVERIFY(p.find<QToolButton>("refreshButton")->isEnabled());
        QCOMPARE(p.list()->count(), 2);
        QCOMPARE(p.list()->item(0)->text(), QString("RPP02N"));
        QCOMPARE(p.list()->item(1)->text(), QString("00:11:22:33:44:55"));
        if (!testsupport::screenshotDir().isEmpty()) {
            testsupport::settleEvents();
            testsupport::saveScreenshots(&p.window, QStringLiteral("thermal_printer_devices"));
        }

        // A failed refresh keeps the list it had.
        p.link.holdScan = false;
        p.link.devicesFailure = "org.bluez.Error.NotReady";
        QTest::mouseClick(p.find<QToolButton>("refreshButton"), Qt::LeftButton);
        QTRY_VERIFY(p.shown("errorCard"));
        QCOMPARE(p.find<QLabel>("errorText")->text(), QString("Could not read paired devices: org.bluez.Error.NotReady"));
        QVERIFY(p.shown("deviceList"));
        QCOMPARE(p.list()->count(), 2);

        // A scan that succeeds with no devices does clear the list, unlike the failed one above,
        // and takes the error card away.
        p.link.devicesFailure.reset();
        p.link.devices.clear();
        QTest::mouseClick(p.find<QToolButton>("refreshButton"), Qt::LeftButton);
        QTRY_VERIFY(p.shown("emptyText"));
        QVERIFY(!p.shown("errorCard") && !p.shown("deviceList"));
    }

    void aChosenDeviceIsRememberedAndForgotten()
    {
        Printer p({}, [](testsupport::FakePrinterLink &l) { l.devices = _devices; });
        QTRY_VERIFY(p.shown("deviceList"));
        QVERIFY(!p.shown("rememberedCard"));

        // A nameless device is remembered under its address.
        p.clickDevice(1);
        QTRY_COMPARE(p.stored().value("thermal_printer_mac"), QString("00:11:22:33:44:55"));
        // Only the key's presence is checked: the name entry is written even when the device has
        // none.
        QVERIFY(p.stored().contains("thermal_printer_name"));
        QTRY_COMPARE(p.bar->text(), QString("00:11:22:33:44:55 set as this shop's printer"));
        QTRY_VERIFY(p.shown("rememberedCard"));
        QCOMPARE(p.find<QLabel>("rememberedTitle")->text(), QString("00:11:22:33:44:55"));
        QVERIFY(p.checked(1) && !p.checked(0));

        // Enter chooses the current device as a click does.
        p.list()->setFocus();
        p.list()->setCurrentRow(0);
        // Return acts on the current row, so the focus and row are set first. The earlier choice
        // of row 1 must then give way to row 0.
        QTest::keyClick(p.list(), Qt::Key_Return);
        QTRY_COMPARE(p.stored().value("thermal_printer_name"), QString("RPP02N"));
        QTRY_COMPARE(p.find<QLabel>("rememberedTitle")->text(), QString("RPP02N"));
        QTRY_VERIFY(p.checked(0) && !p.checked(1));
        QCOMPARE(p.bar->text(), QString("RPP02N set as this shop's printer"));

        QTest::mouseClick(p.find<QToolButton>("forgetButton"), Qt::LeftButton);
        QTRY_VERIFY(!p.shown("rememberedCard"));
        QVERIFY(!p.checked(0) && !p.checked(1));
        // Forgetting removes both keys from the table; a blank value left behind would fail these
        // checks.
        QVERIFY(!p.stored().contains("thermal_printer_mac"));
        QVERIFY(!p.stored().contains("thermal_printer_name"));
    }

    // The chosen width is stored and shows checked, its whole label in the theme's checked look.
    void paperWidthFollowsTheSetting()
    {
        testsupport::ScreenshotLooks looks;
        looks.use(Brightness::light);
        Printer p({{"thermal_paper_width", "80"}});
        auto *narrow = p.find<QPushButton>("paper58Button");
        auto *wide = p.find<QPushButton>("paper80Button");
        QVERIFY(wide->isChecked() && !narrow->isChecked());
        // Pending layout and paint work has to finish before the label is measured.
        testsupport::settleEvents();
        QVERIFY(testsupport::wholeLabelFits(wide));
        QTest::mouseClick(narrow, Qt::LeftButton);
        QTRY_COMPARE(p.stored().value("thermal_paper_width"), QString("58"));
        QTRY_VERIFY(narrow->isChecked() && !wide->isChecked());
        testsupport::settleEvents();
        QVERIFY(testsupport::wholeLabelFits(narrow));

        // A second window with its own empty database shows the default: with no width stored, 58
        // is checked.
        Printer fresh;
        QVERIFY(fresh.find<QPushButton>("paper58Button")->isChecked());
    }

    // A settings write the books refuse is said in words, never with its statement, and the stored width shows.
    void aRefusedSettingsWriteShowsNoSql()
    {
        Printer p;
        // The trigger makes SQLite abort each insert into app_settings, so the save fails inside
        // the database. The exact comparison below then shows that neither the statement nor 'disk
        // said no' reaches the user.
        p.temp.sync([](sql::Executor &ex) {
            ex.execute("CREATE TRIGGER refuse_settings BEFORE INSERT ON app_settings "
                       "BEGIN SELECT RAISE(ABORT, 'disk said no'); END");
        });
        QTest::mouseClick(p.find<QPushButton>("paper80Button"), Qt::LeftButton);
        QTRY_COMPARE(p.bar->text(), QString("Could not save: The books' rules refused this change."));
        QVERIFY(p.find<QPushButton>("paper58Button")->isChecked());
        QVERIFY(!p.stored().contains("thermal_paper_width"));
    }

    void theTestTicketGoesToTheRememberedPrinter()
    {
        // Kept in a variable because the same map feeds the screen and the expected ticket bytes,
        // so width and business name agree on both sides.
        const SettingsMap settings{{"thermal_printer_mac", "66:77:88:99:AA:BB"},
                                   {"thermal_printer_name", "RPP02N"},
                                   {"thermal_paper_width", "80"},
                                   {"business_name", "Asha Traders"}};
        Printer p(settings);
        QVERIFY(p.shown("rememberedCard"));
        auto *test = p.find<QToolButton>("testPrintButton");
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(p.bar->text(), QString("Test ticket sent — check the printer"));
        // One connection, one write holding the whole ticket and one disconnect: a retry or a
        // ticket sent in pieces would fail here.
        QCOMPARE(p.link.connects, QStringList{"66:77:88:99:AA:BB"});
        QCOMPARE(p.link.written, QList<QByteArray>{thermalTestTicketBytes(settings)});
        QCOMPARE(p.link.disconnects, 1);
        QVERIFY(test->isEnabled() && test->isVisible());
        QVERIFY(!p.shown("testSpinner"));

        // The printer switched off.
        p.link.connectAccepts = false;
        // The connection is now refused. The button must come back enabled so that the user can
        // try again.
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(p.bar->text(), QString("Could not connect to the printer"));
        QVERIFY(test->isEnabled());
    }

    void anUnbuildableTestTicketEndsTheTest()
    {
        // The rupee sign in the business name cannot be printed, so building the ticket fails even
        // though a printer is remembered.
        Printer p({{"thermal_printer_mac", "66:77:88:99:AA:BB"}, {"business_name", "\u20B9 Mart"}});
        auto *test = p.find<QToolButton>("testPrintButton");
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY(p.bar->text().startsWith("Could not print: The receipt printer cannot print \"\u20B9\""));
        QVERIFY(test->isEnabled() && test->isVisible());
        // The ticket is built before the link is touched, so a failed build leaves no connection
        // and no bytes written.
        QVERIFY(p.link.connects.isEmpty());
        QVERIFY(p.link.written.isEmpty());
    }
};

VARNELO_QTEST(ThermalPrinterScreenTest)
#include "thermal_printer_screen_test.moc"
