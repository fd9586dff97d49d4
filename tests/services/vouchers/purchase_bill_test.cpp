// A purchase saved with the supplier's bill it was entered from: the bill's copy and the purchase are kept together
// or not at all (a refused save, a failing write, a process killed on the way), a copy that cannot be made leaves
// the purchase saved without it, the copies killed saves leave behind are swept once old, and the lines that took
// the bill's one GST rate come to the bill's total.
#include "core/files/attachment_store.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/connection.h"
#include "data/tables/attachments_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "services/vouchers/invoice_extras.h"
#include "services/vouchers/voucher_form_model_worker.h"
#include "support/fake_clock.h"
#include "support/killed_write.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace purchase_bill_test {

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(10, 0));
const SettingsMap kSettings{{"state_code", "27"}};
const QByteArray kBillBytes("%PDF-1.4 the supplier's bill");

// The books a purchase is saved into: a supplier and Tea at 18 %.
struct Books
{
    int64_t supplierId = 0;
    int64_t teaId = 0;
};

Books fillBooks(sql::Executor &ex, AppDatabase &db)
{
    ensureAccountingReady(ex, db);
    Books b;
    PartiesChanges metro = PartiesChanges::insert("Metro Wholesale");
    metro.type = QString("supplier");
    metro.stateCode = std::optional<QString>("27");
    b.supplierId = db.parties().insert(ex, metro);
    ItemsChanges tea = ItemsChanges::insert("Tea");
    tea.purchasePrice = 800.0;
    tea.gstRate = 18.0;
    b.teaId = db.items().insert(ex, tea);
    return b;
}

// A purchase of 2 Tea at ₹800 from the supplier, the supplier's invoice number `number`.
VoucherForm purchase(sql::Executor &ex, const AppDatabase &db, const Books &b, const QString &number = "MW-501")
{
    VoucherForm f(QStringLiteral("purchase"), kNow);
    f.party = invoiceform::partyById(ex, db, b.supplierId);
    f.addPickedItem(*invoiceform::itemById(ex, db, b.teaId));
    f.lines[0].qty = 2;
    f.supplierInvoiceNo = number;
    return f;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The files of the attachments folder beside `databasePath`, and the marks of copies waiting for their save.
QStringList storedFiles(const QString &databasePath)
{
    return QDir(QFileInfo(databasePath).dir().filePath("attachments")).entryList(QDir::Files, QDir::Name);
}
QStringList marks(const QString &databasePath)
{
    return QDir(QFileInfo(databasePath).dir().filePath("attachments/.saving"))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

int64_t count(sql::Executor &ex, const char *sqlText)
{
    return std::get<int64_t>(ex.scalar(sqlText));
}

class PurchaseBill : public testing::Test
{
protected:
    void SetUp() override
    {
        books = t.sync([&](sql::Executor &ex) { return fillBooks(ex, t.db()); });
        billPath = writeFile(t.folder() + "/Bill #12.pdf", kBillBytes);
    }
    invoiceform::BillAttachment bill(const QString &path, const QDateTime &at = kNow) const
    {
        return {t.path(), PickedFile{path, QFileInfo(path).fileName(), {}, QFileInfo(path).size()}, at};
    }
    SaveOutcome save(const QString &number, const std::optional<invoiceform::BillAttachment> &given)
    {
        return t.sync([&](sql::Executor &ex) {
            return saveNewInvoice(ex, t.db(), purchase(ex, t.db(), books, number), kSettings, {}, given);
        });
    }
    int64_t count(const char *sqlText)
    {
        return t.sync([&](sql::Executor &ex) { return purchase_bill_test::count(ex, sqlText); });
    }
    int sweep(const QDateTime &at)
    {
        const testsupport::FakeClock clock{at};
        return t.sync([&](sql::Executor &ex) {
            return invoiceform::removeUnsavedBillCopies(ex, AttachmentStore(t.path(), clock));
        });
    }

    testsupport::TempDatabase t;
    Books books;
    QString billPath;
};

} // namespace

TEST_F(PurchaseBill, IsSavedWithThePurchaseAndKeptWithIt)
{
    const SaveOutcome saved = save("MW-501", bill(billPath));
    ASSERT_TRUE(saved.voucherId);
    EXPECT_FALSE(saved.billNotAttached);
    const std::vector<Attachment> rows =
        t.sync([&](sql::Executor &ex) { return attachmentsFor(ex, t.db(), *saved.voucherId); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].originalName, QString("Bill #12.pdf"));
    EXPECT_EQ(rows[0].storedName, QString::number(kNow.toMSecsSinceEpoch()) + "-Bill__12.pdf");
    EXPECT_EQ(rows[0].mimeType, QString());
    EXPECT_EQ(rows[0].sizeBytes, kBillBytes.size());
    EXPECT_EQ(storedFiles(t.path()), QStringList{rows[0].storedName});
    EXPECT_TRUE(marks(t.path()).isEmpty());
    QFile copy(QFileInfo(t.path()).dir().filePath("attachments/" + rows[0].storedName));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), kBillBytes);

    // An edit given another bill keeps it with the edited purchase.
    const QString second = writeFile(t.folder() + "/credit note.pdf", "%PDF second");
    const SaveOutcome edited = t.sync([&](sql::Executor &ex) {
        VoucherForm f;
        f.applySaved(*invoiceform::loadSavedInvoice(ex, t.db(), *saved.voucherId));
        f.lines[0].qty = 3;
        return saveInvoiceEdit(ex, t.db(), f, kSettings, true, {std::nullopt, "Owner"}, "Typo",
                               bill(second, kNow.addSecs(60)));
    });
    EXPECT_EQ(edited.voucherId, saved.voucherId);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 2);
    EXPECT_EQ(storedFiles(t.path()).size(), 2);
    EXPECT_TRUE(marks(t.path()).isEmpty());
}

// Whatever keeps the purchase from being saved takes the copy back; a copy that cannot be made does not keep the
// purchase from being saved.
TEST_F(PurchaseBill, IsNotKeptWithoutThePurchaseNorNeededForIt)
{
    // Refused (no supplier's invoice number): nothing is written and the copy goes.
    const SaveOutcome refused = save("  ", bill(billPath));
    EXPECT_EQ(refused.voucherId, std::nullopt);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, QString("Enter the supplier's invoice number"));

    // The row cannot be written: the purchase's transaction fails whole and the copy goes.
    t.sync([&](sql::Executor &ex) {
        ex.execute("CREATE TEMP TRIGGER no_rows BEFORE INSERT ON attachments BEGIN SELECT RAISE(ABORT, 'disk'); END");
    });
    EXPECT_ANY_THROW(save("MW-501", bill(billPath)));
    t.sync([&](sql::Executor &ex) { ex.execute("DROP TRIGGER temp.no_rows"); });
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE type = 'purchase'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);
    EXPECT_TRUE(storedFiles(t.path()).isEmpty());
    EXPECT_TRUE(marks(t.path()).isEmpty());

    // The file went away before the save: the purchase is saved, and says that its bill is not with it.
    const SaveOutcome saved = save("MW-501", bill(t.folder() + "/moved away.pdf"));
    ASSERT_TRUE(saved.voucherId);
    EXPECT_TRUE(saved.billNotAttached);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);
    EXPECT_TRUE(storedFiles(t.path()).isEmpty());
    EXPECT_TRUE(marks(t.path()).isEmpty());
}

// A copy whose save never committed is swept once it is older than a save can take; a copy some row names, a
// younger copy (another window's save may still be running) and a file with no mark (a restored backup's rows
// may name it again) stay.
TEST_F(PurchaseBill, CopiesLeftByUnfinishedSavesAreSweptOnceOld)
{
    const testsupport::FakeClock clock{kNow};
    const AttachmentStore store(t.path(), clock);
    const QString orphan = store.addMarked(billPath, "orphan.pdf");
    const QString named = store.addMarked(billPath, "named.pdf");
    const QString unmarked = store.add(billPath, "restored.pdf");
    const SaveOutcome saved = save("MW-501", std::nullopt);
    t.sync([&](sql::Executor &ex) {
        addAttachment(ex, t.db(), AttachmentsChanges::insert(*saved.voucherId, "named.pdf", named));
    });
    EXPECT_EQ(marks(t.path()), (QStringList{named, orphan}));

    EXPECT_EQ(sweep(kNow.addSecs(4 * 60 + 59)), 0);
    EXPECT_EQ(storedFiles(t.path()).size(), 3);
    EXPECT_EQ(marks(t.path()).size(), 2);

    EXPECT_EQ(sweep(kNow.addSecs(5 * 60)), 1);
    EXPECT_EQ(storedFiles(t.path()), (QStringList{named, unmarked}));
    EXPECT_TRUE(marks(t.path()).isEmpty());

    // A later save sweeps too: a copy left behind long ago goes when the next purchase with a bill is saved.
    const QString old =
        AttachmentStore(t.path(), testsupport::FakeClock{kNow.addDays(-1)}).addMarked(billPath, "a.pdf");
    ASSERT_TRUE(save("MW-502", bill(billPath, kNow.addSecs(5))).voucherId);
    EXPECT_FALSE(storedFiles(t.path()).contains(old));
    EXPECT_EQ(storedFiles(t.path()).size(), 3);
}

// Lines without a rate of their own that took the bill's one GST rate make new items at that rate, so the purchase
// comes to the bill's total; an item that exists keeps its own rate.
TEST_F(PurchaseBill, LinesThatTookTheBillsRateComeToTheBillsTotal)
{
    std::vector<CapturedLine> lines{{"Cement bag", 10, "bag", 380, 18}, {"River sand", 2, "", 1000, 18}};
    for (CapturedLine &l : lines)
        l.gstRateFromBill = true;
    const double total = t.sync([&](sql::Executor &ex) {
        VoucherForm f(QStringLiteral("purchase"), kNow);
        f.lines = linesFromBill(invoiceform::itemsForBillLines(ex, t.db(), lines));
        return f.compute(kSettings).grandTotal;
    });
    EXPECT_EQ(total, 6844.0); // (3,800 + 2,000) + 18 %
    EXPECT_EQ(billTotalNote(6844.0, total), std::nullopt);

    t.sync([&](sql::Executor &ex) { ex.execute("UPDATE items SET gst_rate = 0 WHERE name = 'River sand'"); });
    const double withStoredRate = t.sync([&](sql::Executor &ex) {
        VoucherForm f(QStringLiteral("purchase"), kNow);
        f.lines = linesFromBill(invoiceform::itemsForBillLines(ex, t.db(), lines));
        return f.compute(kSettings).grandTotal;
    });
    EXPECT_EQ(withStoredRate, 6484.0);
    EXPECT_EQ(billTotalNote(6844.0, withStoredRate),
              QString::fromUtf8("The bill says ₹6,844.00; this purchase comes to ₹6,484.00"));
}

// ----- a process killed while it saves -----

class KilledWhileSavingWithTheBill : public ::testing::TestWithParam<testsupport::KillPoint>
{
};

// A process killed after the copy and before the commit leaves no purchase and a marked copy, which the sweep of
// the next opening removes once old (and not before: it could be another window's save).
TEST_P(KilledWhileSavingWithTheBill, LeavesNoPurchaseAndACopyTheSweepRemoves)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char *kFolderVariable = "VARNELO_TEST_BILL_KILL_FOLDER";
    std::optional<QTemporaryDir> own;
    QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty()) {
        own.emplace();
        folder = own->path();
        qputenv(kFolderVariable, folder.toUtf8());
        auto db = AppDatabase::open(folder + "/company/varnelo.sqlite");
        db->runSync([&](sql::Executor &ex) { fillBooks(ex, *db); });
        db->close();
        writeFile(folder + "/bill.pdf", kBillBytes);
    }
    const QString path = folder + "/company/varnelo.sqlite";
    const auto saveAndDie = [&, point = GetParam()] {
        auto db = AppDatabase::open(path);
        db->connection().setStatementObserver(
            [prefix = std::string(point.prefix), n = point.occurrence, seen = 0](const std::string &s) mutable {
                if (s.rfind(prefix, 0) == 0 && ++seen == n)
                    _exit(9);
            });
        db->runSync([&](sql::Executor &ex) {
            const Books b{count(ex, "SELECT id FROM parties WHERE name = 'Metro Wholesale'"),
                          count(ex, "SELECT id FROM items WHERE name = 'Tea'")};
            const invoiceform::BillAttachment bill{path, *pickFileAtPath(folder + "/bill.pdf"), kNow};
            saveNewInvoice(ex, *db, purchase(ex, *db, b), kSettings, {}, bill);
        });
        _exit(0);
    };
    EXPECT_EXIT(saveAndDie(), ::testing::ExitedWithCode(9), "");
    qunsetenv(kFolderVariable);

    auto db = AppDatabase::open(path);
    db->runSync([&](sql::Executor &ex) {
        EXPECT_EQ(count(ex, "SELECT COUNT(*) FROM vouchers"), 0);
        EXPECT_EQ(count(ex, "SELECT COUNT(*) FROM attachments"), 0);
    });
    const QString stored = QString::number(kNow.toMSecsSinceEpoch()) + "-bill.pdf";
    EXPECT_EQ(storedFiles(path), QStringList{stored});
    EXPECT_EQ(marks(path), QStringList{stored});

    const auto sweepAt = [&](const QDateTime &at) {
        return db->runSync([&](sql::Executor &ex) {
            return invoiceform::removeUnsavedBillCopies(ex, AttachmentStore(path, testsupport::FakeClock{at}));
        });
    };
    EXPECT_EQ(sweepAt(kNow.addSecs(60)), 0);
    EXPECT_EQ(storedFiles(path), QStringList{stored});
    EXPECT_EQ(sweepAt(kNow.addSecs(10 * 60)), 1);
    EXPECT_TRUE(storedFiles(path).isEmpty());
    EXPECT_TRUE(marks(path).isEmpty());
    db->close();
}

const testsupport::KillPoint kBillKillPoints[] = {
    {"BeforeTheTransaction", "BEGIN IMMEDIATE", 1},
    {"BeforeTheRow", "INSERT INTO \"attachments\"", 1},
    {"AtTheCommit", "COMMIT", 1},
};

INSTANTIATE_TEST_SUITE_P(PurchaseBill, KilledWhileSavingWithTheBill, ::testing::ValuesIn(kBillKillPoints),
                         [](const ::testing::TestParamInfo<testsupport::KillPoint> &p) {
                             return std::string(p.param.name);
                         });

} // namespace purchase_bill_test
