/*
 * Pins the byte stream a receipt becomes: column geometry in dots, style commands, wrapping,
 * character conversion and the paper cut. Several tests drive one encoder through text and row
 * calls and compare the listing decoded from its bytes, so the order of commands counts as much as
 * their presence. The encoder carries style from one call to the next, so an expected listing
 * depends on the calls before it. Conversion to Latin-1 is also tested directly, through
 * latin1ForTicket.
 */
#include "core/printing/escpos_encoder.h"
#include "support/ticket_listing.h"

#include <gtest/gtest.h>

namespace escpos_encoder_test {

using testsupport::ticketListing;

namespace {

QStringList _listing(const EscPosEncoder &out) { return ticketListing(out.bytes()); }

} // namespace

TEST(EscPosEncoder, ColumnsOfARowFollowThePapersDotWidth)
{
    struct Case
    {
        int dots;
        int firstRoom;
        int secondRoom;
        int split;
    };
    // Edges lie on a grid of 12 units from dot 0 to the last dot: 383 * 7 / 12 and 575 * 7 / 12,
    // rounded down, give 223 and 335.
    for (const Case c : {Case{384, 18, 12, 223}, Case{576, 27, 19, 335}}) {
        EXPECT_EQ(EscPosEncoder::edgeDot(c.dots, 0), 0);
        EXPECT_EQ(EscPosEncoder::edgeDot(c.dots, 7), c.split);
        EXPECT_EQ(EscPosEncoder::edgeDot(c.dots, 12), c.dots - 1);
        EXPECT_EQ(EscPosEncoder::columnRoom(0, c.split), c.firstRoom) << c.dots;
        // At 12 dots a character, the 160 dots from 223 to 383 could hold 13, but the expected
        // room is 12: a column keeps a few dots free.
        EXPECT_EQ(EscPosEncoder::columnRoom(c.split, c.dots - 1), c.secondRoom) << c.dots;
    }
    EXPECT_EQ(EscPosEncoder(PaperSize::mm58).charsPerLine(), 32);
    EXPECT_EQ(EscPosEncoder(PaperSize::mm80).charsPerLine(), 48);
}

TEST(EscPosEncoder, OnlyStyleChangesAreWrittenAndResetReturnsToPlain)
{
    EscPosEncoder out;
    out.reset();
    out.text("A", {true, TicketAlign::centre, true});
    out.text("B", {true, TicketAlign::centre, true});
    // Centring carries over from B, so only bold and size are switched back.
    out.text("C", {false, TicketAlign::centre, false});
    // Reset must also clear the style the encoder remembers. If centre were still remembered, D
    // would bring a "justify left" that the listing does not have.
    out.reset();
    out.text("D");
    EXPECT_EQ(_listing(out), (QStringList{"initialise",
                                          "position 0", "justify centre", "bold on", "size double", "kanji off",
                                          "text \"A\"", "line feed",
                                          "position 0", "kanji off", "text \"B\"", "line feed",
                                          "position 0", "bold off", "size normal", "kanji off", "text \"C\"", "line feed",
                                          "initialise",
                                          "position 0", "kanji off", "text \"D\"", "line feed"}));
}

TEST(EscPosEncoder, TextLongerThanItsColumnGoesOnInTheSameColumn)
{
    EscPosEncoder out(PaperSize::mm58);
    // 20 characters in the 18 of the first column; 14 in the 12 of the second, right-aligned.
    out.row({{"ABCDEFGHIJKLMNOPQRST", 7, TicketAlign::left}, {"12345678901234", 5, TicketAlign::right}});
    // Right-aligned pieces start where they will end on the same dot: 234 + 12 * 12 and 354 + 2 *
    // 12 are both 378. The line feed comes only after both columns, which puts them side by side
    // on the paper.
    EXPECT_EQ(_listing(out), (QStringList{"position 0", "kanji off", "text \"ABCDEFGHIJKLMNOPQR\"",
                                          "position 234", "justify right", "kanji off", "text \"123456789012\"",
                                          "line feed",
                                          "position 0", "justify left", "kanji off", "text \"ST\"",
                                          "position 354", "justify right", "kanji off", "text \"34\"",
                                          "line feed"}));
}

TEST(EscPosEncoder, TextIsLatin1WithFiveSubstitutionsAndControlsAsSpaces)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    // The acute accent, the closing guillemet and the no-break space are replaced although Latin-1
    // has them, while é and £ stay as single bytes. Each control character becomes its own space,
    // so CR LF gives two.
    const Case cases[] = {
        {QStringLiteral("Ravi\u2019s"), "Ravi's"},
        {QStringLiteral("Ravi\u00B4s"), "Ravi's"},
        {QStringLiteral("\u00BBBest"), "\"Best"},
        {QStringLiteral("12\u00A0kg"), "12 kg"},
        {QStringLiteral("\u2022 one"), ". one"},
        {QStringLiteral("Caf\u00E9 \u00A3"), "Caf\xE9 \xA3"},
        // An embedded command (ESC p: the cash drawer; GS V: a cut) loses its introducer.
        {QStringLiteral("Tea") + QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QStringLiteral("Cup"),
         "Tea p  Cup"},
        {QStringLiteral("A\x1DV0B\tC\r\nD"), "A V0B C  D"},
        {QStringLiteral("X\u007F\u0085\u009FY"), "X   Y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(latin1ForTicket(c.text), c.bytes) << c.text.toStdString();
}

TEST(EscPosEncoder, CharactersBeyondLatin1FailAndWriteNothing)
{
    // Curly double quotes fail here, although the curly apostrophe has a substitute.
    for (const QString &text : {QStringLiteral("\u20B9 500"), QStringLiteral("\u0930\u093E\u092E"),
                                QStringLiteral("Tea \U0001F375"), QStringLiteral("\u201CQuoted\u201D")}) {
        EscPosEncoder out;
        out.reset();
        EXPECT_THROW(out.text(text), TicketEncodingError) << text.toStdString();
        EXPECT_THROW(out.row({{text, 7, TicketAlign::left}, {"1.00", 5, TicketAlign::right}}), TicketEncodingError);
        // The bad text is in the second column, so every cell has to be converted before the first
        // one is written; otherwise "Label" would be left in the output.
        EXPECT_THROW(out.row({{"Label", 7, TicketAlign::left}, {text, 5, TicketAlign::right}}), TicketEncodingError);
        EXPECT_EQ(_listing(out), QStringList{"initialise"});
    }
    try {
        latin1ForTicket(QStringLiteral("Shop \u20B9"));
        FAIL();
    } catch (const TicketEncodingError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("The receipt printer cannot print \"\u20B9\" (in \"Shop \u20B9\")"));
    }
}

TEST(EscPosEncoder, FeedAndCut)
{
    EscPosEncoder out;
    out.feed(2);
    out.cut();
    // The literal is split after \x1B because "d" is a hex digit and would be read as part of the
    // escape. The line feeds move the paper on before the cut command.
    EXPECT_EQ(out.bytes(), QByteArray("\x1B" "d\x02\n\n\n\n\n\x1DV0"));
}

// A text line never runs past the paper: it wraps at spaces (a word longer than a line is cut), and a
// double-size line that does not fit in half the characters is written at normal size.
TEST(EscPosEncoder, TextLinesWrapAtThePapersColumns)
{
    const QString word40 = QStringLiteral("https://pay.example.in/r/4f9a2c7d1e8b9a0");
    struct Case
    {
        PaperSize paper;
        QString text;
        bool big;
        QStringList printed; // each printed line, "2x " in front when double size
    };
    // Half a line is 16 characters on 58 mm and 24 on 80 mm. "TOTAL Rs. 999.00" has exactly 16 and
    // stays double, "TOTAL Rs. 1,000.00" has 18 and does not. The shop name first loses its double
    // size, then wraps at 32, since "and" would make 34.
    const Case cases[] = {
        {PaperSize::mm58, "TOTAL Rs. 999.00", true, {"2x TOTAL Rs. 999.00"}},
        {PaperSize::mm58, "TOTAL Rs. 1,000.00", true, {"TOTAL Rs. 1,000.00"}},
        {PaperSize::mm80, "TOTAL Rs. 1,00,00,000.00", true, {"2x TOTAL Rs. 1,00,00,000.00"}},
        {PaperSize::mm80, "TOTAL Rs. 10,00,00,000.00", true, {"TOTAL Rs. 10,00,00,000.00"}},
        {PaperSize::mm58, "Sri Lakshmi Venkateswara Silks and Sarees", true,
         {"Sri Lakshmi Venkateswara Silks", "and Sarees"}},
        {PaperSize::mm58, QString(32, 'A'), false, {QString(32, 'A')}},
        {PaperSize::mm58, QString(32, 'A') + " B", false, {QString(32, 'A'), "B"}},
        {PaperSize::mm58, "Note: " + word40, false, {"Note:", word40.left(32), word40.mid(32)}},
        {PaperSize::mm80, "Note: " + word40, false, {"Note: " + word40}},
        {PaperSize::mm80, QString(49, 'x'), false, {QString(48, 'x'), "x"}},
        {PaperSize::mm58, "Rupees Ninety Thousand Two Hundred Six Only  ", false,
         {"Rupees Ninety Thousand Two", "Hundred Six Only"}},
        {PaperSize::mm80, "Rupees One Lakh Twenty Three Thousand Four Hundred Fifty Six Only", false,
         {"Rupees One Lakh Twenty Three Thousand Four", "Hundred Fifty Six Only"}},
    };
    for (const Case &c : cases) {
        EscPosEncoder out(c.paper);
        out.text(c.text, {true, TicketAlign::centre, c.big});
        QStringList printed;
        bool big = false;
        for (const QString &line : _listing(out)) {
            // Size commands appear only on a change, so the last one seen holds for later lines
            // too.
            if (line.startsWith("size "))
                big = line == "size double";
            // Takes off the 6 characters of the opening mark and the closing quote.
            if (line.startsWith("text \""))
                printed.append((big ? "2x " : "") + line.mid(6, line.size() - 7));
        }
        EXPECT_EQ(printed, c.printed) << c.text.toStdString();
    }
}

// A column's text wraps at spaces within the column, keeping its indent; a longer word is cut.
TEST(EscPosEncoder, ColumnsWrapAtSpacesAndKeepTheirIndent)
{
    EscPosEncoder out(PaperSize::mm58);
    out.row({{"  2.50 MTR x 121.00", 7, TicketAlign::left}, {"317.63", 5, TicketAlign::right}});
    // The whole text has 19 characters for a room of 18, so "121.00" moves down with the two-space
    // indent repeated. The amount has nothing left for the second line, so that column writes no
    // position there.
    EXPECT_EQ(_listing(out), (QStringList{"position 0", "kanji off", "text \"  2.50 MTR x\"",
                                          "position 306", "justify right", "kanji off", "text \"317.63\"",
                                          "line feed",
                                          "position 0", "justify left", "kanji off", "text \"  121.00\"",
                                          "line feed"}));
}

} // namespace escpos_encoder_test
