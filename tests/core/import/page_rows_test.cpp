#include "core/import/pdf/page_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace page_rows_test {

namespace {

// A word of 10-point type, 5 points a character, a space of 2.8 (as a sans-serif face's), on the baseline y.
PositionedWord word(const char *text, double left, double y)
{
    PositionedWord w{QString::fromUtf8(text), left, left + 5.0 * double(qstrlen(text)), y};
    w.em = 10;
    w.space = 2.8f;
    return w;
}

// The rows as text: words a space apart by one space, a cell apart by " | ", run on by nothing.
QStringList shown(const QList<PositionedWord> &words)
{
    QStringList rows;
    for (const PageRow &row : pageRows(words)) {
        QString text;
        for (qsizetype k = 0; k < row.words.size(); ++k) {
            if (k > 0)
                text += row.gaps[k] == WordGap::cell   ? QStringLiteral(" | ")
                        : row.gaps[k] == WordGap::word ? QStringLiteral(" ")
                                                       : QString();
            text += words[row.words[k]].text;
        }
        rows << text;
    }
    return rows;
}

} // namespace

// One rule for what stands on a row: baselines within the tolerance of the row's highest word, rows top first and
// each left to right, whatever order the words come in. Words apart by a sliver run on, by a space stand a word
// apart, and by one and a half spaces or more (or most of their text's size) a cell apart; a word that follows
// another on one of Poppler's lines keeps the gap that line gives it, the only place where words run on.
TEST(PageRows, RowsByBaselineAndCellsByTheGapForTheirText)
{
    struct Case
    {
        const char *what;
        QList<PositionedWord> words;
        QStringList rows;
    };
    PositionedWord ranOn = word("50", 25.5, 700);
    ranOn.lineStart = false; // Poppler's line: "Rs." in one font, "50" in another
    PositionedWord followed = word("Total", 100, 500);
    followed.lineStart = false;
    followed.gap = WordGap::word; // Poppler's line had a space between them, wide as it looks here
    const Case cases[] = {
        {"within the tolerance", {word("Total", 200, 697.5), word("Grand", 100, 700)}, {"Grand | Total"}},
        {"beyond it", {word("Total", 200, 697.4), word("Grand", 100, 700)}, {"Grand", "Total"}},
        {"the tolerance runs from the row's highest word",
         {word("a", 10, 700), word("b", 30, 698), word("c", 50, 696)},
         {"a | b", "c"}},
        {"a space", {word("Invoice", 10, 700), word("No", 48, 700)}, {"Invoice No"}},
        {"words of two lines never run on", {word("Rs.", 10, 700), word("50", 25.5, 700)}, {"Rs. 50"}},
        {"a sliver on one line runs on", {word("Rs.", 10, 700), ranOn}, {"Rs.50"}},
        {"one and a half spaces", {word("Qty", 10, 700), word("12", 29.5, 700)}, {"Qty | 12"}},
        {"Poppler's gap kept", {word("Grand", 20, 500), followed}, {"Grand Total"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(c.words), c.rows);
    }
    // A word whose size and font are not known takes them from its characters' width.
    EXPECT_EQ(shown({{"Total", 10, 31, 700}, {"Amount", 35.2, 60.4, 700}, {"500.00", 120, 145.2, 700}}),
              QStringList{"Total Amount | 500.00"});
}

// A word is parted where its glyphs stand: at the edge of its character's box where Poppler gave the boxes, else
// shared out by its characters.
TEST(PageRows, PartsAWordAtItsCharactersBoxes)
{
    PositionedWord run{QStringLiteral("AmoDeposit"), 100, 150, 700};
    run.lineStart = false;
    run.gap = WordGap::word;
    run.edges = {108, 114, 121, 128, 133, 138, 141, 144, 147, 150};
    const auto [head, tail] = partWord(run, 3);
    EXPECT_EQ(head.text, "Amo");
    EXPECT_EQ(tail.text, "Deposit");
    EXPECT_EQ(head.right, 121);
    EXPECT_EQ(tail.left, 121);
    EXPECT_EQ(tail.right, 150);
    EXPECT_EQ(head.edges.values(), (QList<float>{108, 114, 121}));
    EXPECT_EQ(tail.edges.values(), (QList<float>{128, 133, 138, 141, 144, 147, 150}));
    EXPECT_FALSE(head.lineStart);
    EXPECT_EQ(tail.gap, WordGap::none);

    run.edges = {};
    EXPECT_EQ(partWord(run, 3).first.right, 115);
}

} // namespace page_rows_test
