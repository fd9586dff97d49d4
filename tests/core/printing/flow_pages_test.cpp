#include "core/printing/flow_layout.h"
#include "services/invoice/pdf_probe.h"

#include <gtest/gtest.h>

namespace flow_pages_test {

using namespace printing;

namespace {

const TextStyle kBody{.size = 9};

// An A4 document whose first page is filled by a blank block of `filler` points, then `blocks`.
QByteArray _after(double filler, std::vector<BlockPtr> blocks)
{
    FlowDocument doc;
    doc.blocks = {rectangles({}, filler)};
    doc.blocks.insert(doc.blocks.end(), blocks.begin(), blocks.end());
    return renderPdf(doc);
}

double _usable()
{
    FlowDocument doc;
    return pageRect(doc).height() - 2 * doc.margin;
}

double _width()
{
    FlowDocument doc;
    return pageRect(doc).width() - 2 * doc.margin;
}

// A block kept together moves whole to the next page when the space left is a point short of it: its last line
// never stands on the next page without its first. With room for it, the page is as it would be without it.
TEST(FlowPages, AKeptGroupMovesWholeWhenItDoesNotFit)
{
    const auto group = [] {
        return keepTogether({text(QStringLiteral("Total 1,180.00"), kBody), gap(8),
                             text(QStringLiteral("Rupees One Thousand"), kBody), gap(40),
                             text(QStringLiteral("Authorised Signatory"), kBody)});
    };
    const double height = group()->height(measuringDevice(), _width());
    ASSERT_GT(height, 60);

    const testsupport::PdfProbe fits(_after(_usable() - height - 0.5, {group()}));
    EXPECT_EQ(fits.pages(), 1);
    EXPECT_TRUE(fits.flatText(1).contains("Authorised Signatory"));

    const testsupport::PdfProbe moved(_after(_usable() - height + 1, {gap(10), group()}));
    ASSERT_EQ(moved.pages(), 2);
    EXPECT_FALSE(moved.flatText(1).contains("Total"));
    for (const char *line : {"Total 1,180.00", "Rupees One Thousand", "Authorised Signatory"})
        EXPECT_TRUE(moved.flatText(2).contains(line)) << line;

    // Without keeping together, the last line alone goes over: what the group prevents.
    const testsupport::PdfProbe loose(_after(_usable() - height + 1,
                                             {text(QStringLiteral("Total 1,180.00"), kBody), gap(8),
                                              text(QStringLiteral("Rupees One Thousand"), kBody), gap(40),
                                              text(QStringLiteral("Authorised Signatory"), kBody)}));
    ASSERT_EQ(loose.pages(), 2);
    EXPECT_FALSE(loose.flatText(2).contains("Total"));
}

// A group taller than a whole page cannot move whole: its parts flow on as the document's own blocks do, each
// printed once and in order.
TEST(FlowPages, AKeptGroupTallerThanAPageFlowsPartByPart)
{
    std::vector<BlockPtr> parts;
    for (int i = 0; i < 90; ++i)
        parts.push_back(text(QStringLiteral("Term %1 of the sale").arg(i, 2, 10, QLatin1Char('0')), kBody));
    parts.push_back(text(QStringLiteral("Authorised Signatory"), kBody));
    const testsupport::PdfProbe pdf(_after(100, {keepTogether(std::move(parts))}));
    ASSERT_EQ(pdf.pages(), 2);
    EXPECT_TRUE(pdf.flatText(1).contains("Term 00 of the sale"));
    const QString all = pdf.flatText();
    qsizetype at = -1;
    for (int i = 0; i < 90; ++i) {
        const QString term = QStringLiteral("Term %1 of the sale").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(all.count(term), 1) << i;
        EXPECT_GT(all.indexOf(term), at) << i;
        at = all.indexOf(term);
    }
    EXPECT_GT(all.indexOf("Authorised Signatory"), at);
}

} // namespace

} // namespace flow_pages_test
