/*
 * Checks the stock tab against a temporary database: which rows, colours, chips and group headings
 * it shows, and how it follows changes to the data. A host object writes items, groups and sales
 * straight to the database, opens the tab on the same context, and turns the tab's models into
 * plain strings to compare. Data meant for the first load goes in before open(); what is written
 * later must reach the tab without a call to it. Loading and refreshing are waited for with the
 * QTRY macros.
 */
#include "core/theme/status_colors.h"
#include "data/database/store/app_database.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/report_rows.h"
#include "features/reports/stock_tab.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

namespace {

struct StockHost
{
    // Members are built in this order: the context needs temp.db(), and clock refers into the
    // context, so moving one above the other would use an object not yet constructed.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db()};
    testsupport::FakeClock &clock = context.fakeClock;
    QList<int64_t> opened;
    StockTab *tab = nullptr;

    // Without minStock the item has no minimum, so no low-stock warning is expected for it
    // whatever its quantity.
    int64_t item(const char *name, const char *unit, double opening, std::optional<double> minStock = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            return temp.db().items().insert(
                ex, ItemsChanges::insert(name, {.unit = QString(unit), .openingStock = opening, .minStock = minStock}));
        });
    }
    // A new group; its id comes from the clock, so the clock moves on for the next one.
    QString group(const char *name)
    {
        const QString id =
            temp.sync([&](sql::Executor &ex) { return upsertItemGroup(ex, temp.db(), clock, std::nullopt, QString(name)); });
        clock.advanceMs(1);
        return id;
    }
    void place(int64_t itemId, const QString &groupId)
    {
        temp.sync([&](sql::Executor &ex) { setItemGroup(ex, temp.db(), itemId, groupId); });
    }
    // Writes the voucher and its line in one sync call and never touches the tab, so a changed
    // quantity on screen proves that the tab noticed the write itself.
    void sell(int64_t itemId, double qty)
    {
        temp.sync([&](sql::Executor &ex) {
            const int64_t v = temp.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, clock.now(), 0));
            temp.db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, itemId, qty, 1, qty, qty));
        });
    }
    void open()
    {
        // The callback captures this, so the host has to stay at the same address while the tab
        // lives.
        tab = new StockTab(context, {.openItemLedger = [this](int64_t id) { opened << id; }});
        tab->resize(700, 600);
        tab->show();
    }
    // The destructor body runs before the members are destroyed, so the tab goes while its context
    // and database still exist. If open() was never called, tab is null and delete does nothing.
    ~StockHost() { delete tab; }
    // Each shown row as "name | subtitle | trailing".
    QStringList rows() const
    {
        QStringList out;
        const StockRowModel *m = tab->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex ix = m->index(i);
            out << ix.data().toString() + " | " + ix.data(reportrows::subtitleRole).toString() + " | " +
                       ix.data(reportrows::trailingRole).toString();
        }
        return out;
    }
    // A row that supplies no colour gives a default QColor, for which isValid() is false.
    QColor trailingColour(int row) const { return tab->model()->index(row).data(reportrows::trailingColorRole).value<QColor>(); }
    bool visible(const char *name) const
    {
        // False also when no widget has that name or when a parent is hidden, so a misspelt name
        // would make a negative check pass.
        auto *w = tab->findChild<QWidget *>(name);
        return w && w->isVisible();
    }
    // Reads top-level entries only; the items under a group have to be reached through child().
    QStringList headings() const
    {
        QStringList out;
        for (int i = 0; i < tab->groupTree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *h = tab->groupTree()->topLevelItem(i);
            out << h->text(0) + " | " + h->data(0, reportrows::subtitleRole).toString() + " | " +
                       h->data(0, reportrows::trailingRole).toString();
        }
        return out;
    }
};

} // namespace

class StockTabTest : public QObject
{
    Q_OBJECT
private slots:
    void noItemsAtAll()
    {
        StockHost host;
        host.open();
        QVERIFY(host.visible("noItemsText"));
        QCOMPARE(host.tab->findChild<QLabel *>("noItemsText")->text(), QString("No items"));
    }

    void quantitiesWarningsAndARefreshFromElsewhere()
    {
        StockHost host;
        // Stock equal to the minimum is the boundary case: 10 against 10 already counts as low and
        // gives "Below 10 BOX".
        const int64_t tiles = host.item("Tiles", "BOX", 10, 10.0);
        host.item("Bolts", "PCS", -2);
        host.item("Rice", "kg", 1234.5, 5.0);
        host.item("Cement", "BAG", 12);
        host.open();
        QTRY_VERIFY(host.tab->isLoaded());
        // Items were inserted as Tiles, Bolts, Rice, Cement, so this also checks the sorting by
        // name. Row numbers used below rely on this order.
        QCOMPARE(host.rows(), (QStringList{"Bolts |  | -2 PCS", "Cement |  | 12 BAG", "Rice |  | 1,234.5 kg",
                                           "Tiles | Below 10 BOX | 10 BOX"}));
        const StatusColors &c = currentStatusColors();
        QCOMPARE(host.trailingColour(0), c.negative);
        QVERIFY(!host.trailingColour(1).isValid());
        QCOMPARE(host.trailingColour(3), c.lowStock);
        QCOMPARE(host.tab->model()->index(3).data(reportrows::subtitleColorRole).value<QColor>(), c.lowStock);
        // No groups: no chips.
        QVERIFY(!host.visible("groupChips"));

        // A sale saved elsewhere shows without any action here.
        host.sell(tiles, 4);
        // 10 in stock less the 4 sold leaves 6; the minimum in the subtitle stays 10.
        QTRY_COMPARE(host.rows().last(), QString("Tiles | Below 10 BOX | 6 BOX"));

        // A click opens the item's stock ledger.
        QListView *list = host.tab->list();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(host.tab->model()->index(3)).center());
        QCOMPARE(host.opened, QList<int64_t>{tiles});
    }

    void groupsChipsAndTheGroupedView()
    {
        StockHost host;
        const int64_t shirt = host.item("Shirt", "PCS", 3);
        const int64_t jeans = host.item("Jeans", "PCS", 2);
        const int64_t cloth = host.item("Cloth", "m", 7.5);
        // Despite its name, this item is placed in Mixed below, which leaves no item without a
        // group.
        const int64_t loose = host.item("Loose", "PCS", 1);
        const QString wear = host.group("Wear");
        const QString mixed = host.group("Mixed");
        host.group("Empty");
        host.place(shirt, wear);
        host.place(jeans, wear);
        host.place(cloth, mixed);
        host.place(loose, mixed);
        host.open();
        QTRY_VERIFY(host.tab->isLoaded());
        QTRY_VERIFY(host.visible("groupChips"));
        QStringList chips;
        for (QAbstractButton *b : host.tab->findChild<QWidget *>("groupChips")->findChildren<QPushButton *>())
            chips << b->text() + (b->isChecked() ? "*" : "");
        // Groups come in the order they were created, not by name, and a group without items still
        // gets a chip. The star marks the checked chip.
        QCOMPARE(chips, (QStringList{"All*", "Wear", "Mixed", "Empty", "No group"}));

        host.tab->findChild<QPushButton *>("chipGroup0")->click();
        // The filter changes at once with the click, so it is compared without waiting; only the
        // rows need the retry.
        QCOMPARE(host.tab->filter(), std::optional<QString>(wear));
        // The filtered rows follow the chip once the items' rows have arrived.
        QTRY_COMPARE(host.rows(), (QStringList{"Jeans |  | 2 PCS", "Shirt |  | 3 PCS"}));
        host.tab->findChild<QPushButton *>("chipNoGroup")->click();
        QVERIFY(host.visible("emptyGroupText"));
        QCOMPARE(host.tab->findChild<QLabel *>("emptyGroupText")->text(), QString("No items in this group"));

        // The grouped view: groups in list order, the empty group left out, no total over mixed units.
        host.tab->findChild<QCheckBox *>("byGroupSwitch")->click();
        QVERIFY(host.tab->byGroup());
        QVERIFY(!host.visible("groupChips"));
        // Wear adds 3 and 2 PCS to 5. Mixed holds 7.5 m and 1 PCS, which can't be summed, so its
        // trailing text is empty.
        QCOMPARE(host.headings(), (QStringList{"Wear | 2 item(s) | 5 PCS", "Mixed | 2 item(s) | "}));
        QTreeWidgetItem *first = host.tab->groupTree()->topLevelItem(0);
        first->setExpanded(true);
        QCOMPARE(first->childCount(), 2);
        QCOMPARE(first->child(0)->text(0), QString("Jeans"));
        QCOMPARE(first->child(1)->data(0, reportrows::trailingRole).toString(), QString("3 PCS"));
        host.sell(shirt, 1); // stays open across a refresh
        QTRY_COMPARE(host.headings().first(), QString("Wear | 2 item(s) | 4 PCS"));
        // The heading is fetched again because a refresh may have replaced the entry that first
        // points to.
        QVERIFY(host.tab->groupTree()->topLevelItem(0)->isExpanded());
        // Back to the list: the filter is kept.
        host.tab->setByGroup(false);
        // The No group choice is an optional that holds a default QString, which is not the same
        // as an optional without a value.
        QCOMPARE(host.tab->filter(), std::optional<QString>(QString()));
        QVERIFY(host.visible("emptyGroupText"));
    }

    void withoutGroupsTheGroupedViewHasOneHeading()
    {
        StockHost host;
        host.item("A", "PCS", 1);
        host.item("B", "PCS", 2);
        host.open();
        QTRY_VERIFY(host.tab->isLoaded());
        host.tab->setByGroup(true);
        // Both items lack a group and share a unit, so one heading carries the total 1 + 2 = 3
        // PCS.
        QCOMPARE(host.headings(), QStringList{"No group | 2 item(s) | 3 PCS"});
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included after
// it.
VARNELO_QTEST(StockTabTest)
#include "stock_tab_test.moc"
