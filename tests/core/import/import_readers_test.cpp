// The list of import readers: which reader takes a file, from its first bytes and its name, for each kind of
// import, and what the refusals say.
#include "core/import/import_readers.h"

#include "core/import/import_test_support.h"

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
    const QString emptyPdf = QString::fromUtf8("That file is empty — nothing was saved in it. Download the statement "
                                               "again from net banking and choose the new file.");
    const QString notPdf = QString::fromUtf8("That file is named .pdf but is not a PDF. Download the statement again, "
                                             "or choose its CSV or Excel download.");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0');
    const QByteArray csv = "Date,Narration,Amount\n01/04/2024,Rent,-500\n";
    const QByteArray scanPdf = makePdf({PdfStream{"/Subtype /Image", "xx"}});
    const QByteArray ole = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0');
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
        {{csv, "bank.xls"}, {}, false, gstXls, billXls}, // a bank's text download named .xls
        {{csv, "statement"}, {}, false, {}, {}},
        {{ole, "old.XLS"}, oldXls, false, gstXls, billXls},
        {{scanPdf, "statement.pdf"}, scan, true, {}, billScan},
        {{scanPdf, "statement.csv"}, scan, true, gstCsv, billScan}, // a PDF by its content
        {{"", "empty.csv"}, "That file has no rows in it.", false, gstCsv, {}},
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
        EXPECT_EQ(readImportByName(billReaders(), c.file.name).has_value(), c.file.extension() == "xls");
    }
    // A PDF statement that is empty, or is no PDF at all, is said so.
    EXPECT_EQ(readStatement(ImportFile{"", "empty.pdf"}).error, emptyPdf);
    EXPECT_EQ(readStatement(ImportFile{png, "statement.pdf"}).error, notPdf);

    // Any other file goes to the workbook reader: a PDF read as text has no B2B sheet.
    EXPECT_EQ(readGstReturn(ImportFile{scanPdf, "gstr1.pdf"}).error,
              QString::fromUtf8("No B2B invoice sheet found in this file (looked for a sheet named \"B2B\" or \"B2B "
                                "Invoices\"). Sheets in the file: Sheet1"));
}

} // namespace import_readers_test
