#include "data/database/company/app_database.h"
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
};

VARNELO_QTEST(ReportPagesTest)
#include "report_pages_test.moc"
