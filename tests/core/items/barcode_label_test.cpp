#include "core/export/external_tools.h"
#include "core/items/barcode_code39.h"
#include "core/items/barcode_label.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace barcode_label_test {

namespace {

QString _writeTemp(const QTemporaryDir &dir, const QByteArray &pdf)
{
    const QString path = dir.filePath("label.pdf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    return path;
}

QString _tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The dark and light runs along one pixel row, as (dark, length) pairs between the first and last dark pixel.
std::vector<std::pair<bool, int>> _runs(const QImage &image, int y)
{
    std::vector<std::pair<bool, int>> runs;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    for (int x = first; first >= 0 && x <= last; ++x) {
        const bool dark = qGray(image.pixel(x, y)) < 128;
        if (runs.empty() || runs.back().first != dark)
            runs.emplace_back(dark, 0);
        ++runs.back().second;
    }
    return runs;
}

} // namespace

TEST(BarcodeLabel, OnePageOfFiftyByTwentyFiveMillimetresWithTheCodeLine)
{
    const QString pdftotext = _tool("pdftotext"), pdfinfo = _tool("pdfinfo");
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        FAIL() << "poppler-utils are not installed (scripts/install-deps installs them)";
    QTemporaryDir dir;
    // The code line shows the code exactly as passed, lower case included, while the bars encode capitals.
    const QString path = _writeTemp(dir, buildBarcodeLabelPdf("Cotton Kurta", "i000042"));

    const ToolRun info = runTool(pdfinfo, {path});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Pages:           1")) << info.out.toStdString();
    // 50 mm by 25 mm is 141.73 by 70.87 points; Qt 6.4's PDF writer stores the page box in whole points.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")).match(info.out);
    ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 141.73, 0.5);
    EXPECT_NEAR(size.captured(2).toDouble(), 70.87, 0.5);

    const ToolRun text = runTool(pdftotext, {"-layout", path, "-"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Cotton Kurta")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("i000042")) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("Cannot print"));

    EXPECT_EQ(barcodeLabelFileName("i000042"), "barcode_i000042.pdf");
}

TEST(BarcodeLabel, TheBarsDrawnAreTheSymbolsElementsCentredOnThePage)
{
    const QByteArray pdf = buildBarcodeLabelPdf("Cotton Kurta", "abc-1");
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(document.pageCount(), 1);
    // 10 pixels to the point: a narrow element is 9 pixels, a wide one 22.5.
    const QSizeF points = document.pagePointSize(0);
    // The page renders on a transparent ground: lay it on white paper.
    const QImage rendered = document.render(0, (points * 10).toSize());
    ASSERT_FALSE(rendered.isNull());
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, rendered);

    // A row through the middle of the bars (the page's vertical middle falls inside them).
    const auto runs = _runs(page, page.height() / 2);
    const auto elements = code39Elements("ABC-1");
    // The runs lie between the first and the last dark pixel: the symbol starts and ends with a bar, so every
    // element is one run.
    ASSERT_EQ(runs.size(), elements.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, elements[i].bar) << i;
        EXPECT_NEAR(runs[i].second, elements[i].wide ? 22.5 : 9.0, 2.0) << i;
    }
    int left = 0;
    while (qGray(page.pixel(left, page.height() / 2)) >= 128)
        ++left;
    int right = page.width() - 1;
    while (qGray(page.pixel(right, page.height() / 2)) >= 128)
        --right;
    EXPECT_NEAR(left, page.width() - 1 - right, 3) << "bars centred across the page";
}

TEST(BarcodeLabel, ACodeThatCannotBeEncodedPrintsTheNoticeInPlaceOfBars)
{
    const QString pdftotext = _tool("pdftotext");
    if (pdftotext.isEmpty())
        FAIL() << "poppler-utils are not installed (scripts/install-deps installs them)";
    QTemporaryDir dir;
    const QString path = _writeTemp(dir, buildBarcodeLabelPdf("Cotton Kurta", "A/B"));
    const ToolRun text = runTool(pdftotext, {path, "-"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Cannot print this code as a barcode")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("A/B"));
}

} // namespace barcode_label_test
