/*
 * Drives the item, party and plain list pickers the way a user would and checks what the caller
 * gets back. A test seeds a temporary database, calls a picker to get a future, waits for the
 * sheet to appear under the host widget, then types, clicks or closes it. The future ends with the
 * chosen value, or with an empty optional when nothing was chosen. Rows are read asynchronously,
 * so the sheet has to be waited for before it is touched.
 */
#include "features/common/pickers.h"

#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// One item to seed. A row that leaves out the last field is goods, not a service.
struct ItemRow
{
    const char *name;
    const char *unit;
    bool service = false;
};

struct PartyRow
{
    const char *name;
    const char *type;
    // Null leaves the phone out of the insert, which the picker shows as an empty subtitle.
    const char *phone = nullptr;
};

// A temporary database filled in the constructor, so the rows are in place before a picker reads
// them. Both lists may be empty, which gives books with nothing to pick.
class PickerBooks
{
public:
    PickerBooks(std::vector<ItemRow> items = {}, std::vector<PartyRow> parties = {})
    {
        temp.sync([&](sql::Executor &ex) {
            for (const ItemRow &row : items) {
                ItemsChanges c;
                c.unit = QString(row.unit);
                c.isService = row.service;
                // The new id is kept under the item's name, so names within one test must differ
                // or the later id replaces the earlier.
                itemIds[row.name] = temp.db().items().insert(ex, ItemsChanges::insert(row.name, c));
            }
            for (const PartyRow &row : parties) {
                PartiesChanges c;
                c.type = QString(row.type);
                if (row.phone)
                    c.phone = std::optional<QString>(row.phone);
                temp.db().parties().insert(ex, PartiesChanges::insert(row.name, c));
            }
        });
    }
    AppDatabase &db() { return temp.db(); }

    testsupport::TempDatabase temp;
    // Looking up a name that was not seeded adds it with id 0 instead of failing, so a misspelt
    // name goes unnoticed here.
    std::map<QString, int64_t> itemIds;
};

// Waits up to five seconds, with the event loop running, for a visible sheet under the host. Being
// visible matters when a host is used twice: a sheet already closed but not yet deleted is not
// taken for the new one.
PickerSheet *openSheet(QWidget &host)
{
    PickerSheet *sheet = nullptr;
    // The condition stores what it finds even while that is still hidden, so a timeout must return
    // null explicitly and not the stored pointer.
    if (!QTest::qWaitFor([&] { return (sheet = host.findChild<PickerSheet *>()) && sheet->isVisible(); }, 5000))
        return nullptr;
    return sheet;
}

// Searching hides rows and leaves them in the list, so hidden ones are skipped here and row
// numbers stay the same whatever the search.
QStringList shownLabels(const PickerSheet &sheet)
{
    QStringList labels;
    for (int row = 0; row < sheet.list()->count(); ++row)
        if (!sheet.list()->isRowHidden(row))
            labels << sheet.list()->item(row)->text();
    return labels;
}

// Gives an empty string while the label is hidden, so one comparison checks both whether it shows
// and what it says.
QString shownEmptyText(const PickerSheet &sheet)
{
    return sheet.emptyLabel()->isVisible() ? sheet.emptyLabel()->text() : QString();
}

// A timeout and a pick that ended without a choice both give nullopt. Tests that expect no choice
// therefore wait for isFinished themselves.
template <class T> std::optional<T> resultOf(QFuture<std::optional<T>> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
        return std::nullopt;
    return future.result();
}

} // namespace

class PickersTest : public QObject
{
    Q_OBJECT
private slots:
    void itemsComeInCharacterOrderAndSearchOnlyTheirNames()
    {
        PickerBooks books({{"apple", "KG"}, {"Wood screw", "PCS"}, {"Banana", "PCS"}, {"Glue gun", "PCS"},
                           {"Polish", "PCS", true}});
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto future = pickItem(&host, books.db());
        PickerSheet *sheet = openSheet(host);
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QString("Select item"));
        // Capitals sort before small letters, so "apple" comes after "Wood screw".
        QCOMPARE(shownLabels(*sheet), (QStringList{"Banana", "Glue gun", "Polish", "Wood screw", "apple"}));
        // This role holds the subtitle: the unit, with the service mark added for a service such
        // as "Polish" in row 2.
        QCOMPARE(sheet->list()->item(2)->data(Qt::UserRole + 1).toString(), QString("PCS · Service"));
        QCOMPARE(sheet->list()->item(4)->data(Qt::UserRole + 1).toString(), QString("KG"));
        QCOMPARE(sheet->focusWidget(), static_cast<QWidget *>(sheet->searchField()));
        QCOMPARE(sheet->searchField()->placeholderText(), QString("Search"));

        // Case is ignored, but the text is not trimmed: a single space finds just the two names
        // that contain one. The empty text comes last to show that clearing the search brings
        // every row back.
        const std::vector<std::pair<QString, QStringList>> searches{
            {"SCREW", {"Wood screw"}},
            {"pcs", {}}, // subtitles are not searched
            {" ", {"Glue gun", "Wood screw"}},
            {"a", {"Banana", "apple"}},
            {"", {"Banana", "Glue gun", "Polish", "Wood screw", "apple"}},
        };
        for (const auto &[text, labels] : searches) {
            sheet->searchField()->setText(text);
            QCOMPARE(shownLabels(*sheet), labels);
            // A search that finds nothing shows the same text as books without items.
            QCOMPARE(shownEmptyText(*sheet),
                     labels.isEmpty() ? QString("No items yet — add one from Items first") : QString());
        }

        // A click on a row chooses it.
        sheet->searchField()->setText("gun");
        QListWidget *list = sheet->list();
        // Item 1 is counted in the full list, where "Banana" is item 0, although "Glue gun" is the
        // only row shown.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        const auto chosen = resultOf(future);
        QVERIFY(chosen);
        QCOMPARE(chosen->name, QString("Glue gun"));
        QCOMPARE(chosen->id, books.itemIds["Glue gun"]);
    }

    void excludedItemsAndServicesAreLeftOut()
    {
        PickerBooks books({{"Cloth", "MTR"}, {"Dyeing", "NOS", true}, {"Thread", "PCS"}});
        QWidget host;
        host.show();

        // "Thread" goes by its id and "Dyeing" by being a service, which leaves one row.
        auto future = pickItem(&host, books.db(), {books.itemIds["Thread"]}, /*excludeServices=*/true);
        PickerSheet *sheet = openSheet(host);
        QVERIFY(sheet);
        QCOMPARE(shownLabels(*sheet), QStringList{"Cloth"});
        // Enter in the search field takes the first shown row.
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        QCOMPARE(resultOf(future)->name, QString("Cloth"));

        // Every item left out: the empty text.
        auto none = pickItem(&host, books.db(),
                             {books.itemIds["Cloth"], books.itemIds["Dyeing"], books.itemIds["Thread"]});
        sheet = openSheet(host);
        QVERIFY(sheet);
        QVERIFY(shownLabels(*sheet).isEmpty());
        QCOMPARE(shownEmptyText(*sheet), QString("No items yet — add one from Items first"));
        QTest::keyClick(sheet->searchField(), Qt::Key_Return); // nothing to take: stays open
        QVERIFY(sheet->isVisible());
        sheet->closeButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return none.isFinished(); }));
        QVERIFY(!none.result().has_value());
    }

    void partiesOfTheWantedTypeOrBoth()
    {
        PickerBooks books({}, {{"Zed Supplies", "supplier", "98100 00001"}, {"Asha", "customer"},
                               {"Both Ways", "both"}, {"bharat", "supplier"}});
        QWidget host;
        host.show();
        auto suppliers = pickParty(&host, books.db(), QString("supplier"));
        PickerSheet *sheet = openSheet(host);
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QString("Select party"));
        // A party of type "both" counts as a supplier, while the customer "Asha" is left out.
        QCOMPARE(shownLabels(*sheet), (QStringList{"Both Ways", "Zed Supplies", "bharat"}));
        QCOMPARE(sheet->list()->item(1)->data(Qt::UserRole + 1).toString(), QString("98100 00001"));
        QCOMPARE(sheet->list()->item(0)->data(Qt::UserRole + 1).toString(), QString());
        // Down from the search field, then Enter.
        QTest::keyClick(sheet->searchField(), Qt::Key_Down);
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        QCOMPARE(resultOf(suppliers)->name, QString("Zed Supplies"));

        // Without a type, parties of all three types are listed.
        auto anyone = pickParty(&host, books.db());
        sheet = openSheet(host);
        QVERIFY(sheet);
        QCOMPARE(shownLabels(*sheet), (QStringList{"Asha", "Both Ways", "Zed Supplies", "bharat"}));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return anyone.isFinished(); }));
        QVERIFY(!anyone.result().has_value());

        PickerBooks empty;
        auto nobody = pickParty(&host, empty.db(), QString("customer"));
        sheet = openSheet(host);
        QVERIFY(sheet);
        QCOMPARE(shownEmptyText(*sheet), QString("No parties yet — add one from Parties first"));
        sheet->reject();
        QVERIFY(QTest::qWaitFor([&] { return nobody.isFinished(); }));
        QVERIFY(!nobody.result().has_value());
    }

    void aCallerGoneOrHiddenGetsNoneAndNoSheet()
    {
        PickerBooks books(std::vector<ItemRow>{{"Cloth", "MTR"}});
        // Closed while the rows are being read: the answer comes after this function returns to the loop.
        auto host = std::make_unique<QWidget>();
        host->show();
        auto future = pickItem(host.get(), books.db());
        // The event loop has not run since the pick began, so the host is gone before any sheet
        // could be shown.
        host.reset();
        QVERIFY(QTest::qWaitFor([&] { return future.isFinished(); }));
        QVERIFY(!future.result().has_value());
        // Looks through the whole application, since there is no host left to search under.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PickerSheet *>(w) || !w->isVisible());

        QWidget hidden;
        auto fromHidden = pickFromList<int>(
            &hidden, "Select", {1, 2}, [](const int &i) { return QString::number(i); },
            [](const int &) { return QString(); }, "None");
        // A host that was never shown gets its answer before the call returns, with no event loop
        // needed.
        QVERIFY(fromHidden.isFinished());
        QVERIFY(!fromHidden.result().has_value());
        QVERIFY(!hidden.findChild<PickerSheet *>());
    }

    void theSheetGoesAwayWithItsWindowAndGivesNone()
    {
        auto host = std::make_unique<QWidget>();
        host->show();
        auto future = pickFromList<QString>(
            host.get(), "Select recipe", {"Table", "Chair"}, [](const QString &s) { return s; },
            [](const QString &) { return QString("1 output"); }, "No recipes");
        PickerSheet *sheet = openSheet(*host);
        QVERIFY(sheet);
        host.reset();
        // Checked without waiting: deleting the host takes the sheet with it, and that alone must
        // finish the future.
        QVERIFY(future.isFinished());
        QVERIFY(!future.result().has_value());
    }

    void everyWidgetOfTheSheetIsNamed()
    {
        QWidget host;
        host.show();
        auto future = pickFromList<QString>(
            &host, "Select recipe", {"Table"}, [](const QString &s) { return s; },
            [](const QString &) { return QString(); }, "No recipes");
        PickerSheet *sheet = openSheet(host);
        QVERIFY(sheet);
        QVERIFY(!sheet->objectName().isEmpty());
        // Direct children only, as widgets deeper down include Qt's own inner parts, such as a
        // list's viewport. The four main widgets are checked by themselves below, wherever they
        // sit.
        const auto widgets = sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : widgets)
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        for (QWidget *w : {static_cast<QWidget *>(sheet->searchField()), static_cast<QWidget *>(sheet->list()),
                           static_cast<QWidget *>(sheet->emptyLabel()), static_cast<QWidget *>(sheet->closeButton())})
            QVERIFY(!w->objectName().isEmpty());
        QCOMPARE(sheet->findChild<QLabel *>("pickerTitle")->text(), QString("Select recipe"));
        sheet->closeButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return future.isFinished(); }));
        QVERIFY(!future.result().has_value());
    }
};

VARNELO_QTEST(PickersTest)
#include "pickers_test.moc"
