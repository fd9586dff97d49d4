// A company saved with a blank business name and a blank invoice prefix, whose sale was stored before the
// document number was: every paper and text of the sale names the same seller and prints the same number.

#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/vouchers/printer_queries_worker.h"
#include "services/export/export_service.h"
#include "services/export/gst_workbooks.h"
#include "services/export/report_workbooks.h"
#include "services/export/workbook_grid.h"
#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"
#include "services/ledger/ledger_pdf.h"
#include "services/share/party_messages_worker.h"

#include <gtest/gtest.h>

namespace paper_identity_test {

using testsupport::InvoiceBooks;
using testsupport::PdfProbe;

namespace {

// The ledger, the GST reports and both workbooks share this one period. The test gives the sale no
// date of its own, so the date that books.voucher sets has to fall inside it, or the lists
// asserted below to hold one row would come back empty.
const QDateTime kFrom(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kTo(QDate(2025, 5, 1), QTime(0, 0));

// Puts the rows of every sheet into one text, one row to a line, so that a single contains() finds
// a word on whichever sheet it stands. A phrase split over two rows would not match.
QString _joined(const Workbook &workbook)
{
    QStringList rows;
    for (const workbookgrid::SheetLines &sheet : workbookgrid::lines(workbook))
        rows += sheet.rows;
    return rows.join(QLatin1Char('\n'));
}

// One sale is stored and then read through each output in turn: invoice, ledger, thermal ticket,
// messages, GST reports and workbooks. They are all compared with the same two strings, so an
// output that works out the name or number in its own way fails here.
TEST(PaperIdentity, EveryPaperOfABlankProfileNamesTheSameSellerAndNumber)
{
    InvoiceBooks books;
    books.run([&](sql::Executor &ex) { ensureAccountingReady(ex, books.db()); });
    // Spaces rather than empty strings, so a fallback that tests only for emptiness would print
    // the spaces and fail. Both settings must count as unset and give way to the defaults expected
    // below.
    books.setting("business_name", "  ");
    books.setting("invoice_prefix", " ");
    PartiesChanges p;
    // The buyer's GSTIN makes this a sale to a registered business, which is why the report below
    // is expected to hold it under b2b.
    p.gstin = QStringLiteral("29PQRST6789K1ZS");
    p.stateCode = QStringLiteral("29");
    const int64_t party = books.party("Ravi Stores", p);
    VouchersChanges v;
    v.partyId = party;
    // Header and line agree: 10 at 100 is 1000 taxable, 90 + 90 is 180 tax, and together they make
    // 1180.
    v.subtotal = 1000.0;
    v.taxAmount = 180.0;
    v.total = 1180.0;
    const int64_t sale = books.voucher("sale", v);
    books.line(sale, {.itemId = books.item("Shirt"), .qty = 10, .rate = 100, .taxable = 1000, .cgst = 90, .sgst = 90});
    books.run([&](sql::Executor &ex) {
        // Posting comes first and the clearing second, so a number that posting may have stored is
        // gone as well, and each reader has to work it out from the voucher. The update needs no
        // WHERE because this test makes just one voucher.
        postVoucher(ex, books.db(), sale);
        // Stored before the document number was.
        ex.execute("UPDATE vouchers SET doc_no = NULL");
    });
    const SettingsMap settings = books.settings();
    const QString seller = QStringLiteral("My Business");
    const QString number = QStringLiteral("INV-1");

    const QString invoice = PdfProbe(books.pdf(sale)).flatText();
    EXPECT_TRUE(invoice.contains(seller) && invoice.contains(number)) << invoice.toStdString();

    const AccountLedger ledger = books.run([&](sql::Executor &ex) { return partyLedger(ex, books.db(), party, kFrom, kTo); });
    const QString ledgerPdf = PdfProbe(renderLedgerPdf(LedgerLetterhead::fromSettings(settings), ledger,
                                                       QStringLiteral("Ravi Stores"), std::nullopt, {}, kFrom, kTo))
                                  .flatText();
    // Looks for "Sale INV-1" as one phrase, so the number must stand right behind the voucher type
    // in the ledger.
    EXPECT_TRUE(ledgerPdf.contains(seller) && ledgerPdf.contains(QStringLiteral("Sale ") + number))
        << ledgerPdf.toStdString();

    const QByteArray ticket =
        books.run([&](sql::Executor &ex) { return buildThermalTicket(ex, books.db(), settings, sale, 80); });
    // The ticket is raw bytes, so the expected texts are turned into bytes too. Both are plain
    // ASCII, which Latin-1 leaves unchanged.
    EXPECT_TRUE(ticket.contains(seller.toLatin1()) && ticket.contains(number.toLatin1()));

    const QString message = books.run([&](sql::Executor &ex) { return invoiceText(ex, books.db(), settings, sale); });
    EXPECT_TRUE(message.contains(seller) && message.contains(number)) << message.toStdString();
    // The reminder is given the party and not the sale, so it has to find the bill and number it
    // by itself.
    const QString reminder = books.run([&](sql::Executor &ex) { return reminderText(ex, books.db(), settings, party); });
    EXPECT_TRUE(reminder.contains(seller) && reminder.contains(number)) << reminder.toStdString();

    const gst_returns::Gstr1Report gstr1 =
        books.run([&](sql::Executor &ex) { return gst_returns::gstr1(ex, books.db(), kFrom, kTo); });
    // ASSERT stops the test here when the size is wrong, since indexing an empty list on the next
    // lines would be undefined behaviour.
    ASSERT_EQ(gstr1.docs.size(), size_t(1));
    EXPECT_EQ(gstr1.docs[0].fromNo, number);
    EXPECT_EQ(gstr1.docs[0].toNo, number);
    ASSERT_EQ(gstr1.b2b.size(), size_t(1));
    EXPECT_EQ(gstr1.b2b[0].invoiceNo, number);
    const auto issued =
        books.run([&](sql::Executor &ex) { return gst_returns::documentSummary(ex, books.db(), kFrom, kTo); });
    ASSERT_EQ(issued.size(), size_t(1));
    EXPECT_EQ(issued[0].fromNo, number);
    const auto registered = books.run(
        [&](sql::Executor &ex) { return gst_returns::salesRegister(ex, books.db(), kFrom, kTo, "sale", kTo); });
    ASSERT_EQ(registered.size(), size_t(1));
    EXPECT_EQ(registered[0].reference, number);

    const QString business = exportBusinessName(settings);
    EXPECT_EQ(business, seller);
    // The workbooks are handed the finished reports and the business name, which is why that name
    // is checked first. The loop then shows that both values reach the cells.
    for (const Workbook &workbook : {ledgerWorkbook(ledger, business, kFrom, kTo),
                                     gstr1Workbook(gstr1, business, settings.value(QStringLiteral("gstin")))}) {
        const QString cells = _joined(workbook);
        EXPECT_TRUE(cells.contains(seller) && cells.contains(number)) << cells.toStdString();
    }
}

} // namespace

} // namespace paper_identity_test
