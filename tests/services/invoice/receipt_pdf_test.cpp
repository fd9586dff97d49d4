/*
 * Checks receipts and payment vouchers at two levels: the fields loaded from the books, and the
 * printed PDF. ReceiptBooks sets up two accounts and a party, and its money() stores a voucher
 * whose id then goes either to receipt(), for the fields, or to buildReceiptPdf, whose future is
 * awaited and whose bytes are read through PdfProbe. Each test builds its own books, so voucher
 * numbers can repeat from test to test, while settings changed within a test affect the documents
 * loaded after the change.
 */
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "services/invoice/receipt_pdf_worker.h"
#include "support/await_future.h"

#include "invoice_books.h"
#include "pdf_probe.h"

#include <gtest/gtest.h>

namespace receipt_pdf_test {

namespace {

using testsupport::InvoiceBooks;

struct ReceiptBooks : InvoiceBooks
{
    // The base class is complete before this body runs, so run(), db() and party() can be used
    // here. The ids stay 0 until then.
    ReceiptBooks()
    {
        bank = run([&](sql::Executor &ex) {
            return db().accounts().insert(ex, AccountsChanges::insert("1010", "HDFC Current", "asset"));
        });
        rent = run([&](sql::Executor &ex) {
            return db().accounts().insert(ex, AccountsChanges::insert("5100", "Shop Rent", "expense"));
        });
        ravi = party("Ravi Kumar");
    }
    // Reads the settings anew on each call, so a test can change one and load the same voucher
    // again to see the effect.
    ReceiptDocument receipt(int64_t voucherId)
    {
        const SettingsMap map = settings();
        return run([&](sql::Executor &ex) { return loadReceiptDocument(ex, db(), map, voucherId); });
    }
    // Inserts the voucher row directly, without posting it. The date is fixed, and the PDF test
    // relies on it when it looks for "05 Apr 2025". The account in accountId is what the money was
    // for, while through is the account it moved through.
    int64_t money(const QString &type, int64_t number, double total, std::optional<int64_t> partyId,
                  std::optional<int64_t> accountId, std::optional<int64_t> through = std::nullopt,
                  std::optional<QString> notes = std::nullopt)
    {
        VouchersChanges c = VouchersChanges::insert(type, number, QDateTime(QDate(2025, 4, 5), QTime(11, 0)), total);
        c.partyId = partyId;
        c.accountId = accountId;
        c.paymentAccountId = through;
        c.notes = std::move(notes);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    int64_t bank = 0, rent = 0, ravi = 0;
};

// The first row names the party, failing that the account, failing that "Cash". The account gets a
// row of its own only when the party has taken the first: RCPT-3 has both and shows "Shop Rent" as
// account, while RCPT-4 has no party, so "Shop Rent" moves up and account stays empty.
TEST(ReceiptDocument, WordsNumbersAndRowsByTypeAndWhatTheVoucherNames)
{
    ReceiptBooks b;
    // Set to values that must not show up: the cases below still expect RCPT-3 and EXP-7, not
    // REC-3 or XP-7.
    b.setting("payment_in_prefix", "REC");
    b.setting("expense_prefix", "XP");
    // Only payment_in and income read as receipts. The production case shows that a type outside
    // the four money types is titled and numbered like an expense, here EXP-9.
    const struct
    {
        const char *type;
        int64_t number;
        bool withParty, withAccount;
        const char *title, *label, *printed, *first;
        std::optional<QString> account;
    } cases[] = {
        {"payment_in", 3, true, true, "RECEIPT", "Received from", "RCPT-3", "Ravi Kumar", QString("Shop Rent")},
        {"payment_in", 4, false, true, "RECEIPT", "Received from", "RCPT-4", "Shop Rent", std::nullopt},
        {"payment_in", 5, false, false, "RECEIPT", "Received from", "RCPT-5", "Cash", std::nullopt},
        {"income", 7, false, false, "RECEIPT", "Received from", "INC-7", "Cash", std::nullopt},
        {"payment_out", 2, true, false, "PAYMENT VOUCHER", "Paid to", "PAY-2", "Ravi Kumar", std::nullopt},
        {"expense", 7, false, true, "PAYMENT VOUCHER", "Paid to", "EXP-7", "Shop Rent", std::nullopt},
        {"production", 9, false, false, "PAYMENT VOUCHER", "Paid to", "EXP-9", "Cash", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printed);
        // Every case goes through the bank, so the last check of the loop holds whatever the type
        // and whoever is named.
        const ReceiptDocument r = b.receipt(b.money(c.type, c.number, 100, c.withParty ? std::optional(b.ravi) : std::nullopt,
                                                    c.withAccount ? std::optional(b.rent) : std::nullopt, b.bank));
        EXPECT_EQ(r.title, QString(c.title));
        EXPECT_EQ(r.partyLabel, QString(c.label));
        EXPECT_EQ(r.number, QString(c.printed));
        EXPECT_EQ(r.partyValue, QString(c.first));
        EXPECT_EQ(r.account, c.account);
        EXPECT_EQ(r.through, std::optional<QString>("HDFC Current"));
    }
}

TEST(ReceiptDocument, NotesBusinessNameAndMissingVoucher)
{
    ReceiptBooks b;
    // Names no party, account or bank, and its notes are only spaces, so each optional field must
    // come back empty and the first row falls to "Cash".
    const int64_t orphan = b.money("payment_in", 1, 50, std::nullopt, std::nullopt, std::nullopt, QString("   "));
    ReceiptDocument r = b.receipt(orphan);
    EXPECT_EQ(r.partyValue, QString("Cash"));
    EXPECT_FALSE(r.through);
    EXPECT_FALSE(r.account);
    EXPECT_FALSE(r.towards); // notes of spaces only
    EXPECT_EQ(r.businessName, QString("Asha Traders"));
    // Spaces around real notes are trimmed, those between the words stay.
    EXPECT_EQ(b.receipt(b.money("payment_in", 2, 50, std::nullopt, std::nullopt, std::nullopt, QString("  Advance for May "))).towards,
              std::optional<QString>("Advance for May"));

    // The same voucher is loaded again after each change, which shows that the name comes from the
    // settings at loading time. A blank value and a removed one give the same default.
    b.setting("business_name", " ");
    EXPECT_EQ(b.receipt(orphan).businessName, QString("My Business"));
    b.removeSetting("business_name");
    EXPECT_EQ(b.receipt(orphan).businessName, QString("My Business"));

    // No voucher has this id. The second check makes sure that the error also travels through the
    // future of the PDF build and keeps its type.
    EXPECT_THROW(b.receipt(404), InvoiceDocumentMissingError);
    EXPECT_THROW(testsupport::awaitFuture(buildReceiptPdf(b.db(), b.settings(), 404)), InvoiceDocumentMissingError);
}

TEST(ReceiptPdf, OnePageOfA5LandscapeWithEveryRow)
{
    ReceiptBooks b;
    const int64_t id = b.money("payment_in", 3, 123456.78, b.ravi, b.rent, b.bank, QString("Bill INV-12"));
    const testsupport::PdfProbe probe(testsupport::awaitFuture(buildReceiptPdf(b.db(), b.settings(), id), 60000));
    EXPECT_EQ(probe.pages(), 1);
    // A5 on its side is 210 by 148 mm; at 72 points to 25.4 mm that makes 595.28 by 419.53.
    EXPECT_NEAR(probe.pageSize().width(), 595.28, 0.5);
    EXPECT_NEAR(probe.pageSize().height(), 419.53, 0.5);
    // Flat text closes the gap between a label and its value, so "Through HDFC Current" matches as
    // one phrase. The amount is large enough to show Indian grouping, 1,23,456.78.
    const QString text = probe.flatText();
    for (const char *phrase :
         {"Asha Traders", "RECEIPT", "RCPT-3", "05 Apr 2025", "12 MG Road, Bengaluru", "Ph: 9845012345",
          "GSTIN: 29ABCDE1234F1ZW", "Received from Ravi Kumar", "Amount Rs. 1,23,456.78", "In words",
          "Through HDFC Current", "Account Shop Rent", "Towards Bill INV-12",
          "This is a computer-generated receipt.", "Authorised signatory"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\n" << text.toStdString();
    // The footer sits at the bottom of the page, under everything else.
    const QString laid = probe.text();
    // indexOf gives -1 for a missing text, so this comparison means something only because the
    // loop above has already looked for both phrases.
    EXPECT_GT(laid.indexOf("Authorised signatory"), laid.indexOf("Towards"));
    EXPECT_EQ(receiptPdfFileName(id), QString("receipt_%1.pdf").arg(id));
}

TEST(ReceiptPdf, SmallAmountsAndLongNotes)
{
    ReceiptBooks b;
    const int64_t small = b.money("expense", 7, 1234.5, std::nullopt, std::nullopt);
    const QString text = testsupport::PdfProbe(testsupport::awaitFuture(buildReceiptPdf(b.db(), b.settings(), small), 60000)).flatText();
    EXPECT_TRUE(text.contains("Rs. 1,234.50")) << text.toStdString();
    // A title set with wide letter spacing may be extracted with a blank between its letters, so
    // either form passes.
    EXPECT_TRUE(text.contains("PAYMENT VOUCHER") || text.contains("P A Y M E N T")) << text.toStdString();
    EXPECT_FALSE(text.contains("Towards"));
    // Notes of several lines push the footer down but keep it on the page.
    QStringList words;
    // The words run from note0 to note119, so finding the last one shows that the notes were not
    // cut short.
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("note%1").arg(i);
    const int64_t wordy = b.money("expense", 8, 10, std::nullopt, std::nullopt, std::nullopt, words.join(' '));
    const testsupport::PdfProbe probe(testsupport::awaitFuture(buildReceiptPdf(b.db(), b.settings(), wordy), 60000));
    EXPECT_EQ(probe.pages(), 1);
    const QString all = probe.flatText();
    EXPECT_TRUE(all.contains("note119"));
    EXPECT_TRUE(all.contains("Authorised signatory"));
}

} // namespace

TEST(ReceiptPdf, ACancelledVoucherSaysSoWithItsReason)
{
    ReceiptBooks b;
    const int64_t id = b.money("payment_in", 3, 500, b.ravi, b.rent, b.bank, QString("Bill INV-12"));
    // money() sets no status, so the cancellation is written by SQL. It is awaited before the PDF
    // is built, so that the build reads the changed row.
    testsupport::awaitFuture(b.db().run([id](sql::Executor &ex) {
        return ex.execute("UPDATE vouchers SET status = 'cancelled', cancel_reason = 'Entered twice' WHERE id = ?",
                          {id});
    }));
    const QString text =
        testsupport::PdfProbe(testsupport::awaitFuture(buildReceiptPdf(b.db(), b.settings(), id), 60000)).flatText();
    EXPECT_TRUE(text.contains("CANCELLED — Entered twice")) << text.toStdString();
    // A cancelled voucher keeps its ordinary rows beside the notice.
    EXPECT_TRUE(text.contains("Received from Ravi Kumar")) << text.toStdString();
}

} // namespace receipt_pdf_test
