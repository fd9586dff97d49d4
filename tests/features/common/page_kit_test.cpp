#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting_queries.h"
#include "data/database/app_database.h"
#include "data/tables/users_table.h"
#include "features/common/form_page.h"
#include "features/common/message_bar.h"
#include "features/dashboard/dashboard_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// A page that records what its loads hand over.
class ProbePage : public Page
{
public:
    ProbePage() : Page(QStringLiteral("Probe"), [this] { ++closed; })
    {
        setContent(new QLabel(QStringLiteral("content")));
    }
    QList<int> seen;
    int closed = 0;
};

// A company window as the gate builds it: an owner signed in, the home screen as the base page, the navigator
// above it and the message bar under it.
struct KitWindow
{
    KitWindow()
    {
        manager.ensureInitialized();
        company = manager.createCompany("Chamundi Bags");
        scope = std::make_unique<CompanyScope>(company, AppActions{[](const std::optional<CompanyInfo> &) {}},
                                               CompanyPlatform{manager, launcher, clock});
        AppUser user;
        user.id = scope->database().runSync([this](sql::Executor &ex) {
            return scope->database().users().insert(ex, UsersCompanion::insert("asha", "Asha Rao", "x"));
        });
        user.username = "asha";
        user.displayName = "Asha Rao";
        user.role = "owner";
        user.active = true;
        scope->currentUser().set(user);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        layout->addWidget(bar);
        navigator = std::make_unique<Navigator>(*scope, stack);
        registerCompanyScreens(*navigator);
        stack->addWidget(new DashboardScreen(*scope, *navigator));
        window.resize(1366, 800);
        window.show();
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        AppDatabase &db = scope->database();
        testsupport::awaitFuture(db.run([&db](sql::Executor &ex) { ensureAccountingReady(ex, db); }));
    }

    QWidget *focus() const { return QApplication::focusWidget(); }
    QString focusName() const { return focus() ? focus()->objectName() : QString(); }
    bool active()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Renames a table so that every read of it fails, as a damaged or locked file would.
    void breakTable(const char *table, bool broken)
    {
        const QString from = QString::fromLatin1(table) + (broken ? QString() : QStringLiteral("_hidden"));
        const QString to = QString::fromLatin1(table) + (broken ? QStringLiteral("_hidden") : QString());
        testsupport::awaitFuture(scope->database().run([from, to](sql::Executor &ex) {
            ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to).toStdString());
        }));
    }
    // A widget of the page on top.
    template <class T> T *child(const QString &name) const { return navigator->top()->findChild<T *>(name); }

    QTemporaryDir documents;
    testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    testsupport::RecordingLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo company;
    std::unique_ptr<CompanyScope> scope;
    QWidget window;
    QStackedWidget *stack = new QStackedWidget(&window);
    MessageBar *bar = new MessageBar(&window);
    std::unique_ptr<Navigator> navigator;
};

// Answers the next modal dialog with the button of that object name and keeps the dialog's heading.
struct Answer
{
    explicit Answer(const char *button)
    {
        QTimer::singleShot(0, [seen = heading, name = QString::fromLatin1(button)] {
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
    std::shared_ptr<QString> heading = std::make_shared<QString>();
};

// Pictures of the window in the light and dark themes at 1366 and 800 px when VARNELO_SCREENSHOT_DIR is set.
void _kitShots(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR");
    if (folder.isEmpty())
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
            QTest::qWait(50);
            window->grab().save(QDir(folder).filePath(
                QStringLiteral("%1_%2_%3.png")
                    .arg(name, brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))
                    .arg(width)));
        }
    }
    setCurrentColorScheme(scheme);
    qApp->setPalette(palette);
    qApp->setStyleSheet(sheet);
    window->resize(size);
}

} // namespace

class PageKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Two reads raced on one channel: only the newer one's result arrives, whatever order they end in; a read on
    // another channel is not dropped by them. A failure shows "Could not load: …" with Retry, which runs the
    // loader again; a closed page gets nothing more.
    void aPageTakesOnlyTheResultsItStillWants()
    {
        ProbePage page;
        int loads = 0;
        page.setLoader([&] { ++loads; });
        QCOMPARE(page.state(), Page::State::loading);

        QPromise<int> older, newer, other;
        const auto keep = [&page](int value) { page.seen << value; };
        page.load(older.future(), keep);
        page.load(newer.future(), keep);
        page.load(other.future(), keep, 1);
        for (QPromise<int> *p : {&older, &newer, &other})
            p->start();
        newer.addResult(2);
        newer.finish();
        QTRY_COMPARE(page.seen, QList<int>{2});
        older.addResult(1);
        older.finish();
        other.addResult(3);
        other.finish();
        QTRY_COMPARE(page.seen, (QList<int>{2, 3}));

        QPromise<int> failing;
        page.load(failing.future(), keep);
        failing.start();
        failing.setException(std::make_exception_ptr(std::runtime_error("The disk is full.")));
        failing.finish();
        QTRY_COMPARE(page.state(), Page::State::error);
        QCOMPARE(page.stateText(), QString("Could not load: The disk is full."));
        auto *retry = page.findChild<QPushButton *>("retryButton");
        QVERIFY(!retry->isHidden());
        retry->click();
        QCOMPARE(loads, 1);
        QCOMPARE(page.state(), Page::State::loading);

        QPromise<int> late;
        page.load(late.future(), keep);
        page.finish();
        page.finish();
        QCOMPARE(page.closed, 1);
        late.start();
        late.addResult(4);
        late.finish();
        QTest::qWait(20); // nothing may arrive: give a wrong delivery its chance to happen
        QCOMPARE(page.seen, (QList<int>{2, 3}));
    }

    // A money form opened from the navigator: the amount has the keyboard; Esc with typed data asks first and
    // keeps it; Enter from a field saves and closes. A failed read shows its reason with Retry, which brings the
    // form once the books read again.
    void aMoneyFormThroughTheNavigator()
    {
        KitWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QPointer<QWidget> page = w.navigator->open("expense_form", {{"type", "expense"}});
        QTRY_COMPARE(w.focusName(), QString("amountField"));
        auto *heads = w.child<QComboBox>("headField");
        QTRY_VERIFY(heads->count() > 0);
        _kitShots(&w.window, "kit_expense_form");
        QTest::keyClicks(w.focus(), "1,500");
        {
            Answer keep("cancelButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QCOMPARE(*keep.heading, QString("Discard changes?"));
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
        auto *form = qobject_cast<Page *>(w.navigator->open("expense_form", {{"type", "expense"}}));
        QVERIFY(form);
        QTRY_COMPARE(form->state(), Page::State::error);
        QVERIFY2(form->stateText().startsWith("Could not load: "), qPrintable(form->stateText()));
        _kitShots(&w.window, "kit_failed_load");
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
        KitWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.navigator->open("account_form");
        QTRY_COMPARE(w.focusName(), QString("nameField"));
        _kitShots(&w.window, "kit_account_form");
        QTest::keyClicks(w.focus(), "Courier Charges");
        {
            Answer discard("confirmButton");
            QTest::keyClick(w.focus(), Qt::Key_Escape);
            QCOMPARE(*discard.heading, QString("Discard changes?"));
        }
        QTRY_COMPARE(w.navigator->depth(), 0);

        QVERIFY(w.active());
        w.navigator->open("account_form");
        QTRY_COMPARE(w.focusName(), QString("nameField"));
        QTRY_VERIFY(!w.child<QLineEdit>("codeField")->text().isEmpty());
        QTest::keyClicks(w.focus(), "Courier Charges");
        QTest::keyClick(w.focus(), Qt::Key_Enter);
        QTRY_COMPARE(w.navigator->depth(), 0);

        w.breakTable("parties", true);
        auto *form = qobject_cast<Page *>(w.navigator->open("party_form", {{"partyId", 1}}));
        QVERIFY(form);
        QTRY_COMPARE(form->state(), Page::State::error);
        QVERIFY2(form->stateText().startsWith("Could not load: "), qPrintable(form->stateText()));
        QVERIFY(form->findChild<QPushButton *>("retryButton")->isVisible());
        w.breakTable("parties", false);
    }

    // An order document: a failed read says why; the page takes the keyboard (never on the back arrow), the save
    // says what is missing, and an untouched form leaves on Esc.
    void aDocumentFormThroughTheNavigator()
    {
        KitWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.breakTable("vouchers", true);
        w.navigator->open("quotation_form", {{"voucherId", 1}});
        QTRY_VERIFY2(w.bar->text().startsWith("Could not load: "), qPrintable(w.bar->text()));
        w.breakTable("vouchers", false);
        w.navigator->closeAll();

        QPointer<QWidget> page = w.navigator->open("quotation_form");
        QTRY_VERIFY(w.focus() && page->isAncestorOf(w.focus()));
        QVERIFY2(w.focusName() != QLatin1String("backButton"), qPrintable(w.focusName()));
        _kitShots(&w.window, "kit_quotation_form");
        w.child<QPushButton>("saveButton")->click();
        QTRY_COMPARE(w.bar->text(), QString("Select a customer"));
        QCOMPARE(w.navigator->depth(), 1);
        QTest::keyClick(w.focus(), Qt::Key_Escape);
        QTRY_COMPARE(w.navigator->depth(), 0);
    }
};

VARNELO_QTEST(PageKitTest)
#include "page_kit_test.moc"
