#include "core/printing/flow_layout.h"
#include "core/printing/line_shaper.h"
#include "services/invoice/pdf_probe.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace flow_table_test {

using namespace printing;

namespace {

// What a table cell's QTextLayout makes of a text: its width without trailing spaces, its line count and the
// glyphs of its single line (empty for several lines or several fonts).
struct Laid
{
    int64_t width64 = 0;
    int lines = 0;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QRawFont font;
};

Laid _laid(const QString &content, const QFont &font)
{
    Laid l;
    QTextLayout layout(content, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1.0e6);
        l.width64 = std::max(l.width64, int64_t(std::llround(line.naturalTextWidth() * 64.0)));
        ++l.lines;
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() == 1) {
        l.glyphs = runs.front().glyphIndexes();
        l.positions = runs.front().positions();
        l.font = runs.front().rawFont();
    }
    return l;
}

QFont _font(const TextStyle &style)
{
    return fontFor(style, measuringDevice());
}

// A line the shaper accepts is the line QTextLayout lays out, glyph for glyph and to the 1/64 point; the texts a
// ledger is made of are accepted, and what shaping would change (a second font, kerning, a break) is not.
TEST(LineShaper, AcceptedLinesAreQTextLayoutsLines)
{
    struct Case
    {
        QString text;
        bool plain; // must be accepted in the ledger's 9 pt body (its dates, amounts and names)
    };
    const Case cases[] = {
        {QStringLiteral("05 May 2024"), true},
        {QStringLiteral("1,23,456.50 Dr"), true},
        {QStringLiteral("0.00 "), false}, // a zero balance: QTextLayout places the trailing space itself
        {QStringLiteral("Customer 12"), true},
        {QStringLiteral("Sale #101"), true},
        {QStringLiteral("Opening balance"), true},
        {QStringLiteral("  indented"), true},
        {QStringLiteral("AVA Tyres, Wavy Toys & office"), false}, // kerning and ligatures: either way, exact
        {QStringLiteral("Café Müller"), false},
        {QStringLiteral("₹ 500.00"), false},
        {QStringLiteral("Two\nlines"), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("   "), false},
        {QString(), false},
    };
    for (const TextStyle &style : {TextStyle{.size = 9}, TextStyle{.size = 9, .bold = true}, TextStyle{.size = 13}}) {
        const QFont font = _font(style);
        LineShaper shaper(font);
        ASSERT_TRUE(shaper.usable());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + (style.bold ? " bold" : "") + " " + std::to_string(style.size));
            const int64_t width = shaper.width64(c.text);
            if (c.plain && style.size == 9) {
                ASSERT_NE(width, LineShaper::notPlain);
            }
            if (width == LineShaper::notPlain)
                continue;
            const Laid laid = _laid(c.text, font);
            EXPECT_EQ(laid.lines, 1);
            EXPECT_EQ(width, laid.width64);
            EXPECT_EQ(laid.font, shaper.rawFont());
            QList<quint32> glyphs;
            QList<QPointF> positions;
            shaper.appendGlyphs(c.text, QPointF(0, 0), glyphs, positions);
            ASSERT_EQ(glyphs.size(), laid.glyphs.size());
            EXPECT_EQ(glyphs, laid.glyphs);
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                EXPECT_NEAR(positions[i].x(), laid.positions[i].x(), 1.0 / 64.0) << i;
        }
        EXPECT_EQ(shaper.width64(QStringLiteral("₹ 500.00")), LineShaper::notPlain);
        EXPECT_EQ(shaper.width64(QStringLiteral("Two\nlines")), LineShaper::notPlain);
    }
}

// The lines QTextLayout makes of a text in a width, wrapping as a text block does.
int _lineCount(const QString &content, const QFont &font, double width)
{
    QTextLayout layout(content, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A line of words put together from each word's shaping is the line QTextLayout shapes whole: the same glyphs of
// the same fonts at the same places to the 1/64 point, the same clusters, width and metrics, in each Indian script,
// beside Latin words, digits and signs, at two sizes. A line that could shape otherwise is shaped whole.
TEST(LineShaper, WordsShapedApartAreTheWholeLine)
{
    const std::vector<std::pair<const char *, std::vector<const char *>>> scripts = {
        {"बिल", {"शर्मा", "क्षेत्रपाल", "श्रीवास्तव", "त्रिपाठी", "द्विवेदी", "ट्रेडर्स", "एंटरप्राइज़ेज़", "कृष्ण", "संघ"}},
        {"বিল", {"শর্মা", "ক্ষেত্রপাল", "ত্রিপাঠী", "লক্ষ্মী", "গ্রামীণ", "ট্রেডার্স"}},
        {"ਬਿੱਲ", {"ਸ਼ਰਮਾ", "ਕਸ਼ੱਤਰੀ", "ਤ੍ਰਿਪਾਠੀ", "ਪੰਜਾਬ", "ਟ੍ਰੇਡਰਜ਼"}},
        {"બિલ", {"શર્મા", "ક્ષેત્રપાલ", "કૃષ્ણ", "ગુજરાત", "ટ્રેડર્સ"}},
        {"ବିଲ", {"ଶର୍ମା", "କ୍ଷେତ୍ରପାଳ", "କୃଷ୍ଣ", "ଓଡ଼ିଶା", "ଟ୍ରେଡର୍ସ"}},
        {"பில்", {"சர்மா", "க்ஷேத்ரபால்", "கிருஷ்ணா", "லக்ஷ்மி", "டிரேடர்ஸ்"}},
        {"బిల్లు", {"శర్మ", "క్షేత్రపాల్", "కృష్ణ", "తెలుగు", "స్టోర్స్"}},
        {"ಬಿಲ್", {"ಶರ್ಮಾ", "ಕ್ಷೇತ್ರಪಾಲ್", "ಕೃಷ್ಣ", "ಕನ್ನಡ", "ಟ್ರೇಡರ್ಸ್"}},
        {"ബിൽ", {"ശർമ്മ", "ക്ഷേത്രപാൽ", "കൃഷ്ണ", "മലയാളം", "ട്രേഡേഴ്സ്"}},
    };
    const std::vector<QString> figures{QStringLiteral("12345"), QStringLiteral("411030"), QStringLiteral("1,200.00"),
                                       QStringLiteral("₹500"), QStringLiteral("(INV-12)"), QStringLiteral("—")};
    std::vector<QString> lines{QStringLiteral("शर्मा & Sons — Café ₹ ক্ষ க்ஷ"),
                               QStringLiteral("Shop 7, Laxmi Road, पुणे 411030 — Café ₹"),
                               QStringLiteral("કૃષ્ણ ಕೃಷ್ಣ"), QStringLiteral("Tea Towels AV Yard 7")};
    for (const auto &[bill, names] : scripts) {
        for (size_t i = 0; i < names.size(); ++i) {
            const QString a = QString::fromUtf8(names[i]), b = QString::fromUtf8(names[(i + 1) % names.size()]);
            const QString &n = figures[i % figures.size()];
            for (const QString &line :
                 {a + u' ' + b + u' ' + QString::fromUtf8(bill) + u' ' + n, n + u' ' + a + QStringLiteral(", ") + b,
                  a + QStringLiteral("  ") + b + QStringLiteral(" Traders ") + n, QStringLiteral("Sharma ") + a + u' ' + n,
                  u'(' + a + QStringLiteral(") ") + b + QStringLiteral(" — Café ₹")})
                lines.push_back(line);
        }
    }
    const auto same = [](const ShapedLine &split, const ShapedLine &whole) {
        if (split.width64 != whole.width64 || split.height != whole.height || split.ascent != whole.ascent ||
            split.descent != whole.descent || split.glyphs.size() != whole.glyphs.size() ||
            split.clusters.size() != whole.clusters.size())
            return false;
        for (size_t g = 0; g < split.glyphs.size(); ++g) {
            const ShapedLine::Glyph &a = split.glyphs[g], &b = whole.glyphs[g];
            if (a.index != b.index || a.at != b.at || !(split.fonts[size_t(a.font)] == whole.fonts[size_t(b.font)]))
                return false;
        }
        for (size_t c = 0; c < split.clusters.size(); ++c) {
            const ShapedLine::Cluster &a = split.clusters[c], &b = whole.clusters[c];
            if (a.text != b.text || a.first != b.first || a.last != b.last)
                return false;
        }
        return true;
    };
    for (const double size : {9.0, 16.0}) {
        LineShaper shaper(_font(TextStyle{.size = size}));
        for (const QString &line : lines) {
            SCOPED_TRACE(line.toStdString() + " at " + std::to_string(size));
            const std::unique_ptr<ShapedLine> split = shaper.wordShaped(line);
            const std::unique_ptr<ShapedLine> whole = shaper.lineShaped(line);
            ASSERT_TRUE(split);
            ASSERT_TRUE(whole);
            EXPECT_TRUE(same(*split, *whole));
            EXPECT_EQ(shaper.shaped(line)->glyphs.size(), whole->glyphs.size());
        }
        // One word, a mark after a space, right to left, another script: shaped whole.
        for (const char *line : {"शर्मा", "शर्मा ं ट", "क ि", "शर्मा שלום", "Ελλάδα शर्मा"})
            EXPECT_FALSE(shaper.wordShaped(QString::fromUtf8(line))) << line;
    }
}

// A plain line is said to fit only in widths where QTextLayout keeps it one line, down to the 1/64 point, in upright
// and italic styles; at its natural width (as a row gives a natural item) a line of figures fits.
TEST(LineShaper, APlainLineFitsOnlyWhereQTextLayoutKeepsItOneLine)
{
    const QString texts[] = {QStringLiteral("1,23,456.50"), QStringLiteral("Total liabilities"),
                             QStringLiteral("Staff welfare"), QStringLiteral("Sundry fly ash"), QStringLiteral("Chief of"),
                             QStringLiteral("Account number 17 of the chart")};
    for (const TextStyle &style : {TextStyle{.size = 9}, TextStyle{.size = 9, .bold = true},
                                   TextStyle{.size = 11, .italic = true}, TextStyle{.size = 16, .bold = true}}) {
        const QFont font = _font(style);
        LineShaper shaper(font);
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString() + (style.italic ? " italic" : "") + " " + std::to_string(style.size));
            const int64_t width = shaper.width64(text);
            if (width == LineShaper::notPlain)
                continue;
            const double natural = std::ceil(double(width) / 64.0 * 100.0) / 100.0 + 0.01;
            if (text.front().isDigit()) {
                EXPECT_TRUE(shaper.fitsIn(text, width, natural));
            }
            for (int64_t w = width - 8; w <= width + 80; ++w) {
                const double at = double(w) / 64.0 + 0.003;
                if (shaper.fitsIn(text, width, at)) {
                    EXPECT_EQ(_lineCount(text, font, at), 1) << at;
                }
            }
        }
    }
}

// A text block of one style and one line of plain characters is drawn from the line shaper's glyphs: it lands
// exactly where QTextLayout puts the same text (split into two runs of that style, which it lays out itself), left,
// centred, right and as a row's natural item, at widths that are no whole 1/64 point.
TEST(FlowText, APlainLineLandsWhereQTextLayoutPutsIt)
{
    const TextStyle body{.size = 9};
    const auto document = [&](bool split) {
        const auto block = [&](const QString &content, const TextStyle &style, Align align) {
            if (!split)
                return text(content, style, align);
            const qsizetype half = content.size() / 2;
            return text(std::vector<Span>{{content.left(half), style}, {content.mid(half), style}}, align);
        };
        FlowDocument doc;
        doc.pageSize = QPageSize(QSizeF(260, 200), QPageSize::Point);
        doc.margin = 28.37;
        doc.blocks = {block(QStringLiteral("Balance Sheet"), body.withSize(12).withBold(), Align::right),
                      block(QStringLiteral("As at 31 Mar 2025"), body, Align::center),
                      block(QStringLiteral("Account number 7 of the chart"), body, Align::left)};
        for (const char *amount : {"1,234.50", "12,34,567.05", "-0.25"}) {
            doc.blocks.push_back(row({parts(block(QStringLiteral("Total assets"), body.withBold(), Align::left)),
                                      natural(block(QString::fromLatin1(amount), body, Align::right))}));
            doc.blocks.push_back(box(row({fixed(gap(3.3), 3.3), parts(block(QString::fromLatin1(amount), body,
                                                                                  Align::right))}),
                                     {.padding = QMarginsF(0.7, 2, 1.9, 2)}));
        }
        return doc;
    };
    const testsupport::PdfProbe shaped(renderPdf(document(false)));
    const testsupport::PdfProbe laidOut(renderPdf(document(true)));
    EXPECT_EQ(shaped.flatText(), laidOut.flatText());
    const QImage a = shaped.render(1, 600);
    const QImage b = laidOut.render(1, 600);
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b);
}

// Font programs kept from earlier documents are those of the same glyphs only: a document written again is the same
// file, and one with other letters written between draws its own (about as much ink as the first, not only the
// letters they share).
TEST(FlowText, ADocumentWrittenAgainIsTheSameFile)
{
    const auto pdf = [](const QString &line) {
        FlowDocument doc;
        doc.pageSize = QPageSize(QSizeF(200, 100), QPageSize::Point);
        doc.blocks = {text(line, TextStyle{.size = 11}), text(line, TextStyle{.size = 11, .bold = true})};
        return renderPdf(doc);
    };
    const auto ink = [](const QByteArray &file) {
        const QImage page = testsupport::PdfProbe(file).render(1, 144);
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    const QString cash = QStringLiteral("Cash 1,234.50"), jug = QStringLiteral("Wavy Quartz Jug");
    const QByteArray first = pdf(cash), other = pdf(jug);
    EXPECT_EQ(pdf(cash), first);
    EXPECT_EQ(pdf(jug), other);
    EXPECT_EQ(testsupport::PdfProbe(other).flatText().simplified(), jug + QLatin1Char(' ') + jug);
    EXPECT_GT(ink(other), ink(first) / 2);
}

// A long table over many pages: the header on every page, every row once and whole on one page, in order, with
// rows of several lines and of the second font among the plain ones, and the text after it on the last page.
TEST(FlowTable, BreaksBetweenWholeRowsAndRepeatsTheHeader)
{
    Table t;
    t.columns = {{QStringLiteral("Date"), Align::left, {}, 0},
                 {QStringLiteral("Particulars"), Align::left, {}, 0, true},
                 {QStringLiteral("Debit"), Align::right, {}, 0},
                 {QStringLiteral("Balance"), Align::right, {}, 0}};
    t.style.header = TextStyle{.size = 9, .bold = true};
    t.style.cell = TextStyle{.size = 9};
    t.style.headerFill = QColor(0xE0, 0xE0, 0xE0);
    t.style.borderWidth = 0.5;
    t.style.cellPadding = QMarginsF(5, 5, 5, 5);
    const int rows = 320;
    for (int i = 0; i < rows; ++i) {
        const QString id = QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0'));
        QString particulars = id + QStringLiteral(" party");
        if (i % 37 == 5) // four lines that must stay together
            particulars += QStringLiteral(" first\n%1 second\n%1 third\n%1 fourth").arg(id);
        const QString debit = i % 53 == 7 ? QStringLiteral("₹ %1.00").arg(i) : QStringLiteral("%1.00").arg(i);
        t.rows.push_back({QStringLiteral("%1 Apr 2025").arg(1 + i % 28, 2, 10, QLatin1Char('0')), particulars, debit,
                          QStringLiteral("%1,000.00 Dr").arg(i)});
    }
    FlowDocument doc;
    doc.blocks = {text(QStringLiteral("STATEMENT OF ROWS"), TextStyle{.size = 16, .bold = true}), gap(10),
                  table(std::move(t)), gap(10), text(QStringLiteral("End of the rows."), TextStyle{.size = 9})};
    const testsupport::PdfProbe probe(renderPdf(doc));

    const int pages = probe.pages();
    ASSERT_GE(pages, 8);
    static const QRegularExpression marker(QStringLiteral("Row(\\d{3})"));
    std::vector<int> pageOf(rows, 0);
    std::vector<int> seen(rows, 0);
    int last = -1;
    for (int page = 1; page <= pages; ++page) {
        const QString text = probe.flatText(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Date Particulars Debit Balance"))) << page;
        EXPECT_EQ(text.contains(QStringLiteral("STATEMENT OF ROWS")), page == 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("End of the rows.")), page == pages) << page;
        for (auto it = marker.globalMatch(text); it.hasNext();) {
            const int row = it.next().captured(1).toInt();
            ++seen[size_t(row)];
            if (pageOf[size_t(row)] == 0)
                pageOf[size_t(row)] = page;
            EXPECT_EQ(pageOf[size_t(row)], page) << "row " << row << " split over pages";
            EXPECT_GE(row, last) << "row " << row << " out of order on page " << page;
            last = row;
        }
    }
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[size_t(i)], i % 37 == 5 ? 4 : 1); // "RowNNN" once a line
    }
    const QString lastPage = probe.flatText(pages);
    EXPECT_TRUE(lastPage.contains(QStringLiteral("Row%1 party").arg(rows - 1))) << lastPage.toStdString();
    EXPECT_EQ(pageOf[rows - 1], pages);
    EXPECT_TRUE(lastPage.contains(QStringLiteral("%1,000.00 Dr").arg(rows - 1)));
    const QString all = probe.flatText();
    EXPECT_TRUE(all.contains(QStringLiteral("₹ 7.00"))) << "a cell of the second font";
    EXPECT_TRUE(all.contains(QStringLiteral("01 Apr 2025 Row000 party 0.00 0,000.00 Dr")));
}

} // namespace

} // namespace flow_table_test
