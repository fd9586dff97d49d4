/*
 * Drives the units list and its editor dialog through simulated mouse and key input, then checks
 * the widgets, the message bar and the rows stored in a temporary database. Each test builds its
 * own host, so what one test adds, switches off or deletes does not reach the next. Input goes in
 * through the screen, while results are read back both from the screen and straight from the
 * database. Saves and list refreshes can finish after the triggering event returns, so their
 * outcomes are polled with the QTRY macros; plain comparisons serve where the state is already
 * settled.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/tables/items_table.h"
#include "features/common/message_bar.h"
#include "features/items/unit_editor_dialog.h"
#include "features/items/unit_list_screen.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using testsupport::child;

// A company with its default units, a signed-in user and the units screen in a window with a message bar.
struct UnitsHost
{
    // The member order matters: the context is built from the database and the user reference is
    // bound to the context. Destruction runs in reverse, so the window and the screen it owns go
    // before the context and database they were built on.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db()};
    auth::CurrentUser &user = context.user;
    QWidget window;
    MessageBar *bar = nullptr;
    UnitListScreen *screen = nullptr;
    bool closed = false;

    // Units are written and the user signed in before the screen is built, so its first load finds
    // a full list. The constructor then waits for 27 rows, and the tests rely on that start when
    // they compare absolute rows and counts.
    explicit UnitsHost(const QString &role)
    {
        temp.sync([&](sql::Executor &ex) { ensureUnits(ex, temp.db()); });
        context.signIn(role);
        auto *layout = new QVBoxLayout(&window);
        screen = new UnitListScreen(
            context, [this] { closed = true; }, &window);
        layout->addWidget(screen);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(900, 700);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(int(screen->units().size()), 27, 5000);
    }
    QListWidget *list() const { return screen->list(); }
    // Gives -1 when no row has the code, which the delete tests use to see that a unit has gone.
    int row(const QString &code) const { return screen->rowOf(code); }
    // The row of a unit as shown now (rows rebuilt by a new result go later).
    QWidget *rowOf(const QString &code) const
    {
        // Rows are found by object name, and an old and a new row can share one for a while; the
        // last child found is the newer. Fetch the row again after each change rather than keeping
        // the pointer.
        const QList<QWidget *> rows = screen->findChildren<QWidget *>("unit_" + code);
        if (rows.isEmpty())
            qFatal("no row %s", qPrintable(code));
        return rows.last();
    }
    QString uqc(const QString &code) const { return child<QLabel>(rowOf(code), "unitUqc")->text(); }
    void clickDelete(const QString &code) const
    {
        QTest::mouseClick(child<QToolButton>(rowOf(code), "deleteUnitButton"), Qt::LeftButton);
    }
    void key(const QString &code, Qt::Key key) const
    {
        // The key acts on the current row, so focus and selection are set first.
        list()->setFocus();
        list()->setCurrentRow(row(code));
        QTest::keyClick(list(), key);
    }
    // A click on the row, away from its switch and button, opens the unit.
    void open(const QString &code) const
    {
        // The item rectangle is in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        const QRect rect = list()->visualItemRect(list()->item(row(code)));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 20, rect.center().y()));
    }
    // Finds the editor as a child of the screen whether or not it is visible, so waiting for null
    // means waiting until the dialog is destroyed, not just hidden.
    UnitEditorDialog *dialog() const { return screen->findChild<UnitEditorDialog *>(); }
    Unit stored(const QString &code)
    {
        // Reads the database directly, bypassing what the screen shows. The result is dereferenced
        // unchecked, so the unit must exist, and the code is given in its stored, upper-case form.
        return temp.sync([&](sql::Executor &ex) {
            return *temp.db().units().selectOne(ex, "WHERE code = ?", {code});
        });
    }
    int barDuration() const { return bar->findChild<QTimer *>()->interval(); }
};

} // namespace

class UnitScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void addingAUnitAndAClashWithASeed()
    {
        UnitsHost host("cashier");
        QCOMPARE(host.screen->units().front().code, QString("PCS"));
        QTest::mouseClick(child<QPushButton>(host.screen, "addUnitButton"), Qt::LeftButton);
        QTRY_VERIFY(host.dialog());
        UnitEditorDialog *dialog = host.dialog();
        dialog->activateWindow();
        // Focus and key handling depend on the active window, so the test waits for the dialog to
        // become active before checking focus or typing.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        QCOMPARE(dialog->windowTitle(), QString("New unit"));
        QLineEdit *code = child<QLineEdit>(dialog, "codeField");
        QLineEdit *name = child<QLineEdit>(dialog, "nameField");
        QTRY_COMPARE(dialog->focusWidget(), code);
        QCOMPARE(code->maxLength(), 10);
        QCOMPARE(name->maxLength(), 40);
        QCOMPARE(child<QComboBox>(dialog, "uqcField")->currentText(), QString("OTH-OTHERS"));
        QCOMPARE(child<QComboBox>(dialog, "uqcField")->count(), 45);

        // Both fields are required.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(child<QLabel>(dialog, "codeFieldError")->text(), QString("Short code: required"));
        QCOMPARE(child<QLabel>(dialog, "nameFieldError")->text(), QString("Full name: required"));
        QVERIFY(dialog->isVisible());

        // "kg" is stored upper-cased, so it clashes with the seed unit KG; the dialog stays open. Typing
        // clears the field's message.
        QTest::keyClicks(code, " kg ");
        QVERIFY(!child<QLabel>(dialog, "codeFieldError")->isVisibleTo(dialog));
        // Only the edited field loses its message; the name is still empty, so its own message
        // stays.
        QVERIFY(child<QLabel>(dialog, "nameFieldError")->isVisibleTo(dialog));
        QTest::keyClicks(name, "Kilos");
        QTest::keyClick(name, Qt::Key_Return);
        // The clash is found only on saving, after the spaces are trimmed and the text
        // upper-cased: " kg " becomes "KG". The same text appears in the bar and under the code
        // field.
        QTRY_COMPARE(host.bar->text(), QString("Unit KG already exists"));
        QCOMPARE(child<QLabel>(dialog, "codeFieldError")->text(), QString("Unit KG already exists"));
        QVERIFY(dialog->isVisible());

        // The second attempt reuses the open dialog and changes only the code and UQC. The name
        // typed before the clash is kept, which is why the stored unit is called "Kilos".
        code->clear();
        QTest::keyClicks(code, "roll");
        child<QComboBox>(dialog, "uqcField")->setCurrentText("ROL-ROLLS");
        QTest::keyClick(child<QComboBox>(dialog, "uqcField"), Qt::Key_Return);
        QTRY_VERIFY(!host.dialog());
        QTRY_VERIFY(host.row("ROLL") >= 0);
        // A user's unit (sort order 100) lists after every seed.
        QCOMPARE(host.row("ROLL"), 27);
        const Unit roll = host.stored("ROLL");
        QCOMPARE(roll.name, QString("Kilos"));
        QCOMPARE(roll.uqc, QString("ROL-ROLLS"));
        QCOMPARE(roll.sortOrder, int64_t(100));
        QVERIFY(roll.active);
        QTRY_COMPARE(host.uqc("ROLL"), QString("ROL-ROLLS"));
    }

    void theSwitchWritesAtOnceAndSavingFromTheEditorSwitchesOn()
    {
        UnitsHost host("owner");
        host.key("BOX", Qt::Key_Space);
        QTRY_VERIFY(!host.stored("BOX").active);
        // The row is looked up again on every poll, so the check also passes when the row is
        // rebuilt after the write.
        QTRY_COMPARE(host.uqc("BOX"), QString("BOX-BOX · off"));
        QVERIFY(!child<QLabel>(host.rowOf("BOX"), "unitName")->isEnabled());
        QVERIFY(!child<QCheckBox>(host.rowOf("BOX"), "activeSwitch")->isChecked());
        // The switch itself writes too.
        QTest::mouseClick(child<QCheckBox>(host.rowOf("KG"), "activeSwitch"), Qt::LeftButton);
        QTRY_VERIFY(!host.stored("KG").active);

        // Opening the switched-off unit and saving it unchanged switches it on again.
        host.open("BOX");
        QTRY_VERIFY(host.dialog());
        QCOMPARE(host.dialog()->windowTitle(), QString("Edit unit"));
        QCOMPARE(child<QLineEdit>(host.dialog(), "codeField")->text(), QString("BOX"));
        QCOMPARE(child<QComboBox>(host.dialog(), "uqcField")->currentText(), QString("BOX-BOX"));
        QTest::mouseClick(child<QPushButton>(host.dialog(), "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(!host.dialog());
        QTRY_VERIFY(host.stored("BOX").active);
        // Saving an edit keeps the unit's place: BOX still has 13, not the 100 that a newly added
        // unit gets.
        QCOMPARE(host.stored("BOX").sortOrder, int64_t(13));

        // Esc leaves the editor without saving.
        host.open("LTR");
        QTRY_VERIFY(host.dialog());
        QCOMPARE(child<QComboBox>(host.dialog(), "uqcField")->currentText(), QString("LTR-LITRES"));
        // Leaves an unsaved edit in the dialog, so that a save on Esc would show up in the stored
        // name.
        child<QLineEdit>(host.dialog(), "nameField")->setText("Changed");
        QTest::keyClick(child<QLineEdit>(host.dialog(), "nameField"), Qt::Key_Escape);
        QTRY_VERIFY(!host.dialog());
        QCOMPARE(host.stored("LTR").name, QString("Litres"));
    }

    void deleteIsRefusedForFourSecondsWhileAnItemUsesTheUnit()
    {
        UnitsHost host("owner");
        host.temp.sync([&](sql::Executor &ex) {
            // The item holds the unit as "pcs" while the unit's code is "PCS", so the use count
            // has to match regardless of case.
            host.temp.db().items().insert(ex, ItemsChanges::insert("Kurta", {.unit = QString("pcs")}));
        });
        host.clickDelete("PCS");
        QTRY_COMPARE(host.bar->text(),
                     QString("PCS is used by 1 item(s). Switch it off instead so those bills still read correctly."));
        // The interval is in milliseconds, so 4000 is the four seconds of the test's name.
        QCOMPARE(host.barDuration(), 4000);
        QVERIFY(host.row("PCS") >= 0);

        // Without a confirmation, the unused unit goes; the Delete key does the same.
        host.clickDelete("NOS");
        QTRY_COMPARE(host.row("NOS"), -1);
        host.key("DOZ", Qt::Key_Delete);
        QTRY_COMPARE(host.row("DOZ"), -1);
        // Of 27 units NOS and DOZ are gone and the refused PCS remains, which leaves 25.
        QCOMPARE(host.list()->count(), 25);
    }

    void aViewerSeesTheListReadOnly()
    {
        UnitsHost host("viewer");
        QVERIFY(!child<QPushButton>(host.screen, "addUnitButton")->isVisible());
        QVERIFY(child<QLabel>(host.screen, "readOnlyNote")->isVisible());
        QVERIFY(!child<QToolButton>(host.rowOf("PCS"), "deleteUnitButton")->isVisibleTo(host.screen));
        QVERIFY(!child<QCheckBox>(host.rowOf("PCS"), "activeSwitch")->isEnabled());

        // Tries the three ways to change a unit from the list: switching, opening and deleting.
        host.key("KG", Qt::Key_Space);
        host.open("KG");
        host.key("KG", Qt::Key_Delete);
        // That nothing happened cannot be polled for, since it is true from the start. The worker
        // is drained first, so that a write started by these attempts would have landed before the
        // checks.
        testsupport::drainWorker(host.temp.db());
        QVERIFY(!host.dialog());
        QCOMPARE(host.bar->text(), QString("Only an owner or a cashier can change items and units"));
        QVERIFY(host.stored("KG").active);
        QCOMPARE(host.list()->count(), 27);

        // Rights follow the signed-in user.
        host.context.signIn("cashier");
        QVERIFY(child<QPushButton>(host.screen, "addUnitButton")->isVisible());
        QVERIFY(child<QToolButton>(host.rowOf("PCS"), "deleteUnitButton")->isVisibleTo(host.screen));

        // The back arrow goes back (Esc is the navigator's, checked with the other screens).
        child<QToolButton>(host.screen, "backButton")->click();
        QVERIFY(host.closed);
    }

    void theTipShowsUntilItIsClosed()
    {
        UnitsHost host("owner");
        QFrame *tip = child<QFrame>(host.screen, "firstTimeTip_units");
        QTRY_VERIFY(tip->isVisible());
        QCOMPARE(child<QLabel>(tip, "tipText")->text(),
                 QString("The short code is what prints on the bill. The UQC next to it is the government code used "
                         "in the GSTR-1 HSN summary — pick the closest match."));
        QTest::mouseClick(child<QWidget>(tip, "tipCloseButton"), Qt::LeftButton);
        QVERIFY(!tip->isVisible());
        // The tip hides at once but the setting is written separately, so the stored value is
        // polled; it compares unequal while the setting is absent.
        QTRY_COMPARE(host.temp.sync([&](sql::Executor &ex) { return readSetting(ex, host.temp.db(), "tip_seen_units"); }),
                     std::optional<QString>("1"));
    }

    void anOverLongCodeAfterUpperCasingIsNotCalledAClash()
    {
        UnitsHost host("owner");
        auto *dialog = showUnitEditor(host.screen, host.temp.db(), host.user);
        // Keys go to the dialog once it has the keyboard (before, the list's Enter would open another editor).
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        // Ten characters typed, twenty once upper-cased.
        QTest::keyClicks(child<QLineEdit>(dialog, "codeField"), QString(10, QChar(0x00DF)));
        QTest::keyClicks(child<QLineEdit>(dialog, "nameField"), "Strasse");
        QTest::keyClick(child<QLineEdit>(dialog, "nameField"), Qt::Key_Enter);
        // Unlike a clash, which reads the same in both places, this failure has a "Could not save"
        // prefix in the bar and the bare reason under the field.
        QTRY_COMPARE(host.bar->text(), QString("Could not save: Short code: 10 characters at most"));
        QCOMPARE(child<QLabel>(dialog, "codeFieldError")->text(), QString("Short code: 10 characters at most"));
        QVERIFY(dialog->isVisible());
        // The refused save left the dialog open, so the test closes it itself before the host
        // goes.
        dialog->reject();
    }
};

VARNELO_QTEST(UnitScreensTest)
#include "unit_screens_test.moc"
