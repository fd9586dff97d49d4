/*
 * Checks the text a business shares with a party: an invoice, a yearly statement, and whether a
 * phone number can be reached. Each test fills a temporary set of books with parties, items,
 * vouchers and settings, then compares the service's text with the wording expected. The clock
 * stands still, so the statement's period is the same on each run.
 */
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "services/share/party_messages_worker.h"
#include "support/await_future.h"
#include "support/fake_clock.h"

#include "services/invoice/invoice_books.h"

#include <gtest/gtest.h>

namespace share_service_test {

namespace {

using testsupport::InvoiceBooks;

struct ShareBooks : InvoiceBooks
{
    // Builds a new service over the same books on each call. The temporary lives to the end of the
    // full expression, so awaiting its future in that same expression keeps it alive until the
    // text is ready.
    ShareService service() { return ShareService(db(), settings(), clock); }
    // Inserts only the voucher row and returns its id, which the tests use to add lines or ask for
    // the text. The paid amount is a field of that row, so no payment voucher goes with it.
    int64_t voucherAt(const QString &type, int64_t number, const QDateTime &date, double total, double paid,
                      std::optional<int64_t> partyId, const QString &status = QStringLiteral("active"),
                      std::optional<QString> docNo = std::nullopt)
    {
        VouchersChanges c = VouchersChanges::insert(type, number, date, total);
        c.amountPaid = paid;
        c.partyId = partyId;
        c.status = status;
        c.docNo = std::move(docNo);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    // The statement's last day comes from here: 1 June 2025, which makes its first day 1 June
    // 2024.
    testsupport::FakeClock clock{QDateTime(QDate(2025, 6, 1), QTime(10, 0))};
};

TEST(ShareService, InvoiceTextReadsLinesPartyAndPayments)
{
    ShareBooks b;
    b.setting("upi_id", "asha@upi");
    const int64_t ravi = b.party("Ravi Kumar");
    const int64_t cable = b.item("Cable", {.unit = QString("MTR")});
    const int64_t saleId = b.voucherAt("sale", 12, QDateTime(QDate(2025, 5, 20), QTime(9, 0)), 531, 100, ravi);
    // The line's amount is its taxable value plus both taxes: 450 + 40.5 + 40.5 = 531. It has no
    // unit of its own, so the item's MTR is printed, while the next line's own "m" wins over it.
    b.line(saleId, {.itemId = cable, .qty = 1.5, .rate = 300, .taxable = 450, .cgst = 40.5, .sgst = 40.5});
    b.line(saleId, {.itemId = cable, .qty = 2, .unitCode = QString("m")});
    // The total is the voucher's 531, not the sum of the two lines (531 + 118 = 649), and the
    // balance due is 531 - 100 = 431.
    EXPECT_EQ(testsupport::awaitFuture(b.service().invoiceText(saleId)).toStdString(),
              QString("*Asha Traders*\nInvoice INV-12 · 20 May 2025\nTo: Ravi Kumar\n\nCable — 1.5 MTR = ₹531.00\n"
                      "Cable — 2 m = ₹118.00\n\n*Total: ₹531.00*\nPaid: ₹100.00\n*Balance due: ₹431.00*\n\nUPI: "
                      "asha@upi\nCall: 9845012345\n\n- Asha Traders")
                  .toStdString());

    // A purchase is named by the number its own invoice prints ("PUR-4"; a blank sale prefix changes nothing)
    // unless it has its own number; without a party there is no "To: " line.
    b.setting("invoice_prefix", "   ");
    // With nothing owed and nothing paid, the text says "Paid in full" and has neither a "Paid:"
    // nor a balance line.
    const int64_t bill = b.voucherAt("purchase", 4, QDateTime(QDate(2025, 5, 21), QTime(9, 0)), 0, 0, std::nullopt);
    const QString text = testsupport::awaitFuture(b.service().invoiceText(bill));
    EXPECT_TRUE(text.startsWith("*Asha Traders*\nInvoice PUR-4 · 21 May 2025\n\n\n*Total: ₹0.00*\n\nPaid in full"))
        << text.toStdString();
    const int64_t own = b.voucherAt("purchase", 5, QDateTime(QDate(2025, 5, 21), QTime(9, 0)), 0, 0, {}, "active",
                                    QString("A/12 B"));
    EXPECT_TRUE(testsupport::awaitFuture(b.service().invoiceText(own)).contains("Invoice A/12 B · "));

    // No voucher has this id; the error reaches the caller through the awaited future.
    EXPECT_THROW(testsupport::awaitFuture(b.service().invoiceText(404)), InvoiceDocumentMissingError);
}

// A sale of one T-shirt in three variants reads as three different lines, as the invoice prints them.
TEST(ShareService, InvoiceTextNamesEachLinesColourAndSize)
{
    ShareBooks b;
    const int64_t tee = b.item("Cotton T-shirt");
    const int64_t saleId = b.voucherAt("sale", 14, QDateTime(QDate(2025, 5, 22), QTime(9, 0)), 590, 590, std::nullopt);
    b.line(saleId, {.itemId = tee, .qty = 3, .variantId = b.variant(tee, QString("Red"), QString("M"))});
    b.line(saleId, {.itemId = tee, .qty = 1, .variantId = b.variant(tee, QString("Red"), QString("L"))});
    // A variant with no colour shows its size alone, without the slash, and the line after it,
    // with no variant, gets no brackets.
    b.line(saleId, {.itemId = tee, .qty = 1, .variantId = b.variant(tee, std::nullopt, QString("XL"))});
    b.line(saleId, {.itemId = tee, .qty = 0.125, .unitCode = QString("KG")});
    const QString text = testsupport::awaitFuture(b.service().invoiceText(saleId));
    EXPECT_TRUE(text.contains("\n\nCotton T-shirt (Red / M) — 3 PCS = ₹118.00\n"
                              "Cotton T-shirt (Red / L) — 1 PCS = ₹118.00\n"
                              "Cotton T-shirt (XL) — 1 PCS = ₹118.00\n"
                              "Cotton T-shirt — 0.125 KG = ₹118.00\n\n"))
        << text.toStdString();
}

TEST(ShareService, StatementOfTheLastYearListsCancelledButLeavesThemOutOfTheBalance)
{
    ShareBooks b;
    b.setting("payment_in_prefix", "REC"); // the statement uses each type's default prefix
    const int64_t ravi = b.party("Ravi Kumar");
    const auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); };
    // Although too old for a row, this sale still counts in the balance: 999 + 1000 - 400 = 1599.
    // The cancelled 300 is the reverse, listed but not counted.
    b.voucherAt("sale", 1, day(2024, 5, 31), 999, 0, ravi);                    // before the year: left out of the rows
    b.voucherAt("sale", 7, day(2025, 1, 5), 1000, 0, ravi);
    b.voucherAt("sale", 8, day(2025, 2, 5), 300, 0, ravi, "cancelled");
    b.voucherAt("payment_in", 3, day(2025, 3, 5), 400, 0, ravi);
    const QString text = testsupport::awaitFuture(b.service().statementText(ravi));
    EXPECT_EQ(text.toStdString(),
              QString("*Asha Traders*\nStatement for Ravi Kumar\n01 Jun 2024 to 01 Jun 2025\n\n"
                      "05 Jan 2025 · INV-7 · +₹1,000.00\n05 Feb 2025 · INV-8 · +₹300.00\n"
                      "05 Mar 2025 · Payment In #3 · -₹400.00\n\n*Balance payable by you: ₹1,599.00*\n\n"
                      "- Asha Traders")
                  .toStdString());
}

TEST(ShareService, CanReachWithTheCompanyCallingCode)
{
    ShareBooks b;
    EXPECT_FALSE(b.service().canReach(QString("12345"))); // 9112345: seven digits
    EXPECT_EQ(b.service().callingCode(), QString("91"));
    // The spaces around the code are trimmed. The longer code also lets the same five-digit number
    // through, since the length is judged with the code in front.
    b.setting("country_code", " 971 ");
    EXPECT_TRUE(b.service().canReach(QString("50 123 4567")));
    EXPECT_TRUE(b.service().canReach(QString("12345"))); // 97112345: eight digits
    EXPECT_EQ(b.service().callingCode(), QString("971"));
    // A blank setting counts as not set, so the code falls back to 91.
    b.setting("country_code", "  ");
    EXPECT_EQ(b.service().callingCode(), QString("91"));
}

} // namespace

} // namespace share_service_test
