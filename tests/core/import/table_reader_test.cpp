/*
 * Checks that the bytes of a bank statement or bill, in whatever format they come, turn into
 * sheets of plain text rows, or into a fixed sentence for the user when they cannot be read. Most
 * input is built in memory and goes either through readTableBytes, which picks a reader from the
 * bytes and the file name, or straight to one stage such as readXlsx, parseDelimited or
 * excelSerialToDate. Results are compared as lists of string lists, so row lengths and empty cells
 * count as much as the text. The tests share constants and small helpers but no changing state, so
 * they can run in any order.
 */
#include "core/import/tables/table_reader.h"

#include "core/import/import_limits.h"
#include "core/import/import_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace table_reader_test {

using namespace importtest;

namespace {

// The sentences are compared word for word with what the reader throws, so a change of wording
// there must be made here too. The arrow is written as its three UTF-8 bytes, which is why this
// one goes through fromUtf8.
const QString oldFormatSentence = QString::fromUtf8(
    "The old .xls format cannot be read. Open it and use \"Save as\" \xE2\x86\x92 .xlsx or .csv, then try again.");
const QString unreadableSentence =
    QStringLiteral("That file is not a readable spreadsheet. Save it as .xlsx or .csv and try again.");
const QString noSheetsSentence = QStringLiteral("That workbook has no sheets in it.");
const QString tooLargeSentence = QStringLiteral("That workbook is too large to read. Save the sheet you need as .csv, "
                                                "or split it into smaller files, and try again.");

using Rows = QList<QStringList>;

// Turns an expected failure into a string that can be compared with one of the sentences above.
// Only TableReadException is caught; an exception of another kind leaves the helper and fails the
// calling test.
QString readFailure(const QByteArray &bytes, const QString &fileName, const WorkbookLimits &limits = {})
{
    try {
        readTableBytes(bytes, fileName, limits);
    } catch (const TableReadException &e) {
        // The exception carries its text twice, and what() must be the UTF-8 form of message, so
        // callers that know only std::exception show the same words.
        EXPECT_EQ(QString::fromUtf8(e.what()), e.message);
        return e.message;
    }
    // Matches none of the sentences, so a read that unexpectedly succeeds fails the comparison and
    // says why in the test output.
    return QStringLiteral("(no failure)");
}

// A one-sheet workbook with the given sheet data and optional shared-string items.
QByteArray oneSheetWorkbook(const QByteArray &sheetData, const QByteArray &sharedItems = {})
{
    // The sheet gets its name by position: "Data" is the first name in the workbook part and
    // sheet1.xml is the first sheet.
    QList<std::pair<QByteArray, QByteArray>> parts = {{"xl/workbook.xml", workbookXml({"Data"})},
                                                      {"xl/worksheets/sheet1.xml", sheetXml(sheetData)}};
    // Without items the shared-string part is left out of the package altogether, so most callers
    // also exercise a workbook that has none.
    if (!sharedItems.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStringsXml(sharedItems)});
    return makeXlsx(parts);
}

// Reads a one-sheet workbook back and hands over only its rows.
Rows oneSheetRows(const QByteArray &sheetData, const QByteArray &sharedItems = {})
{
    const QList<TableSheet> sheets = readXlsx(oneSheetWorkbook(sheetData, sharedItems));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one. The check for an empty list on the next line keeps first() from
    // being called when there is no sheet.
    EXPECT_EQ(sheets.size(), 1);
    return sheets.isEmpty() ? Rows() : sheets.first().rows;
}

// The length of 16 is needed because the array holds zero bytes: without it QByteArray would stop
// at the first zero and keep eight bytes.
const QByteArray legacyXls = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00\x3E\x00\x03\x00\xFE\xFF", 16);

} // namespace

// Pins the order of the decision: bytes that are a workbook win over the name, and the name
// matters only for bytes that are not one.
TEST(TableReader, ChoosesTheReaderByFirstBytesThenName)
{
    const QByteArray csv = "Date,Amount\n01/04/2024,100\n";
    const QByteArray workbook = oneSheetWorkbook("<row><c t=\"inlineStr\"><is><t>in a workbook</t></is></c></row>");

    // A name that promises a workbook over bytes that are plain text is refused instead of being
    // read as text, and the extension is matched without regard to case.
    EXPECT_EQ(readFailure(csv, "statement.xlsx"), unreadableSentence);
    EXPECT_EQ(readFailure(csv, "STATEMENT.XLSM"), unreadableSentence);
    // This sentence takes both the signature bytes and an .xls name. The same bytes named .csv are
    // read as text below, and later tests read web pages and UTF-16 text that are named .xls.
    EXPECT_EQ(readFailure(legacyXls, "statement.xls"), oldFormatSentence);
    EXPECT_EQ(readFailure(legacyXls, "Statement.XLS"), oldFormatSentence);

    // Neither a wrong extension nor a missing one changes how workbook bytes are read, so the four
    // names must give the same sheet.
    for (const QString &name : {QString("book.csv"), QString("book.xls"), QString("book"), QString("book.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QList<TableSheet> sheets = readTableBytes(workbook, name);
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].name, QString("Data"));
        EXPECT_EQ(sheets[0].rows, Rows({{"in a workbook"}}));
    }

    // The old format under another name is only text: Latin-1, since it is not UTF-8.
    const QList<TableSheet> asText = readTableBytes(legacyXls, "statement.csv");
    ASSERT_EQ(asText.size(), 1);
    // Delimited text has no sheet name of its own, so its single sheet is called "Sheet1".
    EXPECT_EQ(asText[0].name, QString("Sheet1"));
    ASSERT_EQ(asText[0].rows.size(), 1);
    // Only the first four characters are compared, as zeros and control characters follow. They
    // also show that the zero bytes further on do not make the text pass for UTF-16, which would
    // join the first two bytes into one character.
    EXPECT_TRUE(asText[0].rows[0][0].startsWith(QString::fromLatin1("\xD0\xCF\x11\xE0")));

    // Four bytes of signature alone are not enough to call it a workbook.
    EXPECT_EQ(readTableBytes("PK\x03\x04", "x.csv")[0].rows, Rows({{QString::fromLatin1("PK\x03\x04")}}));
}

// The delimiter is the one that parts a heading row and the rows under it alike: title lines above the heading do not
// decide it, however many of another candidate they hold, and a comma inside a figure grouped with commas parts
// nothing.
TEST(TableReader, DetectsTheDelimiterFromTheRows)
{
    struct Case
    {
        const char *text;
        Rows rows;
    };
    // The one-line cases settle ties and counts. In "a,b;c" comma and semicolon each part the line
    // once and the comma wins; in "a\tb|c" the tab wins over the bar; in "a;b|c|d" two bars beat
    // one semicolon. Delimiters inside quotes are not counted, so "\"a;b;c\",d;e" is again one
    // against one and goes to the comma. A blank line is kept as a row of one empty cell, while an
    // empty text has no rows at all.
    const Case cases[] = {
        {"a;b;c\n1;2;3", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"a,b;c", {{"a", "b;c"}}},
        {"a\tb\tc\n1\t2\t3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"a|b|c\n1|2|3", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"a;b|c|d", {{"a;b", "c", "d"}}},
        {"no delimiter here\nx;y", {{"no delimiter here"}, {"x", "y"}}},
        // A title with commas above tab-separated rows whose figures are grouped with commas, unquoted.
        {"Statement of A/c 50100012345678, MAHALAXMI TEXTILES, Fort, Mumbai\n"
         "Date\tNarration\tWithdrawal\tBalance\n01/04/26\tNEFT, PUNE\t1,23,456.00\t12,34,567.89\n"
         "02/04/26\tATM\t500.00\t12,34,067.89\n",
         {{"Statement of A/c 50100012345678, MAHALAXMI TEXTILES, Fort, Mumbai"},
          {"Date", "Narration", "Withdrawal", "Balance"},
          {"01/04/26", "NEFT, PUNE", "1,23,456.00", "12,34,567.89"},
          {"02/04/26", "ATM", "500.00", "12,34,067.89"}}},
        // The same with semicolons; a grouped figure's commas part no cells, so the one comma-parted line is the title.
        {"Account statement, Mumbai\nDate;Debit;Balance\n01-05-2026;2,450.00;1,32,500.00\n",
         {{"Account statement, Mumbai"}, {"Date", "Debit", "Balance"}, {"01-05-2026", "2,450.00", "1,32,500.00"}}},
        // A comma-separated table under a title with a semicolon.
        {"Period; April\nDate,Amount\n01/04,5\n02/04,6\n",
         {{"Period; April"}, {"Date", "Amount"}, {"01/04", "5"}, {"02/04", "6"}}},
        // Title lines holding as many commas as the narrations of the tab-separated rows under them: more lines hold
        // one comma than the table has rows, but the commas part no heading.
        {"Statement, MAHALAXMI TEXTILES\nPeriod, April 2026\nBranch, Fort\n"
         "Date\tNarration\tAmount\tBalance\n01/04/26\tNEFT, PUNE\t500.00\t1,000.00\n"
         "02/04/26\tATM, FORT\t200.00\t800.00\n",
         {{"Statement, MAHALAXMI TEXTILES"},
          {"Period, April 2026"},
          {"Branch, Fort"},
          {"Date", "Narration", "Amount", "Balance"},
          {"01/04/26", "NEFT, PUNE", "500.00", "1,000.00"},
          {"02/04/26", "ATM, FORT", "200.00", "800.00"}}},
        // Title lines holding as many tabs as the comma-separated rows hold commas, more of them than the rows: a
        // title holds no figures.
        {"Statement\tMAHALAXMI\tFort\nPeriod\tApril\t2026\nBranch\tFort\tMumbai\n"
         "Date,Amount,Balance\n01/04/26,5.00,10.00\n",
         {{"Statement\tMAHALAXMI\tFort"},
          {"Period\tApril\t2026"},
          {"Branch\tFort\tMumbai"},
          {"Date", "Amount", "Balance"},
          {"01/04/26", "5.00", "10.00"}}},
        // Quoted figures grouped with commas: their commas were never the line's, so the commas outside still part
        // every line alike, whatever the narrations hold.
        {"Date,Narration,Debit,Balance\n01/04/24,UPI|ZOMATO|PAY,\"1,23,456.00\",\"2,00,000.00\"\n"
         "02/04/24,UPI|SWIGGY|PAY,\"500.00\",\"1,99,500.00\"\n",
         {{"Date", "Narration", "Debit", "Balance"},
          {"01/04/24", "UPI|ZOMATO|PAY", "1,23,456.00", "2,00,000.00"},
          {"02/04/24", "UPI|SWIGGY|PAY", "500.00", "1,99,500.00"}}},
        {"\"a;b;c\",d;e\n", {{"a;b;c", "d;e"}}},
        {"\"x\"\"\";y;z", {{"x\"", "y", "z"}}},
        {"\n   \n a|b\n", {{""}, {""}, {"a", "b"}}},
        {"a\tb|c", {{"a", "b|c"}}},
        {"\r\n\r\nx;y\r\n", {{""}, {""}, {"x", "y"}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        // Names the failing case by its text, since the cases here have no separate label.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDelimited(QString::fromUtf8(c.text)), c.rows);
    }
    // Detection and parsing both split at a lone CR.
    EXPECT_EQ(parseDelimited("a;b\r1;2\r"), Rows({{"a", "b"}, {"1", "2"}}));
}

// Covers the splitting itself. Each text gives the comma no rival, so a failure here points at
// quotes, line ends or trimming rather than at the choice of delimiter.
TEST(TableReader, ParsesQuotesLineBreaksAndTrimming)
{
    struct Case
    {
        const char *what;
        // A QString and not a char pointer, so that a case can hold characters outside ASCII, such
        // as the no-break space below.
        QString text;
        Rows rows;
    };
    // A quote may open in the middle of a cell: in ab"c,d"e,f the marks are dropped, the comma
    // between them stays text, and the cell is "abc,de". A line break ends a row and does not
    // start one, so "a,b\n" is one row while "\n" alone is one row with an empty cell. A delimiter
    // does start a cell, so "a,b," has three.
    const Case cases[] = {
        {"doubled quote", "\"a\"\"b\",c", {{"a\"b", "c"}}},
        {"delimiter and line break inside quotes",
         "\"x,y\",\"line 1\nline 2\"\nz,w",
         {{"x,y", "line 1\nline 2"}, {"z", "w"}}},
        {"quote opened mid-cell", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"CR LF rows", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"final line break adds no row", "a,b\n", {{"a", "b"}}},
        {"empty line in the middle", "a,b\n\nc,d", {{"a", "b"}, {""}, {"c", "d"}}},
        {"empty trailing cell", "a,b,\n", {{"a", "b", ""}}},
        {"cells trimmed", "  a \t, b  \n", {{"a", "b"}}},
        {"no-break space and byte-order mark trimmed",
         QString::fromUtf16(u"\u00A0a\u00A0,\uFEFFb\u2003"),
         {{"a", "b"}}},
        {"unclosed quote runs to the end", "a,\"b\nc", {{"a", "b\nc"}}},
        {"CR, LF and CR LF mixed each end a row; a CR inside quotes stays in its cell",
         "a,b\rc,d\ne,f\r\n\"g\rh\",i\r",
         {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g\rh", "i"}}},
        {"an empty line between lone CRs", "a,b\r\rc,d", {{"a", "b"}, {""}, {"c", "d"}}},
        {"only a line break", "\n", {{""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseDelimited(c.text), c.rows);
    }
}

// The fallback is decided for the text as a whole: one bad byte sequence makes every byte a
// Latin-1 character, and nothing is replaced or dropped.
TEST(TableReader, DecodesUtf8WithOrWithoutMarkElseLatin1)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString firstCell;
    };
    // The literals are split after the escapes because a C++ hex escape takes as many hex digits
    // as follow it: "\xBF" run together with "Date" would swallow the "Da". In the last case E2 82
    // begins a three-byte sequence that never ends, so both bytes come out as Latin-1 characters
    // of their own.
    const Case cases[] = {
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "Date,Amount",
         "Date"},
        {"UTF-8 rupee sign",
         "\xE2\x82\xB9"
         "500,x",
         QString::fromUtf16(u"\u20B9500")},
        {"invalid UTF-8 read as Latin-1", "\xE9", QString::fromUtf16(u"\u00E9")},
        {"mark kept out of Latin-1 fallback",
         "\xEF\xBB\xBF"
         "caf\xE9,x",
         QString::fromUtf16(u"caf\u00E9")},
        {"truncated sequence at the end", "ab\xE2\x82", QString::fromLatin1("ab\xE2\x82")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Goes through readTableBytes because parseDelimited takes text that is already decoded.
        const QList<TableSheet> sheets = readTableBytes(c.bytes, "statement.csv");
        ASSERT_EQ(sheets.size(), 1);
        // Stops the test before the next line indexes into a list that may have no rows.
        ASSERT_FALSE(sheets[0].rows.isEmpty());
        EXPECT_EQ(sheets[0].rows[0][0], c.firstCell);
    }
}

// Spreadsheet programs save "Unicode text" as tab-separated UTF-16 with a byte-order mark, often under a .txt
// or .xls name, and a copy may lose the mark; bills and statements alike come through here.
TEST(TableReader, DecodesUtf16TextByItsByteOrderMarkOrItsZeroBytes)
{
    // The text mixes Latin letters, Devanagari, the rupee sign and an emoji. The emoji lies
    // outside the 16-bit range, so it takes two UTF-16 units, and a decoder that treated units
    // singly or swapped their order would spoil it.
    const QString text = QString::fromUtf16(u"Date\tNarration\tAmount\r\n01/04/2025\tCaf\u00E9 \u0930\u093E\u092E\t"
                                            u"\u20B9500.00\r\n02/04/2025\t\U0001F600 tea\t20.00\r\n");
    const Rows expected = {{"Date", "Narration", "Amount"},
                           {"01/04/2025", QString::fromUtf16(u"Caf\u00E9 \u0930\u093E\u092E"),
                            QString::fromUtf16(u"\u20B9500.00")},
                           {"02/04/2025", QString::fromUtf16(u"\U0001F600 tea"), "20.00"}};
    // Both byte orders are built by hand from the same text, each starting with its own mark, so
    // the expected rows do not depend on the order in which the machine stores its integers.
    QByteArray little("\xFF\xFE");
    QByteArray big("\xFE\xFF");
    // Walks over UTF-16 units, not whole characters, so the two halves of the emoji are written
    // one after the other. The rupee sign, 20B9, becomes B9 20 in the little-endian bytes and 20
    // B9 in the big-endian ones.
    for (QChar c : text) {
        little += char(c.unicode() & 0xFF);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xFF);
    }
    for (const auto &[what, bytes] : {std::pair{"little-endian", little}, std::pair{"big-endian", big}}) {
        // With a mark present the name must not matter; in particular the .xls name may not lead
        // to the old-format or the unreadable sentence.
        for (const char *name : {"Statement.txt", "statement.csv", "OpTransactionHistory.xls", "bill"}) {
            SCOPED_TRACE(std::string(what) + " named " + name);
            const QList<TableSheet> sheets = readTableBytes(bytes, QString::fromLatin1(name));
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_EQ(sheets[0].rows, expected);
        }
    }
    // Without its mark, the zero bytes of its Latin letters and digits tell it, in either order; a text of one
    // byte a character keeps reading as UTF-8.
    for (const auto &[what, bytes] : {std::pair{"little-endian", little}, std::pair{"big-endian", big}}) {
        SCOPED_TRACE(std::string(what) + " without its mark");
        // Drops the two bytes of the mark, leaving only the pattern of zero bytes to show the
        // encoding.
        const QList<TableSheet> sheets = readTableBytes(bytes.sliced(2), QStringLiteral("statement.csv"));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].rows, expected);
        // The decoded text is compared before it is split into rows, so its CR LF pairs and tabs
        // must still be there.
        EXPECT_EQ(decodeImportedText(bytes.sliced(2)), text);
    }
    // ASCII text holds no zero bytes, so it must not be mistaken for UTF-16.
    EXPECT_EQ(decodeImportedText("Date,Amount\n01/04/2025,5.00"), QStringLiteral("Date,Amount\n01/04/2025,5.00"));
    // A mark alone is an empty text; an odd last byte does not lose the lines before it.
    EXPECT_TRUE(readTableBytes("\xFF\xFE", "x.txt")[0].isEmpty());
    // The 11 bytes are the mark (2), four whole units for "a", ",", "b" and the line feed (8), and
    // half a unit for "c" (1). The explicit length keeps the zero bytes, and the literal is split
    // because "a" is a hex digit. Only the first row is checked; what becomes of the half unit is
    // left open.
    EXPECT_EQ(readTableBytes(QByteArray("\xFF\xFE" "a\0,\0b\0\n\0c", 11), "x.txt")[0].rows[0],
              QStringList({"a", "b"}));
}

// Rows above the heading are kept as they stand and are not padded to its width, so finding the
// header row is left to whoever uses the sheet.
TEST(TableReader, KeepsAPreambleAboveTheHeaderRow)
{
    // The account number must keep its leading zeros, which it would lose if cells were turned
    // into numbers. The last line has a comma inside the quoted description and an empty credit
    // between two commas.
    const QByteArray csv = "State Bank of India\n"
                           "Account Number :,00000012345678901\n"
                           "\n"
                           "Txn Date,Description,Debit,Credit,Balance\n"
                           "1 Apr 2024,\"TO TRANSFER-UPI/DR/4091,ACME\",\"1,250.00\",,\"48,749.50\"\n";
    const QList<TableSheet> sheets = readTableBytes(csv, "sbi.csv");
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].rows, Rows({{"State Bank of India"},
                                    {"Account Number :", "00000012345678901"},
                                    {""},
                                    {"Txn Date", "Description", "Debit", "Credit", "Balance"},
                                    {"1 Apr 2024", "TO TRANSFER-UPI/DR/4091,ACME", "1,250.00", "", "48,749.50"}}));

    // The rows are numbered 1, 5 and 6 but come out next to each other, as gaps between rows are
    // not filled. Gaps between columns are: B5 is the first cell of its row, so an empty cell
    // stands in for A5.
    const QByteArray workbook =
        oneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ICICI Bank</t></is></c></row>"
                         "<row r=\"5\"><c r=\"B5\" t=\"s\"><v>0</v></c><c r=\"C5\" t=\"s\"><v>1</v></c></row>"
                         "<row r=\"6\"><c r=\"B6\"><v>45383</v></c><c r=\"C6\"><v>-1250.5</v></c></row>",
                         "<si><t>Value Date</t></si><si><t>Amount</t></si>");
    EXPECT_EQ(readTableBytes(workbook, "icici.xlsx")[0].rows,
              Rows({{"ICICI Bank"}, {"", "Value Date", "Amount"}, {"", "45383", "-1250.5"}}));
}

// Follows a string cell from its index to the shared item, and covers the indexes that lead
// nowhere.
TEST(TableReader, ReadsSharedInlineAndRichTextStrings)
{
    // An item's text is the joined text of its runs: "rich " and "text" give "rich text", so the
    // space at the end of a run must survive. The text inside rPh is joined too, which gives
    // "kanji". The empty fourth item still takes index 3, or the last one would move down from
    // index 4.
    const QByteArray shared = "<si><t>plain</t></si>"
                              "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">text</t></r></si>"
                              "<si><t>kan</t><rPh sb=\"0\" eb=\"1\"><t>ji</t></rPh></si>"
                              "<si><t/></si>"
                              "<si><t>Tom &amp; Jerry &lt;3</t></si>";
    // There are five items, so 4 is the last valid index. Index 5, the index "x" and a cell
    // without a value each give an empty cell instead of a failure, and white space around an
    // index is ignored.
    const Rows rows = oneSheetRows("<row>"
                                   "<c r=\"A1\" t=\"s\"><v>0</v></c>"
                                   "<c r=\"B1\" t=\"s\"><v> 1 </v></c>"
                                   "<c r=\"C1\" t=\"s\"><v>2</v></c>"
                                   "<c r=\"D1\" t=\"s\"><v>3</v></c>"
                                   "<c r=\"E1\" t=\"s\"><v>4</v></c>"
                                   "<c r=\"F1\" t=\"s\"><v>5</v></c>"
                                   "<c r=\"G1\" t=\"s\"><v>x</v></c>"
                                   "<c r=\"H1\" t=\"s\"/>"
                                   "<c r=\"I1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
                                   "<c r=\"J1\" t=\"inlineStr\"><is><t>  padded  </t></is></c>"
                                   "</row>",
                                   shared);
    EXPECT_EQ(rows, Rows({{"plain", "rich text", "kanji", "", "Tom & Jerry <3", "", "", "", "inline", "padded"}}));
}

// Cell values are passed on as the text stored in the file. A number is not reformatted, a boolean
// stays "1", an error keeps its code and a date serial keeps its fraction.
TEST(TableReader, KeepsOtherCellValuesAsStored)
{
    // Formulas are not worked out: D1 gives the result stored beside its formula, and H1, which
    // has a formula but no stored result, is empty. I1 holds two values and the first one counts.
    const Rows rows = oneSheetRows("<row>"
                                   "<c r=\"A1\"><v>1250.5</v></c>"
                                   "<c r=\"B1\" t=\"n\"><v>1.5E-3</v></c>"
                                   "<c r=\"C1\" t=\"b\"><v>1</v></c>"
                                   "<c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>1250.5x</v></c>"
                                   "<c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                                   "<c r=\"F1\" s=\"3\"><v>45292.75</v></c>"
                                   "<c r=\"G1\" t=\"d\"><v>2024-01-01T00:00:00</v></c>"
                                   "<c r=\"H1\"><f>SUM(A1:B1)</f></c>"
                                   "<c r=\"I1\" t=\"n\"><v>1</v><v>2</v></c>"
                                   "</row>");
    EXPECT_EQ(rows,
              Rows({{"1250.5", "1.5E-3", "1", "1250.5x", "#DIV/0!", "45292.75", "2024-01-01T00:00:00", "", "1"}}));
}

// A cell's place in its row comes from the letters of its reference, not from its place in the
// markup.
TEST(TableReader, PlacesCellsByTheirReference)
{
    struct Case
    {
        const char *what;
        QByteArray sheetData;
        Rows rows;
    };
    // In the second case B1 is placed first, the next cell has no reference and goes to C, A1
    // fills the first column, and the last cell goes to D, one right of the highest column so far
    // and not right of A. AA is the 27th column, hence 26 empty cells before the "x". A row
    // without cells is an empty list, unlike the blank line of a text file, which holds one empty
    // cell.
    const Case cases[] = {
        {"gaps are filled", "<row><c r=\"C1\"><v>3</v></c><c r=\"E1\"><v>5</v></c></row>", {{"", "", "3", "", "5"}}},
        {"no reference goes right of the highest",
         "<row><c r=\"B1\"><v>b</v></c><c><v>c</v></c><c r=\"A1\"><v>a</v></c><c><v>d</v></c></row>",
         {{"a", "b", "c", "d"}}},
        {"later cell at a column wins", "<row><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>", {{"2"}}},
        {"two-letter columns", "<row><c r=\"AA7\"><v>x</v></c></row>", {QStringList(26) << "x"}},
        {"lower-case reference is no reference",
         "<row><c r=\"b1\"><v>x</v></c><c r=\"c1\"><v>y</v></c></row>",
         {{"x", "y"}}},
        {"row numbers are ignored",
         "<row r=\"9\"><c r=\"A9\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
         {{"1"}, {"2"}}},
        {"row without cells",
         "<row r=\"1\"/><row r=\"2\"></row><row r=\"3\"><c r=\"A3\"><v>x</v></c></row>",
         {{}, {}, {"x"}}},
        {"empty cells", "<row><c r=\"A1\"/><c r=\"B1\" s=\"1\"/></row>", {{"", ""}}},
        {"other attributes before the reference", "<row><c s=\"2\" t=\"n\" r=\"B1\"><v>7</v></c></row>", {{"", "7"}}},
        {"similar tags are not cells",
         "<row><col r=\"A1\"/><cell><v>9</v></cell><c r=\"A1\"><v>1</v></c></row>",
         {{"1"}}},
        {"values trimmed", "<row><c r=\"A1\"><v>  42\n</v></c></row>", {{"42"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oneSheetRows(c.sheetData), c.rows);
    }
}

// XFD is the last column: X, F and D are 24, 6 and 4, and 24 * 676 + 6 * 26 + 4 = 16,384.
TEST(TableReader, IgnoresCellsBeyondTheLastColumn)
{
    // XFE is the first column past the limit, and the long run of Z would overflow an integer that
    // kept adding up its letters. Dropped cells must not move the highest column either: the cell
    // without a reference lands in B, next to "a".
    const Rows rows = oneSheetRows("<row><c r=\"A1\"><v>a</v></c><c r=\"XFE1\"><v>beyond</v></c>"
                                   "<c r=\"ZZZZZZ1\"><v>far beyond</v></c>"
                                   "<c r=\"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ1\"><v>overflow</v></c>"
                                   "<c><v>b</v></c></row>"
                                   "<row><c r=\"XFD2\"><v>last</v></c></row>");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringList({"a", "b"}));
    ASSERT_EQ(rows[1].size(), kMaxWorkbookColumns);
    EXPECT_EQ(rows[1].last(), QString("last"));

    // A cell without a reference right of XFD is dropped as well.
    const Rows full = oneSheetRows("<row><c r=\"XFD1\"><v>last</v></c><c><v>next</v></c></row>");
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].size(), kMaxWorkbookColumns);
}

// Guards memory: a short reference can ask for thousands of padding cells, so the limit counts the
// cells of the finished rows and not the bytes of the file.
TEST(TableReader, RefusesAWorkbookThatUnfoldsIntoTooManyCells)
{
    // A row of a few bytes asks for a full row of 16,384 cells; padding cells and empty rows count.
    const QByteArray farRow = "<row><c r=\"XFD1\"/></row>";
    WorkbookLimits limits;
    // Three rows out to XFD use up exactly 3 * 16,384 = 49,152 cells, so reaching the limit is
    // still allowed. The empty row added afterwards goes over it, which shows that a row without
    // cells has a cost of its own.
    limits.maxCells = 3 * kMaxWorkbookColumns;
    EXPECT_EQ(readXlsx(oneSheetWorkbook(farRow.repeated(3)), limits)[0].rows.size(), 3);
    EXPECT_EQ(readFailure(oneSheetWorkbook(farRow.repeated(3) + "<row/>"), "big.xlsx", limits), tooLargeSentence);

    // The budget is the workbook's, shared by its sheets.
    limits.maxCells = 4;
    // The first sheet costs 3 cells (A to C) and the second 2 (A and B). Neither alone passes 4,
    // but together they make 5, so a limit of 4 refuses the workbook and a limit of 5 reads it.
    const QByteArray twoSheets = makeXlsx({{"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"C1\"/></row>")},
                                           {"xl/worksheets/sheet2.xml", sheetXml("<row><c r=\"B1\"/></row>")}});
    EXPECT_EQ(readFailure(twoSheets, "big.xlsx", limits), tooLargeSentence);
    limits.maxCells = 5;
    EXPECT_EQ(readXlsx(twoSheets, limits).size(), 2);

    // The package limits reach the ZIP reader through readTableBytes as well, and say so in the same words.
    const QByteArray kilobyteSheet = oneSheetWorkbook("<row><c><v>" + QByteArray(1024, '7') + "</v></c></row>");
    EXPECT_NO_THROW(readTableBytes(kilobyteSheet, "big.xlsx"));
    // The 1,024 digits and the tags around them make the sheet part longer than 1,024 bytes, so
    // the first ZIP limit is passed while the second, 1 << 20, leaves plenty of room. The same
    // bytes were read under the default limits just before.
    EXPECT_EQ(readFailure(kilobyteSheet, "big.xlsx", WorkbookLimits{ZipLimits{1024, 1 << 20}}), tooLargeSentence);

    // The program's own limits.
    EXPECT_EQ(WorkbookLimits{}.maxCells, 5'000'000);
    // The defaults are written out as numbers, so changing one in the program fails here until the
    // new value is entered on purpose.
    EXPECT_EQ(WorkbookLimits{}.zip.maxEntryBytes, qsizetype(256) * 1024 * 1024);
    EXPECT_EQ(WorkbookLimits{}.zip.maxTotalBytes, qsizetype(512) * 1024 * 1024);
    EXPECT_EQ(WorkbookLimits{}.zip.maxMarkupRun, 64 * 1024);
}

// The cap must give the same result on each way into a cell: plain and quoted text, shared
// strings, inline strings and bare values.
TEST(TableReader, CutsEveryCellAtTheLongestCell)
{
    const QByteArray atCap(kMaxImportedCell, 'a');
    const QByteArray pastCap = atCap + "b";
    // The ellipsis counts towards the cap: kMaxImportedCell - 1 characters and one U+2026 make a
    // cell of exactly the longest length.
    const QString cut = QString(kMaxImportedCell - 1, u'a') + QChar(0x2026);
    const QByteArray farPast = QByteArray(3 * kMaxImportedCell, 'a');
    struct Case
    {
        const char *what;
        QByteArray csv;
        QString cell;
    };
    // White space at the ends is trimmed before the length is judged, so a full cell with spaces
    // around it is not cut. For a quoted cell this holds even when the spaces run far past the
    // cap, provided only spaces follow. If a "c" comes after them, the spaces belong to the text
    // and the cell is cut: "ab", kMaxImportedCell - 3 spaces and the ellipsis add up to the cap.
    const Case cases[] = {
        {"plain, at the cap", atCap + ",x", atCap},
        {"plain, one past", pastCap + ",x", cut},
        {"plain, trimmed before the cut", "   " + atCap + "\t,x", atCap},
        {"quoted, at the cap", "\"" + atCap + "\",x", atCap},
        {"quoted, one past", "\"" + pastCap + "\",x", cut},
        {"quoted in pieces, far past", "\"" + farPast + "\"\"" + farPast + "\",x", cut},
        {"quoted, trimmed before the cut", "\"  " + atCap + "  \",x", atCap},
        {"quoted, white space past the buffer is no cut", "\"" + atCap + QByteArray(3 * kMaxImportedCell, ' ') + "\",x",
         atCap},
        {"quoted, text past the buffer is", "\"ab" + QByteArray(3 * kMaxImportedCell, ' ') + "c\",x",
         "ab" + QString(kMaxImportedCell - 3, u' ') + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Rows rows = parseDelimited(QString::fromUtf8(c.csv));
        ASSERT_EQ(rows.size(), 1);
        // The "x" after the long cell shows that the parser skipped exactly the surplus and found
        // the delimiter behind it.
        EXPECT_EQ(rows[0], QStringList({c.cell, "x"}));
    }

    // Workbook cells the same, whichever way they hold their text; sheet names at a name's length.
    const QByteArray nameAtCap(kMaxImportedName, 'n');
    // The six cells come in pairs, one at the cap and one past it: shared, inline, then bare
    // values. The second shared string is already too long in its first run, so the "b" of the
    // next run must not appear after the ellipsis.
    const QList<TableSheet> sheets = readXlsx(makeXlsx(
        {{"xl/workbook.xml", workbookXml({nameAtCap, nameAtCap + "x"})},
         {"xl/sharedStrings.xml",
          sharedStringsXml("<si><t>" + atCap + "</t></si><si><r><t>" + farPast + "</t></r><r><t>b</t></r></si>")},
         {"xl/worksheets/sheet1.xml",
          sheetXml("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                   "<c t=\"inlineStr\"><is><t>" + atCap + "</t></is></c><c t=\"inlineStr\"><is><t>" + pastCap +
                   "</t></is></c><c><v>" + atCap + "</v></c><c><v>" + pastCap + "</v></c></row>")},
         {"xl/worksheets/sheet2.xml", sheetXml("")}}));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].rows, Rows({{atCap, cut, atCap, cut, atCap, cut}}));
    EXPECT_EQ(sheets[0].name, QString(nameAtCap));
    EXPECT_EQ(sheets[1].name, QString(kMaxImportedName - 1, u'n') + QChar(0x2026));
}

// Protects against a small file that unfolds into a huge string, both in the cells returned and in
// the bytes kept on the way there.
TEST(TableReader, ReadsAHugeSharedStringAtTheCostOfTheLongestCell)
{
    // One shared string of 8 million characters deflates to some 8 kB (a thousandth, as a file of 200 million
    // does). Inflated, only the first 64 kB of it are kept (the whole still counts against the package's limits),
    // and the cell holds the longest cell's worth.
    QByteArray huge;
    // Reserving the full size up front avoids copying the 8 MB while the buffer grows; the spare
    // 64 bytes cover the tags and the second string.
    huge.reserve(8 * 1024 * 1024 + 64);
    huge.append("<si><t>").append(8 * 1024 * 1024, 'A').append("</t></si><si><t>after</t></si>");
    const QByteArray workbook =
        oneSheetWorkbook("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>", huge);
    // Makes sure the package really is compressed, as otherwise the test would not show a small
    // file growing large.
    EXPECT_LT(workbook.size(), 16 * 1024);
    const QList<TableSheet> sheets = readTableBytes(workbook, "statement.xlsx");
    ASSERT_EQ(sheets.size(), 1);
    // The second string must still be found at index 1: shortening the long run may not take away
    // the closing tags or the item after it.
    EXPECT_EQ(sheets[0].rows,
              Rows({{QString(kMaxImportedCell - 1, u'A') + QChar(0x2026), QStringLiteral("after")}}));

    // The cells alone would look the same if the whole string had been held in memory, so the
    // entries are read directly to see how much was kept. The bound is twice the run length
    // because an entry holds other markup besides the shortened run.
    const QList<ZipEntry> entries = readZip(workbook, WorkbookLimits{}.zip);
    for (const ZipEntry &entry : entries)
        EXPECT_LE(entry.bytes.size(), 2 * kMaxWorkbookMarkupRun) << entry.name.toStdString();
}

TEST(TableReader, ScansUnclosedMarkupInOnePass)
{
    // Each unclosed opening would otherwise search the rest of the part again for its ">" and closing tag.
    const QByteArray openings = QByteArray("<c ").repeated(200000);
    // The only ">" ends the openings without giving a cell, so the row is there but has none.
    // Nothing here measures time; a scan that started again at each opening would cover about
    // 200,000 * 300,000 bytes, and the test would visibly hang.
    EXPECT_EQ(oneSheetRows("<row>" + openings + "></row>"), Rows({{}}));
    // The row is never closed, so it does not count as a row and the cell behind it is not read
    // either.
    EXPECT_EQ(oneSheetRows(QByteArray("<row ").repeated(200000) + "><c r=\"B1\"/>"), Rows());
}

// Sheets are ordered first and named afterwards, so a name depends on the final position and not
// on the number in the part's name.
TEST(TableReader, NamesSheetsByPositionAndOrdersThemByNumber)
{
    // The parts are stored out of order on purpose. Sorted as text, sheet10 would come before
    // sheet2; by number the order is 1, 2, 10. The .rels part lies under the same folder but is
    // not a sheet, and the workbook part comes after some of the sheets it names.
    const QByteArray workbook = makeXlsx({
        {"[Content_Types].xml", "<Types/>"},
        {"xl/worksheets/sheet10.xml", sheetXml("<row><c><v>ten</v></c></row>")},
        {"xl/worksheets/sheet2.xml", sheetXml("<row><c><v>two</v></c></row>")},
        {"xl/worksheets/_rels/sheet2.xml.rels", "<Relationships/>"},
        {"xl/workbook.xml", workbookXml({"First &amp; Main", "Second"})},
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c><v>one</v></c></row>")},
    });
    const QList<TableSheet> sheets = readXlsx(workbook);
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].name, QString("First & Main"));
    EXPECT_EQ(sheets[0].rows, Rows({{"one"}}));
    EXPECT_EQ(sheets[1].name, QString("Second"));
    EXPECT_EQ(sheets[1].rows, Rows({{"two"}}));
    // The workbook gives only two names, so the third sheet is called by its position, "Sheet3",
    // although its part is sheet10.xml.
    EXPECT_EQ(sheets[2].name, QString("Sheet3"));
    EXPECT_EQ(sheets[2].rows, Rows({{"ten"}}));

    // An empty name is no name: the sheet is called by its position (a fuzzer's workbook had one).
    const QList<TableSheet> unnamed = readXlsx(makeXlsx({
        {"xl/workbook.xml", workbookXml({"", "Second", ""})},
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c><v>one</v></c></row>")},
        {"xl/worksheets/sheet2.xml", sheetXml("<row><c><v>two</v></c></row>")},
        {"xl/worksheets/sheet3.xml", sheetXml("<row><c><v>three</v></c></row>")},
    }));
    ASSERT_EQ(unnamed.size(), 3);
    EXPECT_EQ(unnamed[0].name, QString("Sheet1"));
    // The empty first name still takes up its place. If it were skipped, "Second" would move to
    // the first sheet.
    EXPECT_EQ(unnamed[1].name, QString("Second"));
    EXPECT_EQ(unnamed[2].name, QString("Sheet3"));
}

TEST(TableReader, ReadsSheetPartsWithoutWorkbookOrNumbers)
{
    // A part whose name has no number sorts before sheet1. The package holds sheet1.xml twice, and
    // both are kept, in the order they are stored, instead of one replacing the other.
    const QList<TableSheet> sheets = readXlsx(makeXlsx({
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c><v>1</v></c></row>")},
        {"xl/worksheets/sheetData.xml", sheetXml("<row><c><v>0</v></c></row>")},
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c><v>again</v></c></row>")},
    }));
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].name, QString("Sheet1"));
    EXPECT_EQ(sheets[0].rows, Rows({{"0"}}));
    EXPECT_EQ(sheets[1].rows, Rows({{"1"}}));
    EXPECT_EQ(sheets[2].rows, Rows({{"again"}}));
    EXPECT_EQ(sheets[2].name, QString("Sheet3"));
}

// Unlike sheet parts, a repeated shared-string part replaces the earlier one. If the two lists
// were joined, index 0 would still give "old".
TEST(TableReader, UsesTheLaterOfTwoSharedStringParts)
{
    const QByteArray workbook = makeXlsx({
        {"xl/sharedStrings.xml", sharedStringsXml("<si><t>old</t></si>")},
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c t=\"s\"><v>0</v></c></row>")},
        {"xl/sharedStrings.xml", sharedStringsXml("<si><t>new</t></si>")},
    });
    EXPECT_EQ(readXlsx(workbook)[0].rows, Rows({{"new"}}));
}

// Entities are replaced in a single pass, so text that an entity produces is not read as another
// entity.
TEST(TableReader, UnescapesOneLevelOfEntities)
{
    struct Case
    {
        QByteArray xml;
        QString text;
    };
    // "&amp;lt;" must stop at "&lt;" and not go on to "<". Decimal references are read, including
    // 128512, which lies outside the 16-bit range and becomes a surrogate pair. Hex references,
    // unknown names and references without digits or without the closing semicolon stay as they
    // were written.
    const Case cases[] = {
        {"a &lt;b&gt; &quot;c&quot; &apos;d&apos;", "a <b> \"c\" 'd'"},
        {"&amp;lt;", "&lt;"},
        {"&#8377;500", QString::fromUtf16(u"\u20B9500")},
        {"&#x20B9;", "&#x20B9;"},
        {"&#128512;", QString::fromUtf16(u"\U0001F600")},
        {"&amp;#65;", "&#65;"},
        {"&nbsp;&copy;", "&nbsp;&copy;"},
        {"&#;&#12", "&#;&#12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        // Inline strings and stored values sit in different elements, so both are checked against
        // the same text.
        EXPECT_EQ(oneSheetRows("<row><c t=\"inlineStr\"><is><t>" + c.xml + "</t></is></c></row>"), Rows({{c.text}}));
        EXPECT_EQ(oneSheetRows("<row><c t=\"str\"><v>" + c.xml + "</v></c></row>"), Rows({{c.text}}));
    }
    // 1114112 is 0x110000, one past the last Unicode code point. The next line has more digits
    // than an integer holds. Both must throw rather than yield some other character.
    EXPECT_THROW(oneSheetRows("<row><c t=\"inlineStr\"><is><t>&#1114112;</t></is></c></row>"), std::runtime_error);
    EXPECT_THROW(oneSheetRows("<row><c><v>&#99999999999999999999999;</v></c></row>"), std::runtime_error);
}

// Separates what the user is told in a sentence from damage inside a part, which comes out as an
// ordinary runtime error.
TEST(TableReader, TurnsADamagedPackageIntoSentences)
{
    // A well-formed ZIP without a sheet part, or with no parts at all, gets the sentence about
    // missing sheets and not the one about an unreadable file.
    EXPECT_EQ(readFailure(makeZip({{"docProps/app.xml", "<Properties/>"}}), "book.xlsx"), noSheetsSentence);
    EXPECT_EQ(readFailure(makeZip({}), "book.xlsx"), noSheetsSentence);
    // The signature followed by more bytes sends the file to the workbook reader even though it is
    // named .csv, and a failure there does not fall back to reading it as text.
    EXPECT_EQ(readFailure(QByteArray("PK\x03\x04garbage without a directory"), "book.csv"), unreadableSentence);
    EXPECT_EQ(readFailure(QByteArray(), "book.xlsx"), unreadableSentence);

    // A damaged part is not the user's sentence but a failure of another kind.
    ZipSpec sheet{"xl/worksheets/sheet1.xml", "not deflate at all", 0};
    QByteArray damaged = makeZip({sheet});
    // Marks the stored bytes as deflated by setting the method field, which lies at offset 8 of a
    // ZIP local header and at offset 10 of a directory entry. Both copies are changed so that they
    // agree. Index 8 works because the first local header starts the package.
    damaged[8] = 8;
    damaged[damaged.indexOf("PK\x01\x02") + 10] = 8;
    // Written out instead of EXPECT_THROW, since that accepts derived types and could not tell the
    // two kinds of failure apart. The specific handler has to come first for the same reason.
    try {
        readTableBytes(damaged, "book.xlsx");
        ADD_FAILURE() << "no failure";
    } catch (const TableReadException &) {
        ADD_FAILURE() << "a damaged part has no sentence of its own";
    } catch (const std::runtime_error &) {
    }
}

// A sheet is empty when no cell holds more than white space, however many rows and cells there
// are; a no-break space counts as white space.
TEST(TableReader, TellsAnEmptySheet)
{
    // The parentheses around the braces are needed: the preprocessor does not see braces as
    // grouping, so the commas inside would split the macro's argument.
    EXPECT_TRUE((TableSheet{"S", {}}).isEmpty());
    EXPECT_TRUE((TableSheet{"S", {{}, {"", ""}}}).isEmpty());
    EXPECT_TRUE((TableSheet{"S", {{QString::fromUtf16(u" \u00A0")}}}).isEmpty());
    EXPECT_FALSE((TableSheet{"S", {{"", "x"}}}).isEmpty());
    // An empty text still gives one sheet, only without rows, so a caller can look at the first
    // sheet before asking whether it is empty.
    EXPECT_TRUE(readTableBytes("", "empty.csv")[0].isEmpty());
    EXPECT_TRUE(readTableBytes("", "empty.csv")[0].rows.isEmpty());
}

// Serials count whole days from 30 December 1899, and those outside the accepted range give no
// date.
TEST(TableReader, ConvertsSpreadsheetSerialsToDates)
{
    struct Case
    {
        double serial;
        std::optional<QDate> date;
    };
    // Serial 60 is a 29 February 1900 in Excel, a day that never existed; here it becomes 28
    // February, and from 61 on the dates agree with Excel. A fraction is a time of day and is
    // dropped, so 45292.75 is 1 January 2024. The range is checked before that: 80000 is the last
    // accepted value and 80000.5 is already outside. NaN needs care because comparisons such as
    // less-than are false for it.
    const Case cases[] = {
        {0.5, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {1, QDate(1899, 12, 31)},
        {60, QDate(1900, 2, 28)},
        {61, QDate(1900, 3, 1)},
        {45292.75, QDate(2024, 1, 1)},
        {45383, QDate(2024, 4, 1)},
        {80000, QDate(2119, 1, 11)},
        {80000.5, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(excelSerialToDate(c.serial), c.date);
    }
}

// The one test that reads a file from disk, so the reader also meets markup that the helpers here
// did not build.
TEST(TableReader, ReadsAnOpenpyxlWorkbookCellForCell)
{
    // The fixtures directory is a macro holding a string literal, joined to the rest of the path
    // when the code is compiled.
    QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/openpyxl_workbook.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<TableSheet> sheets = readTableBytes(file.readAll(), "openpyxl_workbook.xlsx");
    ASSERT_EQ(sheets.size(), 3);

    EXPECT_EQ(sheets[0].name, QString("Statement"));
    // Rows end at their own last cell, so their lengths differ. Numbers keep the notation of the
    // file, such as "1e-07", while identifiers stored as text keep their leading zeros.
    const Rows statement = {
        {"HDFC Bank Ltd", "", "Statement of account"},
        {"Account No :", "50100012345678"},
        {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"},
        {"45383", "UPI-SHARMA & SONS-PAYMENT", "0000412345678901", "45383", "1250.5", "", "48749.5"},
        {"45384", "NEFT CR <ACME> \"ADVANCE\"", "N092241234", "02/04/24", "", "25000", "73749.5"},
        {"45385", QString::fromUtf16(u"Cash deposit \u20B9"), "7", "1", "0.3", "-3", ""},
        {"Opening balance", QString::fromUtf16(u"Caf\u00E9 \u0928\u092E\u0938\u094D\u0924\u0947"), "0", "1e-07",
         "123456789012", "line one\nline two", "UPI-SHARMA & SONS-PAYMENT"},
    };
    EXPECT_EQ(sheets[0].rows, statement);
    // Shows the intended way from a cell to a date: the reader leaves the serial as text, and the
    // caller converts it to a number and then to a date.
    EXPECT_EQ(excelSerialToDate(sheets[0].rows[3][0].toDouble()), QDate(2024, 4, 1));

    EXPECT_EQ(sheets[1].name, QString("Notes"));
    EXPECT_EQ(sheets[1].rows, Rows({{"Only sheet names and cells are read"}}));

    EXPECT_EQ(sheets[2].name, QString("GSTR-2A B2B"));
    // Starts as 28 empty cells, A to AB, of which only C, E and AB are filled, at indexes 2, 4 and
    // 27.
    QStringList second(28);
    second[2] = "INV/24-25/001";
    second[4] = "11800";
    second[27] = "far right";
    EXPECT_EQ(
        sheets[2].rows,
        Rows({{"GSTIN of supplier", "", "Invoice number", "", "Invoice value"}, second, {"", "27AAPFU0939F1ZV"}}));
}

// A bank's "Excel" download that is a web page named .xls is read as the tables it holds: each table a sheet, a cell
// as the page shows it (tags dropped, entities read, white space run together, a line break kept), a cell that spans
// columns followed by empty ones, a nested table a sheet of its own; a script's text is none of it.
TEST(TableReader, ReadsAWebPagesTablesWhateverItsName)
{
    // The "<table>" in the script and the one in the comment must not open a sheet. The markup is
    // also loose, as browsers allow: one row lacks its closing tag and the next lacks the closing
    // tags of its cells, so a new row or cell has to end the one before it.
    const QByteArray page = "<html><head><style>td { color: red }</style><script>var x = '<table>';</script></head>\n"
                            "<body><!-- a <table> in a comment --><table border=1>\n"
                            "<tr><td colspan=\"3\"><b>DETAILED  STATEMENT</b></td></tr>\n"
                            "<tr><th>Date</th><th>Remarks</th><th>Amount (INR )</th></tr>\n"
                            "<tr><td>01/04/2026</td><td>GUPTA &amp; SONS<br>PUNE &#8377;</td><td>1,250.00</td>\n"
                            "<tr><td>02/04/2026<td>&nbsp;<td>500.00</tr>\n"
                            "<tr><td>Legends<table><tr><td>INF</td><td>Internet</td></tr></table></td></tr>\n"
                            "</table></body></html>\n";
    for (const char *name : {"statement.xls", "statement.html", "statement.csv"}) {
        SCOPED_TRACE(name);
        const QList<TableSheet> sheets = readTableBytes(page, QString::fromLatin1(name));
        // Two sheets, not four: the outer table and the one nested in its last row. They are
        // numbered in the order they open, and the text of the nested table does not appear in the
        // cell around it.
        ASSERT_EQ(sheets.size(), 2);
        EXPECT_EQ(sheets[0].name, QString("Table 1"));
        EXPECT_EQ(sheets[0].rows, Rows({{"DETAILED STATEMENT", "", ""},
                                        {"Date", "Remarks", "Amount (INR )"},
                                        {"01/04/2026", QString::fromUtf16(u"GUPTA & SONS\nPUNE \u20B9"), "1,250.00"},
                                        {"02/04/2026", "", "500.00"},
                                        {"Legends"}}));
        EXPECT_EQ(sheets[1].rows, Rows({{"INF", "Internet"}}));
    }
    // A page without a table is text like any other.
    EXPECT_EQ(readTableBytes("<p>Session expired, sign in again</p>", "statement.xls")[0].rows,
              Rows({{"<p>Session expired", "sign in again</p>"}}));
    // A span past any sheet's columns is no way round the cell limit.
    EXPECT_EQ(readFailure("<table><tr><td colspan=99999>x</td></tr><tr><td colspan=99999>y</td></tr></table>", "s.xls",
                          WorkbookLimits{.maxCells = 20000}),
              tooLargeSentence);
}

// An XML Spreadsheet 2003 named .xls is read as the workbook it is: each worksheet a sheet by its name, a row or a
// cell placed by its index, a cell spanning columns followed by empty ones, a date cell written as its ISO date.
TEST(TableReader, ReadsAnXmlSpreadsheetNamedAsAWorkbook)
{
    // MergeAcross counts the extra columns, so 2 gives three cells in all, where the web page
    // above wrote a colspan of 3 for the same width. The second row has index 3 and the last cell
    // of the third row has index 4, which leaves one row and one column to be filled in.
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        "<Worksheet ss:Name=\"Statement\"><Table>\n"
        "<Row><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">A/c 001234567890</Data></Cell></Row>\n"
        "<Row ss:Index=\"3\"><Cell><Data ss:Type=\"String\">Txn Date</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">Narration</Data></Cell><Cell><Data ss:Type=\"String\">Debit</Data></Cell>"
        "</Row>\n<Row><Cell><Data ss:Type=\"DateTime\">2026-06-01T00:00:00.000</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">GUPTA &amp; <Font>SONS</Font></Data></Cell>"
        "<Cell ss:Index=\"4\"><Data ss:Type=\"Number\">1250.5</Data></Cell></Row>\n"
        "<Row/>\n</Table></Worksheet>\n<Worksheet ss:Name=\"Notes\"><Table><Row><Cell><Data "
        "ss:Type=\"String\">none</Data></Cell></Row></Table></Worksheet>\n</Workbook>\n";
    const QList<TableSheet> sheets = readTableBytes(xml, "statement.xls");
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QString("Statement"));
    // The skipped row becomes a row of one empty cell, whereas the empty Row element at the end
    // becomes a row without cells. This format follows row indexes, unlike the .xlsx sheets tested
    // earlier.
    EXPECT_EQ(sheets[0].rows, Rows({{"A/c 001234567890", "", ""},
                                    {""},
                                    {"Txn Date", "Narration", "Debit"},
                                    {"2026-06-01", "GUPTA & SONS", "", "1250.5"},
                                    {}}));
    EXPECT_EQ(sheets[1].name, QString("Notes"));
    EXPECT_EQ(sheets[1].rows, Rows({{"none"}}));

    // A rich text's markup goes before its text is unescaped: an escaped "<" is the text's own.
    const QByteArray rich = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"S\"><Table><Row><Cell><Data "
                            "ss:Type=\"String\"><B>A &lt; B</B> &amp; C</Data></Cell></Row></Table></Worksheet>"
                            "</Workbook>\n";
    // Unescaping first would give "<B>A < B</B> & C"; taking out the tags would then remove
    // everything from the inner "<" to the next ">" and lose the second letter.
    EXPECT_EQ(readTableBytes(rich, "s.xls")[0].rows, Rows({{"A < B & C"}}));
}

// A workbook's cells whose style writes their number as a date (a built-in date format, or a code that writes a day
// or a year) are noted beside their day numbers; a number, a time of day and a text are not.
TEST(TableReader, NotesTheCellsAWorkbookFormatsAsDates)
{
    // A cell's style number counts the entries of cellXfs only. If the xf in cellStyleXfs were
    // counted too, each style would shift by one and style 1 would no longer be the date format.
    // Format 165 has a "D" only inside quotes, and 166 has an "m" but neither day nor year, so
    // neither is a date.
    const QByteArray styles =
        "<styleSheet><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"DD/MM/YYYY\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00 &quot;Dr&quot;\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[$-409]mm:ss\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs count=\"6\">"
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"20\"/></cellXfs></styleSheet>";
    // The first row puts date styles on a text and on an empty cell, which are not to be noted. In
    // the second row A2 and F2 hold the same number, and only the style tells the date from the
    // plain figure.
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"2\"/></row>"
                            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>46113</v></c><c r=\"B2\" s=\"3\"><v>500</v></c>"
                            "<c r=\"C2\" s=\"2\"><v>46114</v></c><c r=\"D2\" s=\"4\"><v>0.5</v></c>"
                            "<c r=\"E2\" s=\"5\"><v>0.25</v></c><c r=\"F2\" s=\"0\"><v>46113</v></c></row>";
    const QList<TableSheet> sheets =
        readXlsx(makeXlsx({{"xl/workbook.xml", workbookXml({"Data"})},
                           {"xl/styles.xml", styles},
                           {"xl/sharedStrings.xml", sharedStringsXml("<si><t>Date</t></si>")},
                           {"xl/worksheets/sheet1.xml", sheetXml(data)}}));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].rows, Rows({{"Date", ""}, {"46113", "500", "46114", "0.5", "0.25", "46113"}}));
    // Rows and columns count from zero: row 1 has dates in columns 0 and 2, which are A2 and C2. A
    // row without date cells has no entry at all.
    EXPECT_EQ(sheets[0].dateCells, (QHash<qsizetype, QList<int>>{{1, {0, 2}}}));
}

} // namespace table_reader_test

namespace table_reader_test_cut {

// A text whose end cuts off its last row: inside a quoted cell, or without a line end in a row shorter than the
// one before it. A last row that is whole needs no line end.
TEST(TableReader, SaysWhenTheEndOfTheTextCutsOffTheLastRow)
{
    struct Case
    {
        const char *what;
        const char *text;
        // For rows that are certainly incomplete. It and the next flag are never set together: a
        // row is either known to be cut, or has merely no line end to prove that it is whole.
        bool cut;
        bool unended; // a last row as long as the one before, without a line end: it may be cut in its last cell
    };
    // "4,NEFT" has two cells under rows of three and no line end, so it counts as cut, while "4,5"
    // with a line end is just a short row. With a single line there is no earlier row to compare
    // with, so a missing line end leaves it only unended. An open quote means cut whatever the
    // number of cells.
    const Case cases[] = {
        {"inside a quoted amount", "a,b,c\r\n\"1\",\"x\",\"1,25", true, false},
        {"inside a quoted narration with a line break", "a,b\n1,\"line\nmore", true, false},
        {"a short last row without its line end", "a,b,c\n1,2,3\n4,NEFT", true, false},
        {"a whole last row without its line end", "a,b,c\n1,2,3\n4,5,6", false, true},
        {"a short last row with its line end", "a,b,c\n1,2,3\n4,5\n", false, false},
        {"a closed quote at the very end", "a,b\n1,\"2\"", false, true},
        {"one line only", "a,b", false, true},
        {"empty", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // readDelimited gives the rows together with both flags; the same text then goes through
        // readTableBytes to check that the flags are carried over to the sheet.
        const DelimitedRows read = readDelimited(QString::fromUtf8(c.text));
        EXPECT_EQ(read.lastRowCut, c.cut);
        EXPECT_EQ(read.lastRowUnended, c.unended);
        const QList<TableSheet> sheets = readTableBytes(c.text, "statement.csv");
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].lastRowCut, c.cut);
        EXPECT_EQ(sheets[0].lastRowUnended, c.unended);
    }
}

} // namespace table_reader_test_cut
