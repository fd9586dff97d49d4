// The kept party totals against the plain sums over the vouchers, and the ageing read through them against the
// plain walk over every voucher of every party.
#include "data/database/store/kept/party_totals.h"

#include "core/format/money.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/store/local_times.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "data/sql/connection.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/fake_clock.h"
#include "support/killed_write.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>

namespace party_totals_test {

using testsupport::TempDatabase;

namespace {

// The plain ageing: every voucher of every party read, returns tied to a bill set against it, then the party's
// other credits applied to its items oldest first.
std::vector<AgeingRow> plainAgeingRows(sql::Executor &ex, const QString &returnType, const QString &billType,
                                       const QDateTime &now)
{
    struct Item
    {
        int64_t voucherId = 0;
        int64_t number = 0;
        QString docNo;
        int64_t date = 0;
        double due = 0;
    };
    struct Party
    {
        QString name;
        std::vector<Item> items;
        double credits = 0;
    };
    const double side = billType == QLatin1String("purchase") ? -1.0 : 1.0;
    std::unordered_map<int64_t, Party> parties;
    ex.forEachRow(kpisql::kAgeingParties, {}, [&](sql::Statement &st) {
        Party &party = parties[st.int64(0)];
        party.name = st.text(1);
        const double opening = side * st.real(2);
        // Dated at the party's opening entry, else (never posted; no profile date here) when it was added.
        const int64_t openingDate = !st.isNull(4) ? st.int64(4) : st.isNull(3) ? 0 : st.int64(3);
        if (opening > 0)
            party.items.push_back({0, 0, QString(), openingDate, opening});
        else
            party.credits -= opening;
    });
    struct Tied
    {
        int64_t partyId, billId;
        double amount;
    };
    std::vector<Tied> tied;
    // Up to now: its second included.
    ex.forEachRow(kpisql::kAgeingRows, {sql::toEpochSeconds(now) + 1, returnType}, [&](sql::Statement &st) {
        const auto found = parties.find(st.int64(5));
        if (found == parties.end())
            return;
        const double amount = side * st.real(7);
        if (amount > 0)
            found->second.items.push_back(
                {st.int64(0), st.int64(2), st.isNull(3) ? QString() : st.text(3), st.int64(4), amount});
        else if (st.int64(1) != 0 && !st.isNull(6))
            tied.push_back({found->first, st.int64(6), -amount});
        else
            found->second.credits -= amount;
    });
    for (auto &[id, party] : parties) {
        std::sort(party.items.begin(), party.items.end(), [](const Item &a, const Item &b) {
            if ((a.voucherId == 0) != (b.voucherId == 0))
                return a.voucherId == 0;
            return a.date != b.date ? a.date < b.date : a.voucherId < b.voucherId;
        });
    }
    for (const Tied &r : tied) {
        Party &party = parties[r.partyId];
        double left = r.amount;
        for (Item &item : party.items) {
            if (item.voucherId == r.billId) {
                const double used = std::min(left, item.due);
                item.due -= used;
                left -= used;
                break;
            }
        }
        party.credits += left;
    }
    std::vector<AgeingRow> rows;
    LocalTimes times;
    for (auto &[partyId, party] : parties) {
        double credits = party.credits;
        for (Item &item : party.items) {
            if (credits > 0) {
                const double used = std::min(credits, item.due);
                item.due -= used;
                credits -= used;
            }
            if (item.due <= 0.005)
                continue;
            const QString reference = item.voucherId == 0 ? QStringLiteral("Opening balance")
                                      : item.docNo.isEmpty() ? QStringLiteral("#") + QString::number(item.number)
                                                             : item.docNo;
            rows.push_back({item.voucherId, partyId, party.name, reference, times.at(item.date), item.due});
        }
    }
    return rows;
}

std::string rowText(const AgeingRow &r)
{
    return "voucher " + std::to_string(r.voucherId) + " party " + std::to_string(r.partyId) + " " +
           r.reference.toStdString() + " " + r.date.toString(Qt::ISODate).toStdString() + " due " +
           std::to_string(r.due);
}

// Both schedules at `now` equal the plain walk: the same rows in the same order, dues to the paisa.
void expectAgeingEqualsPlain(sql::Executor &ex, const AppDatabase &db, const QDateTime &now)
{
    const struct
    {
        const char *name;
        const char *returnType, *billType;
    } schedules[] = {{"receivables", "sales_return", "sale"}, {"payables", "purchase_return", "purchase"}};
    for (const auto &s : schedules) {
        SCOPED_TRACE(std::string(s.name) + " at " + now.toString(Qt::ISODate).toStdString());
        const auto got = ageingRows(ex, db, QString::fromLatin1(s.returnType),
                                                 QString::fromLatin1(s.billType), now);
        const auto want = plainAgeingRows(ex, QString::fromLatin1(s.returnType), QString::fromLatin1(s.billType), now);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            AgeingRow a = got[i], b = want[i];
            EXPECT_EQ(r2(a.due), r2(b.due)) << "row " << i << ": " << rowText(a) << " / " << rowText(b);
            a.due = b.due = 0;
            EXPECT_EQ(a, b) << "row " << i << ": " << rowText(got[i]) << " / " << rowText(want[i]);
        }
    }
}

std::string mismatchText(const std::vector<PartyTotalsMismatch> &mismatches)
{
    std::string text;
    for (const PartyTotalsMismatch &m : mismatches)
        text += "party " + std::to_string(m.partyId) + ": kept " + std::to_string(m.storedPaise) + " paise over " +
                std::to_string(m.storedVouchers) + ", vouchers " + std::to_string(m.vouchersPaise) + " over " +
                std::to_string(m.vouchersCount) + "\n";
    return text;
}

void expectTotalsEqualVouchers(sql::Executor &ex, const std::string &after)
{
    const auto mismatches = comparePartyTotals(ex);
    EXPECT_TRUE(mismatches.empty()) << "after " << after << ":\n" << mismatchText(mismatches);
    EXPECT_TRUE(keptSetCurrent(ex, partyTotalsSet())) << "after " << after;
}

class KeptPartyTotals : public testing::Test
{
protected:
    void SetUp() override
    {
        books = run([&](sql::Executor &ex) {
            return fillSyntheticBooks(ex, db(), {.vouchers = 1500, .parties = 60, .items = 8});
        });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // Returns tied to bills, as the generator writes none: of the bill's own party (some larger than the bill,
    // some refunded in part, some cancelled or dated after the bill's `now`), and some naming another party's bill.
    void addTiedReturns(uint32_t seed)
    {
        run([&](sql::Executor &ex) {
            std::mt19937 random(seed);
            const auto bills = ex.select("SELECT id, type, party_id, date, total FROM vouchers WHERE type IN "
                                         "('sale', 'purchase') AND party_id IS NOT NULL ORDER BY id");
            int64_t number = 900000;
            for (const sql::Row &bill : bills) {
                if (random() % 5 != 0)
                    continue;
                const bool sale = bill.textValue("type") == "sale";
                const double total = bill.realValue("total");
                const double share[] = {0.25, 0.5, 1.0, 1.6};
                const double amount = r2(total * share[random() % 4] + 0.01 * (random() % 7));
                VouchersChanges c = VouchersChanges::insert(sale ? "sales_return" : "purchase_return", ++number,
                                                            sql::fromEpochSeconds(bill.intValue("date") +
                                                                                  int64_t(random() % 40) * 86400),
                                                            amount);
                c.partyId = random() % 9 == 0 ? books.partyIds[random() % books.partyIds.size()]
                                              : bill.intValue("party_id");
                c.sourceVoucherId = bill.intValue("id");
                c.amountPaid = random() % 4 == 0 ? r2(amount / 3) : 0.0;
                c.status = random() % 10 == 0 ? QString("cancelled") : QString("active");
                db().vouchers().insert(ex, c);
            }
        });
    }

    TempDatabase t;
    SyntheticBooks books;
};

} // namespace

// Every way a voucher is written keeps the party totals equal to its vouchers in the same statement.
TEST_F(KeptPartyTotals, EveryVoucherWriteKeepsThemEqual)
{
    testsupport::FakeClock clock;
    run([&](sql::Executor &ex) { expectTotalsEqualVouchers(ex, "generating the books"); });
    addTiedReturns(3);
    const std::vector<std::pair<std::string, std::function<void(sql::Executor &)>>> writes = {
        {"returns added", [](sql::Executor &) {}},
        {"amounts changed",
         [&](sql::Executor &ex) {
             ex.execute("UPDATE vouchers SET total = total + 10.55, amount_paid = amount_paid + 0.3 WHERE id = ?",
                        {books.voucherIds[10]});
         }},
        {"a voucher moved to another party",
         [&](sql::Executor &ex) {
             ex.execute("UPDATE vouchers SET party_id = ? WHERE id = ?", {books.partyIds[3], books.voucherIds[11]});
         }},
        {"a voucher's party taken away",
         [&](sql::Executor &ex) { ex.execute("UPDATE vouchers SET party_id = NULL WHERE id = ?", {books.voucherIds[12]}); }},
        {"a voucher's type changed",
         [&](sql::Executor &ex) {
             ex.execute("UPDATE vouchers SET type = 'payment_out' WHERE id = (SELECT MIN(id) FROM vouchers WHERE type = "
                        "'payment_in' AND party_id IS NOT NULL)");
         }},
        {"cancelling", [&](sql::Executor &ex) { cancelVoucher(ex, db(), clock, {}, "wrong", books.voucherIds[20]); }},
        {"a cancelled voucher made active again",
         [&](sql::Executor &ex) { ex.execute("UPDATE vouchers SET status = 'active' WHERE id = ?", {books.voucherIds[20]}); }},
        {"deleting a voucher", [&](sql::Executor &ex) { deleteVoucher(ex, db(), books.voucherIds[30]); }},
        {"deleting every voucher of a party",
         [&](sql::Executor &ex) { ex.execute("DELETE FROM vouchers WHERE party_id = ?", {books.partyIds[5]}); }},
        {"deleting a party with its vouchers",
         [&](sql::Executor &ex) {
             ex.execute("DELETE FROM vouchers WHERE party_id = ?", {books.partyIds[6]});
             ex.execute("DELETE FROM parties WHERE id = ?", {books.partyIds[6]});
         }},
    };
    for (const auto &[name, write] : writes) {
        run([&](sql::Executor &ex) {
            write(ex);
            expectTotalsEqualVouchers(ex, name);
        });
    }
    run([&](sql::Executor &ex) {
        EXPECT_THROW(sql::transaction(ex,
                                      [&] {
                                          deleteVoucher(ex, db(), books.voucherIds[40]);
                                          ex.execute("UPDATE vouchers SET total = total * 2 WHERE party_id = ?",
                                                     {books.partyIds[7]});
                                          throw std::runtime_error("stop");
                                      }),
                     std::runtime_error);
        expectTotalsEqualVouchers(ex, "a rollback");
    });
}

// Totals written by another program (or none at all: an earlier file) are found stale on opening and rebuilt.
TEST_F(KeptPartyTotals, StaleOrMissingTotalsAreRebuiltOnOpening)
{
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"a voucher written without the totals",
         "INSERT INTO vouchers (type, number, date, total, amount_paid, party_id, status) VALUES ('sale', 777777, "
         "1717200000, 500, 0, " + std::to_string(books.partyIds[2]) + ", 'active')"},
        {"a voucher deleted without the totals",
         "DELETE FROM vouchers WHERE id = " + std::to_string(books.voucherIds[50])},
        {"the tables missing", "DROP TABLE aux_party_totals; DROP TABLE aux_party_totals_stamp"},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        {
            sql::Connection raw(t.path()); // a program that does not keep the totals
            raw.runSync([&](sql::Executor &ex) {
                ex.execute("PRAGMA foreign_keys = ON");
                ex.executeScript(damage);
                EXPECT_FALSE(keptSetCurrent(ex, partyTotalsSet()));
            });
        }
        t.reopen();
        run([&](sql::Executor &ex) { expectTotalsEqualVouchers(ex, name); });
    }
}

// The ageing over generated books of many parties, with returns tied to bills, equals the plain walk at moments
// inside the books (later vouchers left out), at their end and after a cancel and a changed bill.
TEST_F(KeptPartyTotals, AgeingEqualsThePlainWalkOverGeneratedBooks)
{
    addTiedReturns(11);
    const auto span = run([&](sql::Executor &ex) { return ex.selectOne("SELECT MIN(date), MAX(date) FROM vouchers"); });
    const int64_t first = std::get<int64_t>(span->at(0)), last = std::get<int64_t>(span->at(1));
    const std::vector<int64_t> moments = {first, first + (last - first) / 3, (first + last) / 2 + 1234, last,
                                          last + 1, last + 86400 * 400};
    testsupport::FakeClock clock;
    for (int round = 0; round < 2; ++round) {
        run([&](sql::Executor &ex) {
            for (const int64_t moment : moments)
                expectAgeingEqualsPlain(ex, db(), sql::fromEpochSeconds(moment));
        });
        run([&](sql::Executor &ex) {
            cancelVoucher(ex, db(), clock, {}, "wrong", books.voucherIds[100]);
            ex.execute("UPDATE vouchers SET total = total + 1234.56 WHERE id = (SELECT MAX(id) FROM vouchers WHERE "
                       "type = 'sale' AND status = 'active')");
        });
    }
}

// Crafted parties, each on its own, through both schedules: what the walk must get right at its edges.
TEST_F(KeptPartyTotals, AgeingEqualsThePlainWalkAtItsEdges)
{
    const QDateTime now(QDate(2025, 9, 1), QTime(10, 0));
    const auto day = [](int m, int d, int hh = 10) { return QDateTime(QDate(2025, m, d), QTime(hh, 0)); };
    int64_t number = 500000;
    const auto party = [&](const QString &name, double opening, const QDateTime &created) {
        return run([&](sql::Executor &ex) {
            PartiesChanges c = PartiesChanges::insert(name);
            c.openingBalance = opening;
            const int64_t id = db().parties().insert(ex, c);
            ex.execute("UPDATE parties SET created_at = ? WHERE id = ?", {sql::toEpochSeconds(created), id});
            return id;
        });
    };
    const auto voucher = [&](int64_t partyId, const char *type, double total, const QDateTime &date,
                             std::optional<int64_t> source = {}, double paid = 0) {
        return run([&](sql::Executor &ex) {
            VouchersChanges c = VouchersChanges::insert(QString::fromLatin1(type), ++number, date, total);
            c.partyId = partyId;
            c.sourceVoucherId = source;
            c.amountPaid = paid;
            return db().vouchers().insert(ex, c);
        });
    };
    // A return tied to its bill, larger than the bill: the rest is a credit for the older bills.
    {
        const int64_t p = party("Tied return larger than its bill", 0, day(1, 1));
        voucher(p, "sale", 300, day(4, 1));
        const int64_t bill = voucher(p, "sale", 200, day(5, 1));
        voucher(p, "sale", 100, day(6, 1));
        voucher(p, "sales_return", 260, day(6, 15), bill);
    }
    // An opening credit, and an opening owed set against later receipts; a party created after its first bill
    // (its opening dated when it was added: it has no opening entry here).
    {
        const int64_t p = party("Opening credit", -150, day(1, 1));
        voucher(p, "sale", 100, day(4, 1));
        voucher(p, "sale", 100, day(4, 2));
        const int64_t q = party("Opening owed", 500, day(8, 1));
        voucher(q, "sale", 100, day(4, 1));
        voucher(q, "payment_in", 50, day(7, 1));
    }
    // Only credits: an advance on the other side of the receivables.
    {
        const int64_t p = party("Only credits", 0, day(1, 1));
        voucher(p, "payment_in", 400, day(4, 1));
        voucher(p, "sales_return", 40, day(4, 3));
    }
    // Bills on one date, the newest partly open: ties by voucher id.
    {
        const int64_t p = party("Same date", 0, day(1, 1));
        for (double total : {100.0, 250.5, 80.25, 99.99})
            voucher(p, "sale", total, day(5, 5));
        voucher(p, "payment_in", 300.1, day(6, 1));
    }
    // Payables: purchases, payments out, a tied purchase return and bills dated after now.
    {
        const int64_t p = party("Supplier", -1000, day(1, 1));
        const int64_t bill = voucher(p, "purchase", 700, day(4, 1), {}, 100);
        voucher(p, "purchase", 900, day(5, 1));
        voucher(p, "purchase_return", 50, day(5, 2), bill);
        voucher(p, "payment_out", 1200, day(6, 1));
        voucher(p, "purchase", 5000, day(10, 1));
    }
    run([&](sql::Executor &ex) {
        for (const QDateTime &moment : {now, day(4, 1), day(5, 5, 12), day(12, 31)})
            expectAgeingEqualsPlain(ex, db(), moment);
        // The tied return larger than its bill: 60 over the bill goes to the oldest, which keeps 240.
        std::vector<double> dues;
        for (const AgeingRow &r : receivableAgeingRows(ex, db(), now))
            if (r.partyName == "Tied return larger than its bill")
                dues.push_back(r.due);
        EXPECT_EQ(dues, (std::vector<double>{240, 100}));
    });
}

// The walk reads each party's vouchers newest first from the (party, date, id, ...) index alone, with no sort,
// and the returns tied to a bill through the returns' source index.
TEST_F(KeptPartyTotals, TheWalkAndTheLaterSumsUseTheirIndexes)
{
    run([&](sql::Executor &ex) {
        QStringList plan;
        ex.forEachRow(std::string("EXPLAIN QUERY PLAN ") + kpisql::kAgeingPartyBills, {1, 0, 1, QString("sales_return"), QString("sale")},
                      [&](sql::Statement &st) { plan << st.text(3); });
        const QString text = plan.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains("SEARCH v USING COVERING INDEX aux_vouchers_party_date (party_id=? AND date<?)")) << text.toStdString();
        EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
        EXPECT_TRUE(text.contains("SEARCH r USING INDEX aux_vouchers_source_voucher_id")) << text.toStdString();
        // A party's opening entry, for the date its opening is aged from, is one index probe.
        QStringList parties;
        ex.forEachRow(std::string("EXPLAIN QUERY PLAN ") + kpisql::kAgeingParties, {},
                      [&](sql::Statement &st) { parties << st.text(3); });
        const QString partiesText = parties.join(QLatin1Char('\n'));
        EXPECT_TRUE(partiesText.contains("USING COVERING INDEX aux_journal_entries_party_opening_for") ||
                    partiesText.contains("USING INDEX aux_journal_entries_party_opening_for"))
            << partiesText.toStdString();
    });
}

namespace {

using PartyKillPoint = testsupport::KillPoint;

const PartyKillPoint kPartyKillPoints[] = {
    {"SaleEditAtTheCommit", "COMMIT", 1},
    {"CancelBeforeTheJournalGoes", "DELETE FROM \"journal_entries\"", 1},
    {"CancelAtTheCommit", "COMMIT", 1},
    {"RebuildAtTheTotals", "INSERT INTO aux_party_totals", 1},
};

// The write a kill case interrupts, by its name.
void writePartyVouchers(sql::Executor &ex, AppDatabase &db, const std::string &name)
{
    testsupport::FakeClock clock;
    const int64_t sale = std::get<int64_t>(ex.scalar(
        "SELECT MIN(id) FROM vouchers WHERE type = 'sale' AND party_id IS NOT NULL AND status != 'cancelled'"));
    if (name.rfind("SaleEdit", 0) == 0) {
        sql::transaction(ex, [&] {
            ex.execute("UPDATE vouchers SET total = total + 999.5, party_id = (SELECT MAX(id) FROM parties) WHERE id = ?",
                       {sale});
        });
    } else if (name.rfind("Cancel", 0) == 0) {
        cancelVoucher(ex, db, clock, {}, "wrong", sale);
    } else {
        rebuildKeptSet(ex, partyTotalsSet());
    }
}

} // namespace

class KilledDuringAPartyWrite : public ::testing::TestWithParam<PartyKillPoint>
{
};

// A process killed in the middle of a sale's edit, its cancelling or a rebuild leaves party totals that equal the
// vouchers: they were written in the same transaction, which the next opening rolls back whole.
TEST_P(KilledDuringAPartyWrite, LeavesTotalsEqualToTheVouchers)
{
    testsupport::expectKilledWriteLeaves(
        "VARNELO_TEST_PARTY_KILL_FOLDER", GetParam(),
        [](sql::Executor &ex, AppDatabase &db) { fillSyntheticBooks(ex, db, {.vouchers = 150, .parties = 6, .items = 5}); },
        [name = std::string(GetParam().name)](sql::Executor &ex, AppDatabase &db) { writePartyVouchers(ex, db, name); },
        [](sql::Executor &ex) { expectTotalsEqualVouchers(ex, "the kill"); });
}

INSTANTIATE_TEST_SUITE_P(PartyTotals, KilledDuringAPartyWrite, ::testing::ValuesIn(kPartyKillPoints),
                         [](const ::testing::TestParamInfo<PartyKillPoint> &p) { return std::string(p.param.name); });

} // namespace party_totals_test
