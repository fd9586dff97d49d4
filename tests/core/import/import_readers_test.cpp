// The list of import readers: which reader takes a file, from its first bytes and its name, for each kind of
// import, and what the refusals say.
#include "core/import/import_readers.h"

#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <QFile>

#include <gtest/gtest.h>

namespace import_readers_test {

using namespace importtest;

TEST(ImportReaders, EachKindOfImportChoosesItsReaderByBytesAndName)
{
    const QString oldXls =
        QString::fromUtf8("The old .xls format cannot be read. Open it and use \"Save as\" → .xlsx or .csv.");
    const QString gstXls =
        QString::fromUtf8("The old .xls format cannot be read. Open it in Excel and use \"Save as\" → .xlsx.");
    const QString gstCsv = QString::fromUtf8("GSTR-1/2A exports come as .xlsx from the GST portal — a .csv here is "
                                             "unexpected. Choose the original .xlsx file.");
    const QString scan = QString::fromUtf8("This PDF has no text in it — it is a scan. Download the statement as CSV "
                                           "or Excel from net banking instead.");
    const QString billScan = QString::fromUtf8("This PDF has no text in it — it is a scan or a photo. The file will "
                                               "still be attached to the bill; the figures need typing in.");
    const QString billXls =
        QString::fromUtf8("The old .xls format cannot be read. Save it as .xlsx or .csv and try again.");
    const QString billEmpty = QString::fromUtf8("This file is empty: there is nothing in it to read. The file will "
                                                "still be attached to the bill; the figures need typing in.");
    const QString emptyPdf = QString::fromUtf8("That file is empty — nothing was saved in it. Download the statement "
                                               "again from net banking and choose the new file.");
    const QString notPdf = QString::fromUtf8("That file is named .pdf but is not a PDF. Download the statement again, "
                                             "or choose its CSV or Excel download.");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0');
    const QByteArray csv = "Date,Narration,Amount\n01/04/2024,Rent,-500\n";
    const QByteArray scanPdf = makePdf({PdfStream{"/Subtype /Image", "xx"}});
    const QByteArray ole = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0');
    const QByteArray page = "<html><body><table><tr><th>Date</th><th>Narration</th><th>Amount</th></tr>"
                            "<tr><td>01/04/2024</td><td>Rent</td><td>-500</td></tr></table></body></html>";
    struct Case
    {
        ImportFile file;
        std::optional<QString> statementError; // none: one line read
        bool statementFromPdf;
        std::optional<QString> gstRefusedByName;
        std::optional<QString> billNotice; // an .xls name is refused by name, before reading
    };
    const Case cases[] = {
        {{csv, "statement.csv"}, {}, false, gstCsv, {}},
        {{csv, "statement.TSV"}, {}, false, gstCsv, {}},
        {{csv, "bank.xls"}, {}, false, gstXls, billXls},  // a bank's text download named .xls
        {{page, "bank.xls"}, {}, false, gstXls, billXls}, // a web page's table named .xls
        {{csv, "statement"}, {}, false, {}, {}},
        {{ole, "old.XLS"}, oldXls, false, gstXls, billXls},
        {{scanPdf, "statement.pdf"}, scan, true, {}, billScan},
        {{scanPdf, "statement.csv"}, scan, true, gstCsv, billScan}, // a PDF by its content
        {{"", "empty.csv"}, "That file has no rows in it.", false, gstCsv, billEmpty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.name.toStdString());
        const StatementRead statement = readStatement(c.file);
        EXPECT_EQ(statement.error, c.statementError);
        EXPECT_EQ(statement.fromPdf, c.statementFromPdf);
        if (!c.statementError) {
            ASSERT_TRUE(statement.parsed);
            EXPECT_EQ(statement.parsed->rows.size(), 1);
        }
        const std::optional<GstReturnRead> refused = readImportByName(gstReturnReaders(), c.file.name);
        EXPECT_EQ(refused ? refused->error : std::nullopt, c.gstRefusedByName);
        if (refused) { // a name refused before reading is refused the same after
            EXPECT_EQ(readGstReturn(c.file).error, refused->error);
        }
        EXPECT_EQ(readBill(c.file).notice, c.billNotice);
        EXPECT_EQ(readImportByName(billReaders(), c.file.name, BillReadContext{}).has_value(),
                  c.file.extension() == "xls");
    }
    // A PDF statement that is empty, or is no PDF at all, is said so.
    EXPECT_EQ(readStatement(ImportFile{"", "empty.pdf"}).error, emptyPdf);
    EXPECT_EQ(readStatement(ImportFile{png, "statement.pdf"}).error, notPdf);

    // Any other file goes to the workbook reader: a PDF read as text has no B2B sheet.
    EXPECT_EQ(readGstReturn(ImportFile{scanPdf, "gstr1.pdf"}).error,
              QString::fromUtf8("No B2B invoice sheet found in this file (looked for a sheet named \"B2B\" or \"B2B "
                                "Invoices\"). Sheets in the file: Sheet1"));
}
// A workbook's date cells are dates before any other test: under a heading repeated part-way (as a workbook
// converted from a PDF repeats it on every page, "Withdrawal (Dr)" and "Deposit (Cr)" in it), the line's day
// number in a date-formatted cell is its date, and the line no summary's figures.
TEST(ImportReaders, AWorkbooksDateCellsAreDatesBeforeAnyOtherTest)
{
    auto text = [](const char *ref, const char *value) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    auto number = [](const char *ref, const char *value, int style) {
        return QByteArray("<c r=\"") + ref + "\" s=\"" + QByteArray::number(style) + "\"><v>" + value + "</v></c>";
    };
    auto heading = [&](int row) {
        const QByteArray r = QByteArray::number(row);
        return "<row>" + text("A" + r, "Date") + text("B" + r, "Particulars") + text("C" + r, "Withdrawal (Dr)") +
               text("D" + r, "Deposit (Cr)") + "</row>";
    };
    const QByteArray data = heading(1) + "<row>" + number("A2", "46204", 1) + text("B2", "ATM") +
                            number("C2", "500", 2) + "</row><row>" + text("A3", "Page 1 of 2") + "</row>" + heading(4) +
                            "<row>" + number("A5", "46205", 1) + text("B5", "SALARY") + number("D5", "25000", 2) +
                            "</row>";
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd-mm-yyyy\"/></numFmts>"
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs>"
                              "</styleSheet>";
    const StatementRead read = readStatement(ImportFile{
        makeXlsx({{"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", sheetXml(data)}}), "converted.xlsx"});
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.rows[1][0], QString("2026-07-01"));
    EXPECT_EQ(read.parsed->rows.size(), 2);
    EXPECT_EQ(read.parsed->lineNumbers, QList<int>({2, 5}));
    EXPECT_TRUE(read.parsed->summaryRows.isEmpty());
    EXPECT_TRUE(read.parsed->skipped.isEmpty());
}

// A statement that ends without a line end after a whole-looking last row: kept where its figures follow the
// balance, left out and said where they do not, as a download cut inside the last cell leaves it ("1,25" of
// 1,250.00, or of an amount written last); without a balance, left out and said where its last figure lacks the
// paise every other figure of its column has.
TEST(ImportReaders, AStatementsLastRowWithoutALineEndIsLeftOutWhereItsFiguresDoNotFollow)
{
    struct Case
    {
        const char *what;
        QByteArray csv;
        qsizetype lines;
        bool said;
    };
    const QByteArray head = "Date;Narration;Withdrawal;Deposit;Balance\r\n"
                            "01/04/2024;OPENING CASH;;5,000.00;5,000.00\r\n"
                            "02/04/2024;ATM WDL;1,000.00;;4,000.00\r\n";
    const Case cases[] = {
        {"the balance cut", head + "03/04/2024;UPI/ZEN MART;2,750.00;;1,25", 2, true},
        {"the balance whole", head + "03/04/2024;UPI/ZEN MART;2,750.00;;1,250.00", 3, false},
        {"the amount written last, cut", "Date,Narration,Balance,Amount\n01/04/2024,CASH,5000.00,5000.00\n"
                                         "02/04/2024,ATM,3750.00,-1250.00\n03/04/2024,RENT,2500.00,-12",
         2, true},
        {"no balance, the amount cut", "Date,Narration,Amount\n01/04/2024,CASH,5000.00\n02/04/2024,ATM,-12", 1, true},
        {"no balance, withdrawal and deposit, the deposit cut",
         "Date,Narration,Withdrawal,Deposit\n01/04/2024,CASH,,5000.00\n02/04/2024,ATM,750.00,\n03/04/2024,SALES,,12",
         2, true},
        {"no balance, figures without paise throughout", "Date,Narration,Amount\n01/04/2024,CASH,5000\n"
                                                         "02/04/2024,ATM,-12",
         2, false},
        {"no balance, the last figure whole", "Date,Narration,Amount\n01/04/2024,CASH,5000.00\n02/04/2024,ATM,-12.50",
         2, false},
        {"newest first, the oldest row whole", "Date,Narration,Amount,Balance\n03/04/2024,RENT,1250.00,2500.00\n"
                                               "02/04/2024,ATM,1250.00,3750.00\n01/04/2024,CASH,5000.00,5000.00",
         3, false},
        {"newest first, the oldest row's balance cut", "Date,Narration,Amount,Balance\n03/04/2024,RENT,1250.00,"
                                                       "2500.00\n02/04/2024,ATM,1250.00,3750.00\n01/04/2024,CASH,"
                                                       "5000.00,50",
         2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StatementRead read = readStatement(ImportFile{c.csv, "statement.csv"});
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.parsed->rows.size(), c.lines);
        EXPECT_TRUE(read.parsed->balanceBreaks.isEmpty());
        EXPECT_EQ(read.notice.has_value(), c.said);
        if (c.said) {
            EXPECT_TRUE(read.notice->startsWith(QStringLiteral("The file ends in row ") +
                                                QString::number(c.lines + 2) + QStringLiteral(" without a line end")))
                << read.notice->toStdString();
        }
    }
}


// A file that is no bill says what it is, and that it is still attached: a picture by its bytes whatever its
// name, a file named .pdf that is no PDF, an empty file, a PDF with no text.
TEST(ImportReaders, AFileThatIsNoBillSaysWhatItIs)
{
    const QString wayOut = QStringLiteral("The file will still be attached to the bill; the figures need typing in.");
    const auto picture = [](const char *kind) {
        return QStringLiteral("This file is a picture (%1), not a document with text in it: type the figures in from "
                              "it. The file will still be attached to the bill.")
            .arg(QLatin1String(kind));
    };
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, 'x');
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + QByteArray(64, 'x');
    const QByteArray heic = QByteArray("\0\0\0\x18", 4) + "ftypheic" + QByteArray(64, 'x');
    const QByteArray docx = QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x');
    struct Case
    {
        ImportFile file;
        QString notice;
    };
    const Case cases[] = {
        {{png, "bill.png"}, picture("PNG")},
        {{png, "bill.pdf"}, picture("PNG")},
        {{jpeg, "IMG_2041.JPG"}, picture("JPEG")},
        {{heic, "bill.heic"}, picture("HEIC")},
        {{"", "bill.pdf"}, "This file is empty: there is nothing in it to read. " + wayOut},
        {{"Invoice No: 12\nTotal 100\n", "bill.pdf"},
         "This file is named as a PDF but is not one, so it cannot be read. " + wayOut},
        {{docx, "bill.pdf"}, "This file is named as a PDF but is not one, so it cannot be read. " + wayOut},
        {{makePdf({PdfStream{"/Subtype /Image", "xx"}}), "scan.pdf"},
         QString::fromUtf8("This PDF has no text in it — it is a scan or a photo. ") + wayOut},
    };
    for (const Case &c : cases) {
        const BillRead read = readBill(c.file);
        EXPECT_EQ(read.notice, c.notice) << c.file.name.toStdString();
        EXPECT_EQ(read.bill, CapturedBill{}) << c.file.name.toStdString();
    }
}

// A PDF that gave no text says what it is; one read in part says what was left out, among the bill's problems.
TEST(ImportReaders, APdfBillSaysWhatItIsAndWhatWasLeftOut)
{
    const QString wayOut = QStringLiteral("The file will still be attached to the bill; the figures need typing in.");
    const auto fixture = [](const char *name) {
        QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/pdf/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray whole = fixture("three_page_list.pdf");
    ASSERT_FALSE(whole.isEmpty());

    struct Case
    {
        const char *name;
        QByteArray pdf;
        std::optional<QString> notice;
        QStringList problems;
    };
    const Case cases[] = {
        {"locked with a password",
         fixture("encrypted_locked.pdf"),
         "This PDF is locked with a password, so its text cannot be read. " + wayOut,
         {}},
        {"cut before any text",
         whole.left(200),
         QString::fromUtf8("This PDF is cut short — its end is missing, as when a download stops part way — and no "
                           "text could be read from it. ") +
             wayOut,
         {}},
        {"cut with its catalog in the part that is missing",
         fixture("three_page_list_cut.pdf"),
         QString::fromUtf8("This PDF is cut short — its end is missing, as when a download stops part way — and no "
                           "text could be read from it. ") +
             wayOut,
         {}},
        {"a damaged page: its garbled item row is counted, and the damage said",
         fixture("three_page_list_damaged.pdf"),
         std::nullopt,
         {"1 row of the table was not read as a line",
          "Part of this PDF is damaged and could not be read (on 1 page); check the figures against the bill."}},
        {"a picture only", importtest::makePdf({importtest::PdfStream{"/Subtype /Image", "xx"}}),
         QStringLiteral("This PDF has no text in it \u2014 it is a scan or a photo. ") + wayOut, {}},
        {"opened from its owner password alone", fixture("encrypted_aes_256.pdf"), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.pdf.isEmpty());
        const BillRead read = readBill(ImportFile{c.pdf, "bill.pdf"});
        EXPECT_EQ(read.notice, c.notice);
        EXPECT_EQ(read.bill.problems, c.problems);
        EXPECT_EQ(read.notice.has_value(), read.bill == CapturedBill{});
    }
}

} // namespace import_readers_test
