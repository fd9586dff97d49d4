/*
 * Checks the limits put on imported data: texts past a length are cut and marked with an ellipsis,
 * and amounts past kMaxAmount are refused with a message quoting them. Each test runs a table of
 * cases through the plain functions, with values on both sides of each boundary.
 */
#include "core/import/import_limits.h"

#include "core/import/import_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace import_limits_test {

namespace {

const QChar kEllipsis(0x2026);

} // namespace

TEST(ImportLimits, CutsATextPastItsLengthWithAnEllipsis)
{
    const QString smile = QString::fromUtf16(u"\U0001F600"); // two UTF-16 units
    struct Case
    {
        const char *what;
        QString text;
        qsizetype max;
        QString cut;
    };
    // The length includes the ellipsis, so a cut at 5 leaves four units of text. In "abc" plus the
    // pair, the fourth unit is half a character, so the pair goes and the result is only 4 long.
    const Case cases[] = {
        {"empty", QString(), 5, QString()},
        {"at the length", "abcde", 5, "abcde"},
        {"one past", "abcdef", 5, QStringLiteral("abcd") + kEllipsis},
        {"far past", QString(100000, u'x'), 5, QStringLiteral("xxxx") + kEllipsis},
        {"a pair at the cut is not split", "abc" + smile + "def", 5, QStringLiteral("abc") + kEllipsis},
        {"a pair before the cut is kept", "ab" + smile + "def", 5, "ab" + smile + kEllipsis},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cutImportedText(c.text, c.max), c.cut);
        EXPECT_EQ(cutImportedText(QStringView(c.text), c.max), c.cut);
    }
    // Marks the text even when it fits, for a caller that has already dropped its end;
    // cutImportedText leaves a fitting text alone.
    EXPECT_EQ(markCutText(u"abc", 5), QStringLiteral("abc") + kEllipsis);
    EXPECT_EQ(markCutText(u"abcdefgh", 5), QStringLiteral("abcd") + kEllipsis);
    // Every cap leaves room for what uses the text: names fit the party and item columns.
    EXPECT_EQ(kMaxImportedName, 120);
    // A cell cap below a field's cap would shorten the text before the field's own limit applied.
    EXPECT_GE(kMaxImportedCell, std::max({kMaxImportedNarration, kMaxImportedReference, kMaxImportedNotes, kMaxImportedDescription}));
}

TEST(ImportLimits, TakesAmountsUpToTheFormsLimitEitherWay)
{
    struct Case
    {
        double amount;
        bool importable;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // nextafter gives the closest double past the limit, so the boundary is tested exactly. NaN
    // needs its own case: every ordered comparison with it is false, so a check for "too large"
    // alone would let it in.
    const Case cases[] = {
        {0, true},
        {kMaxAmount, true},
        {-kMaxAmount, true},
        {std::nextafter(kMaxAmount, inf), false},
        {-std::nextafter(kMaxAmount, inf), false},
        {1e20, false},
        {inf, false},
        {-inf, false},
        {nan, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(isImportableAmount(c.amount), c.importable);
    }
    EXPECT_EQ(amountTooLargeText(" 99999999999999999999 "),
              QString::fromUtf8("Amount too large: 99999999999999999999 (₹10,00,00,00,000 at most)"));
    // The quoted amount is cut to 40 characters, 39 digits and the ellipsis, while the limit after
    // it stays whole.
    EXPECT_EQ(amountTooLargeText(QString(100, u'9')),
              QString::fromUtf8("Amount too large: ") + QString(39, u'9') + kEllipsis +
                  QString::fromUtf8(" (₹10,00,00,00,000 at most)"));
}

} // namespace import_limits_test
