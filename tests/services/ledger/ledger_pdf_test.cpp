#include "services/ledger/ledger_pdf.h"

#include "core/format/format.h"
#include "core/import/pdf/pdf_text.h"
#include "services/invoice/pdf_probe.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace ledger_pdf_test {

namespace {

const QDateTime kFrom(QDate(2024, 4, 1), QTime(0, 0));
const QDateTime kTo(QDate(2025, 4, 1), QTime(0, 0));

AccountLedger _ledger(AccountType type, int rows, double opening = 0)
{
    AccountLedger l;
    l.type = type;
    l.openingBalance = opening;
    double balance = opening;
    for (int i = 0; i < rows; ++i) {
        LedgerRow r;
        r.date = QDateTime(QDate(2024, 5, 5).addDays(i % 300), QTime(11, 0));
        r.particulars = QStringLiteral("Customer %1").arg(i);
        r.reference = QStringLiteral("Sale #%1").arg(100 + i);
        r.debit = i % 2 ? 0 : 123456.5;
        r.credit = i % 2 ? 500 : 0;
        balance += (r.debit - r.credit) * ledgerSign(type);
        r.balance = balance;
        l.rows.push_back(r);
    }
    l.closingBalance = balance;
    return l;
}

QByteArray _pdf(const AccountLedger &l, const LedgerDisplayOptions &options = {},
                const SettingsMap &settings = {{"business_name", "  Sharma Traders "}, {"gstin", "27ABCDE1234F1Z0"}})
{
    return renderLedgerPdf(LedgerLetterhead::fromSettings(settings), l, QStringLiteral("Cash in Hand"),
                           QStringLiteral("Current Assets"), options, kFrom, kTo);
}

TEST(LedgerPdf, LetterheadPeriodRowsAndSides)
{
    const testsupport::PdfProbe probe(_pdf(_ledger(AccountType::income, 2)));
    const QString text = probe.flatText();
    // A4 portrait; Qt writes the page box in whole points.
    EXPECT_NEAR(probe.pageSize().width(), 595.28, 0.5);
    EXPECT_NEAR(probe.pageSize().height(), 841.89, 0.5);
    for (const char *phrase :
         {"Sharma Traders", "GSTIN: 27ABCDE1234F1Z0", "LEDGER", "1 Apr 2024 to 31 Mar 2025", "Cash in Hand",
          "Current Assets", "Date Particulars Reference Debit Credit Balance", "Opening balance 0.00",
          "05 May 2024 Customer 0 Sale #100 1,23,456.50 1,23,456.50 Dr",
          "06 May 2024 Customer 1 Sale #101 500.00 1,22,956.50 Dr", "Closing balance 1,22,956.50 Dr"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("No entries in this period."));
    EXPECT_FALSE(text.contains("Ph:"));
}

TEST(LedgerPdf, SwitchesShapeTheTable)
{
    LedgerDisplayOptions off;
    off.showReference = false;
    off.showRunningBalance = false;
    off.showGroup = false;
    const QString text = testsupport::PdfProbe(_pdf(_ledger(AccountType::asset, 1), off)).flatText();
    EXPECT_TRUE(text.contains("Date Particulars Debit Credit")) << text.toStdString();
    EXPECT_FALSE(text.contains("Reference"));
    EXPECT_FALSE(text.contains("Credit Balance"));
    EXPECT_FALSE(text.contains("Dr"));
    EXPECT_FALSE(text.contains("Current Assets"));
    EXPECT_TRUE(text.contains("Opening balance")) << text.toStdString();
    EXPECT_TRUE(text.contains("05 May 2024 Customer 0 1,23,456.50")) << text.toStdString();
}

TEST(LedgerPdf, AnEmptyLedgerSaysSo)
{
    const QString text = testsupport::PdfProbe(_pdf(_ledger(AccountType::asset, 0, -200), {}, {})).flatText();
    EXPECT_TRUE(text.contains("My Business"));
    EXPECT_TRUE(text.contains("No entries in this period."));
    EXPECT_TRUE(text.contains("Opening balance 200.00 Cr"));
    EXPECT_TRUE(text.contains("Closing balance 200.00 Cr"));
}

TEST(LedgerPdf, LongLedgersBreakPagesAndRepeatTheHeader)
{
    const QByteArray pdf = _pdf(_ledger(AccountType::asset, 200));
    const testsupport::PdfProbe probe(pdf);
    // For looking at it: VARNELO_SCREENSHOT_DIR names a folder to keep the document in.
    if (const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/ledger.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }
    ASSERT_GE(probe.pages(), 3);
    for (int page = 1; page <= probe.pages(); ++page)
        EXPECT_TRUE(probe.flatText(page).contains("Date Particulars Reference Debit Credit Balance")) << page;
    EXPECT_FALSE(probe.flatText(2).contains("LEDGER"));
    EXPECT_TRUE(probe.flatText(probe.pages()).contains("Closing balance"));
}

// A business, a party and a narration in Indian scripts print as letters in the fonts scripts/install-deps
// installs (embedded, no missing-glyph boxes) and extract as written.
TEST(LedgerPdf, NamesInIndianScriptsPrintAsLetters)
{
    AccountLedger l = _ledger(AccountType::asset, 2);
    l.rows[0].particulars = QStringLiteral("தமிழ் ஸ்டோர்ஸ் to ਪੰਜਾਬ ਟ੍ਰੇਡਰਜ਼");
    const QByteArray pdf =
        renderLedgerPdf(LedgerLetterhead::fromSettings({{"business_name", "आशा ट्रेडर्स"}}), l,
                        QStringLiteral("शर्मा किराना"), std::nullopt, {}, kFrom, kTo);
    const testsupport::PdfProbe probe(pdf);
    const QString text = probe.flatText();
    for (const char *phrase : {"आशा ट्रेडर्स", "शर्मा किराना", "தமிழ் ஸ்டோர்ஸ் to ਪੰਜਾਬ ਟ੍ਰੇਡਰਜ਼"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\n" << text.toStdString();
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {probe.path()});
    ASSERT_TRUE(fonts.waitForFinished(60000));
    const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
    for (const char *family : {"NotoSansDevanagariUI-Bold", "NotoSansTamilUI-Regular", "NotoSansGurmukhiUI-Regular"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(family))) << family << "\n" << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Type 3"))) << listed.toStdString();
}

// A tool's output and what it said on stderr (poppler warns there about anything it finds wrong in a file).
std::pair<QString, QString> _poppler(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return {QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A long ledger (rupee signs from the second font, narrations over several lines, a ligature, balances on both
// sides, a logo, page breaks): the text at its places, fonts embedded as subsets with their Unicode maps, and
// nothing qpdf or poppler finds wrong in the file.
// A cell of particulars wrapped over one to five lines, in Latin letters or an Indian script: its lines stand one
// even step apart about the row's baseline, the one beside the figures on it to the hundredth of a point, so that a
// reader taking rows from where glyphs stand finds the cell's other lines one step above and below its figures.
TEST(LedgerPdf, AWrappedCellsLinesStandFromTheRowsBaseline)
{
    const QString words[] = {QStringLiteral("गणेश"), QStringLiteral("ट्रेडर्स"), QStringLiteral("माल"),
                             QStringLiteral("भुगतान"), QStringLiteral("Kirana")};
    for (int lines = 1; lines <= 5; ++lines) {
        SCOPED_TRACE(lines);
        AccountLedger l = _ledger(AccountType::asset, 1);
        QStringList text;
        for (int k = 0; k < lines * 9; ++k)
            text << words[k % 5];
        l.rows[0].particulars = text.join(u' ');
        const QList<QList<PositionedWord>> pages = extractPdfWordsByPage(_pdf(l));
        ASSERT_EQ(pages.size(), 1);
        std::optional<double> baseline; // of the row's figures
        std::set<double> cellLines;     // the particulars' baselines
        for (const PositionedWord &w : pages[0]) {
            if (w.text == QStringLiteral("1,23,456.50") && !baseline)
                baseline = w.y;
            if (words[0] == w.text || words[1] == w.text || words[4] == w.text)
                cellLines.insert(std::round(w.y * 100) / 100);
        }
        ASSERT_TRUE(baseline);
        ASSERT_GE(cellLines.size(), size_t(std::max(1, lines - 1)));
        const std::vector<double> ys(cellLines.rbegin(), cellLines.rend()); // top first
        const double step = ys.size() > 1 ? ys[0] - ys[1] : 0;
        for (size_t k = 0; k < ys.size(); ++k) {
            const double offset = (double(k) - (double(ys.size()) - 1) / 2) * step;
            EXPECT_NEAR(ys[k], *baseline - offset, 0.01) << k;
        }
    }
}

TEST(LedgerPdf, ALongLedgerIsSoundWithItsFontsEmbedded)
{
    AccountLedger l = _ledger(AccountType::liability, 90, 2500);
    l.rows[3].particulars = QStringLiteral("Refund of ₹500 advance");
    l.rows[7].particulars = QStringLiteral("Office fittings from Kapoor & Sons, against their bills 11, 12 and 13 of "
                                           "April, paid by cheque on the third after the bank's confirmation");
    l.rows[8].particulars = QStringLiteral("Two\nlines");
    l.rows[40].reference = QStringLiteral("₹ note");
    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(QColor(0x20, 0x60, 0xA0, 200));
    const LedgerLetterhead letterhead{QStringLiteral("Sharma Traders"), QStringLiteral("12 MG Road, Pune"),
                                      QStringLiteral("98200 00000"), QStringLiteral("27ABCDE1234F1Z0"), logo};
    printing::FlowDocument doc;
    doc.blocks = ledgerPageSection(letterhead, kFrom, kTo, QStringLiteral("Current Liabilities"), l,
                                   QStringLiteral("Kapoor & Sons"), {});
    const QByteArray pdf = printing::renderPdf(doc);
    const testsupport::PdfProbe ours(pdf);
    if (const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/ledger_direct.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }

    ASSERT_GE(ours.pages(), 3);
    const QString text = ours.flatText();
    for (const char *phrase : {"Refund of ₹500 advance", "Office fittings from Kapoor & Sons", "₹ note",
                               "Opening balance 2,500.00 Cr", "Two", "lines", "Sharma Traders", "Ph: 98200 00000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
    for (int page = 1; page <= ours.pages(); ++page)
        EXPECT_TRUE(ours.flatText(page).contains("Date Particulars Reference Debit Credit Balance")) << page;

    const auto [fonts, fontWarnings] = _poppler(QStringLiteral("pdffonts"), {ours.path()});
    EXPECT_TRUE(fontWarnings.isEmpty()) << fontWarnings.toStdString();
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(lines.size(), 3) << fonts.toStdString(); // regular, bold, and the rupee sign's font
    for (const QString &line : lines) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << line.toStdString();
        // name, type…, encoding, emb, sub, uni, object, id
        EXPECT_EQ(columns.mid(columns.size() - 5, 3), QStringList({"yes", "yes", "yes"})) << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 6], "Identity-H") << line.toStdString();
    }
    for (const auto &[program, args] : {std::pair{QStringLiteral("pdftotext"), QStringList{ours.path(), "-"}},
                                        std::pair{QStringLiteral("pdfinfo"), QStringList{"-box", ours.path()}}}) {
        const QString warnings = _poppler(program, args).second;
        EXPECT_TRUE(warnings.isEmpty()) << program.toStdString() << ": " << warnings.toStdString();
    }
    const auto [checked, checkWarnings] = _poppler(QStringLiteral("qpdf"), {"--check", ours.path()});
    EXPECT_TRUE(checked.contains("No syntax or stream encoding errors")) << checked.toStdString();
    EXPECT_TRUE(checkWarnings.isEmpty()) << checkWarnings.toStdString();
}

// The stamp of a cancelled document (its line in the top margin as text, its word as an outline across the page)
// and a framed box are drawn by the same writer as everything else.
TEST(LedgerPdf, StampsAndBoxesAreDrawnToo)
{
    using namespace printing;
    FlowDocument plain;
    plain.blocks = {text(QStringLiteral("Invoice"), TextStyle{}), pageBreak(), text(QStringLiteral("Page two"), TextStyle{})};
    FlowDocument stamped = plain;
    stamped.pageStamp = QStringLiteral("CANCELLED — wrong party");
    FlowDocument boxed;
    boxed.blocks = {box(text(QStringLiteral("Total"), TextStyle{}),
                        BoxStyle{.padding = QMarginsF(8, 8, 8, 8), .border = Qt::black, .borderWidth = 1, .radius = 4})};
    const testsupport::PdfProbe stampedProbe(renderPdf(stamped));
    const testsupport::PdfProbe plainProbe(renderPdf(plain));
    ASSERT_EQ(stampedProbe.pages(), 2);
    for (const int page : {1, 2}) {
        EXPECT_EQ(stampedProbe.flatText(page).count(QStringLiteral("CANCELLED — wrong party")), 1) << page;
        // The outlined word across the middle of the page, below the content: thin and faint, but not white.
        const auto marked = [](const QImage &image) {
            int count = 0;
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += qGray(image.pixel(x, y)) < 235;
            }
            return count;
        };
        EXPECT_EQ(marked(plainProbe.render(page, 30)), 0) << page;
        EXPECT_GT(marked(stampedProbe.render(page, 30)), 100) << page;
    }
    const testsupport::PdfProbe boxedProbe(renderPdf(boxed));
    EXPECT_TRUE(boxedProbe.flatText().contains(QStringLiteral("Total")));
    const QImage frame = boxedProbe.render(1, 72);
    // The frame's left edge on the margin (28 points), the page outside it and the padding inside it white.
    EXPECT_LT(qGray(frame.pixel(28, 45)), 128);
    EXPECT_GT(qGray(frame.pixel(24, 45)), 200);
    EXPECT_GT(qGray(frame.pixel(32, 45)), 200);
    for (const testsupport::PdfProbe *probe : {&stampedProbe, &boxedProbe})
        EXPECT_FALSE(_poppler(QStringLiteral("pdfinfo"), {probe->path()}).first.contains(QStringLiteral("Qt")));
}

TEST(LedgerPdf, BalanceCellsAndFileNames)
{
    EXPECT_EQ(ledgerBalanceCell(AccountType::income, 123456.5), "1,23,456.50 Cr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::asset, 123456.5), "1,23,456.50 Dr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::asset, -200), "200.00 Cr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::liability, -200), "200.00 Dr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::expense, 0), "0.00 ");

    const std::pair<QString, QString> names[] = {
        {"Cash in Hand", "ledger_Cash_in_Hand.pdf"},
        {"A/B & Co.", "ledger_AB_Co.pdf"},
        {"../../etc\\passwd", "ledger_etcpasswd.pdf"},
        {QString("Tab\tNew\nline"), "ledger_Tab_New_line.pdf"},
        {QString(200, 'x'), "ledger_" + QString(80, 'x') + ".pdf"},
        // A name in an Indian script keeps its letters, as the bulk print's names do; nothing left is "ledger".
        {QString::fromUtf8("शर्मा ट्रेडर्स"), QString::fromUtf8("ledger_शर्मा_ट्रेडर्स.pdf")},
        {QString::fromUtf8("ଓଡ଼ିଶା / స్టోర్స్"), QString::fromUtf8("ledger_ଓଡ଼ିଶା_స్టోర్స్.pdf")},
        // Nothing that tells ledgers apart is left: the ledger's own fallback names it, as its workbook.
        {"../..", "Party-12-Ledger.pdf"},
        {"-_-", "Party-12-Ledger.pdf"},
    };
    for (const auto &[title, file] : names)
        EXPECT_EQ(ledgerPdfFileName(title, partyFileFallback(12)), file);
    EXPECT_EQ(ledgerPdfFileName("@@@", accountFileFallback(3)), "Account-3-Ledger.pdf");
}

} // namespace

} // namespace ledger_pdf_test
