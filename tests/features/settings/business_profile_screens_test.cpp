/*
 * Exercises the settings, GST rate and invoice series screens against temporary company databases,
 * and takes screenshots of these plus the help and backup screens. A host template stores the
 * starting settings, then puts a screen and a message bar in one window; callbacks passed as
 * actions replace dialogs and closing. Tests type, click or call the screen's methods, then
 * compare the widgets with what the database holds. Reads and writes run on a database worker, so
 * checks either poll or first let the worker finish, above all when they prove that nothing was
 * written.
 */
#include "core/gst/gstin.h"
#include "core/invoice/series.h"
#include "core/theme/app_theme.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/series_queries_worker.h"
#include "features/backup/backup_screen.h"
#include "features/common/message_bar.h"
#include "features/help/help_screen.h"
#include "features/settings/gst_rate_slabs_screen.h"
#include "features/settings/invoice_series_screen.h"
#include "features/settings/settings_screen.h"
#include "support/fake_clock.h"
#include "support/held_worker.h"
#include "support/qt_test_registry.h"
#include "support/recording_app_lifecycle.h"
#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A screen in a window with a message bar, over a fresh company file with the given settings.
template <class Screen> struct Host
{
    // Settings are stored before a screen exists, so the screen made for put() finds them on its
    // first read.
    explicit Host(const SettingsMap &settings = {})
    {
        AppDatabase &db = temp.db();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            temp.sync([&db, key = it.key(), value = it.value()](sql::Executor &ex) { saveSetting(ex, db, key, value); });
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Takes a screen built without a parent: adding it to the window's layout hands it to the
    // window, which then deletes it. Meant to be called once per host, since screen and bar hold
    // one pointer each.
    void put(Screen *s)
    {
        screen = s;
        layout->addWidget(screen, 1);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(900, 800);
        window.show();
    }
    // Gives a null pointer when no child has the name, which tests use to wait for a heading or an
    // empty-list text to appear or go away.
    template <class W = QWidget> W *find(const QString &name) const { return window.findChild<W *>(name); }
    // Reads the settings from the database and not from the screen, so it shows what was really
    // saved.
    SettingsMap stored()
    {
        AppDatabase &db = temp.db();
        return temp.sync([&db](sql::Executor &ex) { return readSettingsMap(ex, db); });
    }

    // The context is built from this database and the widgets in the window use both, so the order
    // of these members gives the right order of destruction: window first, database last.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db(), QDateTime(QDate(2025, 6, 1), QTime(10, 0))};
    testsupport::FakeClock &clock = context.fakeClock;
    QWidget window;
    QVBoxLayout *layout = nullptr;
    Screen *screen = nullptr;
    MessageBar *bar = nullptr;
    // Counts the calls of the close action, so a test can tell one successful save from none.
    int closed = 0;
};

struct Profile : Host<SettingsScreen>
{
    // The base constructor has stored the settings by the time the body builds the screen. Without
    // a choose function the logo action stays empty.
    explicit Profile(const SettingsMap &settings = {}, std::function<std::optional<PickedFile>(QWidget *)> choose = {})
        : Host(settings)
    {
        SettingsScreen::Actions actions;
        actions.close = [this] { ++closed; };
        actions.chooseLogo = std::move(choose);
        put(new SettingsScreen(context, actions));
    }
    // Replaces the field's text by sending single key presses, so the field reacts to each
    // character as it does for a user. An empty text just leaves the field cleared.
    void type(const char *field, const QString &text)
    {
        auto *edit = find<QLineEdit>(QString::fromLatin1(field));
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

// Takes name and size from the file on disk, so the file has to be written first; the size of a
// missing file would read as 0.
PickedFile _file(const QString &path)
{
    const QFileInfo info(path);
    return {path, info.fileName(), {}, info.size()};
}

} // namespace

class BusinessProfileScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void loadsOnceAndSavesEveryKey()
    {
        // No state_code is stored here, so the 27 expected after saving has to come from the first
        // two digits of the GSTIN.
        Profile p({{"business_name", "Acme"}, {"gstin", "27ABCDE1234F1Z0"}, {"gst_registration_type", "composition"},
                   {"composition_rate", "0.5"}});
        QTRY_VERIFY(p.screen->isLoaded());
        QCOMPARE(p.find<QLineEdit>("businessNameField")->text(), QString("Acme"));
        QCOMPARE(p.find<QLineEdit>("compositionRateField")->text(), QString("0.5"));
        QVERIFY(p.find("compositionBox")->isVisible());
        // Later changes of the map never overwrite the fields.
        AppDatabase &db = p.temp.db();
        p.temp.sync([&db](sql::Executor &ex) { saveSetting(ex, db, "business_name", "Other"); });
        // Lets the worker finish first; otherwise the comparison could pass merely because the
        // change had not yet reached the screen.
        testsupport::drainWorker(db);
        QCOMPARE(p.find<QLineEdit>("businessNameField")->text(), QString("Acme"));

        // Switching to regular keeps the composition keys as they were.
        QTest::mouseClick(p.find("registration_regular"), Qt::LeftButton);
        QVERIFY(!p.find("compositionBox")->isVisible());
        // A zero is not stored as typed: the setting comes out as 90 days below.
        p.type("deadStockField", "0");
        // Enter in a text field saves the form, just as the save button does.
        QTest::keyClick(p.find<QLineEdit>("businessNameField"), Qt::Key_Return);
        QTRY_COMPARE(p.closed, 1);
        const SettingsMap stored = p.stored();
        QCOMPARE(stored.value("gst_registration_type"), QString("regular"));
        // The name in the form wins over "Other", which was written to the database while the form
        // was open.
        QCOMPARE(stored.value("business_name"), QString("Acme"));
        QCOMPARE(stored.value("state_code"), QString("27"));
        QCOMPARE(stored.value("dead_stock_days"), QString("90"));
        QCOMPARE(stored.value("composition_rate"), QString("0.5"));
        QCOMPARE(p.bar->text(), QString("Profile saved"));
    }

    // With the worker busy (a long report read on a large book), the profile and the GST rates wait for what is
    // stored: neither Enter, the save button nor a change of rates writes anything meanwhile, and the stored
    // values fill the page once read.
    void nothingIsSavedBeforeTheStoredValuesAreRead()
    {
        const SettingsMap profile{{"business_name", "Acme Traders"},
                                  {"gst_registration_type", "regular"},
                                  {"gstin", "27ABCDE1234F1Z0"},
                                  {"state_code", "27"},
                                  {"address", "12 MG Road, Pune"},
                                  {"phone", "98200 00000"},
                                  {"terms", "Goods once sold are not taken back"},
                                  {"upi_id", "acme@okbank"},
                                  {"opening_balance_date", "2025-04-01T00:00:00.000"}};
        // Uses the plain host because Profile builds its screen at once, and here the screen must
        // be built while the worker is held.
        Host<SettingsScreen> p(profile);
        // Taken before the screen exists, so the snapshot cannot contain anything the screen
        // wrote.
        const SettingsMap stored = p.stored();
        // Compares only the keys of the snapshot, so it also fits after a real save, which may add
        // keys of its own.
        const auto unchanged = [&p, &stored] {
            const SettingsMap now = p.stored();
            for (auto it = stored.begin(); it != stored.end(); ++it)
                QCOMPARE(now.value(it.key()), it.value());
        };
        {
            // The worker is held until the end of this block, so everything inside happens before
            // the stored values can be read.
            testsupport::HeldWorker busy(p.temp.db());
            SettingsScreen::Actions actions;
            actions.close = [&p] { ++p.closed; };
            p.put(new SettingsScreen(p.context, actions));
            QCOMPARE(p.screen->state(), Page::State::loading);
            QVERIFY(!p.find("businessNameField")->isVisible());
            QVERIFY(testsupport::saveScreenshot(&p.window, "profile_before_read.png"));
            QTest::keyClick(p.screen, Qt::Key_Return);
            // The field exists but is hidden while loading. The key is sent to it anyway, and
            // save() is called directly further down, so that no route to saving is left untried.
            QTest::keyClick(p.find("businessNameField"), Qt::Key_Return);
            QTest::mouseClick(p.find("saveButton"), Qt::LeftButton);
            p.screen->save();
        }
        QTRY_VERIFY(p.screen->isLoaded());
        // A write wrongly queued during loading would land by now, so the comparison that follows
        // would catch it.
        testsupport::settle(p.temp.db());
        unchanged();
        // An early save is ignored silently: the page does not close and the bar shows no message.
        QCOMPARE(p.closed, 0);
        QVERIFY(p.bar->text().isEmpty());
        QCOMPARE(p.screen->state(), Page::State::content);
        QVERIFY(p.find("businessNameField")->isVisible());
        QCOMPARE(p.find<QLineEdit>("businessNameField")->text(), QString("Acme Traders"));
        QCOMPARE(p.find<QLineEdit>("upiField")->text(), QString("acme@okbank"));
        QVERIFY(testsupport::saveScreenshot(&p.window, "profile_after_read.png"));
        // Now the form saves what it shows.
        QTest::keyClick(p.find("businessNameField"), Qt::Key_Return);
        QTRY_COMPARE(p.closed, 1);
        unchanged();
        QCOMPARE(p.bar->text(), QString("Profile saved"));

        Host<GstRateSlabsScreen> slabs({{"gst_rate_slabs", "[3.0,12.0]"}});
        GstRateSlabsScreen::Actions actions;
        actions.askRate = [](QWidget *) { return std::optional<QString>("40"); };
        {
            testsupport::HeldWorker busy(slabs.temp.db());
            slabs.put(new GstRateSlabsScreen(slabs.context, actions));
            QCOMPARE(slabs.screen->state(), Page::State::loading);
            // Both calls would change the list if they were carried out: 40 is a new rate, and 3
            // is one of the stored ones.
            slabs.screen->add();
            slabs.screen->remove(3);
        }
        QTRY_COMPARE(slabs.screen->rates(), (QList<double>{3, 12}));
        testsupport::settle(slabs.temp.db());
        QCOMPARE(slabs.stored().value("gst_rate_slabs"), QString("[3.0,12.0]"));
        // The same call that was ignored during loading works once the rates are read, and 40
        // lands at the end of the list.
        slabs.screen->add();
        QTRY_COMPARE(slabs.stored().value("gst_rate_slabs"), QString("[3.0,12.0,40.0]"));
    }

    void gstinDrivesTheStateAndUnregisteredEmptiesIt()
    {
        Profile p;
        QTRY_VERIFY(p.screen->isLoaded());
        // A new company has no state, so the warning shows until a GSTIN or the drop-down supplies
        // one.
        QVERIFY(p.find("stateWarning")->isVisible());
        // Lower-case input is turned into capitals, and the leading 27 already selects the state
        // although the GSTIN is incomplete.
        p.type("gstinField", "27abcde");
        QCOMPARE(p.find<QLineEdit>("gstinField")->text(), QString("27ABCDE"));
        QCOMPARE(p.screen->profileOnScreen().stateCode, QString("27"));
        QVERIFY(!p.find("stateWarning")->isVisible());
        p.type("gstinField", "99XYZ"); // not a state: the choice stays
        QCOMPARE(p.screen->profileOnScreen().stateCode, QString("27"));

        // Changing to unregistered empties the GSTIN as well as hiding its field, so no number
        // stays behind unseen.
        QTest::mouseClick(p.find("registration_unregistered"), Qt::LeftButton);
        QVERIFY(p.find<QLineEdit>("gstinField")->text().isEmpty());
        QVERIFY(!p.find("gstinField")->isVisible());
    }

    void refusalsWriteNothing()
    {
        Profile p({{"business_name", "Acme"}});
        QTRY_VERIFY(p.screen->isLoaded());
        // Four characters fail the length check, which answers before the state is asked for.
        p.type("gstinField", "AB12");
        p.screen->save();
        QCOMPARE(p.bar->text(), QString("GSTIN must be 15 characters"));
        QCOMPARE(p.find<QLabel>("gstinFieldError")->text(), QString("GSTIN must be 15 characters"));
        // This one has 15 characters but a wrong last one: for these first 14 the check character
        // is O, as the next number shows. Typing also hides the earlier error.
        p.type("gstinField", "XXABCDE1234F1Z9");
        QVERIFY(p.find<QLabel>("gstinFieldError")->isHidden());
        p.screen->save();
        QCOMPARE(p.find<QLabel>("gstinFieldError")->text(), QString("GSTIN is not valid: check it for a mistyped character"));
        // A well-formed GSTIN that names no state still needs one chosen.
        p.type("gstinField", "XXABCDE1234F1ZO");
        // With the right check character the GSTIN passes, and the save gets as far as the state.
        // XX selects none, so that is what it reports.
        p.screen->save();
        QCOMPARE(p.bar->text(), QString("Select your state — it decides CGST/SGST vs IGST"));
        // A state that the GSTIN's first two digits contradict (a drop-down turned after the GSTIN chose Gujarat).
        const QString gujarat = "24AAKFS4321M1Z" + QString(*gstinCheckCharacter("24AAKFS4321M1Z"));
        // The last character is computed from the first 14, so the number itself is valid and the
        // refusal below can come only from the state.
        p.type("gstinField", gujarat);
        QCOMPARE(p.screen->profileOnScreen().stateCode, QString("24"));
        QComboBox *state = p.find<QComboBox>("stateDropdown");
        // Looks the entry up by its state code, so the test does not depend on the order of the
        // drop-down.
        state->setCurrentIndex(state->findData(QString("27")));
        p.screen->save();
        QCOMPARE(p.bar->text(), "The GSTIN " + gujarat + " is registered in Gujarat (24), but the state chosen is "
                                "Maharashtra (27): choose Gujarat (24), or correct the GSTIN");
        QVERIFY(testsupport::saveScreenshot(&p.window, "profile_state_contradicts_gstin.png"));
        QTest::mouseClick(p.find("registration_composition"), Qt::LeftButton);
        // The state is set back to match the GSTIN, which leaves the negative rate as the one
        // thing to refuse.
        state->setCurrentIndex(state->findData(QString("24")));
        p.type("compositionRateField", "-1");
        p.screen->save();
        QCOMPARE(p.bar->text(), QString("Enter a valid composition tax rate"));
        testsupport::drainWorker(p.temp.db());
        // The name seeded at the start is still the sole key, so none of the refused saves stored
        // even a part of the form. The worker is drained first so that a late write would show.
        QCOMPARE(p.stored().keys(), QStringList{"business_name"});
        QCOMPARE(p.closed, 0);
    }

    void previewFollowsUnsavedFields()
    {
        Profile p;
        QTRY_VERIFY(p.find("nextBillCard")->isVisible());
        // With no prefix or start number stored, the preview falls back to INV and 1.
        QCOMPARE(p.find<QLabel>("nextBillText")->text(), QString("Next bill: INV-1"));
        p.type("prefixField", "gj");
        p.type("startNumberField", "12");
        // The prefix is shown in capitals, and the preview changes although nothing has been
        // saved.
        QTRY_COMPARE(p.find<QLabel>("nextBillText")->text(), QString("Next bill: GJ-12"));
        p.type("prefixField", "");
        p.type("startNumberField", "x");
        // A blank prefix and an unreadable number return to the same fallbacks, so the preview
        // never shows an error.
        QTRY_COMPARE(p.find<QLabel>("nextBillText")->text(), QString("Next bill: INV-1"));
    }

    void logoLimitsAndRemoval()
    {
        QTemporaryDir dir;
        // Writes a file of the given size filled with the letter x. As the content is the same
        // everywhere, only name and size can tell the cases apart.
        const auto write = [&dir](const char *name, qint64 size) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(size, 'x'));
            return dir.filePath(name);
        };
        // The chooser reads this variable through a reference on each call, so it is declared
        // before the profile and outlives it.
        std::optional<PickedFile> next;
        Profile p({}, [&next](QWidget *) { return next; });
        QTRY_VERIFY(p.screen->isLoaded());
        struct Case
        {
            QString path;
            QString message;
        };
        // The limit is 1024 × 1024 = 1048576 bytes, and a file of exactly that size is accepted;
        // one byte more is refused and shown as 1.0 MB. The accepted file comes last, so its size
        // is the one read back below.
        const Case cases[] = {
            {write("big.png", 1048577), "That image is 1.0 MB. Please use one under 1 MB."},
            {write("anim.gif", 10), "Choose a PNG or JPEG image"},
            {write("exact.webp", 1048576), "Logo saved"},
        };
        for (const Case &c : cases) {
            next = _file(c.path);
            p.screen->uploadLogo();
            // Each case expects a different message, so one left over from the case before cannot
            // satisfy the wait.
            QTRY_COMPARE(p.bar->text(), c.message);
        }
        AppDatabase &db = p.temp.db();
        QCOMPARE(p.temp.sync([&db](sql::Executor &ex) { return readLogo(ex, db); })->size(), 1048576);
        QTRY_VERIFY(p.find("removeLogoButton")->isVisible());
        QCOMPARE(p.find<QPushButton>("uploadLogoButton")->text(), QString("Replace"));
        QTest::mouseClick(p.find("removeLogoButton"), Qt::LeftButton);
        QTRY_COMPARE(p.bar->text(), QString("Logo removed"));
        // Removal leaves no logo at all: the read gives an empty optional, not an empty image.
        QVERIFY(!p.temp.sync([&db](sql::Executor &ex) { return readLogo(ex, db); }));
    }

    void rateSlabsAddAndRemove()
    {
        Host<GstRateSlabsScreen> h;
        QStringList answers;
        GstRateSlabsScreen::Actions actions;
        // Hands out one prepared answer per call. When none are left it returns no value, as a
        // dismissed dialog would.
        actions.askRate = [&answers](QWidget *) -> std::optional<QString> {
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
        h.put(new GstRateSlabsScreen(h.context, actions));
        // With nothing stored, the screen starts from these five rates.
        QTRY_COMPARE(h.screen->rates(), (QList<double>{0, 5, 12, 18, 28}));
        for (QToolButton *b : h.window.findChildren<QToolButton *>("removeRateButton"))
            QVERIFY(b->isEnabled());
        // The argument is the rate itself, not its position in the list.
        h.screen->remove(28);
        QTRY_COMPARE(h.stored().value("gst_rate_slabs"), QString("[0.0,5.0,12.0,18.0]"));
        // 12 is already in the list, -1 is negative and abc is not a number, so three of the four
        // are turned down. 0.25 is accepted and sorted in between 0 and 5.
        answers = {"12", "-1", "abc", "0.25"};
        for (int i = 0; i < 4; ++i)
            h.screen->add();
        QTRY_COMPARE(h.stored().value("gst_rate_slabs"), QString("[0.0,0.25,5.0,12.0,18.0]"));
        QTRY_COMPARE(h.window.findChildren<QLabel *>("rateText").at(1)->text(), QString("0.25%"));

        AppDatabase &db = h.temp.db();
        h.temp.sync([&db](sql::Executor &ex) { saveSetting(ex, db, "gst_rate_slabs", "[18]"); });
        // Unlike the profile form, this screen follows later changes in the database. A rate
        // stored without decimals is read as well.
        QTRY_COMPARE(h.screen->rates(), QList<double>{18});
        // The last remaining rate cannot be removed, so the list cannot be emptied from its
        // buttons.
        QVERIFY(!h.window.findChild<QToolButton *>("removeRateButton")->isEnabled());
    }

    void seriesListedByTypeAndEdited()
    {
        Host<InvoiceSeriesScreen> h;
        // Read through a reference when a dialog would open. The test overwrites it right after
        // edit() returns, so edit() has to ask for the fields before returning.
        std::optional<SeriesFields> answer;
        InvoiceSeriesScreen::Actions actions;
        actions.editSeries = [&answer](QWidget *, const std::optional<InvoiceSeries> &) { return answer; };
        actions.confirmDelete = [](QWidget *, const InvoiceSeries &) { return true; };
        h.put(new InvoiceSeriesScreen(h.context, actions));
        QTRY_VERIFY(h.find("emptyText"));
        QCOMPARE(h.find<QLabel>("emptyText")->text(), QString("No series added yet"));

        answer = SeriesFields{"purchase", " Main ", "", "12"};
        // Passing no series means adding a new one; passing an existing one edits it.
        h.screen->edit(std::nullopt);
        QTRY_VERIFY(h.find("typeHeading_purchase"));
        QCOMPARE(h.find<QLabel>("seriesSubtitle")->text(), QString("Prefix \"\" · next: 12"));
        // Gives Retail a later time than Main; the indexes used below rely on Main coming first.
        h.clock.advanceMs(1);
        answer = SeriesFields{"sale", "Retail", "RT", "abc"};
        h.screen->edit(std::nullopt);
        answer = SeriesFields{"sale", "  ", "X", "5"}; // a blank name stores nothing
        h.screen->edit(std::nullopt);
        AppDatabase &db = h.temp.db();
        // Three edits but two series, as the one with the blank name is dropped. Waiting for the
        // count also makes sure that both inserts are done before the list is read.
        QTRY_COMPARE(h.temp.sync([&db](sql::Executor &ex) { return loadInvoiceSeries(ex, db); }).size(), size_t(2));
        auto list = h.temp.sync([&db](sql::Executor &ex) { return loadInvoiceSeries(ex, db); });
        // The number "abc" cannot be read, so a new series starts at 1. An existing series keeps
        // the number it has, as the edit of Main shows with 12.
        QCOMPARE(list[1].nextNumber, 1);

        // Editing with an unreadable number keeps it; moving the type moves the card.
        answer = SeriesFields{"sale", "Main", "", "zz"};
        h.screen->edit(list[0]);
        // A type heading disappears with its last series, and Main was the only purchase series.
        QTRY_VERIFY(!h.find("typeHeading_purchase"));
        list = h.temp.sync([&db](sql::Executor &ex) { return loadInvoiceSeries(ex, db); });
        QCOMPARE(list[0].nextNumber, 12);
        QCOMPARE(h.window.findChildren<QFrame *>("seriesCard_sale").size(), 2);

        // Both series are removed from copies loaded earlier, and the empty text returns once
        // neither is left.
        h.screen->remove(list[0]);
        h.screen->remove(list[1]);
        QTRY_VERIFY(h.find("emptyText"));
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
            // The picture is taken after the window is exposed and pending events have run, so
            // that layout and painting are done. Look and width go into the file name, so the four
            // rounds do not overwrite one another.
            const auto save = [&](QWidget &w, const QString &name, int width, int height = 900) {
                w.resize(width, height);
                w.show();
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                testsupport::settleEvents();
                QVERIFY(testsupport::saveScreenshot(&w, name + "_" + look + "_" + QString::number(width) + ".png"));
            };
            for (int width : {1366, 800}) {
                Profile p({{"business_name", "Acme Traders"}, {"gst_registration_type", "composition"},
                           {"gstin", "27ABCDE1234F1Z0"}});
                QTRY_VERIFY(p.screen->isLoaded());
                save(p.window, "profile", width, 1800);
                Host<GstRateSlabsScreen> slabs;
                slabs.put(new GstRateSlabsScreen(slabs.context, {}));
                // Waits for the stored rates to arrive, as the screen would otherwise be pictured
                // while still loading.
                testsupport::settle(slabs.temp.db());
                save(slabs.window, "rate_slabs", width, 600);
                Host<InvoiceSeriesScreen> series;
                AppDatabase &db = series.temp.db();
                series.temp.sync([&](sql::Executor &ex) {
                    upsertInvoiceSeries(ex, db, series.clock, std::nullopt, "Retail", 40, "RT", "sale");
                    series.clock.advanceMs(1);
                    upsertInvoiceSeries(ex, db, series.clock, std::nullopt, "Branch", 12, "", "purchase");
                });
                series.put(new InvoiceSeriesScreen(series.context, {}));
                testsupport::settle(db);
                save(series.window, "series", width, 600);
                // The help screen is a window of its own here, with no host or database behind it.
                HelpScreen help({});
                help.setQuery("backup");
                save(help, "help", width, 800);
                Host<BackupScreen> backup({{"business_name", "Acme"}});
                testsupport::RecordingShareSheet share;
                testsupport::RecordingUrlLauncher launcher;
                testsupport::RecordingAppLifecycle lifecycle;
                // The company info points at the temporary database file and is set before the
                // screen is built from the context.
                backup.context.info = CompanyInfo{"acme", "Acme", {}, backup.temp.path(), {}, {}};
                backup.put(new BackupScreen(backup.context, share, launcher, lifecycle, {}));
                // Makes a backup first, so that the picture shows a list with an entry in it; the
                // wait that follows ends when the list has one.
                backup.screen->shareBackup();
                QTRY_VERIFY(!backup.screen->backups().isEmpty());
                save(backup.window, "backup", width, 900);
            }
        }
    }
};

VARNELO_QTEST(BusinessProfileScreensTest)
#include "business_profile_screens_test.moc"
