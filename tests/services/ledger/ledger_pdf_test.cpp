#include "services/ledger/ledger_pdf.h"

#include "core/format/format.h"
#include "services/invoice/pdf_probe.h"

#include <gtest/gtest.h>

#include <cmath>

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
    for (const char *phrase : {"Sharma Traders", "GSTIN: 27ABCDE1234F1Z0", "LEDGER", "1 Apr 2024 to 31 Mar 2025",
                               "Cash in Hand", "Current Assets", "Date Particulars Reference Debit Credit Balance",
                               "Opening balance 0.00", "05 May 2024 Customer 0 Sale #100 1,23,456.50 1,23,456.50 Dr",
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

TEST(LedgerPdf, BalanceCellsAndFileNames)
{
    EXPECT_EQ(ledgerBalanceCell(AccountType::income, 123456.5), "1,23,456.50 Cr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::asset, 123456.5), "1,23,456.50 Dr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::asset, -200), "200.00 Cr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::liability, -200), "200.00 Dr");
    EXPECT_EQ(ledgerBalanceCell(AccountType::expense, 0), "0.00 ");

    // Amounts are written from whole paise: the same text as the rupee format without its sign, grouping,
    // rounding of halves away from zero, negative zero and the largest amounts included.
    const double amounts[] = {0, -0.0, 0.004, -0.004, 0.005, -0.005, 1.005, 2.675, 9.995, 99.999, 100, 999.5,
                              1000, 12345.675, 123456.5, -123456.5, 1234567.891, 99999999.99, 1.0e12 + 0.25,
                              9.99e12, 1.5e13, -2.0e14, 0.1 + 0.2};
    for (const double v : amounts)
        EXPECT_EQ(ledgerAmount(v), inr(v).remove(QChar(0x20B9))) << v;
    uint64_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = (double(seed >> 11) / double(1ULL << 53) - 0.3) * std::pow(10.0, double(i % 12));
        ASSERT_EQ(ledgerAmount(v), inr(v).remove(QChar(0x20B9))) << v;
    }

    const std::pair<QString, QString> names[] = {
        {"Cash in Hand", "ledger_Cash-in-Hand.pdf"},
        {"A/B & Co.", "ledger_A-B---Co-.pdf"},
        {"../../etc\\passwd", "ledger_------etc-passwd.pdf"},
        {QString("Tab\tNew\nline"), "ledger_Tab-New-line.pdf"},
        {QString(200, 'x'), "ledger_" + QString(80, 'x') + ".pdf"},
    };
    for (const auto &[title, file] : names)
        EXPECT_EQ(ledgerPdfFileName(title), file);
}

} // namespace
