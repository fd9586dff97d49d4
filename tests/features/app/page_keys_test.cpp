#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/invoice/numbering.h"
#include "core/theme/app_theme.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/document_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "features/common/form_page.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/common/pdf_preview_page.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/settings/settings_screen.h"
#include "features/vouchers/edit_history_screen.h"
#include "features/vouchers/expense_form_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/await_future.h"
#include "support/company_window.h"
#include "support/dialog_answer.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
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
              {.companyName = "Chamundi Bags", .displayName = "Asha Rao", .storedUser = true, .size = QSize(1366, 800), .basePage = false})
    {
        stack->addWidget(new DashboardScreen(*scope, *navigator));
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        AppDatabase &db = scope->database();
        testsupport::awaitFuture(db.run([&db](sql::Executor &ex) { ensureAccountingReady(ex, db); }));
    }

    QWidget *focus() const { return QApplication::focusWidget(); }
    QString focusName() const { return focus() ? focus()->objectName() : QString(); }
    // A widget of the page on top.
    template <class T> T *child(const QString &name) const { return navigator->top()->findChild<T *>(name); }
    // Renames a table so that every read of it fails, as a damaged or locked file would.
    void breakTable(const char *table, bool broken)
    {
        const QString from = QString::fromLatin1(table) + (broken ? QString() : QStringLiteral("_hidden"));
        const QString to = QString::fromLatin1(table) + (broken ? QStringLiteral("_hidden") : QString());
        testsupport::awaitFuture(scope->database().run([from, to](sql::Executor &ex) {
            ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to).toStdString());
        }));
    }
    // The window is active again after a dialog (the offscreen platform does not hand activation back).
    bool active()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

};

using testsupport::DialogAnswer;

std::vector<PartyListRow> _keysParties(AppDatabase &db)
{
    return testsupport::awaitFuture(db.run([&db](sql::Executor &ex) { return partyList(ex, db); }));
}

// A PDF of `pages` pages with a line of text on each.
QByteArray _keysPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(400, 400, QStringLiteral("Ledger page %1").arg(page));
    }
    painter.end();
    return bytes;
}

// Runs `statement` on the company's database, as a fault that the next reading meets.
void _keysBreak(AppDatabase &db, const char *statement)
{
    testsupport::awaitFuture(db.run([statement](sql::Executor &ex) { ex.execute(statement); }));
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
        testsupport::saveScreenshots(&w.window, routeId(route));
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

    // A settings-style page (a centred column under the title): the keyboard starts in the page, Enter from a
    // field saves it, Esc leaves, and a list it cannot read is said in its place. The business profile is a
    // form: leaving it edited, by Esc or the back arrow, asks first.
    void aSettingsStylePageSavesOnEnterAndSaysWhatItCouldNotRead()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPointer<QWidget> page = w.navigator->open(route::InvoiceSeries{});
        QTRY_VERIFY(w.focus() && page->isAncestorOf(w.focus()));
        QCOMPARE(w.focus()->objectName(), QString("addSeriesButton"));
        testsupport::saveScreenshots(&w.window, "invoice_series");
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        // Loaded and unchanged, the profile leaves without a question.
        page = w.navigator->open(route::BusinessProfile{});
        QTRY_VERIFY(qobject_cast<SettingsScreen *>(page.data())->isLoaded());
        QTRY_VERIFY(w.focus() && page->isAncestorOf(w.focus()));
        QCOMPARE(w.focus()->objectName(), QString("businessNameField"));
        {
            DialogAnswer stray("cancelButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QTRY_COMPARE(w.navigator->depth(), 0);
            QVERIFY(stray.heading().isEmpty());
        }

        auto *profile = qobject_cast<SettingsScreen *>(w.navigator->open(route::BusinessProfile{}));
        QVERIFY(profile);
        QTRY_VERIFY(profile->isLoaded());
        auto *name = profile->findChild<QLineEdit *>("businessNameField");
        name->setFocus();
        QTest::keyClicks(name, "Chamundi Bags Bengaluru");
        {
            DialogAnswer keep("cancelButton");
            QTest::keyClick(name, Qt::Key_Escape);
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        {
            DialogAnswer keep("cancelButton");
            profile->findChild<QAbstractButton *>("backButton")->click();
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        QCOMPARE(name->text(), QString("Chamundi Bags Bengaluru"));
        QVERIFY(w.active());
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(w.navigator->depth(), 0);
        QCOMPARE(w.window.findChild<MessageBar *>()->text(), QString("Profile saved"));

        _keysBreak(w.scope->database(), "ALTER TABLE app_settings RENAME TO app_settings_gone");
        page = w.navigator->open(route::InvoiceSeries{});
        QTRY_VERIFY(page->findChild<QLabel *>("loadError"));
        auto *failure = page->findChild<QLabel *>("loadError");
        QVERIFY2(failure->text().startsWith("Could not load: "), qPrintable(failure->text()));
        QVERIFY(!page->findChild<QLabel *>("emptyText"));
        QTRY_VERIFY(w.focus());
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }

    // A PDF preview: the keyboard is on the pages, Ctrl++ / Ctrl+- zoom and Ctrl+0 fits the width again,
    // Enter changes nothing, Esc leaves; a document that cannot be read is said, with nothing to print or share.
    void aPdfPreviewZoomsLeavesOnEscAndSaysWhatItCouldNotRead()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPointer<QWidget> page = w.navigator->open(route::BulkLedgerPdfPreview{_keysPdf(2)});
        auto *preview = qobject_cast<PdfPreviewPage *>(page.data());
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 2);
        QTRY_COMPARE(w.focus() ? w.focus()->objectName() : QString(), QString("pdfView"));
        QVERIFY(preview->findChild<QPushButton *>("printButton")->isEnabled());
        QVERIFY(preview->findChild<QPushButton *>("shareButton")->isEnabled());
        testsupport::saveScreenshots(&w.window, "pdf_preview");

        auto *view = preview->findChild<QPdfView *>("pdfView");
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QTest::keyClick(w.focus(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        const qreal zoomed = view->zoomFactor();
        QTest::keyClick(w.focus(), Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->zoomFactor() < zoomed);
        QTest::keyClick(w.focus(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QTest::keyClick(w.focus(), Qt::Key_Return);
        QCOMPARE(w.navigator->depth(), 1);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        for (const QByteArray &bytes : {QByteArray("%PDF-1.4 cut short"), QByteArray()}) {
            page = w.navigator->open(route::BulkLedgerPdfPreview{bytes});
            auto *error = page->findChild<QLabel *>("buildError");
            QTRY_VERIFY(error->isVisible());
            QCOMPARE(error->text(), QString("Could not load: the document is not a readable PDF."));
            QVERIFY(!page->findChild<QPushButton *>("printButton")->isEnabled());
            QVERIFY(!page->findChild<QPushButton *>("shareButton")->isEnabled());
            QTRY_VERIFY(w.focus() && page->isAncestorOf(w.focus()));
            QVERIFY(!qobject_cast<QAbstractButton *>(w.focus()));
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QTRY_COMPARE(w.navigator->depth(), 0);
        }
    }

    // A list page: the keyboard starts in the search, Enter there moves to the first row and Enter on a row
    // opens it; Esc leaves each page in turn; rows that cannot be read are said in their place.
    void aListPageOpensARowOnEnterAndSaysWhatItCouldNotRead()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        AppDatabase &db = w.scope->database();
        testsupport::awaitFuture(db.run([&db](sql::Executor &ex) {
            db.parties().insert(ex, PartiesChanges::insert("Chamundi Bags"));
        }));
        QPointer<QWidget> page = w.navigator->open(route::Parties{});
        QTRY_COMPARE(w.focus() ? w.focus()->objectName() : QString(), QString("searchField"));
        auto *rows = page->findChild<QListView *>("partyList");
        QTRY_COMPARE(rows->model()->rowCount(), 1);
        testsupport::saveScreenshots(&w.window, "party_list");
        QTest::keyClick(w.focus(), Qt::Key_Return);
        QCOMPARE(w.focus(), static_cast<QWidget *>(rows));
        QTest::keyClick(rows, Qt::Key_Return);
        QTRY_COMPARE(w.navigator->depth(), 2);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 1);
        QTRY_VERIFY(w.focus() && page->isAncestorOf(w.focus()));
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        _keysBreak(db, "DROP TABLE bom_outputs");
        page = w.navigator->open(route::Manufacturing{});
        // A tab that cannot read its rows turns the page to why, with Retry.
        auto *home = qobject_cast<Page *>(page.data());
        QVERIFY(home);
        QTRY_COMPARE(home->state(), Page::State::error);
        QVERIFY(home->stateText().startsWith("Could not load: "));
        QVERIFY(home->findChild<QPushButton *>("retryButton")->isVisible());
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }

    void editHistoryLeavesOnEsc()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.navigator->push(new EditHistoryScreen(*w.scope, 404, *w.navigator));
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
        testsupport::saveScreenshot(&w.window, "party_form_typed.png");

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
            testsupport::saveScreenshot(view->window(), "state_list_open.png");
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
            testsupport::saveScreenshot(&w.window,
                                        "party_form_" + testsupport::ScreenshotLooks::name(brightness) + ".png");
            supplier->click();
            QVERIFY(fill(supplier) != fill(customer));
            w.window.resize(800, 700);
            testsupport::saveScreenshot(&w.window,
                                        "party_form_" + testsupport::ScreenshotLooks::name(brightness) + "_800.png");
        }
        qApp->setPalette(appPalette);
        qApp->setStyleSheet(appSheet);
    }

    // A money form opened from the navigator: the amount has the keyboard; Esc with typed data asks first and
    // keeps it; Enter from a field saves and closes. A failed read shows its reason with Retry, which brings the
    // form once the books read again.
    void aMoneyFormThroughTheNavigator()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPointer<QWidget> page = w.navigator->open(route::ExpenseForm{"expense"});
        QTRY_COMPARE(w.focusName(), QString("amountField"));
        auto *heads = w.child<QComboBox>("headField");
        QTRY_VERIFY(heads->count() > 0);
        testsupport::saveScreenshots(&w.window, "kit_expense_form");
        QTest::keyClicks(w.focus(), "1,500");
        {
            DialogAnswer keep("cancelButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        QVERIFY(w.active());
        auto *amount = w.child<QLineEdit>("amountField");
        QCOMPARE(amount->text(), QString("1,500"));
        heads->setCurrentIndex(0);
        QTest::keyClick(w.child<QLineEdit>("notesField"), Qt::Key_Return);
        QTRY_COMPARE(w.navigator->depth(), 0);
        QTRY_VERIFY(!page);

        w.breakTable("accounts", true);
        auto *form = qobject_cast<Page *>(w.navigator->open(route::ExpenseForm{"expense"}));
        QVERIFY(form);
        QTRY_COMPARE(form->state(), Page::State::error);
        QVERIFY2(form->stateText().startsWith("Could not load: "), qPrintable(form->stateText()));
        testsupport::saveScreenshots(&w.window, "kit_failed_load");
        // Enter on the failed page saves nothing.
        QTest::keyClick(form, Qt::Key_Return);
        QCOMPARE(w.navigator->depth(), 1);
        w.breakTable("accounts", false);
        form->findChild<QPushButton *>("retryButton")->click();
        QTRY_COMPARE(form->state(), Page::State::content);
        QTRY_COMPARE(w.focusName(), QString("amountField"));
        // Untouched: Esc leaves without asking.
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }

    // A master form: the name has the keyboard; Esc after typing asks, "Discard" leaves; Enter saves. A party
    // opened by id whose row cannot be read says why and offers Retry.
    void aMasterFormThroughTheNavigator()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.navigator->open(route::AccountForm{});
        QTRY_COMPARE(w.focusName(), QString("nameField"));
        testsupport::saveScreenshots(&w.window, "kit_account_form");
        QTest::keyClicks(w.focus(), "Courier Charges");
        {
            DialogAnswer discard("confirmButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QCOMPARE(discard.heading(), QString("Discard changes?"));
        }
        QTRY_COMPARE(w.navigator->depth(), 0);

        QVERIFY(w.active());
        w.navigator->open(route::AccountForm{});
        QTRY_COMPARE(w.focusName(), QString("nameField"));
        QTRY_VERIFY(!w.child<QLineEdit>("codeField")->text().isEmpty());
        QTest::keyClicks(w.focus(), "Courier Charges");
        QTest::keyClick(w.focus(), Qt::Key_Enter);
        QTRY_COMPARE(w.navigator->depth(), 0);

        w.breakTable("parties", true);
        auto *form = qobject_cast<Page *>(w.navigator->open(route::PartyForm{.partyId = 1}));
        QVERIFY(form);
        QTRY_COMPARE(form->state(), Page::State::error);
        QVERIFY2(form->stateText().startsWith("Could not load: "), qPrintable(form->stateText()));
        QVERIFY(form->findChild<QPushButton *>("retryButton")->isVisible());
        w.breakTable("parties", false);
    }

    // An order form (and a job-work challan): a failed read says why and offers Retry; the party button has the
    // keyboard (never the back arrow), Enter from anywhere saves and says what is missing, an untouched form
    // leaves on Esc, one with a typed note asks "Discard changes?" first.
    void anOrderFormThroughTheNavigator()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.breakTable("vouchers", true);
        auto *failed = qobject_cast<Page *>(w.navigator->open(route::QuotationForm{1}));
        QVERIFY(failed);
        QTRY_COMPARE(failed->state(), Page::State::error);
        QVERIFY2(failed->stateText().startsWith("Could not load: "), qPrintable(failed->stateText()));
        QVERIFY(failed->findChild<QPushButton *>("retryButton")->isVisible());
        QTest::keyClick(failed, Qt::Key_Return); // nothing to save on a failed page
        QCOMPARE(w.navigator->depth(), 1);
        w.breakTable("vouchers", false);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        QPointer<QWidget> page = w.navigator->open(route::QuotationForm{});
        QTRY_COMPARE(w.focusName(), QString("partyButton"));
        testsupport::saveScreenshots(&w.window, "kit_quotation_form");
        QTest::keyClick(w.focus(), Qt::Key_Return);
        QTRY_COMPARE(w.bar->text(), QString("Select a customer"));
        QCOMPARE(w.navigator->depth(), 1);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);

        QVERIFY(w.active());
        page = w.navigator->open(route::SalesOrderForm{});
        QTRY_COMPARE(w.focusName(), QString("partyButton"));
        auto *notes = w.child<QPlainTextEdit>("notesField");
        notes->setFocus();
        QTest::keyClicks(notes, "Deliver by Friday");
        {
            DialogAnswer keep("cancelButton");
            QTest::keyClick(notes, Qt::Key_Escape);
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        QCOMPARE(notes->toPlainText(), QString("Deliver by Friday"));
        QVERIFY(w.active());
        {
            DialogAnswer discard("confirmButton");
            w.child<QAbstractButton>("backButton")->click();
            QCOMPARE(discard.heading(), QString("Discard changes?"));
        }
        QTRY_COMPARE(w.navigator->depth(), 0);
        QTRY_VERIFY(!page);

        // A job-work challan is a form of the same kind.
        QVERIFY(w.active());
        page = w.navigator->open(route::JobWorkChallanForm{"sent"});
        QTRY_COMPARE(w.focusName(), QString("partyButton"));
        QTest::keyClick(w.focus(), Qt::Key_Enter);
        QTRY_COMPARE(w.bar->text(), QString("Select the job worker"));
        auto *purpose = w.child<QLineEdit>("purposeField");
        purpose->setFocus();
        QTest::keyClicks(purpose, "Stitching");
        {
            DialogAnswer discard("confirmButton");
            QTest::keyClick(purpose, Qt::Key_Escape);
            QCOMPARE(discard.heading(), QString("Discard changes?"));
        }
        QTRY_COMPARE(w.navigator->depth(), 0);
        QTRY_VERIFY(!page);
    }

    // A dispatch against an order: the first quantity has the keyboard; Esc after typing asks first; Enter from
    // the quantity saves and closes; an order that cannot be read says why with Retry.
    void aDispatchFormThroughTheNavigator()
    {
        KeysWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        AppDatabase &db = w.scope->database();
        const int64_t order = testsupport::awaitFuture(db.run([&db](sql::Executor &ex) {
            ItemsChanges tea = ItemsChanges::insert("Tea");
            tea.unit = QString("KG");
            DocumentLine line;
            line.itemId = db.items().insert(ex, tea);
            line.qty = 10;
            line.rate = 50;
            line.taxableValue = line.lineTotal = 500;
            DocumentHeader header;
            header.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
            header.partyId = db.parties().insert(ex, PartiesChanges::insert("Asha Traders"));
            header.total = 500;
            return createNumberedDocument(ex, db, "sales_order", numberingFor("sales_order", {}), header, {line},
                                          std::nullopt, std::nullopt)
                .id;
        }));
        const auto challans = [&db] {
            return testsupport::awaitFuture(db.run([](sql::Executor &ex) {
                return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers WHERE type = 'delivery_challan'"));
            }));
        };

        QPointer<QWidget> page = w.navigator->open(route::DeliveryChallanForm{order});
        QTRY_COMPARE(w.focusName(), QString("qtyField"));
        QCOMPARE(w.child<QLineEdit>("qtyField")->text(), QString("10"));
        testsupport::saveScreenshots(&w.window, "kit_delivery_challan_form");
        QTest::keyClick(w.focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.focus(), "4");
        {
            DialogAnswer keep("cancelButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QCOMPARE(keep.heading(), QString("Discard changes?"));
        }
        QCOMPARE(w.navigator->depth(), 1);
        QVERIFY(w.active());
        auto *qty = w.child<QLineEdit>("qtyField");
        QCOMPARE(qty->text(), QString("4"));
        QTest::keyClick(qty, Qt::Key_Return);
        QTRY_COMPARE(w.navigator->depth(), 0);
        QTRY_VERIFY(!page);
        QCOMPARE(challans(), int64_t(1));

        w.breakTable("vouchers", true);
        auto *failed = qobject_cast<Page *>(w.navigator->open(route::DeliveryChallanForm{order}));
        QVERIFY(failed);
        QTRY_COMPARE(failed->state(), Page::State::error);
        QVERIFY2(failed->stateText().startsWith("Could not load: "), qPrintable(failed->stateText()));
        testsupport::saveScreenshots(&w.window, "kit_dispatch_failed_load");
        w.breakTable("vouchers", false);
        failed->findChild<QPushButton *>("retryButton")->click();
        QTRY_COMPARE(failed->state(), Page::State::content);
        QTRY_COMPARE(w.focusName(), QString("qtyField"));
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }
};

VARNELO_QTEST(PageKeysTest)
#include "page_keys_test.moc"
