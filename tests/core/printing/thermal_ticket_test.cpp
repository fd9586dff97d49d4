/*
 * Builds vouchers in memory, turns them into printer bytes with thermalTicketBytes and reads those
 * bytes back in one of two forms. The listing form is a sequence of entries such as text and
 * position, from which _texts keeps just the printed strings; the paper form lays the same bytes
 * out in columns, so wrapping and widths can be compared. Many tests take a fresh copy from _sale
 * and change only the fields they are about, so a new default there shifts expectations in several
 * places at once. Width is an explicit argument for a voucher, while the stored setting is read
 * separately by paperWidthFromSettings.
 */
#include "core/printing/thermal_ticket.h"
#include "support/ticket_listing.h"

#include <gtest/gtest.h>

namespace thermal_ticket_test {

using testsupport::ticketListing;

namespace {

// Holds no address and no paper width, so a test that needs either has to add the key or use
// another map.
const SettingsMap _shop{{"business_name", "Asha Traders"}};

// The figures agree with each other: 3 x 100 = 300, plus 54 tax = 354. The amount paid, the
// round-off and the notes keep their defaults, which is why a plain sale is expected to print no
// Received, Balance or Round off row.
TicketVoucher _sale()
{
    TicketVoucher v;
    v.type = "sale";
    v.number = 7;
    v.printedNumber = QStringLiteral("INV-7");
    v.date = QDateTime(QDate(2025, 4, 5), QTime(11, 30));
    v.partyName = QStringLiteral("Ravi Kumar");
    v.lines.push_back({3, 100, 354, QStringLiteral("PCS"), TicketItem{"Kurta", QStringLiteral("K-01"), "PCS"}});
    v.subtotal = 300;
    v.taxAmount = 54;
    v.total = 354;
    return v;
}

// Returns the strings in print order, without the commands between them. A string wrapped by the
// encoder comes back as several elements, and QStringList::contains compares whole elements, so
// expectations have to match one printed piece exactly, leading blanks included.
QStringList _texts(const QByteArray &bytes)
{
    QStringList texts;
    for (const QString &line : ticketListing(bytes)) {
        // The prefix is 6 characters and the closing quote is 1, hence mid(6, size - 7): the entry
        // text "Cash" has 11 characters, so 4 are kept from index 6.
        if (line.startsWith(QLatin1String("text \"")))
            texts.append(line.mid(6, line.size() - 7));
    }
    return texts;
}

QStringList _texts(const TicketVoucher &v, const SettingsMap &settings = _shop, int width = 58)
{
    return _texts(thermalTicketBytes(v, settings, width));
}

} // namespace

TEST(ThermalTicket, TestTicketMatchesItsGoldenOnBothPapers)
{
    // The test ticket has no row, so both papers give the same bytes.
    testsupport::expectGoldenTicket(thermalTestTicketBytes(_shop), "test_ticket");
    // The same golden name is used again on purpose: if the test ticket ever gains a row laid out
    // by width, this second comparison fails.
    SettingsMap wide = _shop;
    wide.insert("thermal_paper_width", "80");
    testsupport::expectGoldenTicket(thermalTestTicketBytes(wide), "test_ticket");
    // Without any settings the heading falls back to a fixed name, and it must be the first text
    // printed.
    EXPECT_EQ(_texts(thermalTestTicketBytes({})).first(), QStringLiteral("My Business"));
}

// Width 80 alone selects the wide layout. Zero, 76 and 112 all get the 58 mm rule of 32 hyphens,
// so an odd width still prints a narrow ticket instead of failing.
TEST(ThermalTicket, PaperWidthChoosesRulesAndGeometry)
{
    struct Case
    {
        int width;
        int hyphens;
        QString totalPosition; // the right-aligned "354.00" of the Subtotal row
    };
    for (const Case &c : {Case{80, 42, "position 498"}, Case{58, 32, "position 306"}, Case{0, 32, "position 306"},
                          Case{76, 32, "position 306"}, Case{112, 32, "position 306"}}) {
        TicketVoucher v = _sale();
        // _sale has a subtotal of 300; it is raised so that the row shows the 354.00 the expected
        // positions belong to.
        v.subtotal = 354;
        const QByteArray bytes = thermalTicketBytes(v, _shop, c.width);
        EXPECT_TRUE(_texts(bytes).contains(QString(c.hyphens, QLatin1Char('-')))) << c.width;
        // Looks for the other paper's rule. The match is on a whole element, so a 42-hyphen rule
        // does not count as containing the 32-hyphen one.
        EXPECT_FALSE(_texts(bytes).contains(QString(c.hyphens == 42 ? 32 : 42, QLatin1Char('-')))) << c.width;
        const QStringList listing = ticketListing(bytes);
        const qsizetype subtotal = listing.indexOf("text \"Subtotal\"");
        // indexOf gives -1 when the label is missing. ASSERT leaves the test here, so the lookup
        // of the entry after it is not made from a bad index.
        ASSERT_GE(subtotal, 0);
        EXPECT_EQ(listing[subtotal + 1], c.totalPosition) << c.width;
    }
    struct Stored
    {
        // No value means the key is left out of the map, which differs from a key stored as empty
        // text. Both read as 58.
        std::optional<QString> value;
        int width;
    };
    // Text that is not a whole number falls back to 58, but a whole number is returned as it is:
    // 112 stays 112 here, and it is the encoder that then lays it out as narrow paper, as the
    // first table shows.
    for (const Stored &s : {Stored{"80", 80}, Stored{"58", 58}, Stored{std::nullopt, 58}, Stored{"eighty", 58},
                            Stored{"80.5", 58}, Stored{"", 58}, Stored{"112", 112}}) {
        SettingsMap settings;
        if (s.value)
            settings.insert("thermal_paper_width", *s.value);
        EXPECT_EQ(paperWidthFromSettings(settings), s.width) << s.value.value_or("(missing)").toStdString();
    }
}

TEST(ThermalTicket, ItemLinesNameTheItemItsCodeAndUnit)
{
    TicketVoucher v = _sale();
    // The unit comes from the line, then from the item if the line's unit is missing or empty: Cap
    // prints NOS, Belt prints PCS. Without an item the name is the word Item, and with no unit
    // from either side the gap stays, giving two blanks in "  4  x 5.00". An empty item code adds
    // nothing after the name.
    v.lines = {
        {2, 50, 100, std::nullopt, TicketItem{"Cap", std::nullopt, "NOS"}},
        {1, 20, 20, QStringLiteral(""), TicketItem{"Belt", QStringLiteral(""), "PCS"}},
        {1.5, 10, 15, QStringLiteral("KG"), std::nullopt},
        {4, 5, 20, std::nullopt, std::nullopt},
    };
    const QStringList texts = _texts(v);
    for (const char *expected : {"Cap", "  2 NOS x 50.00", "Belt", "  1 PCS x 20.00", "Item", "  1.50 KG x 10.00",
                                 "  4  x 5.00"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    // The two lines without an item must each print their own name row; contains alone would pass
    // with one.
    EXPECT_EQ(texts.count("Item"), 2);
}

// The steps build on one voucher, so each block inherits the changes made above it. Zero amounts
// leave their row out, and the purchase half checks the wording that depends on the type: From
// instead of To, Paid instead of Received.
TEST(ThermalTicket, PartiesPaymentsAndZeroRows)
{
    TicketVoucher sale = _sale();
    sale.partyName.reset();
    QStringList texts = _texts(sale);
    EXPECT_TRUE(texts.contains("To: Cash"));
    EXPECT_FALSE(texts.contains("Received"));
    EXPECT_FALSE(texts.contains("Balance"));
    EXPECT_FALSE(texts.contains("Tax") && texts.contains("Round off"));
    EXPECT_TRUE(texts.contains("Tax"));
    EXPECT_FALSE(texts.contains("Round off"));

    sale.taxAmount = 0;
    // Equal to the total, so the Received row appears but no Balance row does.
    sale.amountPaid = 354;
    texts = _texts(sale);
    EXPECT_FALSE(texts.contains("Tax"));
    EXPECT_TRUE(texts.contains("Received"));
    EXPECT_FALSE(texts.contains("Balance"));

    sale.amountPaid = 353.996; // within half a paisa: paid in full
    EXPECT_FALSE(_texts(sale).contains("Balance"));

    TicketVoucher purchase = _sale();
    purchase.type = "purchase";
    purchase.partyName.reset();
    purchase.amountPaid = 100;
    // The round-off is only printed, with its sign and two decimals. It does not enter the
    // balance, which stays total minus paid: 354 - 100 = 254.00.
    purchase.roundOff = -0.4;
    texts = _texts(purchase);
    EXPECT_TRUE(texts.contains("PURCHASE BILL"));
    EXPECT_TRUE(texts.contains("From: Cash"));
    EXPECT_TRUE(texts.contains("Paid"));
    EXPECT_TRUE(texts.contains("Balance"));
    EXPECT_TRUE(texts.contains("254.00"));
    EXPECT_TRUE(texts.contains("Round off"));
    EXPECT_TRUE(texts.contains("-0.40"));
}

// Each voucher carries both number 7 and the printed number INV-7. The four bill types print the
// latter as it stands, while the payment types ignore it and join their own prefix to the number.
// The last row shows that a type with no title of its own is treated like an expense.
TEST(ThermalTicket, TitlesAndNumbers)
{
    struct Case
    {
        QString type;
        QString title;
        QString number;
    };
    const Case cases[] = {
        {"sale", "SALE INVOICE", "INV-7"},
        {"sales_return", "SALES RETURN", "INV-7"},
        {"purchase_return", "PURCHASE RETURN", "INV-7"},
        {"purchase", "PURCHASE BILL", "INV-7"},
        {"payment_in", "RECEIPT", "RCPT-7"},
        {"income", "RECEIPT", "INC-7"},
        {"payment_out", "PAYMENT VOUCHER", "PAY-7"},
        {"expense", "PAYMENT VOUCHER", "EXP-7"},
        {"journal", "PAYMENT VOUCHER", "EXP-7"},
    };
    for (const Case &c : cases) {
        TicketVoucher v = _sale();
        v.type = c.type;
        const QStringList texts = _texts(v);
        EXPECT_TRUE(texts.contains(c.title)) << c.type.toStdString();
        EXPECT_TRUE(texts.contains(c.number)) << c.type.toStdString() << " " << c.number.toStdString();
    }
}

// The name after the label is chosen in the order party, account, Cash. The voucher has no lines,
// and the amount is shown both in figures and in words.
TEST(ThermalTicket, ReceiptNamesThePartyElseTheAccountElseCash)
{
    TicketVoucher expense;
    expense.type = "expense";
    expense.number = 4;
    expense.date = QDateTime(QDate(2025, 6, 1), QTime(9, 0));
    expense.total = 1200;
    expense.accountName = QStringLiteral("Shop Rent");
    expense.notes = QStringLiteral("  June  ");
    // The account is used because no party is set yet, and the blanks around the note are dropped.
    QStringList texts = _texts(expense);
    EXPECT_TRUE(texts.contains("Paid to: Shop Rent"));
    EXPECT_TRUE(texts.contains("Rs. 1,200.00"));
    // 36 characters: wrapped at a space on 58 mm paper.
    EXPECT_TRUE(texts.contains("Rupees One Thousand Two Hundred"));
    // The full phrase has 36 characters and the paper 32 columns, so the last word becomes an
    // element of its own.
    EXPECT_TRUE(texts.contains("Only"));
    EXPECT_TRUE(texts.contains("Note: June"));

    // The account name is still set, so this proves that the party goes first. A note of blanks
    // alone must print no Note row at all.
    expense.partyName = QStringLiteral("Landlord");
    expense.notes = QStringLiteral("   ");
    texts = _texts(expense);
    EXPECT_TRUE(texts.contains("Paid to: Landlord"));
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith("Note"); }));

    // Copied from the expense, so both names have to be cleared before the fallback can show.
    TicketVoucher income = expense;
    income.type = "income";
    income.partyName.reset();
    income.accountName.reset();
    EXPECT_TRUE(_texts(income).contains("Received from: Cash"));
}

// Encoding is all or nothing: one character the printer's text cannot hold throws, and no partial
// ticket is returned. The same rule is tried in the shop name, the address, an item name, the
// party name and the test ticket.
TEST(ThermalTicket, AnUnprintableCharacterAnywhereFailsTheWholeTicket)
{
    const QString rupee = QStringLiteral("\u20B9");
    const QString devanagari = QStringLiteral("\u0905\u0936\u093E");
    for (const QString &bad : {rupee, devanagari}) {
        EXPECT_THROW(thermalTicketBytes(_sale(), {{"business_name", "Shop " + bad}}, 58), TicketEncodingError);
        EXPECT_THROW(thermalTicketBytes(_sale(), {{"address", bad + " Road"}}, 80), TicketEncodingError);
        TicketVoucher v = _sale();
        v.lines[0].item->name = "Kurta " + bad;
        EXPECT_THROW(thermalTicketBytes(v, _shop, 58), TicketEncodingError);
        // Starts from a fresh sale; otherwise the bad item name would still be there and would
        // throw whatever the party name did.
        v = _sale();
        v.partyName = bad;
        EXPECT_THROW(thermalTicketBytes(v, _shop, 58), TicketEncodingError);
        EXPECT_THROW(thermalTestTicketBytes({{"business_name", bad}}), TicketEncodingError);
    }
    // Control characters in stored names print as spaces instead of reaching the printer as commands.
    TicketVoucher v = _sale();
    // Byte 0x1B is ESC, which opens a command on such printers, so ESC followed by p must not
    // survive. Each control character becomes one space, which gives "Ravi p Kumar".
    v.partyName = QStringLiteral("Ravi") + QChar(0x1B) + QStringLiteral("p") + QChar(0) + QStringLiteral("Kumar");
    const QByteArray bytes = thermalTicketBytes(v, _shop, 58);
    EXPECT_TRUE(_texts(bytes).contains("To: Ravi p Kumar"));
    EXPECT_FALSE(ticketListing(bytes).join('\n').contains("byte 0x"));
}

namespace {

// A sale with everything long: the shop's and the customer's names, a quantity in grams at a rate in
// thousands, an item name of one long word, a five-figure total and a document number of 18 characters.
TicketVoucher _longSale()
{
    TicketVoucher v = _sale();
    v.printedNumber = QStringLiteral("INV/2025-26/000123");
    v.partyName = QStringLiteral("Ravi Kumar Wholesale Garments and Hosiery");
    // The line's own unit, KG, wins over the item's GM. The amounts add up: 0.125 x 1200 = 150,
    // and 150 + 90056 = 90206.
    v.lines = {{0.125, 1200, 150, QStringLiteral("KG"), TicketItem{"Kesar Saffron", QStringLiteral("SAF-1"), "GM"}},
               {1, 90056, 90056, std::nullopt,
                TicketItem{"Banarasi-Silk-Brocade-Lehenga-Choli-Set", QStringLiteral("LH-7"), "SET"}}};
    v.subtotal = 90206;
    // With no tax there is no Tax row, so the total follows the subtotal directly, as the runs
    // expected on narrow paper rely on.
    v.taxAmount = 0;
    v.total = 90206;
    v.amountPaid = 1000;
    return v;
}

const SettingsMap _longShop{{"business_name", "Shree Ganesh Textiles"},
                            {"address", "Shop 14, Ground Floor, Mahatma Gandhi Road, Camp, Pune 411001"}};

// The paper's lines with their blanks trimmed, to find a run of lines wherever it sits.
QStringList _trimmed(const QStringList &paper)
{
    // Only the ends are trimmed. Blanks inside a line stay, so a run still checks the gap between
    // a label and its figure.
    QStringList lines;
    for (const QString &line : paper)
        lines.append(line.trimmed());
    return lines;
}

// Compares a window as long as the run at each start position. A run longer than the paper never
// enters the loop and gives false; an empty run would match at once.
bool _hasRun(const QStringList &lines, const QStringList &run)
{
    for (qsizetype at = 0; at + run.size() <= lines.size(); ++at)
        if (lines.mid(at, run.size()) == run)
            return true;
    return false;
}

} // namespace

// Every line of a ticket fits the paper; long texts wrap at spaces, a figure wider than its column takes a
// line of its own, whole, and the double-size total and name fall back to normal size where they do not fit.
TEST(ThermalTicket, NothingRunsPastThePaperAndFiguresStayWhole)
{
    struct Case
    {
        int width;
        // The columns of the whole paper, 32 or 48. On 80 mm paper this is more than the 42
        // hyphens of the rule.
        int chars;
        std::vector<QStringList> runs; // consecutive lines, trimmed
    };
    // Double-size text shows as letters with a blank after each, so it needs twice its length.
    // "TOTAL Rs. 90,206.00" has 19 characters, or 38 columns: too wide for 32, so it prints
    // normally on 58 mm and doubled on 80 mm. The shop name, 21 characters, goes the same way with
    // 42. A word longer than a line is cut at the full width, as the second item's name is after
    // 32 characters.
    const Case cases[] = {
        {58,
         32,
         {{"Shree Ganesh Textiles", "Shop 14, Ground Floor, Mahatma", "Gandhi Road, Camp, Pune 411001"},
          {"No.", "INV/2025-26/000123", "Date                05 Apr 2025"},
          {"To: Ravi Kumar Wholesale", "Garments and Hosiery"},
          {"Kesar Saffron [SAF-1]", "0.125 KG x 1,200.00", "150.00"},
          {"Banarasi-Silk-Brocade-Lehenga-Ch", "oli-Set [LH-7]", "1 SET x 90,056.00", "90,056.00"},
          {"Subtotal              90,206.00", "TOTAL Rs. 90,206.00", "Received               1,000.00"},
          {"Rupees Ninety Thousand Two", "Hundred Six Only"}}},
        {80,
         48,
         {{"S h r e e   G a n e s h   T e x t i l e s", "Shop 14, Ground Floor, Mahatma Gandhi Road,",
           "Camp, Pune 411001"},
          {"No.                          INV/2025-26/000123"},
          {"To: Ravi Kumar Wholesale Garments and Hosiery"},
          {"Kesar Saffron [SAF-1]", "0.125 KG x 1,200.00                    150.00"},
          {"Banarasi-Silk-Brocade-Lehenga-Choli-Set [LH-7]", "1 SET x 90,056.00                   90,056.00"},
          {"T O T A L   R s .   9 0 , 2 0 6 . 0 0"},
          {"Rupees Ninety Thousand Two Hundred Six Only"}}},
    };
    for (const Case &c : cases) {
        const QStringList paper =
            testsupport::ticketPaper(thermalTicketBytes(_longSale(), _longShop, c.width), c.chars);
        const std::string shown = paper.join('\n').toStdString();
        // Uses the untrimmed lines, so indents and centring count towards the width too.
        for (const QString &line : paper)
            EXPECT_LE(line.size(), c.chars) << c.width << " mm: " << line.toStdString();
        for (const QStringList &run : c.runs)
            EXPECT_TRUE(_hasRun(_trimmed(paper), run)) << c.width << " mm: " << run.join(" / ").toStdString() << "\n"
                                                       << shown;
    }

    // A crore does not fit the amount column of 58 mm paper (12 characters): it takes the next line, whole.
    TicketVoucher crore = _sale();
    // Printed with Indian grouping as 1,23,45,678.00, which is 14 characters.
    crore.subtotal = 12345678;
    const QStringList narrow = _trimmed(testsupport::ticketPaper(thermalTicketBytes(crore, _shop, 58), 32));
    EXPECT_TRUE(_hasRun(narrow, {"Subtotal", "1,23,45,678.00"})) << narrow.join('\n').toStdString();
    const QStringList wide = _trimmed(testsupport::ticketPaper(thermalTicketBytes(crore, _shop, 80), 48));
    EXPECT_TRUE(wide.contains("Subtotal                         1,23,45,678.00")) << wide.join('\n').toStdString();

    // The receipt's note and party wrap too.
    TicketVoucher receipt;
    receipt.type = "payment_in";
    receipt.number = 3;
    receipt.total = 90206;
    receipt.partyName = QStringLiteral("Ravi Kumar Wholesale Garments");
    // The long word starts on a new line and is cut after 32 characters; the words after it then
    // continue on the line that holds its remainder.
    receipt.notes = QStringLiteral("Paid by UPI ref https://pay.example.in/r/4f9a2c7d1e8b advance for May");
    const QStringList paper = _trimmed(testsupport::ticketPaper(thermalTicketBytes(receipt, _shop, 58), 32));
    EXPECT_TRUE(_hasRun(paper, {"Received from: Ravi Kumar", "Wholesale Garments", "R s .   9 0 , 2 0 6 . 0 0",
                                "Rupees Ninety Thousand Two", "Hundred Six Only", "Note: Paid by UPI ref",
                                "https://pay.example.in/r/4f9a2c7", "d1e8b advance for May"}))
        << paper.join('\n').toStdString();
}

// The ticket prints a quantity as sold: 0.125 kg at 1,200.00 is 150.00, not 0.13 kg.
TEST(ThermalTicket, QuantitiesPrintAsSold)
{
    // Whole quantities print without decimals and without grouping, fractions with at least two
    // decimals, and a third one is kept when it is needed: 2.5 gives 2.50, but 1.005 stays 1.005.
    const std::pair<double, const char *> cases[] = {
        {0.125, "  0.125 KG x 1,200.00"}, {1.005, "  1.005 KG x 1,200.00"}, {2.5, "  2.50 KG x 1,200.00"},
        {3, "  3 KG x 1,200.00"},         {1500, "  1500 KG x 1,200.00"},   {0.25, "  0.25 KG x 1,200.00"},
    };
    for (const auto &[quantity, label] : cases) {
        TicketVoucher v = _sale();
        v.lines = {{quantity, 1200, quantity * 1200, QStringLiteral("KG"), std::nullopt}};
        EXPECT_TRUE(_texts(v, _shop, 80).contains(QString::fromLatin1(label))) << quantity;
    }
}

// A sale of one kurta in sizes and colours prints each line's variant, as the invoice does.
TEST(ThermalTicket, ItemLinesNameTheirColourAndSize)
{
    TicketVoucher v = _sale();
    const TicketItem kurta{"Cotton Kurta", QStringLiteral("KUR-01"), "PCS"};
    // The last two fields are colour and size. They are trimmed, joined by a slash when both are
    // there, and the brackets vanish when both are missing or empty. The longest name here has 31
    // characters, so it still prints as one text on 58 mm paper.
    v.lines = {{3, 450, 1593, std::nullopt, kurta, QStringLiteral("Red"), QStringLiteral("M")},
               {3, 450, 1593, std::nullopt, kurta, QStringLiteral(" Red "), QStringLiteral("L")},
               {1, 450, 531, std::nullopt, kurta, std::nullopt, QStringLiteral("XL")},
               {1, 450, 531, std::nullopt, kurta, QStringLiteral("Blue"), std::nullopt},
               {1, 450, 531, std::nullopt, kurta, QStringLiteral(""), QStringLiteral("")}};
    const QStringList texts = _texts(v);
    for (const char *expected : {"Cotton Kurta [KUR-01] (Red / M)", "Cotton Kurta [KUR-01] (Red / L)",
                                 "Cotton Kurta [KUR-01] (XL)", "Cotton Kurta [KUR-01] (Blue)", "Cotton Kurta [KUR-01]"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                   << texts.join('\n').toStdString();
}

} // namespace thermal_ticket_test
