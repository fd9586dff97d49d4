/*
 * Checks thermal tickets built from vouchers stored in a temporary database, and the settings that
 * remember a printer. The ticket test first writes a small set of books synchronously, then builds
 * tickets by voucher id and compares them with goldens or looks for particular lines. The shop's
 * details are handed to the builder directly rather than read from the database. Each test opens
 * its own database, and each asynchronous call is awaited before its result is checked.
 */
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/printer_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"
#include "support/ticket_listing.h"

#include <gtest/gtest.h>

namespace printer_queries_test {

namespace {

const SettingsMap _shop{{"business_name", "Asha Traders"},
                        {"address", "12 MG Road, Pune"},
                        {"phone", "98200 12345"},
                        {"gstin", "27ABCDE1234F1Z0"},
                        {"invoice_prefix", "INV"}};

// Ids of the stored vouchers, 0 until _write fills them in; the ticket builder finds a voucher by
// this id, not by its number.
struct Books
{
    int64_t sale = 0;
    int64_t receipt = 0;
    int64_t expense = 0;
};

// Writes parents before children, as each insert returns the id that the next rows refer to: party
// and items, then the sale, then its lines. Amounts are given outright, so a changed line needs
// the sale's totals changed by hand, and the goldens with them.
Books _write(const AppDatabase &db, sql::Executor &ex)
{
    Books b;
    const int64_t party = db.parties().insert(ex, PartiesChanges::insert("Ravi Kumar", {}));
    ItemsChanges kurtaRest;
    kurtaRest.code = std::optional<QString>("K-01");
    kurtaRest.unit = QString("PCS");
    const int64_t kurta = db.items().insert(ex, ItemsChanges::insert("Kurta", kurtaRest));
    ItemsChanges clothRest;
    clothRest.unit = QString("MTR");
    const int64_t cloth = db.items().insert(ex, ItemsChanges::insert("Cotton Cloth Roll Premium Blue", clothRest));

    // The figures agree with the two lines below: 900 + 302.5 = 1202.5 before tax, 162 + 15.13 =
    // 177.13 tax, and 0.37 of rounding brings 1379.63 to 1380. With 1000 paid, 380 stays due.
    VouchersChanges sale;
    sale.partyId = std::optional<int64_t>(party);
    sale.subtotal = 1202.5;
    sale.taxAmount = 177.13;
    sale.roundOff = 0.37;
    sale.amountPaid = 1000.0;
    b.sale = db.vouchers().insert(
        ex, VouchersChanges::insert("sale", 7, QDateTime(QDate(2025, 4, 5), QTime(10, 0)), 1380.0, sale));
    ItemVariantsChanges indigoM;
    indigoM.color = std::optional<QString>("Indigo");
    indigoM.size = std::optional<QString>("M");
    VoucherLinesChanges kurtaLine;
    kurtaLine.unitCode = std::optional<QString>("PCS");
    kurtaLine.itemVariantId = db.itemVariants().insert(ex, ItemVariantsChanges::insert(kurta, indigoM));
    db.voucherLines().insert(ex, VoucherLinesChanges::insert(b.sale, kurta, 2, 450, 900, 1062, kurtaLine));
    // Unlike the kurta line, this one has a fractional quantity (2.5 x 121 = 302.5) and sets
    // neither a unit code nor a variant.
    db.voucherLines().insert(ex, VoucherLinesChanges::insert(b.sale, cloth, 2.5, 121, 302.5, 317.63));

    VouchersChanges receipt;
    receipt.partyId = std::optional<int64_t>(party);
    receipt.notes = std::optional<QString>("  Advance for May order  ");
    b.receipt = db.vouchers().insert(
        ex, VouchersChanges::insert("payment_in", 3, QDateTime(QDate(2025, 5, 10), QTime(18, 45)), 2500.0, receipt));

    // The expense has an account and no party, so the payee the test expects on its ticket can
    // only come from the account's name.
    const int64_t rent = db.accounts().insert(ex, AccountsChanges::insert("5200", "Shop Rent", "expense"));
    VouchersChanges expense;
    expense.accountId = std::optional<int64_t>(rent);
    b.expense = db.vouchers().insert(
        ex, VouchersChanges::insert("expense", 2, QDateTime(QDate(2025, 5, 31), QTime(9, 0)), 15000.0, expense));
    return b;
}

} // namespace

TEST(PrinterQueries, TicketsOfStoredVouchersMatchTheirGoldens)
{
    testsupport::TempDatabase temp;
    AppDatabase &db = temp.db();
    const Books books = temp.sync([&db](sql::Executor &ex) { return _write(db, ex); });
    testsupport::expectGoldenTicket(testsupport::awaitFuture(buildThermalTicket(db, _shop, books.sale, 58)),
                                    "sale_invoice_58");
    testsupport::expectGoldenTicket(testsupport::awaitFuture(buildThermalTicket(db, _shop, books.sale, 80)),
                                    "sale_invoice_80");
    testsupport::expectGoldenTicket(testsupport::awaitFuture(buildThermalTicket(db, _shop, books.receipt, 58)),
                                    "receipt_58");
    testsupport::expectGoldenTicket(testsupport::awaitFuture(buildThermalTicket(db, _shop, books.receipt, 80)),
                                    "receipt_80");

    // No golden here: contains() on the list matches a whole entry, so each expected string must
    // equal a complete listing line.
    const QStringList expense =
        testsupport::ticketListing(testsupport::awaitFuture(buildThermalTicket(db, _shop, books.expense, 58)));
    EXPECT_TRUE(expense.contains("text \"PAYMENT VOUCHER\""));
    EXPECT_TRUE(expense.contains("text \"Paid to: Shop Rent\""));
}

TEST(PrinterQueries, AMissingVoucherFailsTheTicket)
{
    testsupport::TempDatabase temp;
    AppDatabase &db = temp.db();
    // Nothing has been written to this database, so no voucher has id 404. The error has to come
    // out through the awaited future.
    EXPECT_THROW(testsupport::awaitFuture(buildThermalTicket(db, _shop, 404, 58)), TicketVoucherMissingError);
}

TEST(PrinterQueries, ThePrinterIsRememberedAndForgottenWhole)
{
    testsupport::TempDatabase temp;
    AppDatabase &db = temp.db();
    // Reads the settings afresh on every call, so each check sees what the last awaited write
    // left.
    const auto stored = [&] { return temp.sync([&db](sql::Executor &ex) { return readSettingsMap(ex, db); }); };
    testsupport::awaitFuture(rememberThermalPrinter(db, "00:11:22:33:44:55", ""));
    EXPECT_EQ(stored().value("thermal_printer_mac"), "00:11:22:33:44:55");
    // Presence is checked apart from the value, because value() also returns a default for a
    // missing key.
    EXPECT_TRUE(stored().contains("thermal_printer_name"));
    EXPECT_EQ(stored().value("thermal_printer_name"), "");
    testsupport::awaitFuture(rememberThermalPrinter(db, "66:77:88:99:AA:BB", "RPP02N"));
    EXPECT_EQ(stored().value("thermal_printer_name"), "RPP02N");
    testsupport::awaitFuture(forgetThermalPrinter(db));
    // Both keys must be gone, not merely blank.
    EXPECT_FALSE(stored().contains("thermal_printer_mac"));
    EXPECT_FALSE(stored().contains("thermal_printer_name"));
}

} // namespace printer_queries_test
