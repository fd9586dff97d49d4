#include "core/printing/flow_canvas.h"
#include "core/printing/flow_layout.h"
#include "core/printing/line_shaper.h"
#include "core/printing/pdf_writer.h"
#include "services/invoice/pdf_probe.h"
#include "support/test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

namespace pdf_scripts_test {

using namespace printing;

namespace {

// A name in each script a business here may write in, with conjuncts, reordered vowel signs and marks.
struct Script
{
    const char *name;
    const char *sample;
    const char *family; // the embedded font that draws it, where its fonts are installed
};
const Script kScripts[] = {
    {"Latin", "Kapoor & Sons, Café Müller", "NimbusSans"},
    {"Devanagari", "आशा ट्रेडर्स शर्मा किराना", "NotoSansDevanagariUI"},
    {"Bengali", "গ্রামীণ স্টোর লক্ষ্মী", "NotoSansBengaliUI"},
    {"Gurmukhi", "ਪੰਜਾਬ ਟ੍ਰੇਡਰਜ਼", "NotoSansGurmukhiUI"},
    {"Gujarati", "ગુજરાત ટ્રેડર્સ", "NotoSansGujaratiUI"},
    {"Oriya", "ଓଡ଼ିଶା ଷ୍ଟୋର", "NotoSansOriyaUI"},
    {"Tamil", "தமிழ் ஸ்டோர்ஸ் லக்ஷ்மி", "NotoSansTamilUI"},
    {"Telugu", "తెలుగు స్టోర్స్", "NotoSansTeluguUI"},
    {"Kannada", "ಕನ್ನಡ ಸ್ಟೋರ್ಸ್", "NotoSansKannadaUI"},
    {"Malayalam", "മലയാളം സ്റ്റോഴ്സ്", "NotoSansMalayalamUI"},
};

// A ledger's table: date, particulars and an amount, a row for each of the texts.
Table _table(const std::vector<QString> &particulars)
{
    Table t;
    t.columns = {{QStringLiteral("Date"), Align::left, {}, 0},
                 {QStringLiteral("Particulars"), Align::left, {}, 0, true},
                 {QStringLiteral("Debit"), Align::right, {}, 0}};
    t.style.header = TextStyle{.size = 9, .bold = true};
    t.style.cell = TextStyle{.size = 9};
    t.style.borderWidth = 0.5;
    t.style.cellPadding = QMarginsF(5, 5, 5, 5);
    for (const QString &text : particulars)
        t.rows.push_back({QStringLiteral("05 May 2024"), text, QStringLiteral("1,200.00")});
    return t;
}

// One page per name: the name as a bold heading and in a table cell beside plain Latin cells.
FlowDocument _document(const std::vector<QString> &names)
{
    FlowDocument doc;
    for (const QString &sample : names) {
        Table t = _table({sample});
        doc.blocks.push_back(pageBreak());
        doc.blocks.push_back(text(sample, TextStyle{.size = 16, .bold = true}));
        doc.blocks.push_back(gap(12));
        doc.blocks.push_back(table(std::move(t)));
    }
    return doc;
}

// The folders of the fonts scripts/install-deps installs on Debian: the documents' own, and Noto's UI cut.
const QStringList kBaseFonts{QStringLiteral("/usr/share/fonts/truetype/dejavu"),
                             QStringLiteral("/usr/share/fonts/opentype/urw-base35"),
                             QStringLiteral("/usr/share/fonts/type1/urw-base35")};
const QString kNotoFolder = QStringLiteral("/usr/share/fonts/truetype/noto");

// A folder holding Noto's UI cut alone (links to its files), so that the fuller Noto families a machine may also
// have in that folder (Tibetan, Ol Chiki) do not cover the scripts the tests expect no font to cover.
const QString &_indianFonts()
{
    static QTemporaryDir folder;
    static const bool linked = [] {
        bool any = false;
        const QStringList uiCut = QDir(kNotoFolder).entryList({QStringLiteral("*UI-*.ttf")}, QDir::Files);
        for (const QString &name : uiCut)
            any = QFile::link(QDir(kNotoFolder).filePath(name), folder.filePath(name)) || any;
        return any;
    }();
    static const QString path = linked ? folder.path() : kNotoFolder;
    return path;
}

std::vector<QString> _samples()
{
    std::vector<QString> names;
    for (const Script &script : kScripts)
        names.push_back(QString::fromUtf8(script.sample));
    return names;
}

// Names in scripts no installed font covers (Tibetan, Ol Chiki, an emoji), each beside a Latin word, and the number
// of characters in each word.
const std::vector<std::pair<QString, std::vector<int>>> kUncovered = {
    {QStringLiteral("Pema བོད་ཡིག Store"), {4, 7, 5}},
    {QStringLiteral("Murmu ᱚᱞ ᱪᱤᱠᱤ Traders"), {5, 2, 4, 7}},
    {QStringLiteral("Parrot 🦜 Toys"), {6, 2, 4}},
};

// A fontconfig setup that shows a process these font folders and no others.
QString _fontConfig(const QTemporaryDir &dir, const QStringList &folders)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
    for (const QString &folder : folders)
        xml += QStringLiteral("  <dir>%1</dir>\n").arg(folder);
    xml += QStringLiteral("  <cachedir>%1</cachedir>\n</fontconfig>\n").arg(dir.filePath(QStringLiteral("cache")));
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) != xml.toUtf8().size())
        return {};
    return path;
}

std::pair<int, QString> _run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return {-1, program + QStringLiteral(" did not finish (is it installed? scripts/install-deps)")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

struct Word
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

QString _unescaped(QString html)
{
    return html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The words pdftotext finds on each page, with their boxes.
std::vector<std::vector<Word>> _words(const QString &pdf)
{
    const auto [code, html] = _run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression item(QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                                                        "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page")))
            pages.emplace_back();
        else if (!pages.empty())
            pages.back().push_back({_unescaped(m.captured(5)), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                    m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return pages;
}

} // namespace

// Run by the test below under a fontconfig setup of its choosing: writes the document to the named file.
VARNELO_TEST_HELPER(writeScriptsPdf)
{
    QFile file(arguments.value(0));
    const QString which = arguments.value(1);
    std::vector<QString> names = _samples();
    if (which == QStringLiteral("uncovered")) {
        names.clear();
        for (const auto &[name, lengths] : kUncovered)
            names.push_back(name);
    }
    return file.open(QIODevice::WriteOnly) && file.write(renderPdf(_document(names))) > 0 ? 0 : 1;
}

// Writes the document of the names through the helper above under a fontconfig setup of these folders.
QString _writeUnder(const QTemporaryDir &dir, const QStringList &folders, const QString &which = {})
{
    const QString config = _fontConfig(dir, folders);
    if (config.isEmpty())
        return {};
    const QString pdf = dir.filePath(QStringLiteral("scripts.pdf"));
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), testsupport::helperArguments("writeScriptsPdf", {pdf, which}));
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        ADD_FAILURE() << helper.readAllStandardError().toStdString();
        return {};
    }
    return pdf;
}

QByteArray _read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names in ten scripts, written by the program's own PDF writer on a machine with and without the fonts of the
// Indian scripts: it never crashes; the text extracts as written, each word where it is drawn (not in a
// zero-size box at the line's start); the file is sound. Without the fonts each character no font covers is
// the filled box QPdfWriter draws; with them the letters are drawn in Noto's fonts, embedded.
TEST(PdfScripts, TenScriptsWithAndWithoutTheirFonts)
{
    for (const QString &folder : kBaseFonts + QStringList{kNotoFolder})
        ASSERT_TRUE(QDir(folder).exists()) << folder.toStdString() << " missing: run scripts/install-deps";
    for (const bool withFonts : {false, true}) {
        SCOPED_TRACE(withFonts ? "with the fonts" : "without the fonts");
        QTemporaryDir dir;
        const QString pdf = _writeUnder(dir, withFonts ? kBaseFonts + QStringList{_indianFonts()} : kBaseFonts);
        ASSERT_FALSE(pdf.isEmpty());

        const auto [checked, checkSays] = _run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(checked, 0) << checkSays.toStdString();
        EXPECT_TRUE(checkSays.contains(QStringLiteral("No syntax or stream encoding errors"))) << checkSays.toStdString();
        const auto [listed, fonts] = _run(QStringLiteral("pdffonts"), {pdf});
        ASSERT_EQ(listed, 0) << fonts.toStdString();
        EXPECT_EQ(fonts.contains(QStringLiteral("Type 3")), !withFonts) << fonts.toStdString();

        const testsupport::PdfProbe probe(_read(pdf));
        ASSERT_EQ(probe.pages(), int(std::size(kScripts)));
        // Readers that take text from the fonts' maps alone (no ActualText) read every name whole, conjuncts and
        // reordered or two-part vowel signs included (the latter decomposed), when the fonts draw them.
        const QString mutool = withFonts ? probe.mutoolText().normalized(QString::NormalizationForm_C) : QString();
        const QString ghostscript =
            withFonts ? probe.ghostscriptText().normalized(QString::NormalizationForm_C) : QString();
        const std::vector<std::vector<Word>> pages = _words(pdf);
        ASSERT_EQ(pages.size(), std::size(kScripts));
        for (size_t i = 0; i < std::size(kScripts); ++i) {
            const Script &script = kScripts[i];
            SCOPED_TRACE(script.name);
            const QString sample = QString::fromUtf8(script.sample);
            const QString text = probe.flatText(int(i) + 1);
            EXPECT_EQ(text.count(sample), 2) << text.toStdString();
            if (withFonts) {
                // Oriya's nukta and vowel sign i and Telugu's vowel sign o end their clusters in a sign placed back
                // over its letter: MuPDF, which takes an advance from the font program, still reads no gap there.
                for (const QString &word : sample.split(QLatin1Char(' '))) {
                    EXPECT_GE(mutool.count(word), 2) << "mutool: " << word.toStdString() << "\n" << mutool.toStdString();
                    EXPECT_GE(ghostscript.count(word), 2)
                        << "gs: " << word.toStdString() << "\n" << ghostscript.toStdString();
                }
            }
            EXPECT_EQ(fonts.contains(QString::fromUtf8(script.family)), withFonts || i == 0) << fonts.toStdString();

            // Each word twice, heading then cell, in a box of its own height and width; the heading's first word
            // at the left margin, the cell's inside the Particulars column.
            const QStringList expected = sample.split(QLatin1Char(' '));
            std::vector<Word> words;
            for (const Word &w : pages[i]) {
                if (expected.contains(w.text))
                    words.push_back(w);
            }
            ASSERT_EQ(words.size(), 2 * size_t(expected.size()));
            for (size_t k = 0; k < words.size(); ++k) {
                SCOPED_TRACE(words[k].text.toStdString());
                EXPECT_EQ(words[k].text, expected[qsizetype(k) % expected.size()]);
                EXPECT_GT(words[k].xMax - words[k].xMin, 3.0);
                EXPECT_GT(words[k].yMax - words[k].yMin, 5.0);
                if (k > 0 && k != size_t(expected.size())) {
                    EXPECT_GT(words[k].xMin, words[k - 1].xMax - 0.5) << "after " << words[k - 1].text.toStdString();
                }
            }
            EXPECT_NEAR(words.front().xMin, 28.0, 1.0);
            const Word &cell = words[size_t(expected.size())];
            EXPECT_GT(cell.xMin, 80.0);
            EXPECT_LT(cell.xMin, 110.0);
            EXPECT_GT(cell.yMin, words.front().yMax);
        }
    }
}

// Lines that mix fonts (Latin, the rupee sign's font and Indian scripts), as headings and in table rows, read back
// whole and in reading order in every reader: poppler with and without -raw and -layout (-raw takes the text in
// the order it is written), MuPDF and Ghostscript. Ghostscript also reads the Gujarati vowel sign placed under its
// letter, which starts no line of its own.
TEST(PdfScripts, LinesOfSeveralFontsReadWholeAndInOrder)
{
    const std::vector<QString> lines{QStringLiteral("शर्मा & Sons — Café ₹ ক্ষ க்ஷ"),
                                     QStringLiteral("Shop 7, Laxmi Road, पुणे 411030 — Café ₹"),
                                     QStringLiteral("કૃષ્ણ ಕೃಷ್ಣ ट्रेडर्स 12")};
    FlowDocument doc;
    for (const QString &line : lines)
        doc.blocks.push_back(text(line, TextStyle{.size = 12}));
    doc.blocks.push_back(table(_table(lines)));
    const testsupport::PdfProbe probe(renderPdf(doc));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const auto flat = [](QString text) {
        return text.normalized(QString::NormalizationForm_C).replace(spaces, QStringLiteral(" "));
    };
    const auto poppler = [&](const QStringList &options) {
        return _run(QStringLiteral("pdftotext"), options + QStringList{probe.path(), QStringLiteral("-")}).second;
    };
    const std::vector<std::pair<const char *, QString>> readers{
        {"pdftotext -raw", poppler({QStringLiteral("-raw")})},
        {"pdftotext", poppler({})},
        {"pdftotext -layout", poppler({QStringLiteral("-layout")})},
        {"mutool", probe.mutoolText()},
        {"gs", probe.ghostscriptText()}};
    for (const auto &[reader, said] : readers) {
        const QString read = flat(said);
        for (const QString &line : lines)
            EXPECT_EQ(read.count(line), 2) << reader << ": " << line.toStdString() << "\n" << said.toStdString();
    }
    // Content order: each table row reads date, particulars, amount.
    const QString raw = flat(poppler({QStringLiteral("-raw")}));
    for (const QString &line : lines)
        EXPECT_TRUE(raw.contains(QStringLiteral("05 May 2024 ") + line + QStringLiteral(" 1,200.00"))) << raw.toStdString();
}

// Names in scripts that no installed font covers draw a filled box for each character (none vanishes from the
// paper), in the word's place, and still extract as written.
TEST(PdfScripts, UncoveredScriptsDrawABoxPerCharacter)
{
    QTemporaryDir dir;
    const QString pdf = _writeUnder(dir, kBaseFonts + QStringList{_indianFonts()}, QStringLiteral("uncovered"));
    ASSERT_FALSE(pdf.isEmpty());
    const auto [checked, checkSays] = _run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(checked, 0) << checkSays.toStdString();
    const testsupport::PdfProbe probe(_read(pdf));
    ASSERT_EQ(probe.pages(), int(kUncovered.size()));
    const std::vector<std::vector<Word>> pages = _words(pdf);
    ASSERT_EQ(pages.size(), kUncovered.size());
    constexpr int dpi = 288;
    constexpr double scale = dpi / 72.0;
    for (size_t i = 0; i < kUncovered.size(); ++i) {
        const auto &[name, lengths] = kUncovered[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(probe.flatText(int(i) + 1).count(name), 2);
        const QImage page = probe.render(int(i) + 1, dpi);
        ASSERT_FALSE(page.isNull());
        const QStringList words = name.split(QLatin1Char(' '));
        std::vector<Word> found;
        for (const Word &w : pages[i]) {
            if (words.contains(w.text))
                found.push_back(w);
        }
        ASSERT_EQ(found.size(), 2 * size_t(words.size()));
        for (size_t k = 0; k < found.size(); ++k) {
            const Word &w = found[k];
            SCOPED_TRACE(w.text.toStdString());
            // The columns of the word's box that hold ink, counted in runs along the line: one run a glyph.
            int runs = 0;
            bool inInk = false;
            for (int x = int(w.xMin * scale); x <= int(w.xMax * scale) && x < page.width(); ++x) {
                bool ink = false;
                for (int y = int(w.yMin * scale); y <= int(w.yMax * scale) && y < page.height() && !ink; ++y)
                    ink = qGray(page.pixel(x, y)) < 128;
                runs += ink && !inInk;
                inInk = ink;
            }
            // A Latin word's letters may touch; an uncovered word (its length in UTF-16 beside the Latin ones) is
            // boxes side by side, one for each character, and a Tibetan sign over its letter shares its box.
            const int length = lengths[k % lengths.size()];
            if (w.text.front().unicode() < 0x80)
                EXPECT_GT(runs, 0);
            else if (w.text.front().script() == QChar::Script_Tibetan)
                EXPECT_GE(runs, 3);
            else
                EXPECT_EQ(runs, w.text.front().isHighSurrogate() ? length / 2 : length);
        }
    }
}

// Words whose signs stand before, over or under their letters, conjuncts and reph, written as they read back (their
// codes one after another in typed order, each glyph drawn by a moved copy) draw exactly as the same glyphs drawn
// each alone where shaping placed it: page 1 and page 2 match to the anti-aliasing of an edge.
TEST(PdfScripts, WordsThatReadBackInOrderDrawWhereShapingPlacedThem)
{
    const QString text = QStringLiteral("ଭୁବନେଶ୍ୱର कृष्ण कुर्ता कालबादेवी के দুর্গা ভাণ্ডার கிருஷ்ணா ಕೃಷ್ಣ కృష్ణ "
                                        "കൃഷ്ണ ਕਿਰਪਾ રેશમ ज़्यादा");
    QTextLayout layout(text, fontFor(TextStyle{.size = 14}, measuringDevice()), measuringDevice());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    const ShapedLine shaped = shapedLine(layout, 0, int(text.size()));
    ASSERT_FALSE(shaped.glyphs.empty());
    // The line folded into rows of the page's width, the same on both pages.
    PdfWriter writer(QSizeF(595, 842));
    Canvas canvas(writer);
    const auto drawRows = [&](const std::function<void(const ShapedLine &, QPointF)> &draw) {
        ShapedLine row;
        row.fonts = shaped.fonts;
        double from = 0, y = 60;
        const auto flushRow = [&] {
            if (!row.glyphs.empty())
                draw(row, QPointF(30 - from, y));
            row.glyphs.clear();
            row.clusters.clear();
            y += 40;
        };
        for (const ShapedLine::Cluster &c : shaped.clusters) {
            const double x = shaped.glyphs[size_t(c.first)].at.x();
            if (c.text == QStringLiteral(" ") && !row.glyphs.empty() && x - from > 380) {
                flushRow();
                continue;
            }
            if (row.glyphs.empty())
                from = x;
            ShapedLine::Cluster copy = c;
            copy.first = int(row.glyphs.size());
            for (int g = c.first; g < c.last; ++g)
                row.glyphs.push_back(shaped.glyphs[size_t(g)]);
            copy.last = int(row.glyphs.size());
            row.clusters.push_back(copy);
        }
        flushRow();
    };
    drawRows([&](const ShapedLine &row, QPointF origin) { canvas.drawShaped(row, origin, Qt::black); });
    writer.newPage();
    drawRows([&](const ShapedLine &row, QPointF origin) {
        for (const ShapedLine::Glyph &g : row.glyphs)
            canvas.drawGlyphs(row.fonts[size_t(g.font)], {g.index}, {g.at + origin}, Qt::black);
    });
    const testsupport::PdfProbe probe(writer.finish());
    ASSERT_EQ(probe.pages(), 2);
    constexpr int dpi = 288;
    const QImage read = probe.render(1, dpi), drawn = probe.render(2, dpi);
    ASSERT_FALSE(read.isNull());
    ASSERT_EQ(read.size(), drawn.size());
    int ink = 0, apart = 0;
    for (int y = 0; y < read.height(); ++y) {
        for (int x = 0; x < read.width(); ++x) {
            const int a = qGray(read.pixel(x, y)), b = qGray(drawn.pixel(x, y));
            ink += a < 128;
            apart += std::abs(a - b) > 128;
        }
    }
    EXPECT_GT(ink, 20000);
    EXPECT_LT(apart, ink / 500) << apart << " of " << ink << " ink pixels differ";
    // Page 1 reads back as the words; page 2 is only glyphs.
    EXPECT_EQ(probe.flatText(1).simplified().normalized(QString::NormalizationForm_C),
              text.normalized(QString::NormalizationForm_C));
}

// Words a line shaper keeps are written once and then again wherever they recur: shown again at other places, after
// words of other scripts and fonts, right after another word or apart from it, they draw and read back exactly as the
// same words drawn afresh each time (page 2), and a second document never takes them from the first.
TEST(PdfScripts, AKeptWordWrittenAgainIsTheWordDrawnAfresh)
{
    LineShaper shaper(fontFor(TextStyle{.size = 9}, measuringDevice()));
    const QStringList lines{QStringLiteral("क्षेत्रपाल शर्मा ट्रेडर्स 10007"),
                            QStringLiteral("ক্ষেত্রপাল শর্মা Café 12"),
                            QStringLiteral("క్షేత్ర క్షేత్ర Traders 7"),
                            QStringLiteral("கிருஷ்ணா ஸ்டோர்ஸ் சென்னை"),
                            QStringLiteral("ਕ੍ਰਿਸ਼ਨ ਟ੍ਰੇਡਰਜ਼ ਅੰਮ੍ਰਿਤਸਰ"),
                            QStringLiteral("ശർമ്മ ട്രേഡേഴ്സ് കൊച്ചി")};
    const auto draw = [&](PdfWriter &writer, bool kept) {
        Canvas canvas(writer);
        canvas.beginText(Qt::black);
        double y = 40;
        for (int round = 0; round < 3; ++round) {
            for (const QString &line : lines) {
                LineShaper::Words words;
                if (!shaper.words(line, words)) {
                    ADD_FAILURE() << "does not split: " << line.toStdString();
                    continue;
                }
                // The third round puts a gap between the words.
                double gap = 0;
                for (const LineShaper::Word &word : words.words) {
                    const QPointF at(30 + round * 5.3 + gap + double(word.x64) / 64.0, y + 10 - word.ascent);
                    gap += round == 2 ? 4.1 : 0;
                    if (word.shaped)
                        kept ? canvas.showKept(*word.shaped, at) : canvas.showShaped(*word.shaped, at);
                    else
                        canvas.showCharacterGlyphs(shaper.wordFonts(), word.glyphs.constData(), word.glyphs.size(),
                                                   QStringView(line).mid(word.from, word.length), at);
                }
                y += 16;
            }
        }
        canvas.endText();
    };
    PdfWriter writer(QSizeF(595, 842));
    draw(writer, true);
    writer.newPage();
    draw(writer, false);
    const testsupport::PdfProbe probe(writer.finish());
    ASSERT_EQ(probe.pages(), 2);
    constexpr int dpi = 288;
    const QImage kept = probe.render(1, dpi), afresh = probe.render(2, dpi);
    ASSERT_FALSE(kept.isNull());
    ASSERT_EQ(kept.size(), afresh.size());
    int ink = 0, apart = 0;
    for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
            const int a = qGray(kept.pixel(x, y)), b = qGray(afresh.pixel(x, y));
            ink += a < 128;
            apart += std::abs(a - b) > 128;
        }
    }
    EXPECT_GT(ink, 20000);
    EXPECT_LT(apart, ink / 1000) << apart << " of " << ink << " ink pixels differ";
    const auto poppler = [&](const QString &mode, int page) {
        return _run(QStringLiteral("pdftotext"),
                    {mode, QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                     probe.path(), QStringLiteral("-")})
            .second;
    };
    for (const QString &mode : {QStringLiteral("-raw"), QStringLiteral("-layout")}) {
        const QString read = poppler(mode, 1);
        EXPECT_EQ(read, poppler(mode, 2)) << mode.toStdString();
        for (const QString &line : lines)
            EXPECT_EQ(read.normalized(QString::NormalizationForm_C).count(line), 3) << mode.toStdString() << "\n"
                                                                                    << read.toStdString();
    }
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QString mutool =
        probe.mutoolText().normalized(QString::NormalizationForm_C).replace(blanks, QStringLiteral(" "));
    const QString ghostscript =
        probe.ghostscriptText().normalized(QString::NormalizationForm_C).replace(blanks, QStringLiteral(" "));
    for (const QString &line : lines) {
        EXPECT_EQ(mutool.count(line), 6) << mutool.toStdString();
        EXPECT_EQ(ghostscript.count(line), 6) << ghostscript.toStdString();
    }

    // Another writer draws the words afresh: the first one's kept output is not its own.
    PdfWriter second(QSizeF(595, 842));
    draw(second, true);
    const QString again = testsupport::PdfProbe(second.finish()).flatText().normalized(QString::NormalizationForm_C);
    for (const QString &line : lines)
        EXPECT_EQ(again.count(line), 3) << again.toStdString();
}

} // namespace pdf_scripts_test
