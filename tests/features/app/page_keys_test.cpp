#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/app_database.h"
#include "data/database/party_queries.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/vouchers/edit_history_screen.h"
#include "features/vouchers/expense_form_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/await_future.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A member of each family of screens and the field that takes the keyboard when it opens (empty: anything in
// the page but a button).
struct KeysFamily
{
    const char *name;
    Route route;
    QString field;
};

const std::vector<KeysFamily> &_keysFamilies()
{
    static const std::vector<KeysFamily> families{
        {"party list", route::Parties{}, "searchField"},
        {"add party", route::PartyForm{}, "nameField"},
        {"item list", route::Items{}, "searchField"},
        {"add item", route::ItemForm{}, "nameField"},
        {"sale", route::VoucherForm{.type = "sale"}, ""},
        {"payment in", route::PaymentForm{"payment_in"}, "amountField"},
        {"expense", route::ExpenseForm{"expense"}, "amountField"},
        {"day book", route::Daybook{}, "searchField"},
        {"journal", route::JournalForm{}, "narrationField"},
        {"account", route::AccountForm{}, "nameField"},
        {"invoice preview", route::InvoicePreview{404}, ""},
        {"quotations", route::Quotations{}, ""},
        {"units", route::Units{}, ""},
        {"barcode label", route::BarcodeLabel{"Cap", "I000042"}, ""},
        {"manufacturing", route::Manufacturing{}, ""},
        {"journals", route::Journals{}, ""},
        {"reports", route::Reports{}, ""},
        {"business profile", route::BusinessProfile{}, ""},
        {"backup", route::Backup{}, ""},
        {"bank", route::Bank{}, ""},
        {"help", route::Help{}, ""},
    };
    return families;
}


// A company window as the gate builds it: an owner signed in, the home screen as the base page, the navigator
// above it, and a message bar.
struct KeysWindow : testsupport::CompanyWindow
{
    KeysWindow()
        : CompanyWindow(
              {.companyName = "Chamundi Bags", .displayName = "Asha Rao", .size = QSize(1366, 800), .basePage = false})
    {
        stack->addWidget(new DashboardScreen(*scope, *navigator));
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
    }

    QWidget *focus() const { return QApplication::focusWidget(); }
    // The window is active again after a dialog (the offscreen platform does not hand activation back).
    bool active()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

};

// Answers the next modal dialog with the button of that object name, and reports the dialog's heading.
struct DialogAnswer
{
    explicit DialogAnswer(const char *button)
    {
        QTimer::singleShot(0, [seen = m_heading, name = QString::fromLatin1(button)] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                if (label->property("role").toString() == QLatin1String("heading"))
                    *seen = label->text();
            if (auto *answer = dialog->findChild<QPushButton *>(name))
                answer->click();
        });
    }
    QString heading() const { return *m_heading; }

private:
    std::shared_ptr<QString> m_heading = std::make_shared<QString>();
};

std::vector<PartyListRow> _keysParties(AppDatabase &db)
{
    return testsupport::awaitFuture(db.run([&db](sql::Executor &ex) { return partyList(ex, db); }));
}

// Saves a picture of `widget` when VARNELO_SCREENSHOT_DIR names a folder.
void _keysShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Pictures of a window in the light and dark themes, 1366 and 800 px wide, when VARNELO_SCREENSHOT_DIR is set.
void _keysShots(QWidget *window, const QString &name)
{
    if (qEnvironmentVariable("VARNELO_SCREENSHOT_DIR").isEmpty())
        return;
    const QPalette palette = qApp->palette();
    const QString sheet = qApp->styleSheet();
    const ColorScheme scheme = currentColorScheme();
    const QSize size = window->size();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = buildAppTheme(brightness, QColor(0x1B, 0x5E, 0x20));
        setCurrentColorScheme(theme.scheme);
        qApp->setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
        for (const int width : {1366, 800}) {
            window->resize(width, 768);
            testsupport::settleEvents();
            _keysShot(window, name + (brightness == Brightness::light ? QStringLiteral("_light_") : QStringLiteral("_dark_")) +
                                  QString::number(width));
        }
    }
    setCurrentColorScheme(scheme);
    qApp->setPalette(palette);
    qApp->setStyleSheet(sheet);
    window->resize(size);
}

} // namespace

class PageKeysTest : public QObject
{
    Q_OBJECT
private slots:
    // Each family of screens, opened through the navigator: the keyboard lands in the first field (never on
    // the back arrow, where a typed space would leave), and Esc leaves from wherever the focus is.
    void eachFamilyTakesTheKeyboardAndLeavesOnEsc_data()
    {
        QTest::addColumn<int>("family");
        for (int i = 0; i < int(_keysFamilies().size()); ++i)
            QTest::newRow(_keysFamilies()[size_t(i)].name) << i;
    }

    void eachFamilyTakesTheKeyboardAndLeavesOnEsc()
    {
        QFETCH(int, family);
        const Route &route = _keysFamilies()[size_t(family)].route;
        const QString &field = _keysFamilies()[size_t(family)].field;
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPointer<QWidget> page = w.navigator->open(route);
        QCOMPARE(w.navigator->depth(), 1);
        if (!field.isEmpty())
            QTRY_COMPARE(w.focus() ? w.focus()->objectName() : QString(), field);
        _keysShots(&w.window, routeId(route));
        QVERIFY(w.focus());
        QVERIFY(w.focus() == page || page->isAncestorOf(w.focus()));
        QVERIFY2(!qobject_cast<QAbstractButton *>(w.focus()), qPrintable(w.focus()->objectName()));
        // A screen left untouched goes at once; a question here would be answered by nobody.
        DialogAnswer stray("cancelButton");
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
        QVERIFY(stray.heading().isEmpty());
        QTRY_VERIFY(!page);
    }

    void editHistoryLeavesOnEsc()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.navigator->push(new EditHistoryScreen(w.scope->database(), 404, *w.navigator));
        QCOMPARE(w.navigator->depth(), 1);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }

    // The road of a new party: the name typed at once (spaces included) reaches the field; Esc with typed data
    // asks first, "Keep editing" keeps every character, "Discard" leaves; Enter from any field saves.
    void typedDataIsAskedForBeforeItIsThrownAway()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *form = qobject_cast<PartyFormScreen *>(w.navigator->open(route::PartyForm{}));
        QVERIFY(form);
        QTRY_COMPARE(w.focus()->objectName(), QString("nameField"));
        QTest::keyClicks(w.focus(), "Chamundi Bags Bengaluru");
        auto *name = form->findChild<QLineEdit *>("nameField");
        QCOMPARE(name->text(), QString("Chamundi Bags Bengaluru"));
        QCOMPARE(w.navigator->depth(), 1);
        _keysShot(&w.window, "party_form_typed");

        {
            DialogAnswer keep("cancelButton");
            QTest::keyClick(name, Qt::Key_Escape);
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        QCOMPARE(name->text(), QString("Chamundi Bags Bengaluru"));
        QVERIFY(w.active());
        {
            // The back arrow asks the same.
            DialogAnswer keep("cancelButton");
            form->findChild<QAbstractButton *>("backButton")->click();
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        {
            QVERIFY(w.active());
            DialogAnswer discard("confirmButton");
            QTest::keyClick(form->findChild<QLineEdit *>("phoneField"), Qt::Key_Escape);
            QCOMPARE(discard.heading(), QString("Discard changes?"));
        }
        QTRY_COMPARE(w.navigator->depth(), 0);
        testsupport::drainWorker(w.scope->database());
        QVERIFY(_keysParties(w.scope->database()).empty());

        // Enter from a later field saves the party and closes the form.
        QVERIFY(w.active());
        form = qobject_cast<PartyFormScreen *>(w.navigator->open(route::PartyForm{}));
        QTRY_COMPARE(w.focus()->objectName(), QString("nameField"));
        QTest::keyClicks(w.focus(), "Chamundi Bags Bengaluru");
        QTest::keyClick(form->findChild<QLineEdit *>("phoneField"), Qt::Key_Return);
        QTRY_COMPARE(w.navigator->depth(), 0);
        const auto parties = _keysParties(w.scope->database());
        QCOMPARE(parties.size(), size_t(1));
        QCOMPARE(parties.front().party.name, QString("Chamundi Bags Bengaluru"));
    }

    void aDayBookOfOneTypeOffersItsForm()
    {
        KeysWindow w;
        QWidget *page = w.navigator->open(route::Daybook{"expense"});
        auto *add = page->findChild<QPushButton *>("newVoucherButton");
        QVERIFY(add);
        QTRY_VERIFY(add->isVisible());
        QCOMPARE(add->text(), QString("New Expense"));
        add->click();
        QCOMPARE(w.navigator->depth(), 2);
        QVERIFY(w.navigator->top()->findChild<ExpenseFormScreen *>() ||
                qobject_cast<ExpenseFormScreen *>(w.navigator->top()));
        w.navigator->closeAll();
        page = w.navigator->open(route::Daybook{});
        QVERIFY(!page->findChild<QPushButton *>("newVoucherButton")->isVisible());
    }

    // A list of choices opens tall enough to show its entries (up to its visible count) in the app's theme; it
    // once opened about one and a half rows high.
    void aChoiceListOpensToItsFullHeight()
    {
        const QPalette appPalette = qApp->palette();
        const QString appSheet = qApp->styleSheet();
        const AppTheme theme = buildAppTheme(Brightness::light, QColor(0x1B, 0x5E, 0x20));
        qApp->setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
        {
            KeysWindow w;
            w.window.resize(800, 700);
            QWidget *page = w.navigator->open(route::PartyForm{});
            auto *box = page->findChild<QComboBox *>("stateDropdown");
            QVERIFY(box);
            QVERIFY(box->count() > box->maxVisibleItems());
            box->showPopup();
            QAbstractItemView *view = box->view();
            QTRY_VERIFY(view->isVisible());
            const int rows = box->maxVisibleItems();
            QVERIFY2(view->viewport()->height() >= rows * view->sizeHintForRow(0),
                     qPrintable(QString("%1 px for %2 rows").arg(view->viewport()->height()).arg(rows)));
            _keysShot(view->window(), "state_list_open");
            box->hidePopup();
        }
        qApp->setPalette(appPalette);
        qApp->setStyleSheet(appSheet);
    }

    // A pressed choice (the party type, a segment of any kind) is drawn unlike the others, in both themes.
    void aPressedChoiceShowsInBothThemes()
    {
        const QPalette appPalette = qApp->palette();
        const QString appSheet = qApp->styleSheet();
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            const AppTheme theme = buildAppTheme(brightness, QColor(0x1B, 0x5E, 0x20));
            qApp->setPalette(theme.palette);
            qApp->setStyleSheet(theme.styleSheet);
            KeysWindow w;
            auto *form = qobject_cast<PartyFormScreen *>(w.navigator->open(route::PartyForm{}));
            auto *customer = form->findChild<QPushButton *>("type_customer");
            auto *supplier = form->findChild<QPushButton *>("type_supplier");
            QVERIFY(customer->isChecked());
            QVERIFY(!supplier->isChecked());
            const auto fill = [](QPushButton *b) {
                const QImage image = b->grab().toImage();
                return image.pixelColor(image.width() / 6, image.height() / 2);
            };
            QVERIFY(fill(customer) != fill(supplier));
            _keysShot(&w.window, brightness == Brightness::light ? "party_form_light" : "party_form_dark");
            supplier->click();
            QVERIFY(fill(supplier) != fill(customer));
            w.window.resize(800, 700);
            _keysShot(&w.window, brightness == Brightness::light ? "party_form_light_800" : "party_form_dark_800");
        }
        qApp->setPalette(appPalette);
        qApp->setStyleSheet(appSheet);
    }
};

VARNELO_QTEST(PageKeysTest)
#include "page_keys_test.moc"
