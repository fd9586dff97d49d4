#include "core/import/pdf_text.h"

#include "core/import/import_test_support.h"

#include <gtest/gtest.h>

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
        {"TJ words separated only by kerning run together", "[(Total) -250 (Amount)] TJ", "TotalAmount"},
        {"escaped brackets", "(a\\(b\\)c) Tj", "a(b)c"},
        {"octal", "(\\101\\102C) Tj", "ABC"},
        {"short octal", "(\\53x) Tj", "+x"},
        {"octal of three digits at most", "(\\1010) Tj", "A0"},
        {"nested brackets kept", "(f(x) = (y)) Tj", "f(x) = (y)"},
        {"escapes", "(a\\tb\\\\c\\qd) Tj", "a b\\cqd"},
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

TEST(PdfText, StopsAtAnUnclosedHexStringAndRunsAnUnclosedLiteralToTheEnd)
{
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (before) Tj ET BT <4142 Tj (after) Tj ET"}})), "before");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (before) Tj ET BT (open (nested) Tj ET"}})), "before");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (open Tj ET"}})), "");
    EXPECT_EQ(extractPdfText(makePdf({PdfStream{"", "BT (x) Tj (trailing\\"}})), "x");
}

TEST(PdfText, TreatsDictionaryBracketsLikeTheRest)
{
    // "<<" skips one "<"; the second opens a hex string up to the first ">".
    EXPECT_EQ(textOf("<</MCID 0>> BDC (Hello) Tj EMC"), "Hello");
    EXPECT_EQ(textOf("/Span <</ActualText <FEFF0041>>> BDC (x) Tj EMC"), "x");
}

TEST(PdfText, PositionsRunsByTheTextOperators)
{
    EXPECT_EQ(runsOf("BT /F1 12 Tf 72 712 Td (Hello) Tj ET"), QStringList{"72,712:Hello"});
    // Positions carry across text objects.
    EXPECT_EQ(runsOf("BT 72 712 Td (one) Tj ET BT 72 700 Td (two) Tj ET"), (QStringList{"72,712:one", "144,1412:two"}));
    EXPECT_EQ(runsOf("BT 1 0 0 1 50.5 600 Tm (abs) Tj 10 -20 Td (rel) Tj ET"),
              (QStringList{"50.5,600:abs", "60.5,580:rel"}));
    EXPECT_EQ(runsOf("BT 0 0 1 50 600 Tm (five numbers ignored) Tj ET"),
              QStringList({"0,0:five", "21,0:numbers", "54.6,0:ignored"}));
    EXPECT_EQ(runsOf("BT 14 TL 100 500 Td (a) Tj T* (b) Tj (c) ' ET"),
              (QStringList{"100,500:a", "100,486:b", "100,472:c"}));
    EXPECT_EQ(runsOf("BT 100 500 TD (a) Tj 0 -10 TD (b) Tj T* (c) Tj ET"),
              (QStringList{"100,500:a", "100,490:b", "100,480:c"}));
    EXPECT_EQ(runsOf("BT 5 5 Td (   ) Tj (x) Tj ET"), QStringList{"5,5:x"});
    EXPECT_EQ(runsOf("BT +5 -.5 Td (x) Tj ET"), QStringList{"5,-0.5:x"});
    EXPECT_EQ(runsOf("BT 1-2 7 8 Td (x) Tj ET"), QStringList{"7,8:x"});
}

TEST(PdfText, SplitsRunsIntoPositionedWords)
{
    const auto pages = extractPdfWordsByPage(makePdf({textStream("100 500 Td (Opening  Balance\t12.50) Tj")}));
    ASSERT_EQ(pages.size(), 1);
    const QList<PositionedWord> expected = {
        {"Opening", 100, 100 + 7 * 4.2, 500},
        {"Balance", 100 + 8 * 4.2, 100 + 15 * 4.2, 500},
        {"12.50", 100 + 16 * 4.2, 100 + 21 * 4.2, 500},
    };
    ASSERT_EQ(pages[0].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pages[0][i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(pages[0][i].left, expected[i].left);
        EXPECT_DOUBLE_EQ(pages[0][i].right, expected[i].right);
        EXPECT_DOUBLE_EQ(pages[0][i].y, expected[i].y);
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

// Runs of a row are joined with two spaces, which tidying then folds into one.
TEST(PdfText, RebuildsRowsByPosition)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QString text;
    };
    const Case cases[] = {
        {"within 2 shares a row", "BT 1 0 0 1 200 700 Tm (right) Tj 1 0 0 1 50 701.5 Tm (left) Tj ET", "left right"},
        {"beyond 2 does not", "BT 1 0 0 1 200 700 Tm (lower) Tj 1 0 0 1 50 702.5 Tm (upper) Tj ET", "upper\nlower"},
        {"rows top first, x within",
         "BT 1 0 0 1 300 100 Tm (c) Tj 1 0 0 1 10 500 Tm (a) Tj 1 0 0 1 10 100 Tm (b) Tj 1 0 0 1 90 500 Tm (a2) Tj ET",
         "a a2\nb c"},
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

TEST(PdfText, InflatesFlateStreamsAndLeavesOutTheRest)
{
    const QByteArray content = "BT /F1 12 Tf 72 712 Td (Compressed text) Tj ET";
    const QByteArray pdf = makePdf({
        PdfStream{"/Filter /FlateDecode", deflateZlib(content)},
        PdfStream{"/Filter [/FlateDecode]", deflateZlib("BT (array filter) Tj ET")},
        PdfStream{"/Filter /FlateDecode", "not zlib data (broken) Tj"},
        PdfStream{"/Filter /FlateDecode", deflateRaw("BT (raw deflate is not zlib) Tj ET")},
        PdfStream{"/Filter /ASCIIHexDecode", "BT (other filter) Tj ET"},
        PdfStream{"/Type /XObject /Subtype /Image /Width 1", "BT (image) Tj ET"},
        PdfStream{"/Filter /DCTDecode", "BT (jpeg) Tj ET"},
        PdfStream{"/Filter /JPXDecode", "BT (jpeg 2000) Tj ET"},
        PdfStream{"/Subtype /FontFile3 /Filter /FlateDecode", deflateZlib("BT (font program) Tj ET")},
        PdfStream{"/Length1 120", "BT (plain) Tj ET"},
    });
    EXPECT_EQ(extractPdfText(pdf), "Compressed text\n\narray filter\n\nplain");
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
        {"spaces and tabs collapse, lines trimmed", "(  a \\t\\t b  ) Tj", "a b"},
        {"control characters become spaces", "(a\\001\\013\\014\\037b) Tj", "a b"},
        {"CR and CR LF split lines", "(a\\rb\\r\\nc) Tj", "a\nb\nc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(c.operators), c.text);
    }
}

TEST(PdfText, DropsAFlateStreamOverTwoHundredFiftySixMebibytes)
{
    QByteArray big = "BT (too big) Tj ET ";
    big += QByteArray(kMaxPdfStreamBytes + 1 - big.size(), ' ');
    const QByteArray pdf = makePdf({PdfStream{"/Filter /FlateDecode", deflateZlib(big)},
                                    PdfStream{"/Filter /FlateDecode", deflateZlib("BT (small) Tj ET")}});
    EXPECT_LT(pdf.size(), 512 * 1024);
    EXPECT_EQ(extractPdfText(pdf), "small");
}
