/*
 * Checks the GST return import from picking a file to the closing summary, using small workbooks
 * written on the spot. A test makes a Books, which readies the accounts in a temporary database,
 * then writes a file and hands it to the screen. The screen either reports an error or holds a
 * parsed result, which fills the preview and is what the import button posts. Reading goes on
 * after openFile returns, so tests wait for it to end before looking at either. The last test
 * needs no screen and feeds the summary dialog directly.
 */
#include "core/export/xlsx_writer.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/tables/users_table.h"
#include "features/common/message_bar.h"
#include "features/gst/gst_return_import_screen.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace gstimport;

namespace {

using testsupport::child;

// The order of the members matters. The context is built from the database, so it comes after it,
// and the window comes last so that it is destroyed first, taking its child screens with it while
// the context and the database still exist.
struct Books
{
    testsupport::TempDatabase temp;
    QTemporaryDir files;
    // Nobody signed in: an import records no user.
    testsupport::TestCompanyContext context{temp.db()};
    QWidget window;

    Books()
    {
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        window.resize(900, 800);
        window.show();
    }
    // The file is closed before it is picked, so its bytes are on disk by then. A name used twice
    // overwrites the earlier file. The result is dereferenced unchecked, so the pick has to
    // succeed.
    PickedFile file(const QString &name, const QByteArray &bytes)
    {
        QFile out(files.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        return *pickFileAtPath(files.filePath(name));
    }
    // The window owns the screen, so tests never delete it.
    GstReturnImportScreen *screen()
    {
        auto *s = new GstReturnImportScreen(context, {}, &window);
        s->resize(900, 760);
        s->show();
        return s;
    }
};

// A GSTR-1 workbook with `invoices` rows on its b2b sheet, a subtotal row and `others` other sheets.
QByteArray _gstr1(int invoices, int others = 0, int blankKeyRows = 0)
{
    Workbook book;
    // These sheets go in ahead of b2b, so the reader has to find it by name and not by position.
    for (int i = 0; i < others; ++i)
        book.addSheet(QString("cdnr%1").arg(i)).add({t("x")});
    Sheet &b2b = book.addSheet("b2b");
    b2b.add({t("GSTIN/UIN of Recipient"), t("Receiver Name"), t("Invoice Number"), t("Invoice date"),
             t("Invoice Value"), t("Taxable Value"), t("Cess Amount")});
    // Rows alternate between two recipients and have distinct invoice numbers, S-0 upwards, so
    // none repeats another within the file.
    for (int i = 0; i < invoices; ++i)
        b2b.add({t(i % 2 ? "27AAPFU0939F1ZV" : "29ABCDE1234F1ZW"), t(i % 2 ? "Acme" : "Zen"), t(QString("S-%1").arg(i)),
                 t("15/03/2024"), n(100), n(100), n(0)});
    // These rows have a recipient and a date but an empty invoice number, which is enough for the
    // reader to skip them.
    for (int i = 0; i < blankKeyRows; ++i)
        b2b.add({t("27AAPFU0939F1ZV"), t("Acme"), Cell(), t("15/03/2024"), n(1), n(1), n(0)});
    // The sum sits under Taxable Value, the sixth column; nine invoices give 900. The row is
    // written even when there are no invoices.
    b2b.add({t("Total"), Cell(), Cell(), Cell(), Cell(), n(100.0 * invoices)});
    return book.save();
}

} // namespace

class GstImportScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Screenshots for looking at the screen: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        if (testsupport::screenshotDir().isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        auto *screen = b.screen();
        screen->openFile(b.file("gstr1.xls", "whatever"));
        QTRY_VERIFY(!screen->errorMessage().isEmpty());
        testsupport::settleEvents();
        QVERIFY(testsupport::saveScreenshot(screen, "gst_import_error.png"));
        screen->openFile(b.file("gstr1.xlsx", _gstr1(3)));
        QTRY_VERIFY(screen->errorMessage().isEmpty());
        // An empty error message does not show that reading is over, so the jobs are run out
        // before the preview is shot.
        testsupport::settleJobs();
        QVERIFY(testsupport::saveScreenshot(screen, "gst_import_preview.png"));
    }

    void filesThatCannotBeRead()
    {
        Books b;
        auto *screen = b.screen();
        QCOMPARE(child<QLabel>(screen, "fileTitle")->text(), QString("Choose the GSTR export (.xlsx)"));
        screen->openFile(b.file("gstr1.csv", "GSTIN,Invoice\n"));
        // Compared without waiting, as is the .xls case below: both are turned down by their
        // extension before any reading starts.
        QCOMPARE(screen->errorMessage(), QString("GSTR-1/2A exports come as .xlsx from the GST portal \u2014 a .csv here "
                                                 "is unexpected. Choose the original .xlsx file."));
        screen->openFile(b.file("gstr1.xls", "whatever"));
        QCOMPARE(screen->errorMessage(),
                 QString("The old .xls format cannot be read. Open it in Excel and use \"Save as\" \u2192 .xlsx."));
        screen->openFile(b.file("return.pdf", "%PDF-1.4\nnot a workbook\n"));
        QTRY_VERIFY(!screen->isReading());
        // A .pdf does get as far as the reader, which presents the text as one sheet called
        // Sheet1. The message lists the sheets found so the user can see what was searched.
        QCOMPARE(screen->errorMessage(), QString("No B2B invoice sheet found in this file (looked for a sheet named "
                                                 "\"B2B\" or \"B2B Invoices\"). Sheets in the file: Sheet1"));
        QVERIFY(child<QLabel>(screen, "errorTitle")->text() == "Could not read that file");
        // Two rows without an invoice number: the sheet has data, but none of it can be used. The
        // next case has only the header and the Total row and gets a different message, so Total
        // does not count as a skipped invoice row.
        screen->openFile(b.file("empty.xlsx", _gstr1(0, 0, 2)));
        QTRY_VERIFY(!screen->isReading());
        QCOMPARE(screen->errorMessage(),
                 QString("Found the \"b2b\" sheet but every row in it was skipped (missing GSTIN/invoice number, or a "
                         "date that could not be read). It may be an empty period's file."));
        screen->openFile(b.file("none.xlsx", _gstr1(0)));
        QTRY_VERIFY(!screen->isReading());
        QCOMPARE(screen->errorMessage(), QString("The \"b2b\" sheet has no invoice rows in it."));
    }

    void previewChipsAndImport()
    {
        Books b;
        auto *screen = b.screen();
        // Nine invoices, eight other sheets and one row without a number. The preview lists six
        // invoices and counts the other three, and six of the eight sheet names appear before the
        // ellipsis. The left-out count is 1, so the Total row is not in it.
        screen->openFile(b.file("gstr1.xlsx", _gstr1(9, 8, 1)));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(child<QLabel>(screen, "previewTitle")->text(), QString("Preview \u2014 from \"b2b\""));
        QCOMPARE(child<QLabel>(screen, "previewCount")->text(), QString("9 invoice(s)"));
        QCOMPARE(child<QLabel>(screen, "previewMore")->text(), QString("\u2026and 3 more"));
        QCOMPARE(child<QLabel>(screen, "leftOutText")->text(),
                 QString("1 row(s) in the sheet were left out (subtotal/blank rows, or a date that could not be read)."));
        QCOMPARE(child<QLabel>(screen, "otherSheetsText")->text(),
                 QString("Only \"b2b\" (registered-dealer invoices) is imported. Not read: cdnr0, cdnr1, cdnr2, cdnr3, "
                         "cdnr4, cdnr5, \u2026 \u2014 bring those in by hand, or ask for this to be extended."));
        QCOMPARE(child<QPushButton>(screen, "importButton")->text(), QString("Import 9 invoice(s)"));

        // Switching the kind clears the file and its preview.
        child<QPushButton>(screen, "purchasesChip")->click();
        QCOMPARE(screen->kind(), GstReturnKind::purchases);
        QVERIFY(!screen->result());
        // The result goes at once, but the card may leave the widget tree a little later, so its
        // absence is polled for.
        QTRY_VERIFY(!screen->findChild<QWidget *>("previewCard"));
        child<QPushButton>(screen, "salesChip")->click();

        // Going back to sales does not bring the old file back, so it has to be opened again.
        screen->openFile(b.file("gstr1.xlsx", _gstr1(9)));
        QTRY_VERIFY(screen->result().has_value());
        QDialog *summary = nullptr;
        // Connected before the click, so the signal cannot be missed however soon the import
        // finishes.
        connect(screen, &GstReturnImportScreen::summaryShown, this, [&](QDialog *d) { summary = d; });
        child<QPushButton>(screen, "importButton")->click();
        QTRY_VERIFY(summary);
        // The signal passes a plain QDialog, hence the cast to reach lines(). With no duplicates
        // and no failures, those lines are left out and one remains.
        QCOMPARE(static_cast<GstImportSummaryDialog *>(summary)->lines(), QStringList{"9 voucher(s) posted."});
        child<QPushButton>(summary, "doneButton")->click();
        // Closing the summary clears the imported file but keeps the chosen kind, ready for
        // another file of the same sort.
        QTRY_VERIFY(!screen->result());
        QCOMPARE(screen->kind(), GstReturnKind::sales);
    }

    void summaryCutsFailuresAtEight()
    {
        GstImportSummary summary;
        summary.posted = 2;
        summary.duplicates = 3;
        summary.failed = 10;
        for (int i = 0; i < 10; ++i)
            summary.failures << QString("F%1 (Acme): refused").arg(i);
        GstImportSummaryDialog dialog(summary);
        const QStringList lines = dialog.lines();
        // Three lines of counts, eight failures and one closing line make 12. F0 is at index 3 and
        // F7 at index 10, so index 11 accounts for the two that were cut.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QString("2 voucher(s) posted."));
        QCOMPARE(lines[1], QString("3 already in the book \u2014 skipped, not duplicated."));
        QCOMPARE(lines[2], QString("10 could not be imported:"));
        QCOMPARE(lines[3], QString("\u2022 F0 (Acme): refused"));
        QCOMPARE(lines[11], QString("\u2026and 2 more"));
        QCOMPARE(dialog.windowTitle(), QString("Import finished"));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here for its
// slots to be found.
VARNELO_QTEST(GstImportScreenTest)
#include "gst_import_screen_test.moc"
