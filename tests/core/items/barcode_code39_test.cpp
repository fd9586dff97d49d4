#include "core/items/barcode_code39.h"
#include "core/items/barcode_pdf.h"

#include <gtest/gtest.h>

#include <numeric>

namespace barcode_code39_test {

TEST(Code39, WhichTextsCanBePrinted)
{
    for (const char *text : {"ABC-1.2 X", "abc", "I000042", "0123456789", "A", " ", "-.", "ZZ TOP"})
        EXPECT_TRUE(isCode39Encodable(QString::fromUtf8(text))) << text;
    for (const char *text : {"", "A*B", "*", "A/B", "A+B", "A$B", "50%", "A_B", "A\tB", "Ä", "₹10", "A😀"})
        EXPECT_FALSE(isCode39Encodable(QString::fromUtf8(text))) << text;
}

TEST(Code39, ElementsOfASymbol)
{
    const auto elements = code39Elements("I000042");
    // Nine characters with the two asterisks: 10n - 1 elements.
    ASSERT_EQ(elements.size(), 89u);
    // Bars and spaces alternate within a character, each character has three wide elements of nine, and a
    // narrow space separates characters.
    for (size_t c = 0; c < 9; ++c) {
        int wide = 0;
        for (size_t k = 0; k < 9; ++k) {
            const BarcodeElement &e = elements[c * 10 + k];
            EXPECT_EQ(e.bar, k % 2 == 0);
            wide += e.wide ? 1 : 0;
        }
        EXPECT_EQ(wide, 3) << "character " << c;
        if (c < 8) {
            EXPECT_EQ(elements[c * 10 + 9], (BarcodeElement{false, false}));
        }
    }
    // The start and stop character is the asterisk: narrow bar, wide space, narrow bar, narrow space, wide bar,
    // narrow space, wide bar, narrow space, narrow bar.
    const std::vector<BarcodeElement> star{{true, false}, {false, true},  {true, false}, {false, false}, {true, true},
                                           {false, false}, {true, true}, {false, false}, {true, false}};
    EXPECT_EQ(std::vector<BarcodeElement>(elements.begin(), elements.begin() + 9), star);
    EXPECT_EQ(std::vector<BarcodeElement>(elements.end() - 9, elements.end()), star);

    EXPECT_EQ(code39Elements("abc"), code39Elements("ABC"));
    EXPECT_TRUE(code39Elements("A*B").empty());
    EXPECT_TRUE(code39Elements("").empty());
}

TEST(Code39, EveryCharacterHasItsOwnPattern)
{
    const QString set = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. ");
    std::vector<std::vector<BarcodeElement>> seen;
    for (const QChar c : set) {
        const auto elements = code39Elements(QString(c));
        ASSERT_EQ(elements.size(), 29u) << QString(c).toStdString();
        std::vector<BarcodeElement> middle(elements.begin() + 10, elements.begin() + 19);
        EXPECT_EQ(std::count_if(middle.begin(), middle.end(), [](const BarcodeElement &e) { return e.wide; }), 3);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), middle), seen.end()) << QString(c).toStdString();
        seen.push_back(middle);
    }
}

TEST(Code39, DrawingWidthComesFromTheBarSizes)
{
    const BarcodeDrawing drawing = code39Barcode("I000042");
    ASSERT_FALSE(drawing.isNotice());
    ASSERT_EQ(drawing.elements.size(), 89u);
    // Each character 12.15 points (three wide of 2.25, six narrow of 0.9), each gap 0.9.
    EXPECT_NEAR(drawing.width(), 116.55, 1e-9);
    for (const auto &e : drawing.elements)
        EXPECT_EQ(e.rect.height(), 28.0);
    EXPECT_TRUE(drawing.elements.front().bar);
    EXPECT_EQ(drawing.elements.front().rect.left(), 0.0);

    // Eight characters between the asterisks fit the 130.39 points a label leaves; nine do not.
    EXPECT_LT(code39Barcode("ABCDEFGH").width(), 130.39);
    EXPECT_GT(code39Barcode("ABCDEFGHI").width(), 130.39);

    const BarcodeDrawing notice = code39Barcode("A/B");
    EXPECT_TRUE(notice.isNotice());
    EXPECT_EQ(notice.width(), 0.0);
    EXPECT_EQ(BarcodeDrawing::kNoticeText, "Cannot print this code as a barcode");
    EXPECT_EQ(BarcodeDrawing::kNoticeColour, QColor(244, 67, 54));
}

} // namespace barcode_code39_test
