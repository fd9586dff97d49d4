#include "data/database/store/app_database.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/reports/ageing_tab.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/stock_tab.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

const QDateTime kNow(QDate(2025, 6, 10), QTime(10, 0));

// One item in stock and one customer with an unpaid sale, so each page has a figure to show once it reads.
struct Books
{
    testsupport::TempDatabase temp;

    Books()
    {
        temp.sync([&](sql::Executor &ex) {
            AppDatabase &db = temp.db();
            db.items().insert(ex, ItemsChanges::insert("Grout", {.unit = QString("bag"), .openingStock = 12}));
            const int64_t asha = db.parties().insert(ex, PartiesChanges::insert("Asha Traders"));
            db.vouchers().insert(ex, VouchersChanges::insert("sale", 1, kNow.addDays(-40), 1180, {.partyId = asha}));
        });
    }
    // Hides `tables` (or gives them back), so each read fails as a damaged file's would.
    void hide(const QStringList &tables, bool hidden)
    {
        for (const QString &table : tables) {
            const QString gone = table + QStringLiteral("_hidden");
            temp.sync([&](sql::Executor &ex) {
                ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                               .arg(hidden ? table : gone, hidden ? gone : table)
                               .toStdString());
            });
        }
    }
};

struct Case
{
    QString name;
    QStringList tables;
    std::function<Page *(CompanyContext &context, QWidget *parent)> make;
};

} // namespace

class ReportPagesTest : public QObject
{
    Q_OBJECT
private slots:
    // The stock tab, an ageing schedule and the ledger picker read through their page: a failed read says so
    // ("Could not load: …", no SQL) with Retry in place of the figures, and Retry brings them once the books
    // read again. With VARNELO_SCREENSHOT_DIR set each is pictured failed and loaded.
    void aFailedReadSaysSoAndRetryLoads()
    {
        const std::vector<Case> cases = {
            {"stock", {"items"}, [](CompanyContext &c, QWidget *w) { return new StockTab(c, {}, w); }},
            {"ageing",
             {"vouchers"},
             [](CompanyContext &c, QWidget *w) {
                 return new AgeingScheduleList(c.database(), c.clock(), true, {}, w);
             }},
            {"ledger_picker",
             {"accounts", "parties"},
             [](CompanyContext &c, QWidget *w) { return new LedgerPickerScreen(c, {}, w); }},
        };
        for (const Case &one : cases) {
            Books books;
            testsupport::TestCompanyContext context(books.temp.db(), kNow);
            books.hide(one.tables, true);
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            Page *page = one.make(context, &window);
            layout->addWidget(page);
            window.resize(1366, 768);
            window.show();

            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), qPrintable(one.name + ": " + page->stateText()));
            QVERIFY2(!page->stateText().contains("SELECT"), qPrintable(page->stateText()));
            auto *retry = page->findChild<QPushButton *>("retryButton");
            QVERIFY(retry && retry->isVisible());
            testsupport::saveScreenshots(&window, QStringLiteral("report_page_failed_") + one.name);

            books.hide(one.tables, false);
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_COMPARE(page->state(), Page::State::content);
            testsupport::settle(books.temp.db());
            QCOMPARE(page->state(), Page::State::content);
            testsupport::saveScreenshots(&window, QStringLiteral("report_page_") + one.name);
        }
    }

    // The ledger picker over two accounts and two parties: headings before each section's names, the search in
    // any letter case keeping the matching names under their heading, the note when none matches, Enter in the
    // search and the arrow keys moving over ledgers only (headings are stepped over), and Enter or a click
    // opening the ledger chosen. With VARNELO_SCREENSHOT_DIR set it is pictured whole and searched.
    void ledgerPickerFiltersAndOpens()
    {
        testsupport::TempDatabase temp;
        int64_t rent = 0, asha = 0;
        temp.sync([&](sql::Executor &ex) {
            AppDatabase &db = temp.db();
            AccountsChanges office = AccountsChanges::insert("5901", "Office Rent", "expense");
            office.groupName = QString("Indirect Expenses");
            rent = db.accounts().insert(ex, office);
            db.accounts().insert(ex, AccountsChanges::insert("1001", "Cash Box", "asset"));
            asha = db.parties().insert(ex, PartiesChanges::insert("Asha Traders", {.type = QString("customer")}));
            db.parties().insert(ex, PartiesChanges::insert("Zen Rentals", {.type = QString("supplier")}));
        });
        testsupport::TestCompanyContext context(temp.db(), kNow);
        std::vector<QString> opened;
        LedgerPickerScreen::Actions actions;
        actions.openAccountLedger = [&](int64_t id) { opened.push_back("account " + QString::number(id)); };
        actions.openPartyLedger = [&](int64_t id, const QString &name) {
            opened.push_back("party " + QString::number(id) + " " + name);
        };
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *picker = new LedgerPickerScreen(context, actions, &window);
        layout->addWidget(picker);
        window.resize(900, 600);
        window.show();
        QTRY_VERIFY(picker->isLoaded());
        const QStringList all{"Accounts", "Cash Box", "Office Rent", "Customers & Suppliers", "Asha Traders",
                              "Zen Rentals"};
        QCOMPARE(picker->listedTexts(), all);
        QListView *list = picker->list();
        QCOMPARE(list->objectName(), QStringLiteral("ledgerTree"));
        // The subtitles: the account's group, else its code; the party's type.
        QStringList spoken;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            spoken << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        QCOMPARE(spoken, (QStringList{"Accounts", "Cash Box, 1001", "Office Rent, Indirect Expenses",
                                      "Customers & Suppliers", "Asha Traders, customer", "Zen Rentals, supplier"}));
        testsupport::saveScreenshots(&window, QStringLiteral("ledger_picker"));

        const struct
        {
            QString search;
            QStringList listed;
        } searches[] = {
            {"  RENT ", {"Accounts", "Office Rent", "Customers & Suppliers", "Zen Rentals"}},
            {"traders", {"Customers & Suppliers", "Asha Traders"}},
            {"box", {"Accounts", "Cash Box"}},
            {"5901", {}}, // codes, phones and GSTINs are not searched
            {"", all},
        };
        auto *none = picker->findChild<QWidget *>("noMatchText");
        for (const auto &one : searches) {
            picker->searchField()->setText(one.search);
            QCOMPARE(picker->listedTexts(), one.listed);
            QCOMPARE(none->isVisible(), one.listed.isEmpty());
            QCOMPARE(list->isVisible(), !one.listed.isEmpty());
        }

        picker->searchField()->setText("rent");
        testsupport::saveScreenshots(&window, QStringLiteral("ledger_picker_searched"));
        // Enter in the search goes to the first ledger, past its heading; Down steps over the next heading.
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Office Rent"));
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Zen Rentals"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Office Rent"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, std::vector<QString>{"account " + QString::number(rent)});

        picker->searchField()->setText("asha");
        opened.clear();
        const QModelIndex ashaRow = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ashaRow).center());
        QCOMPARE(opened, std::vector<QString>{"party " + QString::number(asha) + " Asha Traders"});
        // A heading opens nothing.
        opened.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(opened.empty());
    }
};

VARNELO_QTEST(ReportPagesTest)
#include "report_pages_test.moc"
