/*
 * Runs the GST returns, the input credit register and the sales and purchase registers over books
 * in temporary databases and compares the results with worked figures, with plain SQL over the
 * same rows, and with the same period read in pieces. The fixture inserts vouchers straight into
 * the tables, so a stored total or tax is whatever the case gives and need not agree with the
 * lines. Small hand-written books pin the rules for sections, names, rounding and order. Generated
 * books of a year then check that months add up to the year, that a read in parts equals one read,
 * and that written workbooks hold exact paise. The workbook cases also cover the sheet layout from
 * hand-filled reports and an export that is imported into a second database.
 */
#include "data/database/gst/gst_returns_worker.h"
#include "data/sql/parallel_reads.h"

#include "core/accounting/financial_year.h"
#include "core/format/money.h"
#include "core/import/gst/gst_return_parser.h"
#include "core/import/tables/table_reader.h"
#include "data/database/gst/gst_import_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/units_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/export/gst_workbooks.h"
#include "services/export/report_workbooks.h"
#include "services/export/workbook_grid.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>

using namespace gst_returns;

namespace gst_returns {
// GoogleTest finds this printer by argument-dependent lookup, which is why it has to sit in the
// namespace of GstHsnRow and not in the anonymous one below. Without it a failed comparison of two
// rows would print raw bytes instead of the fields.
void PrintTo(const GstHsnRow &r, std::ostream *os)
{
    *os << "{" << r.hsn.toStdString() << "|" << r.description.toStdString() << "|" << r.uqc.toStdString() << " q" << r.quantity
        << " v" << r.totalValue << " t" << r.taxable << " r" << r.rate << " " << r.cgst << "/" << r.sgst << "/" << r.igst << "}";
}
} // namespace gst_returns

namespace {

// Gives eleven in the morning, well inside the day. Vouchers made for the same date therefore
// share one second, and their order in a report has to come from something other than the time,
// such as the number.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(11, 0));
}
// Gives midnight, used for the bounds of a period, where at() gives a moment within one.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}
// The moment the registers are read at: after every voucher of the tests' books.
const QDateTime kNow = day(2040, 1, 1);

// One voucher line with its taxes stated rather than worked out from the rate. The braces fill the
// fields in order: {18, 100, 9, 9} is 100 at 18 % with CGST and SGST, and {18, 1000, 0, 0, 180}
// carries IGST instead. A line without an item is sold as the fixture's Tiles.
struct Line
{
    double rate;
    double taxable;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    std::optional<int64_t> item = std::nullopt;
};

// Books written row by row, so each case shows exactly what it reads.
class GstReturns : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no case sees the books of another.
    testsupport::TempDatabase t;
    // The last number handed out, shared by all voucher types of the test. Expected references
    // such as S-4 or EXP-5 depend on the order in which a test makes its vouchers.
    int64_t number = 0;
    int64_t tiles = 0;

    void SetUp() override
    {
        // The id is kept because every line without an item of its own refers to it. The HSN code
        // 6907 and the unit BOX are what the HSN cases expect for such lines.
        tiles = t.sync([&](sql::Executor &ex) {
            ItemsChanges c = ItemsChanges::insert("Tiles");
            c.unit = QString("BOX");
            c.hsnCode = QString("6907");
            return t.db().items().insert(ex, c);
        });
        // The company's state is what a sale without a party takes as its place of supply, and
        // what an expense's supplier is compared with to choose between CGST with SGST and IGST.
        setting("state_code", "27");
    }
    void setting(const char *key, const char *value)
    {
        t.sync([&](sql::Executor &ex) { saveSetting(ex, t.db(), key, value); });
    }
    // Adds a party and returns its id. An empty optional for the GSTIN skips the update, so a case
    // can tell a party without a GSTIN from one whose GSTIN is only blanks.
    int64_t party(const char *name, std::optional<QString> gstin, std::optional<QString> state)
    {
        return t.sync([&](sql::Executor &ex) {
            PartiesChanges c = PartiesChanges::insert(name);
            c.stateCode = state;
            const int64_t id = t.db().parties().insert(ex, c);
            // Stored as given, blanks and spaces included (as an older version or an import may have left it).
            if (gstin)
                ex.execute("UPDATE parties SET gstin = ? WHERE id = ?", {*gstin, id});
            return id;
        });
    }
    // Adds an item and returns its id. The unit is stored as given and needs no row in the units
    // table, which lets a case use a unit that has no UQC.
    int64_t item(const char *name, std::optional<QString> hsn, const char *unit)
    {
        return t.sync([&](sql::Executor &ex) {
            ItemsChanges c = ItemsChanges::insert(name);
            c.unit = QString(unit);
            c.hsnCode = hsn;
            return t.db().items().insert(ex, c);
        });
    }
    // Adds a voucher with its lines and returns the voucher's id. The total is stored as given and
    // is not compared with the lines, so a case can put round-off in it or set it one paisa over a
    // limit.
    int64_t voucher(const char *type, QDateTime date, double total, std::optional<int64_t> partyId,
                    std::vector<Line> lines, const char *status = "active", std::optional<int64_t> no = {},
                    std::function<void(VouchersChanges &)> more = {})
    {
        return t.sync([&](sql::Executor &ex) {
            // The argument of value_or is evaluated even when a number is given, so the counter
            // moves on with each voucher. In the input credit test four purchases come first, one
            // of them numbered 12 by hand, and the first expense is therefore EXP-5.
            VouchersChanges c = VouchersChanges::insert(type, no.value_or(++number), date, total);
            c.partyId = partyId;
            c.status = QString(status);
            // Runs after the party and status are set and before the insert, so it can add or
            // replace header fields such as the document number, the subtotal or the amount paid.
            if (more)
                more(c);
            const int64_t v = t.db().vouchers().insert(ex, c);
            for (const Line &l : lines) {
                // Each line is for a quantity of 1, with its taxable value repeated as the price
                // and the taxes added for the line total. A quantity in the HSN summary of these
                // books is therefore a count of lines.
                VoucherLinesChanges lc = VoucherLinesChanges::insert(v, l.item.value_or(tiles), 1, l.taxable, l.taxable,
                                                                         l.taxable + l.cgst + l.sgst + l.igst);
                lc.gstRate = l.rate;
                lc.cgst = l.cgst;
                lc.sgst = l.sgst;
                lc.igst = l.igst;
                t.db().voucherLines().insert(ex, lc);
            }
            return v;
        });
    }
    // Reads the month as a period that ends at the start of the next one. addMonths carries
    // December over into January, so the end needs no special case.
    Gstr1Report month(int y, int m)
    {
        const QDate first(y, m, 1);
        return t.sync([&](sql::Executor &ex) {
            return gstr1(ex, t.db(), first.startOfDay(), first.addMonths(1).startOfDay());
        });
    }
    // The same period as month(), read as the input credit register.
    InputCreditReport credit(int y, int m)
    {
        const QDate first(y, m, 1);
        return t.sync([&](sql::Executor &ex) {
            return inputCreditRegister(ex, t.db(), first.startOfDay(), first.addMonths(1).startOfDay());
        });
    }
};

// With no vouchers every section is empty, documents included. Cancelled sales change only the
// document summary: they add nothing to the amounts, but their numbers were used and have to be
// accounted for.
TEST_F(GstReturns, AnEmptyMonthAndAMonthOfCancelledSales)
{
    Gstr1Report r = month(2025, 4);
    EXPECT_TRUE(r.b2b.empty() && r.b2cl.empty() && r.b2cs.empty() && r.hsn.empty() && r.docs.empty());
    EXPECT_EQ(r.invoiceCount(), 0);
    EXPECT_EQ(r.totalTaxable(), 0);
    EXPECT_EQ(r.totalTax(), 0);

    voucher("sale", at(2025, 4, 3), 118, std::nullopt, {{18, 100, 9, 9}}, "cancelled");
    voucher("sale", at(2025, 4, 4), 118, std::nullopt, {{18, 100, 9, 9}}, "cancelled");
    r = month(2025, 4);
    EXPECT_TRUE(r.b2b.empty() && r.b2cs.empty() && r.hsn.empty());
    // An assertion rather than an expectation, because the next line reads the first element and
    // must not run on an empty vector.
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0], (GstDocRow{"Invoices for outward supply", "INV-1", "INV-2", 2, 2}));
}

// One book holds a case for each way a sale can be sorted: to a registered buyer (B2B), large and
// inter-state to an unregistered one (B2CL), or anything else (B2CS). A sale over several rates is
// sorted row by row.
TEST_F(GstReturns, Gstr1SortsEachRateRowIntoItsSection)
{
    // The blanks around the prefix are expected to be trimmed: the invoice numbers below read S-4,
    // not " S -4".
    setting("invoice_prefix", " S ");
    const int64_t registered = party("Mehta & Sons", QString("27AAACM1234A1Z8"), QString("27"));
    // A GSTIN of blanks alone has to count as none, so this buyer's sale is expected in B2CS and
    // not in B2B.
    const int64_t blankGstin = party("Walk-in", QString("   "), QString("27"));
    const int64_t delhi = party("Delhi Buyer", std::nullopt, QString("07"));
    // No state code is stored here, so the place of supply can only come from the first two digits
    // of the GSTIN, 29.
    const int64_t gstinOnly = party("Karnataka Co", QString("29AAACK1234A1Z6"), std::nullopt);
    const int64_t odd = party("Overseas", std::nullopt, QString("99"));
    // Before 1 August 2024 the limit is 2,50,000; from then on 1,00,000. The total itself stays in B2CS.
    voucher("sale", at(2024, 7, 10), 250000, delhi, {{18, 211864.41, 0, 0, 38135.59}});
    // One paisa over the limit, which moves the sale to B2CL, while the sale of exactly 2,50,000
    // the day before stays in B2CS.
    voucher("sale", at(2024, 7, 11), 250000.01, delhi, {{18, 211864.42, 0, 0, 38135.59}});
    voucher("sale", at(2024, 8, 10), 100000, delhi, {{18, 84745.76, 0, 0, 15254.24}});
    // The stored total of 100000.01 is one paisa over the new limit. The second line, at 0 % and
    // without IGST, is expected in B2CS although its invoice is a large one, so one voucher feeds
    // two sections.
    voucher("sale", at(2024, 8, 11), 100000.01, delhi, {{18, 84745.77, 0, 0, 15254.24}, {0, 10, 0, 0, 0}});
    // Well over the limit, but supplied within the company's own state, so it is not a B2CL sale.
    voucher("sale", at(2024, 8, 12), 300000, blankGstin, {{18, 254237.29, 22881.36, 22881.35}});
    // Two rates make two B2B rows for one invoice, lowest rate first, and each row repeats the
    // whole invoice value of 223. The blanks around the document number are expected to be
    // trimmed.
    const int64_t twoRates = voucher("sale", at(2024, 8, 13), 223, registered, {{5, 100, 2.5, 2.5}, {18, 100, 9, 9}},
                                     "active", std::nullopt, [](VouchersChanges &c) { c.docNo = QString(" TAX/9 "); });
    voucher("sale", at(2024, 8, 14), 112, gstinOnly, {{12, 100, 0, 0, 12}});
    voucher("sale", at(2024, 8, 15), 105, std::nullopt, {{5, 100, 2.5, 2.5}});
    // The state code 99 has no name, so the place of supply is expected as the bare code.
    voucher("sale", at(2024, 8, 16), 105, odd, {{5, 100, 2.5, 2.5}});
    voucher("sale", at(2024, 8, 17), 50, std::nullopt, {}); // no lines: documents only

    const Gstr1Report july = month(2024, 7);
    ASSERT_EQ(july.b2cl.size(), 1u);
    EXPECT_EQ(july.b2cl[0].invoiceValue, 250000.01);
    EXPECT_EQ(july.b2cl[0].placeOfSupply, "07-Delhi");
    ASSERT_EQ(july.b2cs.size(), 1u);
    EXPECT_EQ(july.b2cs[0].type, "INTER");

    // August has eight sales. Two of them have a registered buyer and give three B2B rows, since
    // one has two rates.
    const Gstr1Report r = month(2024, 8);
    ASSERT_EQ(r.b2b.size(), 3u);
    EXPECT_EQ(r.b2b[0].voucherId, twoRates);
    EXPECT_EQ(r.b2b[0].invoiceNo, "TAX/9");
    EXPECT_EQ(r.b2b[0].rate, 5);
    EXPECT_EQ(r.b2b[1].voucherId, twoRates);
    EXPECT_EQ(r.b2b[1].rate, 18);
    EXPECT_EQ(r.b2b[1].invoiceValue, 223);
    EXPECT_EQ(r.b2b[0].placeOfSupply, "27-Maharashtra");
    // A GSTIN without a stored state code gives the buyer's state from the GSTIN.
    EXPECT_EQ(r.b2b[2].partyName, "Karnataka Co");
    EXPECT_EQ(r.b2b[2].placeOfSupply, "29-Karnataka");
    EXPECT_EQ(r.b2b[2].gstin, QString("29AAACK1234A1Z6"));

    ASSERT_EQ(r.b2cl.size(), 1u);
    // The numbers 1 and 2 went to the July sales and 3 to the first of August, so the large sale
    // of 11 August is S-4.
    EXPECT_EQ(r.b2cl[0].invoiceNo, "S-4");
    EXPECT_EQ(r.b2cl[0].rate, 18);
    // Invoices are counted, not rows: two in B2B, the one over two rates counted once, and one in
    // B2CL.
    EXPECT_EQ(r.invoiceCount(), 3);

    // By place of supply, then rate: the 0 % row of the large invoice stays in B2CS as INTRA; blank GSTIN and
    // no party are unregistered; no party takes the company's state; an unknown code stays bare.
    std::vector<std::tuple<QString, QString, double, double>> b2cs;
    // Only the place, type, rate and taxable value are compared, in the order the report lists
    // them. In these rows INTER goes with IGST on the row, and a row without IGST is INTRA even
    // when its place is another state.
    for (const GstB2csRow &row : r.b2cs)
        b2cs.emplace_back(row.placeOfSupply, row.type, row.rate, row.taxable);
    EXPECT_EQ(b2cs, (std::vector<std::tuple<QString, QString, double, double>>{
                        {"07-Delhi", "INTRA", 0, 10},
                        {"07-Delhi", "INTER", 18, 84745.76},
                        {"27-Maharashtra", "INTRA", 5, 100},
                        {"27-Maharashtra", "INTRA", 18, 254237.29},
                        {"99", "INTRA", 5, 100}}));
    // The terms follow the sections: 200 and 100 from B2B, 84745.77 from B2CL, and the five B2CS
    // groups after that.
    EXPECT_NEAR(r.totalTaxable(), 200 + 100 + 84745.77 + 10 + 84745.76 + 100 + 254237.29 + 100, 1e-6);

    ASSERT_EQ(r.docs.size(), 1u);
    // All eight August sales count, including the one without lines, which appears in no other
    // section.
    EXPECT_EQ(r.docs[0].totalNumber, 8);
    EXPECT_EQ(r.docs[0].cancelled, 0);
    EXPECT_EQ(r.docs[0].fromNo, "S-3");
    // The range follows the voucher numbers: compared as text, S-10 would come before S-3. TAX/9
    // has number 6, inside the range, and so does not show.
    EXPECT_EQ(r.docs[0].toNo, "S-10");
}

// Covers how items fall into HSN groups and how the document range is found when the vouchers are
// neither entered nor dated in the order of their numbers.
TEST_F(GstReturns, HsnSummaryAndDocumentNumbers)
{
    t.sync([&](sql::Executor &ex) {
        UnitsChanges u = UnitsChanges::insert("JAR", "Jar");
        u.uqc = QString("JAR-JARS");
        t.db().units().insert(ex, u);
    });
    // One item has no HSN code and the next an empty one. Both have a unit that is expected to
    // come out as OTH-OTHERS, so they can meet in a single group.
    const int64_t loose = item("Loose Nails", std::nullopt, "PCS-ODD");
    const int64_t blank = item("Anchor", QString(""), "PCS-ODD");
    // The unit is written in small letters while the units table has JAR. The expected JAR-JARS
    // shows that the two are matched without regard to case.
    const int64_t glue = item("Glue", QString("3506"), "jar");
    // Number 7 is dated after number 3 but entered before it, and its line has no value. It still
    // adds 1 to the quantity of Tiles, which makes the 2 expected below.
    voucher("sale", at(2025, 5, 2), 0, std::nullopt, {{18, 0, 0, 0, 0}}, "active", 7);
    voucher("sale", at(2025, 5, 1), 236, std::nullopt,
            {{18, 100, 9, 9}, {18, 100, 9, 9, 0, loose}, {18, 0, 0, 0, 0, blank}, {12, 50, 3, 3, 0, glue}}, "active", 3);
    // The latest date of the month, cancelled, with a number in the middle. It counts among the
    // documents without becoming the end of the range and adds no HSN row for its rate.
    voucher("sale", at(2025, 5, 3), 10, std::nullopt, {{2.5, 10}}, "cancelled", 5);
    const Gstr1Report r = month(2025, 5);
    ASSERT_EQ(r.hsn.size(), 3u);
    // No code and an empty code are one group, named by its smallest item name; a unit without UQC is OTH.
    EXPECT_EQ(r.hsn[0], (GstHsnRow{"", "Anchor", "OTH-OTHERS", 2, 118, 100, 18, 9, 9, 0}));
    // One line of 50 at 12 % with 3 and 3 of tax gives the total value of 56. The groups come in
    // the order of their codes, the empty one first.
    EXPECT_EQ(r.hsn[1], (GstHsnRow{"3506", "Glue", "JAR-JARS", 1, 56, 50, 12, 3, 3, 0}));
    EXPECT_EQ(r.hsn[2].hsn, "6907");
    EXPECT_EQ(r.hsn[2].quantity, 2);
    // The range ends at the highest number, 7, and not at the last one by date, 5. Three documents
    // are counted, one of them cancelled.
    EXPECT_EQ(r.docs[0], (GstDocRow{"Invoices for outward supply", "INV-3", "INV-7", 3, 1}));
}

// A purchase gives one row for each rate of its lines. An expense has no lines and gives one row
// from the subtotal and tax of its header, with the rate worked out from the two.
TEST_F(GstReturns, InputCreditRegisterRowsAndSums)
{
    const int64_t supplier = party("Shree Tiles", QString("27AAACS1234A1Z2"), QString("27"));
    const int64_t blank = party("No Papers", QString("  "), QString("27"));
    // Only the GSTIN tells this supplier's state. Its 24 differs from the company's 27, so the tax
    // of 180 on the expense is expected whole as IGST.
    const int64_t outside = party("Gujarat Supplier", QString("24AAACG1234A1ZK"), std::nullopt);
    const int64_t rentAccount = t.sync([&](sql::Executor &ex) {
        return t.db().accounts().insert(ex, AccountsChanges::insert("E900", "Shop Rent", "expense"));
    });
    // Makes an expense, which stores its amounts on the voucher itself. A subtotal of 1000 with
    // tax of 180 has to be read back as a rate of 18 %.
    const auto expense = [&](QDateTime date, std::optional<int64_t> p, double subtotal, double tax) {
        return voucher("expense", date, subtotal + tax, p, {}, "active", std::nullopt, [=](VouchersChanges &c) {
            c.subtotal = subtotal;
            c.taxAmount = tax;
            c.accountId = rentAccount;
        });
    };
    voucher("purchase", at(2025, 6, 5), 223, supplier, {{5, 100, 2.5, 2.5}, {18, 100, 9, 9}}, "active", 12);
    voucher("purchase", at(2025, 6, 6), 118, blank, {{18, 100, 9, 9}});
    // The cancelled purchase and the one without lines below it give no rows. Neither does the
    // expense without tax at the end of the list.
    voucher("purchase", at(2025, 6, 7), 118, supplier, {{18, 100, 9, 9}}, "cancelled");
    voucher("purchase", at(2025, 6, 8), 118, supplier, {});
    expense(at(2025, 6, 1), outside, 1000, 180);
    expense(at(2025, 6, 2), std::nullopt, 1000, 180);
    expense(at(2025, 6, 3), std::nullopt, 1, 0.05);
    // Tax on a subtotal of 0 leaves nothing to divide by. The row is still expected, with a rate
    // of 0, and its 18 counts towards the credit.
    expense(at(2025, 6, 4), supplier, 0, 18);
    expense(at(2025, 6, 9), supplier, 1000, 0);

    const InputCreditReport r = credit(2025, 6);
    // Four expenses with tax, two rates of purchase 12 and one purchase from the supplier with a
    // blank GSTIN make seven rows, ordered by date although the purchases were entered first.
    ASSERT_EQ(r.rows.size(), 7u);
    const InputCreditRow &first = r.rows[0];
    EXPECT_EQ(first.reference, "EXP-5");
    EXPECT_EQ(first.date, at(2025, 6, 1));
    EXPECT_EQ(first.party, "Gujarat Supplier");
    EXPECT_EQ(first.gstin, QString("24AAACG1234A1ZK"));
    EXPECT_EQ(first.head, QString("Shop Rent"));
    EXPECT_EQ(std::make_tuple(first.rate, first.taxable, first.cgst, first.sgst, first.igst, first.total),
              std::make_tuple(18.0, 1000.0, 0.0, 0.0, 180.0, 1180.0));
    // An expense without a party gets this name. With no supplier state to compare, its tax is
    // split into CGST and SGST.
    EXPECT_EQ(r.rows[1].party, "Cash expense");
    EXPECT_EQ(r.rows[1].cgst, 90);
    EXPECT_EQ(r.rows[1].sgst, 90);
    // An odd paisa of tax splits into halves rounded as the expense's posting rounds them.
    EXPECT_EQ(r.rows[2].cgst, 0.03);
    EXPECT_EQ(r.rows[2].sgst, 0.03);
    EXPECT_EQ(r.rows[3].rate, 0);
    EXPECT_EQ(r.rows[4].reference, "PUR-12");
    EXPECT_EQ(r.rows[4].head, QString("Purchases"));
    EXPECT_EQ(r.rows[5].reference, "PUR-12");
    // A GSTIN of blanks is reported as no GSTIN, which also puts the row's credit among the
    // amounts at risk.
    EXPECT_EQ(r.rows[6].gstin, std::nullopt);
    // The rates come highest first: 18, 5 and 0. The 5 % group joins a purchase and the small
    // expense, so its taxable value is 100 + 1 and each half of its tax is 2.5 + 0.03.
    const auto rates = r.byRate();
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(rates[0].first, 18);
    EXPECT_EQ(rates[1].first, 5);
    EXPECT_EQ(rates[1].second, (std::array<double, 4>{101, 2.53, 2.53, 0}));
    // Summed in paise: exact, without floating-point noise.
    EXPECT_EQ(r.atRisk(), 198.06);
    // The credit at risk is that of the rows without a GSTIN: 180 + 0.06 + 18 = 198.06. The total
    // adds the other rows, 180 + 18 + 5 + 18, which gives 419.06.
    EXPECT_EQ(r.totalCredit(), 419.06);

    // No company state: every expense splits in halves.
    setting("state_code", "");
    // This is the expense that showed 180 of IGST above, so the setting has to be read anew for
    // each report.
    EXPECT_EQ(credit(2025, 6).rows[0].cgst, 90);
}

// Each register lists one voucher type, ordered by date, and its summary must agree with the
// entries it lists.
TEST_F(GstReturns, RegistersByTypeWithTheirSummary)
{
    // The GSTIN is stored with blanks around it and expected without them in the register.
    const int64_t buyer = party("Mehta & Sons", QString(" 27AAACM1234A1Z8 "), QString("27"));
    voucher("sale", at(2025, 4, 2), 118, buyer, {{18, 100, 9, 9}}, "active", std::nullopt,
            [](VouchersChanges &c) { c.amountPaid = 100; });
    // A sale without a party is paid in full, whatever it was stored with.
    voucher("sale", at(2025, 4, 1), 500, std::nullopt, {}, "active", std::nullopt, [](VouchersChanges &c) { c.amountPaid = 600; });
    voucher("sale", at(2025, 4, 3), 99, std::nullopt, {{18, 80, 9.5, 9.5}}, "cancelled");
    // The return and the purchase share number 12, so each can only be told apart by the type
    // asked for.
    voucher("purchase_return", at(2025, 4, 3), 50, std::nullopt, {}, "active", 12);
    voucher("purchase", at(2025, 4, 4), 50, std::nullopt, {}, "active", 12);
    // Reads a whole year of one type. The limit and offset are optional, so the same helper gives
    // the full list and single pages.
    const auto reg = [&](const char *type, std::optional<int> limit = {}, int offset = 0) {
        return t.sync([&](sql::Executor &ex) {
            return salesRegister(ex, t.db(), day(2025, 4, 1), day(2026, 4, 1), type, kNow, limit, offset);
        });
    };
    const auto sales = reg("sale");
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0].party, "Cash sale");
    EXPECT_EQ(sales[0].taxable, 0);
    // The stored 600 paid against a total of 500 is shown as 500, so the sale leaves nothing
    // unpaid and no negative balance.
    EXPECT_EQ(std::make_pair(sales[0].total, sales[0].paid), std::make_pair(500.0, 500.0));
    EXPECT_EQ(sales[1].gstin, QString("27AAACM1234A1Z8"));
    EXPECT_EQ(sales[1].reference, "INV-1");
    EXPECT_EQ(sales[1].cgst, 9);
    // A page of one entry starting after the first is the second entry in date order, which was
    // the first one entered.
    EXPECT_EQ(reg("sale", 1, 1), std::vector<RegisterEntry>{sales[1]});
    EXPECT_EQ(reg("purchase_return")[0].party, "Cash purchase");
    EXPECT_EQ(reg("purchase")[0].reference, "PUR-12");
    const RegisterSummary summary =
        t.sync([&](sql::Executor &ex) { return registerSummary(ex, t.db(), day(2025, 4, 1), day(2026, 4, 1), "sale", kNow); });
    // The fields are count, taxable value, tax, total and unpaid. The totals are 500 + 118 = 618,
    // and only 18 of the second sale is still owed. The cancelled sale adds nothing.
    EXPECT_EQ(summary, (RegisterSummary{2, 100, 18, 618, 18}));
}

// The returns read each voucher once with its lines and sum them in C++; they must give what the grouped queries
// over the same rows give, on books where that can go wrong: several lines of one rate in a voucher (amounts
// whose sum depends on the order), rates interleaved within a voucher, three vouchers in one second numbered
// against their ids, an item sold at two rates by turns, cancelled and line-less vouchers, round-off in the
// total. The grouped queries here are the plain SQL of the same rows.
TEST_F(GstReturns, SummedLikeTheGroupedQueries)
{
    const int64_t buyer = party("Mehta & Sons", QString("27AAACM1234A1Z8"), QString("27"));
    // The leading blank in the GSTIN must affect neither the GSTIN shown nor the state read from
    // its first two digits.
    const int64_t other = party("Karnataka Co", QString(" 29AAACK1234A1Z6"), std::nullopt);
    const int64_t grout = item("Beta Grout", QString("3824"), "KG");
    // Has the same HSN code and unit as Tiles, so the two share a group for each rate and the
    // group's name has to be chosen between them.
    const int64_t zinc = item("Zinc Strip", QString("6907"), "BOX");
    item("Aardvark Tiles", QString("6907"), "BOX"); // in the Tiles group but never sold: does not name it
    // Values such as 0.1, 0.2 and 0.3 add up to slightly different doubles in different orders,
    // and a value of a million beside 0.01 makes the last digits matter.
    const double amounts[] = {0.1, 0.2, 0.3, 1000000.07, 0.01};
    // The rate 5 stands in three places, so that a voucher can hold several lines of one rate with
    // other rates between them.
    const double rates[] = {5, 18, 5, 12, 5};
    const int64_t lineItems[] = {tiles, grout, zinc};
    for (const char *type : {"sale", "purchase"}) {
        for (int k = 0; k < 24; ++k) {
            std::vector<Line> lines;
            double total = 0;
            // Voucher k has 1 + k % 5 lines, except the sixth (k = 5), which has none and so must
            // be absent from the returns but present in the registers and among the documents.
            for (int j = 0; k != 5 && j < 1 + k % 5; ++j) {
                // Stepping by 2 through five rates interleaves them. For k = 4 the lines have the
                // rates 5, 18, 12, 5 and 5, so a sum that only joins neighbouring lines would give
                // the rate 5 twice.
                const double rate = rates[(k + 2 * j) % 5], taxable = amounts[(k + j) % 5];
                // Half the tax, rounded to the paisa: the rate is a percentage, so taxable * rate
                // / 2 is already in paise. For 1000000.07 at 18 % that is 9000000.63, rounded to
                // 9000001 paise, or 90000.01.
                const double half = std::round(taxable * rate / 2) / 100;
                lines.push_back({rate, taxable, half, half, 0, lineItems[(k + j) % 3]});
                total += taxable + 2 * half;
            }
            // Three vouchers a day in one second, numbered downwards; every seventh cancelled; one with its own
            // document number; totals rounded to the rupee.
            voucher(type, at(2025, 5, 1 + k / 3), std::round(total), k % 2 ? buyer : other, lines,
                    k % 7 == 2 ? "cancelled" : "active", 100 - k, [k](VouchersChanges &c) {
                        if (k == 0)
                            c.docNo = QString("SPECIAL-1");
                        // Every fourth voucher has 1 paid. The first one's total of 0.1 rounds to
                        // 0, so it has more paid than it is worth, and what is unpaid cannot be
                        // taken simply as total less amount paid.
                        c.amountPaid = k % 4 ? 0.0 : 1.0;
                    });
        }
    }
    // An expense in the same second as a purchase lists after it.
    voucher("expense", at(2025, 5, 2), 118, buyer, {}, "active", 1, [](VouchersChanges &c) {
        c.subtotal = 100;
        c.taxAmount = 18;
    });

    using Sums = std::tuple<int64_t, double, double, double, double, double>; // voucher, rate, taxable, taxes
    // The id and the rate have to match exactly, since they identify the row. The amounts may
    // differ by less than a millionth, because SQL and C++ may add the same doubles in different
    // orders.
    const auto near = [](const Sums &a, const Sums &b) {
        return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b) &&
               std::abs(std::get<2>(a) - std::get<2>(b)) < 1e-6 && std::abs(std::get<3>(a) - std::get<3>(b)) < 1e-6 &&
               std::abs(std::get<4>(a) - std::get<4>(b)) < 1e-6 && std::abs(std::get<5>(a) - std::get<5>(b)) < 1e-6;
    };
    // Gives one row for each voucher and rate, in the order the report must have: date, number,
    // rate. It needs no date condition because every voucher of this test is dated in May 2025.
    const auto grouped = [&](const char *type) {
        std::vector<Sums> rows;
        t.sync([&](sql::Executor &ex) {
            ex.forEachRow("SELECT v.id, l.gst_rate, SUM(l.taxable_value), SUM(l.cgst), SUM(l.sgst), SUM(l.igst) "
                          "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
                          "WHERE v.type = ? AND v.status != 'cancelled' "
                          "GROUP BY v.id, l.gst_rate ORDER BY v.date, v.number, l.gst_rate",
                          {QString(type)}, [&](sql::Statement &st) {
                              rows.emplace_back(st.int64(0), st.real(1), st.real(2), st.real(3), st.real(4), st.real(5));
                          });
        });
        return rows;
    };

    const Gstr1Report r = month(2025, 5);
    // Both parties have a GSTIN, so each sale with lines belongs in B2B.
    EXPECT_TRUE(r.b2cl.empty() && r.b2cs.empty());
    const std::vector<Sums> sales = grouped("sale");
    ASSERT_EQ(r.b2b.size(), sales.size());
    // Rows are compared by position, so this checks the order as well as the sums.
    for (size_t i = 0; i < sales.size(); ++i) {
        const GstInvoiceRow &row = r.b2b[i];
        EXPECT_TRUE(near({row.voucherId, row.rate, row.taxable, row.cgst, row.sgst, row.igst}, sales[i])) << i;
    }
    // 1 May: 100 (its own number), 99 and 98 (cancelled) in id order, listed 99 (two rates), then 100.
    EXPECT_EQ(std::make_tuple(r.b2b[0].invoiceNo, r.b2b[0].rate, r.b2b[1].rate), std::make_tuple(QString("INV-99"), 12.0, 18.0));
    EXPECT_EQ(r.b2b[0].placeOfSupply, "27-Maharashtra");
    EXPECT_EQ(r.b2b[2].invoiceNo, "SPECIAL-1");
    EXPECT_EQ(r.b2b[2].gstin, QString("29AAACK1234A1Z6"));
    EXPECT_EQ(r.b2b[2].placeOfSupply, "29-Karnataka");
    // The invoice value is the stored total, rounded to the rupee, and not a sum over the rows. It
    // is copied rather than added up, so it must match exactly.
    for (const GstInvoiceRow &row : r.b2b) {
        const double total = t.sync([&](sql::Executor &ex) {
            return std::get<double>(ex.scalar("SELECT total FROM vouchers WHERE id = ?", {row.voucherId}));
        });
        EXPECT_EQ(row.invoiceValue, total);
    }

    // HSN: the grouped query's rows, named by the smallest name among the items sold in the group.
    std::vector<std::tuple<QString, QString, double, double, double, double, double>> hsn;
    t.sync([&](sql::Executor &ex) {
        // The quantity is taken in the base unit where a line has one. Joining from the lines to
        // their items means that only items actually sold can give a group its name.
        ex.forEachRow("SELECT COALESCE(i.hsn_code, '') AS hsn, MIN(i.name), l.gst_rate, SUM(COALESCE(l.base_qty, l.qty)), "
                      "SUM(l.taxable_value), SUM(l.line_total), SUM(l.cgst) FROM voucher_lines l "
                      "JOIN vouchers v ON v.id = l.voucher_id JOIN items i ON i.id = l.item_id "
                      "WHERE v.type = 'sale' AND v.status != 'cancelled' GROUP BY hsn, i.unit, l.gst_rate "
                      "ORDER BY hsn, l.gst_rate",
                      {}, [&](sql::Statement &st) {
                          hsn.emplace_back(st.text(0), st.text(1), st.real(2), st.real(3), st.real(4), st.real(5),
                                           st.real(6));
                      });
    });
    ASSERT_EQ(r.hsn.size(), hsn.size());
    for (size_t i = 0; i < hsn.size(); ++i) {
        const GstHsnRow &h = r.hsn[i];
        const auto &[code, name, rate, quantity, taxable, value, cgst] = hsn[i];
        // The quantities are whole numbers, one for each line, so they can be compared exactly,
        // while the amounts below need a tolerance.
        EXPECT_EQ(std::make_tuple(h.hsn, h.description, h.rate, h.quantity), std::make_tuple(code, name, rate, quantity)) << i;
        EXPECT_NEAR(h.taxable, taxable, 1e-6) << i;
        EXPECT_NEAR(h.totalValue, value, 1e-6) << i;
        EXPECT_NEAR(h.cgst, cgst, 1e-6) << i;
    }
    // Aardvark Tiles has the smallest name in its code and unit, so it would appear here if the
    // name were chosen from all the items instead of those sold.
    for (const GstHsnRow &h : r.hsn)
        EXPECT_NE(h.description, "Aardvark Tiles");
    // Documents: the cancelled 77 opens the range, the document number closes it; the same as the count alone.
    const std::vector<GstDocRow> docs = t.sync([&](sql::Executor &ex) {
        return documentSummary(ex, t.db(), day(2025, 5, 1), day(2025, 6, 1));
    });
    EXPECT_EQ(r.docs, docs);
    // The numbers run from 100 down to 77. Number 100 has its own document number, which therefore
    // ends the range, and the vouchers k = 2, 9, 16 and 23 are the four cancelled.
    EXPECT_EQ(r.docs[0], (GstDocRow{"Invoices for outward supply", "INV-77", "SPECIAL-1", 24, 4}));

    // Input credit: the purchases as grouped, the expense after the purchases of its second.
    const InputCreditReport credit = this->credit(2025, 5);
    const std::vector<Sums> purchases = grouped("purchase");
    // The one extra row is the expense. The purchase without lines gives no row in either list.
    ASSERT_EQ(credit.rows.size(), purchases.size() + 1);
    size_t p = 0;
    for (const InputCreditRow &row : credit.rows) {
        // The expense has number 1, lower than the 95 to 97 of the purchases in the same second,
        // and must still follow them. The row's position is found from its address, and there are
        // purchases on earlier and later days, so both neighbours exist.
        if (row.reference.startsWith("EXP-")) {
            EXPECT_EQ(row.date, at(2025, 5, 2));
            EXPECT_TRUE(credit.rows[&row - &credit.rows[0] - 1].date == row.date);
            EXPECT_FALSE(credit.rows[&row - &credit.rows[0] + 1].date == row.date);
            continue;
        }
        const int64_t id = std::get<0>(purchases[p]);
        // The position in the SQL rows moves only for a purchase, which keeps the two lists in
        // step across the expense.
        const Sums expected = purchases[p++];
        const int64_t stored = t.sync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT number FROM vouchers WHERE id = ?", {id}));
        });
        // The register refers to a purchase by its number even when it has a document number, so
        // the one stored as SPECIAL-1 is listed as PUR-100.
        EXPECT_EQ(row.reference, "PUR-" + QString::number(stored));
        EXPECT_TRUE(near({id, row.rate, row.taxable, row.cgst, row.sgst, row.igst}, expected)) << row.reference.toStdString();
    }

    // Registers: the whole year, page by page and at once, as the grouped query lists them; the summary adds
    // up the same vouchers.
    for (const char *type : {"sale", "purchase"}) {
        // Here the second field holds the voucher's total in place of a rate, so near() compares
        // it exactly.
        std::vector<Sums> expected;
        RegisterSummary sums;
        t.sync([&](sql::Executor &ex) {
            // The left join keeps the voucher without lines, and TOTAL gives it 0.0 where SUM
            // would give null.
            ex.forEachRow("SELECT v.id, v.total, TOTAL(l.taxable_value), TOTAL(l.cgst), TOTAL(l.sgst), TOTAL(l.igst) "
                          "FROM vouchers v LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
                          "WHERE v.type = ? AND v.status != 'cancelled' GROUP BY v.id ORDER BY v.date, v.number",
                          {QString(type)}, [&](sql::Statement &st) {
                              expected.emplace_back(st.int64(0), st.real(1), st.real(2), st.real(3), st.real(4), st.real(5));
                          });
            // The line amounts are summed in subqueries of their own. Joined to the lines, a
            // voucher's total would be added once for each line.
            ex.forEachRow("SELECT COUNT(*), TOTAL(total), TOTAL(total - amount_paid), "
                          "(SELECT TOTAL(l.taxable_value) FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
                          "WHERE v.type = ?1 AND v.status != 'cancelled'), "
                          "(SELECT TOTAL(l.cgst + l.sgst + l.igst) FROM vouchers v JOIN voucher_lines l "
                          "ON l.voucher_id = v.id WHERE v.type = ?1 AND v.status != 'cancelled') "
                          "FROM vouchers WHERE type = ?1 AND status != 'cancelled'",
                          {QString(type)}, [&](sql::Statement &st) {
                              // The columns are put into the field order of the summary: count,
                              // taxable value, tax, total, unpaid.
                              sums = {st.int64(0), st.real(3), st.real(4), st.real(1), st.real(2)};
                          });
        });
        const auto all = t.sync([&](sql::Executor &ex) {
            return salesRegister(ex, t.db(), day(2025, 4, 1), day(2026, 4, 1), type, kNow);
        });
        ASSERT_EQ(all.size(), expected.size()) << type;
        std::vector<RegisterEntry> paged;
        // Twenty vouchers of each type are not cancelled, so five pages of 4 hold them all. The
        // offsets from 20 on lie past the end and must give empty pages.
        for (int offset = 0; offset < 30; offset += 4) {
            const auto page = t.sync([&](sql::Executor &ex) {
                return salesRegister(ex, t.db(), day(2025, 4, 1), day(2026, 4, 1), type, kNow, 4, offset);
            });
            paged.insert(paged.end(), page.begin(), page.end());
        }
        // Equality of the whole list means that no entry is repeated or skipped where one page
        // ends and the next begins, even among vouchers of the same second.
        EXPECT_EQ(paged, all) << type;
        for (size_t i = 0; i < all.size(); ++i) {
            const RegisterEntry &e = all[i];
            EXPECT_TRUE(near({e.id, e.total, e.taxable, e.cgst, e.sgst, e.igst}, expected[i])) << type << " " << i;
        }
        const RegisterSummary summary = t.sync([&](sql::Executor &ex) {
            return registerSummary(ex, t.db(), day(2025, 4, 1), day(2026, 4, 1), type, kNow);
        });
        EXPECT_EQ(summary.count, sums.count);
        EXPECT_NEAR(summary.taxable, sums.taxable, 1e-6);
        EXPECT_NEAR(summary.tax, sums.tax, 1e-6);
        EXPECT_NEAR(summary.total, sums.total, 1e-6);
        // What is unpaid is the entries' total less paid, as the ageing allocates it.
        int64_t unpaid = 0;
        // Added in whole paise, so the sum can be compared exactly with the summary.
        for (const RegisterEntry &e : all)
            unpaid += toPaise(e.total) - toPaise(e.paid);
        EXPECT_EQ(summary.unpaid, fromPaise(unpaid)) << type;
    }
}

// Unregistered sales are grouped by the place of supply as shown, not by party: a local buyer, a buyer whose
// code carries spaces and a cash sale in the company's state make one group.
TEST_F(GstReturns, B2csGroupsByPlaceNotByParty)
{
    const int64_t local = party("Local", std::nullopt, QString("27"));
    // The GSTIN is blank and the state code has blanks around it, so the buyer is unregistered and
    // has to be recognised as local.
    const int64_t spaced = party("Spaced", QString(" "), QString(" 27 "));
    voucher("sale", at(2025, 7, 1), 105, local, {{5, 100, 2.5, 2.5}});
    voucher("sale", at(2025, 7, 2), 105, std::nullopt, {{5, 100, 2.5, 2.5}});
    // The 5 % row joins those of the two sales before it, which gives 300. The 18 % row makes a
    // group of its own.
    voucher("sale", at(2025, 7, 3), 105, spaced, {{5, 100, 2.5, 2.5}, {18, 10, 0.9, 0.9}});
    const Gstr1Report r = month(2025, 7);
    std::vector<std::tuple<QString, QString, double, double>> b2cs;
    for (const GstB2csRow &row : r.b2cs)
        b2cs.emplace_back(row.placeOfSupply, row.type, row.rate, row.taxable);
    EXPECT_EQ(b2cs, (std::vector<std::tuple<QString, QString, double, double>>{{"27-Maharashtra", "INTRA", 5, 300},
                                                                                {"27-Maharashtra", "INTRA", 18, 10}}));
}

TEST(GstWorkbooks, Gstr1AndInputCreditSheets)
{
    using workbookgrid::lines;
    // No database is used here: the reports are filled by hand, so only the way they are laid out
    // in sheets is checked.
    Gstr1Report empty;
    empty.month = day(2025, 4, 1);
    empty.to = day(2025, 5, 1);
    Workbook wb = gstr1Workbook(empty, "Sharma Traders", "");
    // Turns each sheet into rows of text with a bar between the cells and a # before a number, so
    // a number written as text would show up as a difference.
    const auto sheets = lines(wb);
    ASSERT_EQ(sheets.size(), 6u);
    QStringList names;
    for (const auto &s : sheets)
        names << s.name;
    EXPECT_EQ(names, QStringList({"Summary", "b2b", "b2cl", "b2cs", "hsn", "docs"}));
    EXPECT_EQ(sheets[0].rows[4], "GSTIN|(not set)");
    EXPECT_EQ(sheets[0].rows.last(), "Total!|#0!|#0!|#0!");
    // A section without rows still has its sheet, holding just the heading row.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(sheets[i].rows.size(), 1) << sheets[i].name.toStdString();

    Gstr1Report r = empty;
    // The sheet does not show the type: both the INTRA and the INTER row are expected to begin
    // with OE.
    r.b2cs = {{"27-Maharashtra", "INTRA", 5, 100, 2.5, 2.5, 0}, {"07-Delhi", "INTER", 18, 100, 0, 0, 18}};
    r.hsn = {{"", "Anchor", "OTH-OTHERS", 2, 118, 100, 18, 9, 9, 0}};
    const auto full = lines(gstr1Workbook(r, "S", "27AAACM1234A1Z8"));
    EXPECT_EQ(full[3].rows[1], "OE|#5|27-Maharashtra|#100|#0|#2.5|#2.5|#0");
    EXPECT_EQ(full[3].rows[2], "OE|#18|07-Delhi|#100|#0|#0|#0|#18");
    // An empty HSN code is written out as (no HSN) instead of leaving the cell blank.
    EXPECT_EQ(full[4].rows[1], "(no HSN)|Anchor|OTH-OTHERS|#2|#118|#100|#18|#9|#9|#0");

    InputCreditReport credit;
    credit.month = day(2025, 6, 1);
    credit.to = day(2025, 7, 1);
    const auto none = lines(inputCreditWorkbook(credit, "S"));
    // The first four rows are the heading of the sheet and are skipped. An empty report still gets
    // its total row and a credit of 0.
    EXPECT_EQ(none[0].rows.mid(4), QStringList({"GST rate!|Taxable value!|CGST!|SGST!|IGST!", "Total!|#0!|#0!|#0!|#0!", "",
                                                "Total credit available|#0"}));
    EXPECT_EQ(none[1].rows.size(), 1);
    // The rates 0.25 and 0.1 are both shown as 0 %, yet they must stay separate groups because
    // they are grouped by the rate itself and not by its text.
    credit.rows = {{"PUR-1", at(2025, 6, 2), "A", QString("27X"), QString("Purchases"), 18, 100, 9, 9, 0, 118},
                   {"PUR-2", at(2025, 6, 3), "B", std::nullopt, QString("Purchases"), 12, 100, 6, 6, 0, 112},
                   {"EXP-3", at(2025, 6, 4), "C", std::nullopt, std::nullopt, 0.25, 100, 0.13, 0.13, 0, 100.25},
                   {"EXP-4", at(2025, 6, 5), "D", std::nullopt, std::nullopt, 0.1, 100, 0.25, 0.25, 0, 100.5}};
    const auto some = lines(inputCreditWorkbook(credit, "S"));
    // The sheet lists the rates lowest first, the reverse of byRate(). The first 0 % row is
    // therefore the rate 0.1, with 0.25 of each tax.
    EXPECT_EQ(some[0].rows.mid(5, 4), QStringList({"0%|#100|#0.25|#0.25|#0", "0%|#100|#0.13|#0.13|#0",
                                                  "12%|#100|#6|#6|#0", "18%|#100|#9|#9|#0"}));
    // The credit of the three rows without a GSTIN: 12 + 0.26 + 0.5 = 12.76.
    EXPECT_EQ(some[0].rows.last(), "Of which not claimable — supplier GSTIN missing|#12.76");
    EXPECT_EQ(some[1].rows[1], "02-06-2025|PUR-1|A|27X|Purchases|#18|#100|#9|#9|#0|#118|Yes");
    EXPECT_EQ(some[1].rows[2], "03-06-2025|PUR-2|B|''|Purchases|#12|#100|#6|#6|#0|#112|No — GSTIN missing");
}

// The round trip: a month's GSTR-1 workbook, read back and imported into a fresh company, gives one posted sale
// per B2B invoice (an invoice over two rates included) with the report's invoice value, taxable value and tax;
// the cancelled sale and the walk-in sale, which the B2B sheet leaves out, do not arrive.
TEST_F(GstReturns, Gstr1WorkbookImportsIntoAFreshCompany)
{
    const int64_t acme = party("Acme Traders", QString("27AAPFU0939F1ZV"), QString("27"));
    const int64_t zen = party("Zen Stores", QString("29ABCDE1234F1ZW"), QString("29"));
    // Makes the callback that sets a document number. It keeps only the pointer, which holds here
    // because string literals last as long as the program.
    const auto docNo = [](const char *text) {
        return [text](VouchersChanges &c) { c.docNo = std::optional<QString>(QString(text)); };
    };
    voucher("sale", at(2024, 8, 3), 223, acme, {{18, 100, 9, 9}, {5, 100, 2.5, 2.5}}, "active", {}, docNo("INV/24/007"));
    // The total is 0.4 above taxable value plus tax. The import has to bring this back as
    // round-off instead of losing it or adding it to the tax.
    voucher("sale", at(2024, 8, 10), 1180.4, zen, {{18, 1000, 0, 0, 180}}, "active", {}, docNo("INV/24/008"));
    voucher("sale", at(2024, 8, 12), 590, zen, {{18, 500, 0, 0, 90}}, "cancelled", {}, docNo("INV/24/009"));
    voucher("sale", at(2024, 8, 15), 59, std::nullopt, {{18, 50, 4.5, 4.5}}, "active", {}, docNo("INV/24/010"));
    // Dated on the first day of the next month, so it lies just outside the period and must not be
    // exported.
    voucher("sale", at(2024, 9, 1), 118, acme, {{18, 100, 9, 9}}, "active", {}, docNo("INV/24/011"));

    const Gstr1Report report = month(2024, 8);
    ASSERT_EQ(report.b2b.size(), 3u);
    // The workbook is saved to bytes and read back from them, so the file format itself is part of
    // the round trip.
    const QByteArray bytes = gstr1Workbook(report, "Sharma Traders", "27AAACM1234A1Z8").save();
    const gstimport::GstParseResult parsed = gstimport::parseGstReturnWorkbook(readTableBytes(bytes, "gstr1.xlsx"));
    ASSERT_EQ(parsed.rows.size(), 3);

    testsupport::TempDatabase fresh;
    const GstImportSummary summary = fresh.sync([&](sql::Executor &ex) {
        // Comes before the import because the sales are expected to be posted, as the count of
        // journal entries at the end checks.
        ensureAccountingReady(ex, fresh.db());
        return importGstReturnRows(ex, fresh.db(), parsed.rows, std::nullopt, gstimport::GstReturnKind::sales);
    });
    // Three rows went in and two sales came out: the rows of INV/24/007 at 5 % and 18 % have to be
    // joined again by their invoice.
    EXPECT_EQ(summary, (GstImportSummary{2, 0, 0, {}}));

    struct Imported
    {
        QString gstin;
        QDate date;
        double subtotal, tax, total, roundOff;
        bool operator==(const Imported &) const = default;
    };
    const auto imported = fresh.sync([&](sql::Executor &ex) {
        std::map<QString, Imported> out;
        ex.forEachRow("SELECT v.doc_no, p.gstin, v.date, v.subtotal, v.tax_amount, v.total, v.round_off FROM vouchers v "
                      "JOIN parties p ON p.id = v.party_id WHERE v.type = 'sale' AND v.status = 'active'",
                      {}, [&](sql::Statement &st) {
                          // The document number is the key, so the comparison below does not
                          // depend on the order of the import.
                          out[st.text(0)] = {st.text(1), sql::fromEpochSeconds(st.int64(2)).date(), st.real(3),
                                             st.real(4), st.real(5), st.real(6)};
                      });
        return out;
    });
    // The first sale joins its two rates: 100 + 100 taxable and 18 + 5 of tax. In the second, 1000
    // + 180 + 0.4 makes the total of 1180.4.
    const std::map<QString, Imported> expected = {
        {"INV/24/007", {"27AAPFU0939F1ZV", QDate(2024, 8, 3), 200, 23, 223, 0}},
        {"INV/24/008", {"29ABCDE1234F1ZW", QDate(2024, 8, 10), 1000, 180, 1180.4, 0.4}},
    };
    EXPECT_EQ(imported.size(), expected.size());
    for (const auto &[no, want] : expected) {
        SCOPED_TRACE(no.toStdString());
        // Has to stop the test when the number is absent, because at() would throw on the next
        // line.
        ASSERT_TRUE(imported.contains(no));
        const Imported &got = imported.at(no);
        EXPECT_EQ(got.gstin, want.gstin);
        EXPECT_EQ(got.date, want.date);
        EXPECT_DOUBLE_EQ(got.subtotal, want.subtotal);
        EXPECT_DOUBLE_EQ(got.tax, want.tax);
        EXPECT_DOUBLE_EQ(got.total, want.total);
        // Compared with a small tolerance because 1180.4 less 1180 is not exactly 0.4 in binary
        // floating point.
        EXPECT_NEAR(got.roundOff, want.roundOff, 1e-9);
    }
    double taxable = 0, tax = 0;
    for (const auto &[no, got] : imported) {
        taxable += got.subtotal;
        tax += got.tax;
    }
    // Ties the imported sales to the report as well as to the figures above: 1200 taxable here,
    // and 5 + 18 + 180 = 203 of tax below.
    EXPECT_DOUBLE_EQ(taxable, report.b2bTaxable());
    double reportTax = 0;
    for (const gst_returns::GstInvoiceRow &r : report.b2b)
        reportTax += r.cgst + r.sgst + r.igst;
    EXPECT_DOUBLE_EQ(tax, reportTax);
    // Each sale is posted once, and its parties are the report's two buyers.
    EXPECT_EQ(fresh.sync([](sql::Executor &ex) {
                  return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM journal_entries WHERE voucher_id IS NOT NULL"));
              }),
              2);
    EXPECT_EQ(fresh.sync([](sql::Executor &ex) {
                  return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM parties WHERE gstin IS NOT NULL"));
              }),
              2);
}

} // namespace

namespace {

// Generated books of about a year (600 vouchers) and the first day of their financial year.
QDate _generatedYear(testsupport::TempDatabase &t)
{
    t.sync([&](sql::Executor &ex) { fillSyntheticBooks(ex, t.db(), {.vouchers = 600, .parties = 30, .items = 20}); });
    return t.sync([&](sql::Executor &ex) {
        // The year is the one that contains the earliest voucher, so its first day can lie before
        // any voucher.
        return financialYearOf(
                   sql::fromEpochSeconds(std::get<int64_t>(ex.scalar("SELECT MIN(date) FROM vouchers"))).date())
            .from.date();
    });
}

} // namespace

// A financial year's returns and registers are its twelve months' put together: the same invoice and register
// rows in the same order, and every sum equal to the paisa, read over generated books with every kind of sale
// and purchase (lines at several rates, header-only taxes, walk-in and inter-state buyers, cancellations).
TEST(GstReturnsOverAYear, TheYearIsItsMonthsPutTogether)
{
    testsupport::TempDatabase t;
    const QDate start = _generatedYear(t);
    // Gives the period that starts m months into the year and lasts for count months. Each month
    // ends at the moment the next one begins, so twelve of them cover the year without gap or
    // overlap.
    const auto window = [&](int m, int count) {
        return std::pair{start.addMonths(m).startOfDay(), start.addMonths(m + count).startOfDay()};
    };
    const auto [yearFrom, yearTo] = window(0, 12);
    const auto sync = [&](auto f) { return t.sync(f); };

    const Gstr1Report year = sync([&](sql::Executor &ex) { return gstr1(ex, t.db(), yearFrom, yearTo); });
    const InputCreditReport yearCredit =
        sync([&](sql::Executor &ex) { return inputCreditRegister(ex, t.db(), yearFrom, yearTo); });
    // Without enough rows the comparisons below would pass while checking next to nothing.
    ASSERT_GT(year.b2b.size(), 20u);
    ASSERT_FALSE(year.b2cs.empty());
    ASSERT_GT(yearCredit.rows.size(), 20u);

    std::vector<GstInvoiceRow> b2b, b2cl;
    std::vector<InputCreditRow> credit;
    using Key = std::tuple<QString, QString, double>;
    std::map<Key, std::array<double, 5>> b2cs, hsn; // taxable, CGST, SGST, IGST, and quantity + value for HSN
    // The smallest item name seen in a group over all months, which is how the report for the
    // whole year must name it.
    std::map<Key, QString> hsnNames;
    int64_t documents = 0, cancelled = 0;
    double tax = 0;
    for (int m = 0; m < 12; ++m) {
        const auto [from, to] = window(m, 1);
        const Gstr1Report r = sync([&](sql::Executor &ex) { return gstr1(ex, t.db(), from, to); });
        b2b.insert(b2b.end(), r.b2b.begin(), r.b2b.end());
        b2cl.insert(b2cl.end(), r.b2cl.begin(), r.b2cl.end());
        for (const GstB2csRow &g : r.b2cs) {
            // A key that is new to the map starts with an array of zeros, so the first month needs
            // no special case.
            auto &s = b2cs[{g.placeOfSupply, g.type, g.rate}];
            s[0] += g.taxable, s[1] += g.cgst, s[2] += g.sgst, s[3] += g.igst;
        }
        for (const GstHsnRow &h : r.hsn) {
            const Key key{h.hsn, h.uqc, h.rate};
            auto &s = hsn[key];
            // Quantity and total value share the last slot and are compared as one sum.
            s[0] += h.taxable, s[1] += h.cgst, s[2] += h.sgst, s[3] += h.igst, s[4] += h.quantity + h.totalValue;
            if (!hsnNames.contains(key) || h.description < hsnNames[key])
                hsnNames[key] = h.description;
        }
        for (const GstDocRow &d : r.docs)
            documents += d.totalNumber, cancelled += d.cancelled;
        tax += r.totalTax();
        const InputCreditReport c = sync([&](sql::Executor &ex) { return inputCreditRegister(ex, t.db(), from, to); });
        credit.insert(credit.end(), c.rows.begin(), c.rows.end());
    }
    // The months are joined in calendar order and compared as whole lists, so the year has to give
    // the same rows in the same order.
    EXPECT_EQ(year.b2b, b2b);
    EXPECT_EQ(year.b2cl, b2cl);
    EXPECT_EQ(yearCredit.rows, credit);
    EXPECT_EQ(r2(year.totalTax()), r2(tax));
    // The sizes are compared first, because the lookup in the loop would quietly add an empty
    // group for a key that no month had. The sums go through r2 since the additions were made in a
    // different order.
    ASSERT_EQ(year.b2cs.size(), b2cs.size());
    for (const GstB2csRow &g : year.b2cs) {
        const auto &s = b2cs[{g.placeOfSupply, g.type, g.rate}];
        EXPECT_EQ(std::make_tuple(r2(g.taxable), r2(g.cgst), r2(g.sgst), r2(g.igst)),
                  std::make_tuple(r2(s[0]), r2(s[1]), r2(s[2]), r2(s[3])))
            << g.placeOfSupply.toStdString() << " " << g.rate;
    }
    ASSERT_EQ(year.hsn.size(), hsn.size());
    for (const GstHsnRow &h : year.hsn) {
        const Key key{h.hsn, h.uqc, h.rate};
        const auto &s = hsn[key];
        EXPECT_EQ(std::make_tuple(r2(h.taxable), r2(h.cgst), r2(h.sgst), r2(h.igst), r2(h.quantity + h.totalValue)),
                  std::make_tuple(r2(s[0]), r2(s[1]), r2(s[2]), r2(s[3]), r2(s[4])))
            << h.hsn.toStdString() << " " << h.rate;
        EXPECT_EQ(h.description, hsnNames[key]);
    }
    ASSERT_EQ(year.docs.size(), 1u);
    // Numbers and cancellations add up over the months, while the first and last number of a range
    // do not and are left out.
    EXPECT_EQ(std::make_pair(year.docs[0].totalNumber, year.docs[0].cancelled), std::make_pair(documents, cancelled));

    for (const char *type : {"sale", "purchase", "sales_return", "purchase_return"}) {
        // The year and each of its months are read at the same kNow, so both sides judge what is
        // paid at one moment.
        const auto whole =
            sync([&](sql::Executor &ex) { return salesRegister(ex, t.db(), yearFrom, yearTo, type, kNow); });
        const RegisterSummary sums =
            sync([&](sql::Executor &ex) { return registerSummary(ex, t.db(), yearFrom, yearTo, type, kNow); });
        std::vector<RegisterEntry> months;
        RegisterSummary added;
        for (int m = 0; m < 12; ++m) {
            const auto [from, to] = window(m, 1);
            const auto rows = sync([&](sql::Executor &ex) { return salesRegister(ex, t.db(), from, to, type, kNow); });
            months.insert(months.end(), rows.begin(), rows.end());
            const RegisterSummary s =
                sync([&](sql::Executor &ex) { return registerSummary(ex, t.db(), from, to, type, kNow); });
            added.count += s.count, added.taxable += s.taxable, added.tax += s.tax, added.total += s.total,
                added.unpaid += s.unpaid;
        }
        EXPECT_FALSE(whole.empty()) << type;
        EXPECT_EQ(whole, months) << type;
        EXPECT_EQ(std::make_tuple(sums.count, r2(sums.taxable), r2(sums.tax), r2(sums.total), r2(sums.unpaid)),
                  std::make_tuple(added.count, r2(added.taxable), r2(added.tax), r2(added.total), r2(added.unpaid)))
            << type;
    }
}

// A year read in date ranges at once is the year read in one pass: the same invoices and input credit rows in the
// same order, the same B2CS and HSN groups in the same order and the same register totals, with every sum equal
// exactly (added part by part in paise), the same documents.
TEST(GstReturnsOverAYear, ReadInPartsItIsOneRead)
{
    testsupport::TempDatabase t;
    const QDate start = _generatedYear(t);
    const QDateTime from = start.startOfDay(), to = start.addYears(1).startOfDay();
    // Puts the reading settings back when the test ends, also when a failed assertion returns
    // early. They outlive the call that sets them and would otherwise carry over into later tests.
    struct Restore
    {
        ~Restore() { setReadParts(); }
    } restore;
    struct Read
    {
        Gstr1Report gstr1;
        std::vector<GstHsnRow> hsn;
        InputCreditReport credit;
        RegisterSummary sales, purchases;
        std::vector<RegisterEntry> salesRegister, purchaseRegister;
    };
    // Sets the part size and then makes every read in one go, so both calls differ in nothing but
    // that size.
    const auto read = [&](size_t vouchersPerPart) {
        setReadParts(vouchersPerPart, 4);
        return t.sync([&](sql::Executor &ex) {
            return Read{gstr1(ex, t.db(), from, to),
                        hsnSummary(ex, t.db(), from, to),
                        inputCreditRegister(ex, t.db(), from, to),
                        registerSummary(ex, t.db(), from, to, "sale", kNow),
                        registerSummary(ex, t.db(), from, to, "purchase", kNow),
                        salesRegister(ex, t.db(), from, to, "sale", kNow),
                        salesRegister(ex, t.db(), from, to, "purchase", kNow)};
        });
    };
    // The books have 600 vouchers, so parts of a million leave a single part, while parts of 30
    // cut the year into many. The first read is finished before the second changes the setting.
    const Read whole = read(1000000), inParts = read(30);
    // The company's connection can be read in parts, so the second read was.
    EXPECT_TRUE(t.sync([](sql::Executor &ex) { return sql::readInParallel(ex, 2, [](int, sql::Executor &) {}); }));
    // More than twice the 30 vouchers of a part, so the rows compared are plenty for the order
    // across part boundaries to matter.
    ASSERT_GT(whole.credit.rows.size(), 60u);
    EXPECT_EQ(inParts.credit.rows, whole.credit.rows);
    EXPECT_EQ(inParts.sales, whole.sales);
    EXPECT_EQ(inParts.purchases, whole.purchases);
    ASSERT_GT(whole.salesRegister.size(), 60u);
    EXPECT_EQ(inParts.salesRegister, whole.salesRegister);
    EXPECT_EQ(inParts.purchaseRegister, whole.purchaseRegister);
    const Gstr1Report &one = whole.gstr1, &parts = inParts.gstr1;
    const std::vector<GstHsnRow> &oneHsn = whole.hsn, &partsHsn = inParts.hsn;
    ASSERT_GT(one.b2b.size(), 20u);
    EXPECT_EQ(parts.b2b, one.b2b);
    EXPECT_EQ(parts.b2cl, one.b2cl);
    EXPECT_EQ(parts.docs, one.docs);
    EXPECT_EQ(parts.b2cs, one.b2cs);
    // The HSN groups are checked twice, once inside the GSTR-1 report and once from hsnSummary()
    // alone. The pairs hold pointers, which spares copying the lists.
    for (const auto &[got, want] : {std::pair(&parts.hsn, &one.hsn), std::pair(&partsHsn, &oneHsn)}) {
        ASSERT_EQ(got->size(), want->size());
        ASSERT_FALSE(want->empty());
        for (size_t i = 0; i < want->size(); ++i) {
            const GstHsnRow &a = (*got)[i], &b = (*want)[i];
            // Quantities are not money: summed as read, they may differ in the last bits.
            EXPECT_EQ(std::make_tuple(a.hsn, a.description, a.uqc, a.rate, r2(a.quantity), a.totalValue, a.taxable,
                                      a.cgst, a.sgst, a.igst),
                      std::make_tuple(b.hsn, b.description, b.uqc, b.rate, r2(b.quantity), b.totalValue, b.taxable,
                                      b.cgst, b.sgst, b.igst))
                << i;
        }
    }
}

namespace {

// Every number of a sheet as the file holds it, by cell reference ("C10" → "16971478.33").
std::map<QString, QString> _writtenNumbers(const Sheet &sheet)
{
    // Matches a cell that has no attribute besides its reference and, at most, the style 1. A cell
    // with a type attribute, or with another style, does not match and is left out of the map.
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"(?: s=\"1\")?><v>([^<]*)</v></c>"));
    std::map<QString, QString> numbers;
    const QString xml = QString::fromUtf8(Workbook::sheetXml(sheet));
    for (auto it = cell.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        numbers[m.captured(1)] = m.captured(2);
    }
    return numbers;
}

// The paise of a written amount, which must have at most two decimals.
int64_t _writtenPaise(const std::map<QString, QString> &numbers, const QString &ref)
{
    // Allows neither an exponent nor a longer fraction, so an unrounded sum such as
    // 0.30000000000000004 fails.
    static const QRegularExpression twoDecimals(QStringLiteral("^-?[0-9]+(\\.[0-9]{1,2})?$"));
    const auto found = numbers.find(ref);
    // Reports the failure and goes on with 0, so one absent cell does not hide the results of the
    // others.
    if (found == numbers.end()) {
        ADD_FAILURE() << "no number in " << ref.toStdString();
        return 0;
    }
    EXPECT_TRUE(twoDecimals.match(found->second).hasMatch())
        << ref.toStdString() << " = " << found->second.toStdString();
    // Rounds instead of cutting off: 1.15 * 100 is 114.99999999999999 as a double and has to
    // become 115.
    return int64_t(std::llround(found->second.toDouble() * 100));
}

} // namespace

// A year's GSTR-1 and registers over generated books (lines at several rates and discounts, walk-in, inter-state
// and registered buyers, cancellations) written as workbooks: every amount cell holds at most two decimals, and
// the totals are the exact paise sums of the stored amounts, read here straight from the tables.
TEST(GstReturnsOverAYear, WorkbookAmountsAreExactPaiseSums)
{
    testsupport::TempDatabase t;
    const QDate start = _generatedYear(t);
    const QDateTime from = start.startOfDay(), to = start.addYears(1).startOfDay();
    // Runs one of the sums below with the type as ?1 and the year as ?2 and ?3, the end not
    // included.
    const auto paise = [&](const char *sqlText, const char *type) {
        return t.sync([&](sql::Executor &ex) {
            return std::get<int64_t>(
                ex.scalar(sqlText, {QString(type), sql::toEpochSeconds(from), sql::toEpochSeconds(to)}));
        });
    };
    // The stored amounts of the year's active vouchers of a type, summed in whole paise by the database.
    constexpr const char *kTaxableSql =
        "SELECT (SELECT COALESCE(SUM(CAST(ROUND(l.taxable_value * 100) AS INTEGER)), 0) FROM vouchers v "
        "JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = ?1 AND v.date >= ?2 AND v.date < ?3 "
        "AND v.status != 'cancelled') + (SELECT COALESCE(SUM(CAST(ROUND(v.subtotal * 100) AS INTEGER)), 0) "
        "FROM vouchers v WHERE v.type = ?1 AND v.date >= ?2 AND v.date < ?3 AND v.status != 'cancelled' "
        "AND NOT EXISTS (SELECT 1 FROM voucher_lines l WHERE l.voucher_id = v.id))";
    // Each amount is rounded to whole paise before the sum, so the database adds integers and the
    // result is exact. COALESCE gives 0 when there are no vouchers.
    constexpr const char *kTotalSql = "SELECT COALESCE(SUM(CAST(ROUND(total * 100) AS INTEGER)), 0) FROM vouchers "
                                      "WHERE type = ?1 AND date >= ?2 AND date < ?3 AND status != 'cancelled'";

    // The registers: each total is the paise sum of its column's stored amounts; the balance is what the
    // register's summary leaves unpaid.
    std::map<QString, int64_t> registerTax;
    for (const char *type : {"sale", "purchase"}) {
        SCOPED_TRACE(type);
        std::vector<RegisterRow> rows;
        const auto entries = t.sync([&](sql::Executor &ex) { return salesRegister(ex, t.db(), from, to, type, kNow); });
        for (const RegisterEntry &e : entries)
            rows.push_back({e.date, e.reference, e.party, e.gstin, e.taxable, e.cgst, e.sgst, e.igst, e.total, e.paid});
        ASSERT_GT(rows.size(), 5u);
        Workbook wb = salesRegisterWorkbook(rows, "Books", from, to, type);
        const auto numbers = _writtenNumbers(wb.sheet(0));
        // Called only for its check on the number of decimals, over every number of the sheet and
        // not just the totals.
        for (const auto &[ref, text] : numbers)
            _writtenPaise(numbers, ref);
        // The total is looked up in the row numbered 6 plus the count of entries, for example row
        // 16 for ten entries.
        const QString total = QString::number(6 + rows.size());
        EXPECT_EQ(_writtenPaise(numbers, "E" + total), paise(kTaxableSql, type));
        EXPECT_EQ(_writtenPaise(numbers, "I" + total), paise(kTotalSql, type));
        const int64_t unpaid = toPaise(
            t.sync([&](sql::Executor &ex) { return registerSummary(ex, t.db(), from, to, type, kNow); }).unpaid);
        // The paid column is checked as the total less what the summary leaves unpaid, so paid and
        // balance together make up the total.
        EXPECT_EQ(_writtenPaise(numbers, "J" + total), paise(kTotalSql, type) - unpaid);
        EXPECT_EQ(_writtenPaise(numbers, "K" + total), unpaid);
        // The three tax columns are kept as one sum for each type, to be compared with the GSTR-1
        // further down.
        registerTax[type] = _writtenPaise(numbers, "F" + total) + _writtenPaise(numbers, "G" + total) +
                            _writtenPaise(numbers, "H" + total);
    }

    // GSTR-1: the summary's totals and each section's columns are the sales' paise sums; its tax, summed rate by
    // rate, is the sales register's, summed voucher by voucher.
    const Gstr1Report report = t.sync([&](sql::Executor &ex) { return gstr1(ex, t.db(), from, to); });
    ASSERT_FALSE(report.b2cs.empty());
    ASSERT_FALSE(report.hsn.empty());
    Workbook wb = gstr1Workbook(report, "Books", "27AAAPL1234C1Z5");
    std::vector<std::map<QString, QString>> sheets;
    // The sheets are kept by position, so 0 is the summary, 1 to 3 are the B2B, B2CL and B2CS
    // sections, and 4 is the HSN sheet.
    for (int i = 0; i < wb.sheetCount(); ++i) {
        sheets.push_back(_writtenNumbers(wb.sheet(i)));
        for (const auto &[ref, text] : sheets.back()) {
            // Rates are whole numbers, and quantities are not money.
            if (wb.sheet(i).name() != "hsn" || !ref.startsWith('D'))
                _writtenPaise(sheets.back(), ref);
        }
    }
    const int64_t saleTaxable = paise(kTaxableSql, "sale");
    // Row 11 of the summary sheet holds the totals, with the taxable value in column C and the tax
    // in column D.
    EXPECT_EQ(_writtenPaise(sheets[0], "C11"), saleTaxable);
    EXPECT_EQ(_writtenPaise(sheets[0], "D11"), registerTax["sale"]);
    // Adds up one column of a section in paise. Row 1 is the heading, so the data lie in rows 2 to
    // rows + 1.
    const auto column = [&](int sheet, const char *letter, size_t rows) {
        int64_t sum = 0;
        for (size_t r = 2; r < rows + 2; ++r)
            sum += _writtenPaise(sheets[size_t(sheet)], letter + QString::number(r));
        return sum;
    };
    // Each sale's taxable value has to be in exactly one of the three sections. A row left out or
    // listed twice would change the sum.
    EXPECT_EQ(column(1, "J", report.b2b.size()) + column(2, "F", report.b2cl.size()) +
                  column(3, "D", report.b2cs.size()),
              saleTaxable);
    EXPECT_EQ(column(4, "F", report.hsn.size()), saleTaxable); // every generated line has an item
    // The three tax columns of the HSN sheet must give the register's tax too, although they are
    // grouped by item and rate instead of by voucher.
    EXPECT_EQ(column(4, "H", report.hsn.size()) + column(4, "I", report.hsn.size()) + column(4, "J", report.hsn.size()),
              registerTax["sale"]);
}
