#include "core/import/pdf_text.h"

#include "core/import/import_limits.h"
#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace pdf_text_test {

using namespace importtest;

namespace {

QString textOf(const QByteArray &operators)
{
    return extractPdfText(makePdf({textStream(operators)}));
}

// The runs of one stream as "x,y:text" for compact comparison.
QStringList runsOf(const QByteArray &content)
{
    QStringList out;
    const auto pages = extractPdfWordsByPage(makePdf({PdfStream{"", content}}));
    for (const auto &page : pages) {
        for (const PositionedWord &w : page)
            out.append(QStringLiteral("%1,%2:%3").arg(w.left).arg(w.y).arg(w.text));
    }
    return out;
}

// A long text in a few words, for messages: its length, its ends and its lines.
std::string shortly(const QString &text)
{
    return QStringLiteral("%1 units, %2 line(s), \"%3…%4\"")
        .arg(text.size())
        .arg(text.count(u'\n') + 1)
        .arg(text.left(8), text.right(8))
        .toStdString();
}

} // namespace

TEST(PdfText, RecognisesAPdfByItsFirstBytes)
{
    EXPECT_TRUE(looksLikePdf("%PDF-1.7\n"));
    EXPECT_TRUE(looksLikePdf("%PDF-"));
    EXPECT_FALSE(looksLikePdf("%PDF"));
    EXPECT_FALSE(looksLikePdf(" %PDF-1.4"));
    EXPECT_FALSE(looksLikePdf("PK\x03\x04...."));
    EXPECT_FALSE(looksLikePdf(""));
}

TEST(PdfText, ReadsStringsInEveryForm)
{
    struct Case
    {
        const char *what;
        QByteArray operators;
        QString text;
    };
    const Case cases[] = {
        {"literal", "72 712 Td (Hello) Tj", "Hello"},
        {"TJ array with kerning", "[(Hel) -20 (lo)] TJ", "Hello"},
        {"TJ kerning as wide as a space parts words", "[(Total) -250 (Amount)] TJ", "Total Amount"},
        {"TJ kerning as wide as a cell parts cells", "[(Total) -900 (Amount)] TJ", "Total  Amount"},
        {"escaped brackets", "(a\\(b\\)c) Tj", "a(b)c"},
        {"octal", "(\\101\\102C) Tj", "ABC"},
        {"short octal", "(\\53x) Tj", "+x"},
        {"octal of three digits at most", "(\\1010) Tj", "A0"},
        {"nested brackets kept", "(f(x) = (y)) Tj", "f(x) = (y)"},
        {"escapes (a tab is a cell's gap)", "(a\\tb\\\\c\\qd) Tj", "a  b\\cqd"},
        {"backspace and form feed as spaces", "(a\\bb\\fc) Tj", "a b c"},
        {"line continuation", "(con\\\ntinued) Tj", "continued"},
        {"escaped line feed in a string", "(one\\ntwo) Tj", "one\ntwo"},
        {"hex one byte per pair", "<4869> Tj", "Hi"},
        {"hex two-byte codes", "<00480069> Tj", "Hi"},
        {"hex with spaces", "<48 65 6C 6C 6F> Tj", "Hello"},
        {"hex odd digit count", "<486> Tj", "H`"},
        {"hex NUL bytes dropped", "<480069> Tj", "Hi"},
        {"hex two-byte with a zero group", "<0048000000690041> Tj", "H iA"}, // NUL tidied to a space
        {"Latin-1 bytes", "(caf\\351) Tj", QString::fromUtf16(u"caf\u00E9")},
        {"quote operators move to a new line", "(one) Tj (two) ' 1 2 (three) \" ", "one\ntwo\nthree"},
        {"strings without a showing operator are dropped", "(lost) Tf (kept) Tj", "kept"},
        {"line-moving operators", "(a) Tj 0 -12 Td (b) Tj T* (c) Tj 0 -12 TD (d) Tj", "a\nb\nc\nd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.operators), c.text);
    }
}

// Generators that place every line or cell with Tm: a Tm to another y starts a line; along the same line the
// gap it leaves decides: a cell's gap is two spaces, a step back one.
TEST(PdfText, BreaksPlainTextWhereTmMovesToAnotherLine)
{
    const struct
    {
        const char *what;
        QByteArray operators;
        QString text;
    } cases[] = {
        {"lines placed by Tm", "1 0 0 1 72 700 Tm (Invoice No: B-7) Tj 1 0 0 1 72 688 Tm (Dated 05/06/2024) Tj",
         "Invoice No: B-7\nDated 05/06/2024"},
        {"scaled text matrix", "9 0 0 9 72 700 Tm (one) Tj 9 0 0 9 72 689.5 Tm (two) Tj", "one\ntwo"},
        {"cells of one line",
         "1 0 0 1 40 700 Tm (Steel bolt) Tj 1 0 0 1 200 700 Tm (10) Tj 1 0 0 1 260 701.5 Tm (125.00) Tj",
         "Steel bolt  10  125.00"},
        {"the same place twice", "1 0 0 1 40 700 Tm (ab) Tj 1 0 0 1 40 700 Tm (cd) Tj", "ab cd"},
        {"right where the last ended runs on", "1 0 0 1 40 700 Tm (ab) Tj 1 0 0 1 48.4 700 Tm (cd) Tj", "abcd"},
        {"a Tm after a Td on that line", "72 700 Td (a) Tj 1 0 0 1 200 700 Tm (b) Tj 1 0 0 1 72 690 Tm (c) Tj",
         "a  b\nc"},
        {"after T* with a leading", "14 TL 1 0 0 1 72 700 Tm (a) Tj T* (b) Tj 1 0 0 1 200 686 Tm (c) Tj", "a\nb  c"},
        {"too few numbers: no move", "1 0 0 72 700 Tm (a) Tj 1 0 0 1 72 600 Tm (b) Tj", "a\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.operators), c.text);
    }
}

TEST(PdfText, StopsAtAnUnclosedHexStringAndRunsAnUnclosedLiteralToTheEnd)
{
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (before) Tj ET BT <4142 Tj (after) Tj ET"}})), "before");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (before) Tj ET BT (open (nested) Tj ET"}})), "before");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (open Tj ET"}})), "");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (x) Tj (trailing\\"}})), "x");
}

// Marked content says nothing of its own, except an ActualText span, whose text stands for its glyphs (an
// inner span's own text gives way to the outer's).
TEST(PdfText, ReadsMarkedContentAndItsActualText)
{
    EXPECT_EQ(textOf("/P <</MCID 0>> BDC (Hello) Tj EMC"), "Hello");
    EXPECT_EQ(textOf("/Span <</ActualText <FEFF0041>>> BDC (x) Tj EMC"), "A");

    pdftest::PdfFile file;
    const int root = file.pages(
        {{"BT /F1 10 Tf 100 700 Td (Name: ) Tj /Span /Word BDC (\\001\\002) Tj /Span <</ActualText (inner)>> BDC "
          "(\\003) Tj EMC EMC ( Ltd) Tj ET /Span <</ActualText (fig)>> BDC EMC"}},
        "<< /Font << /F1 " + pdftest::kHelvetica +
            " >> /Properties << /Word << /ActualText <FEFF0915 0943 0937 094D 0923> >> >> >>");
    const PdfTextRead read = readPdfText(file.bytes(root));
    EXPECT_EQ(read.plain, QStringLiteral("Name: कृष्ण Ltd\nfig"));
    EXPECT_EQ(read.undecodedStrings, 0);
}

// A form is read where Do draws it, through its matrix and with its own resources; a form that draws itself is
// read once.
TEST(PdfText, ReadsFormsWhereTheyAreDrawn)
{
    pdftest::PdfFile file;
    const int font = file.add(pdftest::kHelvetica);
    const int inner = file.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /G1 " +
                                      QByteArray::number(font) + " 0 R >> >>",
                                  "BT /G1 10 Tf 0 0 Td (inner) Tj ET");
    const int self = file.add("");
    file.set(self, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 0 >>\nstream\n\nendstream");
    const QByteArray selfContent = "/Self Do BT /F1 10 Tf 0 0 Td (once) Tj ET";
    file.set(self, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Self " +
                       QByteArray::number(self) + " 0 R >> /Font << /F1 " + QByteArray::number(font) +
                       " 0 R >> >> /Length " + QByteArray::number(selfContent.size()) + " >>\nstream\n" + selfContent +
                       "\nendstream");
    const int outer = file.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 0 -100] "
                                  "/Resources << /XObject << /In " +
                                      QByteArray::number(inner) + " 0 R >> >>",
                                  "/In Do");
    const int root =
        file.pages({{"BT /F1 10 Tf 100 700 Td (page) Tj ET q 1 0 0 1 100 650 cm /Outer Do Q /Loop Do"}},
                   "<< /Font << /F1 " + QByteArray::number(font) + " 0 R >> /XObject << /Outer " +
                       QByteArray::number(outer) + " 0 R /Loop " + QByteArray::number(self) + " 0 R >> >>");
    const PdfTextRead read = readPdfText(file.bytes(root));
    QStringList placed;
    for (const PositionedWord &w : read.wordsByPage.value(0))
        placed << QStringLiteral("%1,%2:%3").arg(w.left).arg(w.y).arg(w.text);
    EXPECT_EQ(placed, (QStringList{"100,700:page", "100,550:inner", "0,0:once"}));
}

TEST(PdfText, PositionsRunsByTheTextOperators)
{
    EXPECT_EQ(runsOf("BT /F1 12 Tf 72 712 Td (Hello) Tj ET"), QStringList{"72,712:Hello"});
    // Each text object starts at the origin, so a producer writing one object per table cell is read in place;
    // the leading carries over, as it belongs to the text state.
    EXPECT_EQ(runsOf("BT 72 712 Td (one) Tj ET BT 72 700 Td (two) Tj ET"), (QStringList{"72,712:one", "72,700:two"}));
    EXPECT_EQ(runsOf("BT 1 0 0 1 50 600 Tm 14 TL ET BT T* (next) Tj ET"), QStringList{"0,-14:next"});
    EXPECT_EQ(runsOf("BT 1 0 0 1 50.5 600 Tm (abs) Tj 10 -20 Td (rel) Tj ET"),
              (QStringList{"50.5,600:abs", "60.5,580:rel"}));
    EXPECT_EQ(runsOf("BT 0 0 1 50 600 Tm (five numbers ignored) Tj ET"),
              QStringList({"0,0:five", "21,0:numbers", "54.6,0:ignored"}));
    EXPECT_EQ(runsOf("BT 14 TL 100 500 Td (a) Tj T* (b) Tj (c) ' ET"),
              (QStringList{"100,500:a", "100,486:b", "100,472:c"}));
    EXPECT_EQ(runsOf("BT 100 500 TD (a) Tj 0 -10 TD (b) Tj T* (c) Tj ET"),
              (QStringList{"100,500:a", "100,490:b", "100,480:c"}));
    // A string advances the text position by its width: three spaces of a font the page does not describe.
    EXPECT_EQ(runsOf("BT 5 5 Td (   ) Tj (x) Tj ET"), QStringList{"17.6,5:x"});
    EXPECT_EQ(runsOf("BT +5 -.5 Td (x) Tj ET"), QStringList{"5,-0.5:x"});
    EXPECT_EQ(runsOf("BT 1-2 7 8 Td (x) Tj ET"), QStringList{"7,8:x"});
}

TEST(PdfText, PlacesRunsThroughTheTextAndTransformationMatrices)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QStringList runs;
    };
    const Case cases[] = {
        {"cm moves what follows", "1 0 0 1 56 700 cm BT 1 0 0 1 6 4 Tm (cell) Tj ET", {"62,704:cell"}},
        {"q and Q save and restore",
         "q 1 0 0 1 100 100 cm BT 5 5 Td (in) Tj ET Q BT 5 5 Td (out) Tj ET",
         {"105,105:in", "5,5:out"}},
        {"cm concatenates",
         "q .1 0 0 .1 0 0 cm q 10 0 0 10 0 0 cm BT 1 0 0 1 23 793 Tm (line) Tj ET Q Q",
         {"23,793:line"}},
        {"Td moves in text space, scaled by Tm",
         "BT 12 0 0 12 100 700 Tm (a) Tj 0 -2 Td (b) Tj ET",
         {"100,700:a", "100,676:b"}},
        {"an unbalanced Q keeps the page's state", "Q Q 1 0 0 1 10 10 cm BT (x) Tj ET", {"10,10:x"}},
        {"cm with too few numbers is ignored", "1 0 0 1 10 cm BT (x) Tj ET", {"0,0:x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runsOf(c.content), c.runs);
    }
}

TEST(PdfText, SplitsRunsIntoPositionedWords)
{
    const auto pages = extractPdfWordsByPage(makePdf({textStream("100 500 Td (Opening  Balance\t12.50) Tj")}));
    ASSERT_EQ(pages.size(), 1);
    const QList<PositionedWord> expected = {
        {"Opening", 100, 100 + 7 * 4.2, 500},
        {"Balance", 100 + 9 * 4.2, 100 + 16 * 4.2, 500},
        {"12.50", 100 + 17 * 4.2, 100 + 22 * 4.2, 500},
    };
    ASSERT_EQ(pages[0].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pages[0][i].text, expected[i].text);
        EXPECT_NEAR(pages[0][i].left, expected[i].left, 1e-9);
        EXPECT_NEAR(pages[0][i].right, expected[i].right, 1e-9);
        EXPECT_NEAR(pages[0][i].y, expected[i].y, 1e-9);
    }
}

TEST(PdfText, NumbersPagesByTextBearingStreams)
{
    const QByteArray pdf = makePdf({
        textStream("10 700 Td (page one) Tj"),
        PdfStream{"", "q 1 0 0 1 0 0 cm /Im1 Do Q"}, // no text operators: not a page here
        PdfStream{"", "BT /F1 9 Tf ET"},             // text object without text: an empty page
        textStream("10 700 Td (page three) Tj"),
    });
    const auto pages = extractPdfWordsByPage(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].size(), 2);
    EXPECT_TRUE(pages[1].isEmpty());
    ASSERT_EQ(pages[2].size(), 2);
    EXPECT_EQ(pages[2][1].text, QString("three"));
    EXPECT_EQ(extractPdfText(pdf), "page one\n\npage three");
}

// Words of a row that stand apart by a cell's gap are joined with two spaces, words a space apart with one.
TEST(PdfText, RebuildsRowsByPosition)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QString text;
    };
    const Case cases[] = {
        {"within 2 shares a row", "BT 1 0 0 1 200 700 Tm (right) Tj 1 0 0 1 50 701.5 Tm (left) Tj ET", "left  right"},
        {"a space's gap", "BT 1 0 0 1 50 700 Tm (next) Tj 1 0 0 1 71.8 700 Tm (word) Tj ET", "next word"},
        {"no gap", "BT 1 0 0 1 50 700 Tm (to) Tj 1 0 0 1 58.4 700 Tm (gether) Tj ET", "together"},
        {"beyond 2 does not", "BT 1 0 0 1 200 700 Tm (lower) Tj 1 0 0 1 50 702.5 Tm (upper) Tj ET", "upper\nlower"},
        {"rows top first, x within",
         "BT 1 0 0 1 300 100 Tm (c) Tj 1 0 0 1 10 500 Tm (a) Tj 1 0 0 1 10 100 Tm (b) Tj 1 0 0 1 90 500 Tm (a2) Tj ET",
         "a  a2\nb  c"},
        {"rows measured from their first run",
         "BT 1 0 0 1 10 700 Tm (one) Tj 1 0 0 1 20 698.5 Tm (two) Tj 1 0 0 1 30 697 Tm (three) Tj ET",
         "one two\nthree"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extractPdfTextByPosition(makePdf({PdfStream{"", c.content}})), c.text);
    }
    const QByteArray twoPages =
        makePdf({textStream("10 10 Td (p1 low) Tj 0 50 Td (p1 high) Tj"), textStream("10 10 Td (p2) Tj")});
    EXPECT_EQ(extractPdfTextByPosition(twoPages), "p1 high\np1 low\np2");
}

TEST(PdfText, AppliesFilterChainsAndLeavesOutWhatIsNotPageText)
{
    const QByteArray content = "BT /F1 12 Tf 72 712 Td (Compressed text) Tj ET";
    struct Case
    {
        const char *what;
        PdfStream stream;
        QString text; // empty when the stream is left out
    };
    const Case cases[] = {
        {"Flate", {"/Filter /FlateDecode", deflateZlib(content)}, "Compressed text"},
        {"Flate in an array", {"/Filter [/FlateDecode]", deflateZlib("BT (array filter) Tj ET")}, "array filter"},
        {"ASCII85 then Flate",
         {"/Filter [ /ASCII85Decode /FlateDecode ]", ascii85(deflateZlib("BT (chain) Tj ET")) + "~>"},
         "chain"},
        {"ASCIIHex then Flate, no spaces",
         {"/Filter[/ASCIIHexDecode/FlateDecode]", deflateZlib("BT (hex chain) Tj ET").toHex() + ">"},
         "hex chain"},
        {"ASCIIHex alone, spaced and odd", {"/Filter /ASCIIHexDecode", "42 54 28 61 29 54 6a 20 45 54 2"}, "a"},
        {"ASCII85 with z and a short last group",
         {"/Filter /ASCII85Decode", "z" + ascii85("BT (z) Tj ET") + "~>"},
         "z"},
        {"abbreviated names", {"/Filter [/A85 /Fl]", ascii85(deflateZlib("BT (short) Tj ET"))}, "short"},
        {"filters in the wrong order", {"/Filter [/FlateDecode /ASCII85Decode]", ascii85(deflateZlib(content))}, ""},
        {"broken Flate", {"/Filter /FlateDecode", "not zlib data (broken) Tj"}, ""},
        {"raw deflate is not zlib", {"/Filter /FlateDecode", deflateRaw("BT (raw) Tj ET")}, ""},
        {"bad ASCII85", {"/Filter /ASCII85Decode", "BT (v is out of range) Tj ET"}, ""},
        {"bad ASCIIHex", {"/Filter /ASCIIHexDecode", "BT (other filter) Tj ET"}, ""},
        {"unknown filter", {"/Filter /LZWDecode", "BT (lzw) Tj ET"}, ""},
        {"filter by reference", {"/Filter 9 0 R", "BT (indirect) Tj ET"}, ""},
        {"image", {"/Type /XObject /Subtype /Image /Width 1", "BT (image) Tj ET"}, ""},
        {"JPEG", {"/Filter /DCTDecode", "BT (jpeg) Tj ET"}, ""},
        {"JPEG 2000", {"/Filter /JPXDecode", "BT (jpeg 2000) Tj ET"}, ""},
        {"font file key", {"/FontFile3 /Filter /FlateDecode", deflateZlib("BT (font program) Tj ET")}, ""},
        {"bare CFF", {"/Filter/FlateDecode/Subtype/Type1C", deflateZlib("BT (cff) Tj ET")}, ""},
        {"CID CFF", {"/Subtype /CIDFontType0C", "BT (cid cff) Tj ET"}, ""},
        {"OpenType", {"/Subtype /OpenType", "BT (otf) Tj ET"}, ""},
        {"TrueType or Type 1 program by its lengths", {"/Length1 120", "BT (ttf) Tj ET"}, ""},
        {"Type 1 program", {"/Length2 5 /Length3 0", "BT (type1) Tj ET"}, ""},
        {"metadata", {"/Type /Metadata /Subtype /XML", "<x:xmpmeta>BT (xmp) Tj ET</x:xmpmeta>"}, ""},
        {"character map", {"", "/CIDInit /ProcSet findresource begin begincmap (Adobe) Tj endcmap"}, ""},
        {"cross-reference stream", {"/Type /XRef /W [1 2 1]", "BT (xref) Tj ET"}, ""},
        {"a key only like a skipped one", {"/Length10 5 /Typeface /Metadata", "BT (kept) Tj ET"}, "kept"},
        {"metadata named as a key, not the type", {"/Metadata 7 0 R", "BT (form) Tj ET"}, "form"},
        {"nested dictionary before the filter",
         {"/DecodeParms << /Columns 4 >> /Filter /FlateDecode", deflateZlib("BT (nested) Tj ET")},
         "nested"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray pdf = makePdf({c.stream});
        EXPECT_EQ(extractPdfText(pdf), c.text);
        EXPECT_EQ(extractPdfWordsByPage(pdf).size(), c.text.isEmpty() ? 0 : 1);
    }
}

TEST(PdfText, FindsStreamsByScanningTheBytes)
{
    // No dictionary at all, a CR LF after the keyword, and the keyword inside text.
    const QByteArray raw = "%PDF-1.3\nstream\r\nBT (first) Tj ET\nendstream\n"
                           "<< >>stream\nBT (the word stream in text) Tj ET\nendstream\n"
                           "<< >>stream\nBT (no end) Tj ET";
    EXPECT_EQ(extractPdfText(raw), "first\n\nthe word stream in text");
    EXPECT_EQ(extractPdfText("%PDF-1.4\nno streams here"), "");
    EXPECT_EQ(extractPdfText(""), "");
    EXPECT_TRUE(extractPdfWordsByPage("garbage").isEmpty());
}

TEST(PdfText, TidiesTheText)
{
    struct Case
    {
        const char *what;
        QByteArray operators;
        QString text;
    };
    const Case cases[] = {
        {"three blank lines become one", "(a) Tj T* T* T* T* (b) Tj", "a\n\nb"},
        {"no leading or trailing blank lines", "T* T* (a) Tj T* T*", "a"},
        {"one space stays one", "(a b) Tj", "a b"},
        {"runs of spaces and tabs become a cell's gap, lines trimmed", "(  a \\t\\t b  ) Tj", "a  b"},
        {"control characters part words, by their width here", "(a\\001b\\001\\013\\014\\037c) Tj", "a b  c"},
        {"CR and CR LF split lines", "(a\\rb\\r\\nc) Tj", "a\nb\nc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.operators), c.text);
    }
}

TEST(PdfText, CutsStringsAndLinesAtTheLongestCell)
{
    const QByteArray atCap(kMaxImportedCell, 'a');
    const QByteArray half(kMaxImportedCell / 2, 'a');
    const QString cut = QString(kMaxImportedCell - 1, u'a') + QChar(0x2026);
    struct Case
    {
        const char *what;
        QByteArray operators;
        QString text;           // the plain text
        QString positionedText; // the text by position, when it differs
    };
    const Case cases[] = {
        {"a literal string at the cap", "(" + atCap + ") Tj", atCap, {}},
        {"a literal string one past", "(" + atCap + "b) Tj", cut, {}},
        {"a literal string of eight million", "(" + QByteArray(8 * 1024 * 1024, 'a') + ") Tj", cut, {}},
        {"a hex string one past", "<" + QByteArray("61").repeated(kMaxImportedCell + 1) + "> Tj", cut, {}},
        {"a two-byte hex string one past", "<" + QByteArray("0061").repeated(kMaxImportedCell + 1) + "> Tj", cut, {}},
        {"an array of strings past it", "[(" + half + ") -20 (" + half + ") -20 (" + half + ")] TJ", cut, {}},
        // Each run starts where the one before ended: one word.
        {"runs of one line past it", "(" + half + ") Tj (" + half + ") Tj (b) Tj", cut, {}},
        {"a new line starts again", "(" + atCap + "b) Tj T* (" + atCap + ") Tj", cut + "\n" + QString(atCap), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray pdf = makePdf({textStream(c.operators)});
        const QString plain = extractPdfText(pdf);
        EXPECT_TRUE(plain == c.text) << shortly(plain) << " for " << shortly(c.text);
        if (!c.text.contains(u'\n')) {
            const QString positioned = extractPdfTextByPosition(pdf);
            const QString expected = c.positionedText.isNull() ? c.text : c.positionedText;
            EXPECT_TRUE(positioned == expected) << shortly(positioned) << " for " << shortly(expected);
        }
    }
    const auto pages = extractPdfWordsByPage(makePdf({textStream("(" + atCap + "b) Tj")}));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 1);
    EXPECT_TRUE(pages[0][0].text == cut) << shortly(pages[0][0].text);
}

TEST(PdfText, DropsAFlateStreamOverTheLimits)
{
    const QByteArray kilobyte = "BT (big) Tj ET " + QByteArray(1024 - 15, ' ');
    const QByteArray pdf = makePdf({PdfStream{"/Filter /FlateDecode", deflateZlib(kilobyte)},
                                    PdfStream{"/Filter /FlateDecode", deflateZlib("BT (small) Tj ET")}});
    EXPECT_EQ(extractPdfText(pdf), "big\n\nsmall");
    EXPECT_EQ(extractPdfText(pdf, PdfLimits{1024, 1 << 20}), "big\n\nsmall");
    EXPECT_EQ(extractPdfText(pdf, PdfLimits{1023, 1 << 20}), "small");
    // The file's total: the first stream fits, the second no longer does.
    EXPECT_EQ(extractPdfText(pdf, PdfLimits{1024, 1030}), "big");
    EXPECT_EQ(extractPdfWordsByPage(pdf, PdfLimits{1023, 1 << 20}).size(), 1);
    EXPECT_EQ(extractPdfTextByPosition(pdf, PdfLimits{1023, 1 << 20}), "small");

    EXPECT_EQ(PdfLimits{}.maxStreamBytes, qsizetype(256) * 1024 * 1024);
    EXPECT_EQ(PdfLimits{}.maxTotalBytes, qsizetype(512) * 1024 * 1024);
}

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/pdf/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A text's non-blank lines with runs of white space as one space, to compare layouts without their spacing.
QStringList shapeOf(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines.append(simple);
    }
    return lines;
}

} // namespace

// Files from real generators, each beside the text a reference extractor reads from it: the same words in the
// same reading order, whatever the fonts (standard ones, re-encoded subsets, subsets with their own codes and
// a character map, the rupee sign of a subset).
TEST(PdfText, ReadsFilesOfRealGeneratorsInReadingOrder)
{
    struct Case
    {
        const char *file;
        int pages;
    };
    const Case cases[] = {
        {"reportlab_default", 1},       // ASCII85 and Flate chain, one text object per cell, cm
        {"reportlab_uncompressed", 1},  // the same without filters
        {"handwritten_bt_per_cell", 1}, // one text object per cell placed by Td alone
        {"gs_enscript", 1},             // bare CFF font program and XMP metadata, monospaced lines
        {"gs_pdf11_lzw_type1", 1},      // Type 1 font program (Length1 to Length3) under LZW
        {"lo_writer_table", 1},         // TrueType subsets with their own codes and character maps
        {"lo_writer_type1", 1},         // Type 1 subsets
        {"lo_calc_sheet", 1},           // header and footer rows
        {"reportlab_two_page_ttf", 2},  // two pages, TrueType subset and character map
        {"rupee_reportlab_dejavu", 1},  // the rupee sign in reportlab's subset of DejaVu Sans
        {"rupee_lo_writer_table", 1},   // the rupee sign in LibreOffice's subset, a table with GST columns
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const PdfTextRead read = readPdfText(fixture(QString::fromLatin1(c.file) + ".pdf"));
        const QString expected = QString::fromUtf8(fixture(QString::fromLatin1(c.file) + ".txt"));
        EXPECT_EQ(read.state, PdfFileState::whole);
        EXPECT_EQ(read.undecodedStrings, 0);
        EXPECT_EQ(read.wordsByPage.size(), c.pages);
        EXPECT_EQ(read.byPosition.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts),
                  expected.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts));
        EXPECT_EQ(shapeOf(read.byPosition), shapeOf(expected));
    }
}

// The rows of one page come out in the order they stand on the page, and each row's cells left to right.
TEST(PdfText, KeepsTheCellsOfATableRowTogether)
{
    const QByteArray pdf = fixture("handwritten_bt_per_cell.pdf");
    const auto pages = extractPdfWordsByPage(pdf);
    ASSERT_EQ(pages.size(), 1);
    QStringList totalRow;
    double totalY = 0;
    for (const PositionedWord &word : pages[0]) {
        if (word.text == u"Total")
            totalY = word.y;
    }
    for (const PositionedWord &word : pages[0]) {
        if (word.y == totalY)
            totalRow.append(word.text);
    }
    EXPECT_EQ(totalRow, (QStringList{"Total", "24,756.00"}));
}

} // namespace pdf_text_test
