/*
 * Checks how a suggested name becomes a plain file name, and how a finished PDF reaches a printer
 * whose output is a file. The PDF check renders a small document, prints it into a temporary
 * folder and compares the bytes. The two tests share no state.
 */
#include "features/common/desktop_platform.h"
#include "core/printing/flow_layout.h"
#include "support/qt_test_registry.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

class DesktopPlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void suggestedFileNamesCannotLeaveTheirFolder()
    {
        // Slashes, wildcards, quotes and line breaks turn into underscores and leading dots go, so
        // "../secret.pdf" loses its two dots and ends as "_secret.pdf". Dots further in stay. A
        // name with nothing left becomes "file".
        const std::pair<const char *, const char *> cases[] = {
            {"barcode_I000042.pdf", "barcode_I000042.pdf"},
            {"barcode_../../etc/passwd.pdf", "barcode_.._.._etc_passwd.pdf"},
            {"../secret.pdf", "_secret.pdf"},
            {"..\\x.pdf", "_x.pdf"},
            {"a:b*c?d\"e<f>g|h.pdf", "a_b_c_d_e_f_g_h.pdf"},
            {"line\nbreak.pdf", "line_break.pdf"},
            {"...", "file"},
            {"", "file"},
        };
        for (const auto &[given, expected] : cases)
            QCOMPARE(safeFileName(QString::fromUtf8(given)), QString::fromUtf8(expected));
    }

    // "Print to File (PDF)" writes the document's own file, text and all, not pictures of its pages.
    void printingToAPdfFileWritesTheDocumentItself()
    {
        printing::FlowDocument doc;
        doc.blocks = {printing::text(QStringLiteral("TAX INVOICE INV-7"), printing::TextStyle{})};
        const QByteArray pdf = printing::renderPdf(doc);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("invoice.pdf"));
        printPdfTo(printer, pdf);
        QFile written(dir.filePath("invoice.pdf"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), pdf);

        // These folders do not exist, so the file cannot be created, and that must throw rather
        // than pass as printed.
        printer.setOutputFileName(dir.filePath("missing/folder/invoice.pdf"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, printPdfTo(printer, pdf));
    }
};

VARNELO_QTEST(DesktopPlatformTest)
#include "desktop_platform_test.moc"
