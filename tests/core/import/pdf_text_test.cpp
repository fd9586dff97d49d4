#include "core/import/pdf/pdf_text.h"

#include "core/import/import_limits.h"
#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pdf_text_test {

namespace {

// One page in Helvetica showing the operators, placed at the left of its top line unless they place themselves.
QByteArray pageOf(const QByteArray &operators)
{
    return pdftest::pagesPdf({"BT /F1 12 Tf 1 0 0 1 72 700 Tm " + operators + " ET"});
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

// Writers place glyphs in many ways: a word is whole however its glyphs were placed, words a space apart are one
// space apart, and words a cell apart two. (Helvetica at 12: T is 7.332 wide, a 6.672, x 6, a space 3.336.)
TEST(PdfText, JoinsAWordHoweverItsGlyphsArePlaced)
{
    struct Case
    {
        const char *what;
        QByteArray operators;
        QString text;
    };
    const Case cases[] = {
        {"one string", "(Tax Invoice) Tj", "Tax Invoice"},
        {"a kerned pair moved by TJ", "[(T) 80 (ax) -20 ( In) 15 (voice)] TJ", "Tax Invoice"},
        {"every glyph placed by its own Tm", "(T) Tj 1 0 0 1 79.332 700 Tm (a) Tj 1 0 0 1 86.004 700 Tm (x) Tj", "Tax"},
        {"every glyph with a space of its own", "(T) Tj 1 0 0 1 79.332 700 Tm (a ) Tj 1 0 0 1 86.004 700 Tm (x) Tj",
         "Tax"},
        {"a kerning as wide as a space parts words", "[(Total) -250 (Amount)] TJ", "Total Amount"},
        {"a kerning as wide as a cell parts cells", "[(Total) -900 (Amount)] TJ", "Total  Amount"},
        {"a run of spaces is a cell's gap", "(Total    Amount) Tj", "Total  Amount"},
        {"a line moved to is a line of its own", "(one) Tj 0 -14 Td (two) Tj", "one\ntwo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read = readPdfText(pageOf(c.operators));
        EXPECT_EQ(read.state, PdfFileState::whole);
        EXPECT_EQ(read.plain, c.text);
        EXPECT_EQ(read.byPosition, c.text);
    }
}

// A word stands where the page shows it, in points from the page's bottom-left corner; the words of one line
// share one baseline whatever their size, so that a row's cells stay together.
TEST(PdfText, PlacesWordsOnTheirBaselines)
{
    const auto pages = extractPdfWordsByPage(
        pageOf("(Opening Balance) Tj /F1 8 Tf ( Rs.) Tj /F1 12 Tf 1 0 0 1 400 700 Tm (12.50) Tj"));
    ASSERT_EQ(pages.size(), 1);
    QStringList texts;
    for (const PositionedWord &word : pages[0]) {
        texts << word.text;
        EXPECT_NEAR(word.y, 700, 0.6) << word.text.toStdString();
        EXPECT_EQ(word.y, pages[0][0].y) << word.text.toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Opening", "Balance", "Rs.", "12.50"}));
    EXPECT_NEAR(pages[0][0].left, 72, 0.01);
    EXPECT_NEAR(pages[0][0].right, 72 + 12 * 3.78, 0.05); // "Opening" in Helvetica: 3,780 thousandths of its size
    EXPECT_NEAR(pages[0][3].left, 400, 0.01);
}

// Words of a row that stand apart by a cell's gap are joined with two spaces, words a space apart with one;
// rows come top first, each left to right.
TEST(PdfText, RebuildsRowsByPosition)
{
    struct Case
    {
        const char *what;
        QByteArray content;
        QString text;
    };
    const Case cases[] = {
        {"within the tolerance shares a row", "1 0 0 1 200 700 Tm (right) Tj 1 0 0 1 50 702 Tm (left) Tj",
         "left  right"},
        {"a space's gap", "1 0 0 1 50 700 Tm (next) Tj 1 0 0 1 76.2 700 Tm (word) Tj", "next word"},
        {"no gap", "1 0 0 1 50 700 Tm (to) Tj 1 0 0 1 60.008 700 Tm (gether) Tj", "together"},
        {"beyond it does not", "1 0 0 1 200 700 Tm (lower) Tj 1 0 0 1 50 703 Tm (upper) Tj", "upper\nlower"},
        {"rows top first, x within",
         "1 0 0 1 300 100 Tm (c) Tj 1 0 0 1 10 500 Tm (a) Tj 1 0 0 1 10 100 Tm (b) Tj 1 0 0 1 90 500 Tm (a2) Tj",
         "a  a2\nb  c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extractPdfTextByPosition(pdftest::pagesPdf({"BT /F1 12 Tf " + c.content + " ET"})), c.text);
    }
    const QByteArray twoPages = pdftest::pagesPdf(
        {"BT /F1 12 Tf 10 10 Td (p1 low) Tj 0 50 Td (p1 high) Tj ET", "BT /F1 12 Tf 10 10 Td (p2) Tj ET"});
    EXPECT_EQ(extractPdfTextByPosition(twoPages), "p1 high\np1 low\np2");
}

// Every page has its place in the words, one without text too.
TEST(PdfText, KeepsEveryPageInItsPlace)
{
    const QByteArray pdf = pdftest::pagesPdf(
        {"BT /F1 12 Tf 10 700 Td (page one) Tj ET", "0 0 10 10 re f", "BT /F1 12 Tf 10 700 Td (page three) Tj ET"});
    const PdfTextRead read = readPdfText(pdf);
    ASSERT_EQ(read.wordsByPage.size(), 3);
    EXPECT_EQ(read.wordsByPage[0].size(), 2);
    EXPECT_TRUE(read.wordsByPage[1].isEmpty());
    ASSERT_EQ(read.wordsByPage[2].size(), 2);
    EXPECT_EQ(read.wordsByPage[2][1].text, QString("three"));
    EXPECT_EQ(read.plain, "page one\npage three");
    EXPECT_EQ(read.pages, 3);
    EXPECT_EQ(read.pagesRead, 3);
    EXPECT_FALSE(read.readInPart());
}

TEST(PdfText, CutsWordsAndLinesAtTheLongestCell)
{
    const QByteArray atCap(kMaxImportedCell, 'a');
    const QByteArray half(kMaxImportedCell / 2, 'a');
    const QString cut = QString(kMaxImportedCell - 1, u'a') + QChar(0x2026);
    struct Case
    {
        const char *what;
        QByteArray operators;
        QString text;
    };
    const Case cases[] = {
        {"a word at the cap", "(" + atCap + ") Tj", atCap},
        {"a word one past", "(" + atCap + "b) Tj", cut},
        {"a line of words past it", "(" + half + " " + half + " b) Tj",
         QString::fromLatin1(half + " " + half).left(kMaxImportedCell - 1) + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfTextRead read =
            readPdfText(pdftest::pagesPdf({"BT /F1 0.1 Tf 1 0 0 1 0 700 Tm " + c.operators + " ET"}));
        EXPECT_TRUE(read.plain == c.text) << read.plain.size();
        EXPECT_TRUE(read.byPosition == c.text) << read.byPosition.size();
    }
    const auto pages =
        extractPdfWordsByPage(pdftest::pagesPdf({"BT /F1 0.1 Tf 1 0 0 1 0 700 Tm (" + atCap + "b) Tj ET"}));
    ASSERT_EQ(pages.value(0).size(), 1);
    EXPECT_TRUE(pages[0][0].text == cut);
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

// Chromium draws a "₹" that the page's font lacks from a fallback font whose box stands taller and deeper than the
// figure's. Beside a total printed larger than its label, the label, the sign and the figure still make one row
// (the bills of tests/fixtures/bills/fallback_rupee, in the browser's default font and in Arial).
TEST(PdfText, KeepsATotalOnItsRowWhenItsSignComesFromAFallbackFont)
{
    const struct
    {
        const char *file;
        const char *row;
    } cases[] = {
        {"steel_grand_total_chromium", "Grand Total  ₹63,000.00"},
        {"steel_grand_total_arial", "Grand Total  ₹63,000.00"},
        {"pump_total_due_chromium", "Total Amount Due  ₹90,624.00"},
        {"pump_total_due_arial", "Total Amount Due  ₹90,624.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/bills/fallback_rupee/") + QLatin1String(c.file) + ".pdf");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(extractPdfTextByPosition(file.readAll()).split(u'\n').contains(QString::fromUtf8(c.row)));
    }
}

} // namespace pdf_text_test
