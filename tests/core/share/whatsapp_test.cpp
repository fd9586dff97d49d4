/*
 * Covers the path of a message from its text to its sending. The template functions build whole
 * texts for invoices, statements and reminders, toWhatsAppNumber normalises the phone, and
 * WhatsAppSender tries a chat link first and the share sheet second. The launcher and the share
 * sheet are recording doubles with switches, so a test can make either step fail and then look at
 * what was passed on. The texts are compared character by character, blank lines included.
 */
#include "core/share/message_templates.h"
#include "core/share/whatsapp.h"

#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"

#include <gtest/gtest.h>

namespace whatsapp_test {

namespace {

TEST(WhatsAppNumber, NationalAndInternationalForms)
{
    // A leading + or 00 marks a number that already has its country code, and so does one starting
    // with the default code at full length: 919876543210 is not given a second 91. Otherwise one
    // leading 0 is dropped and the code is put in front. Numbers with too few or too many digits
    // give nothing, as 7 and 16 digits do here. An empty default code gives nothing even for a
    // number written with +.
    const struct
    {
        std::optional<QString> phone;
        const char *code;
        std::optional<QString> number;
    } cases[] = {
        {QString("98765 43210"), "91", QString("919876543210")},
        {QString("098765-43210"), "91", QString("919876543210")},
        {QString("+91 98765 43210"), "91", QString("919876543210")},
        {QString("0091 9876543210"), "91", QString("919876543210")},
        {QString("+1 (202) 555-1234"), "91", QString("12025551234")},
        {QString("919876543210"), "91", QString("919876543210")},
        {QString("50 123 4567"), "971", QString("971501234567")},
        {QString("12345"), "91", std::nullopt},
        {QString("0000"), "91", std::nullopt},
        {QString("+1234567"), "91", std::nullopt},
        {QString("1234567890123456"), "91", std::nullopt},
        {QString("+91 98765 43210"), "", std::nullopt},
        {QString("   "), "91", std::nullopt},
        {std::nullopt, "91", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.value_or("(none)").toStdString());
        EXPECT_EQ(toWhatsAppNumber(c.phone, QString::fromLatin1(c.code)), c.number);
    }
}

TEST(WhatsAppSend, LinkThenShareSheetThenFailure)
{
    testsupport::RecordingUrlLauncher launcher;
    testsupport::RecordingShareSheet share;
    // The sender works on the two doubles themselves, so switches changed later in the test affect
    // its next call.
    const WhatsAppSender sender(launcher, share);
    // The newline, the blanks and the rupee sign must be percent-encoded as UTF-8 for the text to
    // arrive whole; brackets may stay.
    EXPECT_EQ(sender.sendText("Hi\nTotal ₹5 (ok)", QString("98765 43210"), "91"),
              SendOutcome::openedChat);
    EXPECT_EQ(launcher.urls.back().toString(QUrl::FullyEncoded),
              QString("https://wa.me/919876543210?text=Hi%0ATotal%20%E2%82%B95%20(ok)"));
    // Without a number the link lets the user pick the chat. The & and = in the text are encoded,
    // or they would start a second parameter and cut the message short.
    EXPECT_EQ(sender.sendText("&text=x", std::nullopt, "91"), SendOutcome::openedPicker);
    EXPECT_EQ(launcher.urls.back().toString(QUrl::FullyEncoded), QString("https://wa.me/?text=%26text%3Dx"));
    // Stays false for the rest of the test, so the last send fails at both steps.
    launcher.opens = false;
    EXPECT_EQ(sender.sendText("Hi", QString("98765 43210"), "91"), SendOutcome::sharedInstead);
    EXPECT_EQ(share.texts, QStringList{"Hi"});
    share.cancel = true; // the share sheet could not take the text
    EXPECT_EQ(sender.sendText("Hi", QString("98765 43210"), "91"), SendOutcome::failed);
    EXPECT_EQ(sendOutcomeMessage(SendOutcome::failed), QString("Could not open WhatsApp or the share sheet"));
    // An opened chat gives an empty message, as there is nothing to report to the user.
    EXPECT_TRUE(sendOutcomeMessage(SendOutcome::openedChat).isEmpty());
}

TEST(WhatsAppSend, OtherCallingCodeFormsTheLinkWithItsNumber)
{
    testsupport::RecordingUrlLauncher launcher;
    testsupport::RecordingShareSheet share;
    EXPECT_EQ(WhatsAppSender(launcher, share).sendText("Hi", QString("50 123 4567"), "971"), SendOutcome::openedChat);
    EXPECT_EQ(launcher.urls.back().toString(QUrl::FullyEncoded), QString("https://wa.me/971501234567?text=Hi"));
}

TEST(WhatsAppSend, SharePdfReportsWhetherTheFileWentOut)
{
    testsupport::RecordingUrlLauncher launcher;
    testsupport::RecordingShareSheet share;
    const WhatsAppSender sender(launcher, share);
    EXPECT_TRUE(sender.sharePdf("%PDF", "invoice_INV-12.pdf", "Invoice INV-12"));
    EXPECT_EQ(share.files.back().fileName, QString("invoice_INV-12.pdf"));
    share.cancel = true;
    EXPECT_FALSE(sender.sharePdf("%PDF", "a.pdf", "s"));
    share.failure = "disk full"; // thrown by the sheet, reported as no
    EXPECT_FALSE(sender.sharePdf("%PDF", "a.pdf", "s"));
}

// Letters, digits, hyphen and underscore of plain ASCII stay, and each other UTF-16 unit becomes
// one hyphen. The six characters before x give six hyphens, and the Hindi word counts as three
// units because its vowel sign is one of them. Dots are replaced too, so the only dot left is that
// of the extension.
TEST(WhatsAppSend, InvoicePdfNameKeepsOnlySafeCharacters)
{
    EXPECT_EQ(invoicePdfNameFor("INV-12"), QString("invoice_INV-12.pdf"));
    EXPECT_EQ(invoicePdfNameFor("A/12 B"), QString("invoice_A-12-B.pdf"));
    EXPECT_EQ(invoicePdfNameFor("../..\\x:y_1"), QString("invoice_------x-y_1.pdf"));
    EXPECT_EQ(invoicePdfNameFor("बिल/7"), QString("invoice_----7.pdf"));
}

TEST(InvoiceMessage, WholeTextsByPartyPaymentAndPayTo)
{
    const QDateTime date(QDate(2025, 1, 5), QTime(18, 30));
    // The two amounts add up to the 12950 passed as the total for each case. Quantities are
    // grouped and keep only the decimals they need: 1,250 and 1.5.
    const std::vector<LineText> lines = {{"Cable", 1.5, "m", 450}, {"Switch", 1250, "pcs", 12500}};
    const QString items = "Cable — 1.5 m = ₹450.00\nSwitch — 1,250 pcs = ₹12,500.00\n";
    const struct
    {
        const char *what;
        std::optional<QString> party, phone, upi;
        // A balance of 0.004 is below half a paisa and reads as paid in full, which also leaves
        // out the UPI and phone lines. With nothing paid, the Paid line is left out.
        double balance, paid;
        QString text;
    } cases[] = {
        {"cash sale, paid in full, pay-to set but not written", std::nullopt, QString("98200 00000"), QString("shop@upi"),
         0.004, 12950,
         "*Sharma Traders*\nInvoice INV-12 · 05 Jan 2025\n\n" + items +
             "\n*Total: ₹12,950.00*\nPaid: ₹12,950.00\n\nPaid in full — thank you!\n\n- Sharma Traders"},
        {"balance with UPI and phone", QString(" Ravi "), QString(" 98200 00000 "), QString("shop@upi"), 950, 12000,
         "*Sharma Traders*\nInvoice INV-12 · 05 Jan 2025\nTo: Ravi\n\n" + items +
             "\n*Total: ₹12,950.00*\nPaid: ₹12,000.00\n*Balance due: ₹950.00*\n\nUPI: shop@upi\nCall: 98200 00000"
             "\n\n- Sharma Traders"},
        {"balance, nothing paid, no pay-to, blank party", QString("  "), QString(" "), std::nullopt, 12950, 0,
         "*Sharma Traders*\nInvoice INV-12 · 05 Jan 2025\n\n" + items +
             "\n*Total: ₹12,950.00*\n*Balance due: ₹12,950.00*\n\n\n- Sharma Traders"},
        {"balance with the phone only", QString("Ravi"), QString("98200 00000"), std::nullopt, 12950, 0,
         "*Sharma Traders*\nInvoice INV-12 · 05 Jan 2025\nTo: Ravi\n\n" + items +
             "\n*Total: ₹12,950.00*\n*Balance due: ₹12,950.00*\n\nCall: 98200 00000\n\n- Sharma Traders"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(invoiceMessage("Sharma Traders", c.phone, date, "INV-12", lines, c.party, c.balance, c.paid, 12950, c.upi)
                      .toStdString(),
                  c.text.toStdString())
            << c.what;
}

TEST(PartyMessages, StatementListsAtMost25RowsAndReadsTheBalance)
{
    const QDateTime from(QDate(2024, 6, 1), QTime(10, 0)), to(QDate(2025, 6, 1), QTime(10, 0));
    std::vector<StatementRow> rows;
    // Thirty rows against a limit of 25: INV-0 to INV-24 are listed, and the closing line counts
    // the other 5. Rows with the flag set get a plus sign, the others a minus.
    for (int i = 0; i < 30; ++i)
        rows.push_back({from.addDays(i), QStringLiteral("INV-%1").arg(i), 100, i % 2 == 0});
    const QString text = statementMessage("Sharma Traders", from, " Ravi ", rows, to, 250);
    EXPECT_TRUE(text.startsWith("*Sharma Traders*\nStatement for Ravi\n01 Jun 2024 to 01 Jun 2025\n\n"
                                "01 Jun 2024 · INV-0 · +₹100.00\n02 Jun 2024 · INV-1 · -₹100.00\n"));
    EXPECT_TRUE(text.contains("INV-24"));
    EXPECT_FALSE(text.contains("INV-25"));
    EXPECT_TRUE(text.endsWith("\n... and 5 more (ask us for the full PDF)\n\n*Balance payable by you: ₹250.00*\n\n- Sharma Traders"));
    // Exactly at the limit, where the line about further rows must not appear.
    rows.resize(25);
    EXPECT_FALSE(statementMessage("B", from, "P", rows, to, 0).contains("... and"));
    // The sign decides the sentence: above zero the customer owes, below zero it is an advance,
    // shown without the minus. Amounts under half a paisa on either side count as settled.
    const struct
    {
        double balance;
        const char *closing;
    } closings[] = {{0.004, "*Account settled — nothing pending.*"},
                    {-0.004, "*Account settled — nothing pending.*"},
                    {-250, "*Advance in your favour: ₹250.00*"}};
    for (const auto &c : closings)
        EXPECT_TRUE(statementMessage("B", from, "P", {}, to, c.balance)
                        .endsWith(QString::fromUtf8(c.closing) + "\n\n- B"))
            << c.balance;
    EXPECT_TRUE(statementMessage("B", from, "P", {}, to, 0).contains("\n\nNo transactions in this period.\n\n"));
}

TEST(PartyMessages, ReminderWithAndWithoutBillsAndPayTo)
{
    // With no bills and no way to pay, both blocks are left out, but the blank line between them
    // stays, hence the three newlines after the amount.
    const QString bare = reminderMessage("Sharma Traders", std::nullopt, "Ravi", {}, std::nullopt, 250);
    EXPECT_EQ(bare, QString("Dear Ravi,\n\nThis is a gentle reminder from *Sharma Traders*.\n\n*Amount pending: "
                            "₹250.00*\n\n\nPlease ignore this message if you have already paid.\n\n- Sharma Traders"));
    // The bill's flag is set, yet its amount carries no plus sign, unlike in a statement. The
    // phone is trimmed, and the UPI line comes before it.
    const QString full =
        reminderMessage("S", QString(" 98200 00000 "), "Ravi", {{QDateTime(QDate(2025, 1, 5), QTime(9, 0)), "INV-7", 600, true}},
                        QString("shop@upi"), 600);
    EXPECT_TRUE(full.contains("*Amount pending: ₹600.00*\n\nPending bills:\n05 Jan 2025 · INV-7 · ₹600.00\n\nUPI: "
                              "shop@upi\nCall: 98200 00000\n\nPlease ignore"))
        << full.toStdString();
}

} // namespace

} // namespace whatsapp_test
