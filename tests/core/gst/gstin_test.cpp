#include "core/gst/gstin.h"

#include <gtest/gtest.h>

namespace gstin_test {

namespace {

const QString kAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

} // namespace

// Check characters by the published mod-36 algorithm (weights 1, 2 alternating, each product's base-36
// digits added): the GST portal's own sample numbers and the project's fixtures.
TEST(Gstin, CheckCharacterOfKnownNumbers)
{
    const std::pair<const char *, char> cases[] = {
        {"27AAPFU0939F1Z", 'V'}, {"29ABCDE1234F1Z", 'W'}, {"33GSPTN0231G1Z", 'M'},
        {"07AAACI1681G1Z", 'R'}, {"27ABCDE1234F1Z", '0'}, {"99AAACG1234K1Z", 'I'},
    };
    for (const auto &[first14, check] : cases) {
        EXPECT_EQ(gstinCheckCharacter(QString::fromLatin1(first14)), QChar::fromLatin1(check)) << first14;
        EXPECT_EQ(gstinProblem(QString::fromLatin1(first14) + QChar::fromLatin1(check)), std::nullopt) << first14;
    }
    EXPECT_EQ(gstinCheckCharacter(QStringLiteral("27AAPFU0939F1")), std::nullopt);
    EXPECT_EQ(gstinCheckCharacter(QStringLiteral("27aapfu0939f1z")), std::nullopt);
}

// One wrong character in any of the fifteen places is refused, whatever it is replaced by.
TEST(Gstin, EveryOneCharacterMistakeIsRefused)
{
    const QString valid = QStringLiteral("29ABCDE1234F1ZW");
    for (int position = 0; position < valid.size(); ++position) {
        for (const QChar other : kAlphabet) {
            if (other == valid[position])
                continue;
            QString typed = valid;
            typed[position] = other;
            EXPECT_EQ(gstinProblem(typed), QStringLiteral("GSTIN is not valid: check it for a mistyped character"))
                << typed.toStdString();
        }
    }
}

TEST(Gstin, WrongShapesNameTheirRule)
{
    const std::pair<const char *, const char *> cases[] = {
        {"29ABCDE1234F1Z", "GSTIN must be 15 characters"},
        {"29ABCDE1234F1ZWX", "GSTIN must be 15 characters"},
        {"", "GSTIN must be 15 characters"},
        {"29abcde1234f1zw", "GSTIN: only capital letters and digits"},
        {"29ABCDE 234F1ZW", "GSTIN: only capital letters and digits"},
        {"29ABCDE1234F1Z9", "GSTIN is not valid: check it for a mistyped character"},
    };
    for (const auto &[typed, message] : cases)
        EXPECT_EQ(gstinProblem(QString::fromLatin1(typed)), QString::fromUtf8(message)) << typed;
}

} // namespace gstin_test
