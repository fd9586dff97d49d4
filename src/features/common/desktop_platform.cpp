/*
 * Carries out printing, saving, opening and quitting on the desktop by handing the work to Qt.
 * Printing parses the PDF once to fill in the print dialog, then passes the bytes to printPdfTo,
 * which either writes them to a file unchanged or parses them again and paints page images. A
 * user's cancel comes back as a result, while an unreadable document or a failed write is thrown
 * as std::runtime_error. The classes hold no fields of their own, so calls do not depend on one
 * another.
 */
#include "features/common/desktop_platform.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

namespace {

// Reads `pdf` into `document` through `buffer`, which must outlive it; a document without pages is refused.
void _readPdf(const QByteArray &pdf, QBuffer &buffer, QPdfDocument &document)
{
    // The data goes in before the buffer is opened, because QBuffer ignores setData while it is
    // open.
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    // At least one page is required here because printPdf goes on to ask for the size of page 0.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw std::runtime_error("the document could not be read");
}

} // namespace

QString safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool forbidden = c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += forbidden ? QLatin1Char('_') : c;
    }
    // Dots go after the replacement, so "../a" becomes ".._a" and then "_a"; "..." ends up empty
    // and gives "file".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("file") : out;
}

DocumentPrinter::Outcome DesktopDocumentPrinter::printPdf(const QByteArray &pdf, const QString &jobName)
{
    // Declared before the document so that it is destroyed after it; the document reads from this
    // buffer.
    QBuffer buffer;
    QPdfDocument document;
    // Reading first means a broken PDF throws before any dialog appears.
    _readPdf(pdf, buffer, document);

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    // The first page sets the paper size offered for the whole job; pages of another size are
    // scaled in printPdfTo.
    printer.setPageSize(QPageSize(document.pagePointSize(0), QPageSize::Point));
    printer.setFromTo(1, document.pageCount());
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return Outcome::cancelled;
    printPdfTo(printer, pdf);
    return Outcome::printed;
}

void printPdfTo(QPrinter &printer, const QByteArray &pdf)
{
    // This branch never parses the PDF, so the page range chosen in the dialog plays no part in
    // it.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString path = printer.outputFileName();
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed or short write leaves an
        // existing file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw std::runtime_error(QStringLiteral("%1 could not be written: %2")
                                         .arg(QDir::toNativeSeparators(path), file.errorString())
                                         .toStdString());
        return;
    }
    QBuffer buffer;
    QPdfDocument document;
    _readPdf(pdf, buffer, document);

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer could not be started");
    // A bound of 0 means no range was set. With 3 pages, a range of 0 to 0 prints pages 1 to 3,
    // and 2 to 5 is cut to 2 and 3.
    int first = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int last = printer.toPage() > 0 ? printer.toPage() : document.pageCount();
    last = std::min(last, document.pageCount());
    // A PDF point is 1/72 inch: at 600 dpi the factor is 8.33, so a page of 595 x 842 points is
    // rendered at 4958 x 7017 pixels.
    const double dotsPerPoint = printer.resolution() / 72.0;
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first sheet; a newPage before it would put out a blank
        // one.
        if (page > first)
            printer.newPage();
        const QSizeF points = document.pagePointSize(page - 1);
        const QImage image = document.render(page - 1, (points * dotsPerPoint).toSize());
        if (image.isNull())
            throw std::runtime_error("a page could not be drawn");
        const QRectF target = printer.pageRect(QPrinter::DevicePixel);
        // Scaled to the largest size that fits without distortion and placed at the top left, so a
        // landscape page on portrait paper fills the width and leaves the bottom empty.
        const QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(target.topLeft(), fitted), image);
    }
    if (!painter.end())
        throw std::runtime_error("the printer did not take the document");
}

ShareSheet::Result DesktopShareSheet::shareFile(const QByteArray &bytes, const QString &fileName)
{
    const QString suggested = safeFileName(fileName);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // "Report.PDF" gives the suffix "pdf" and the filter "PDF files (*.pdf);;All files (*)"; a
    // name without a suffix gets no filter.
    const QString suffix = QFileInfo(suggested).suffix().toLower();
    const QString filter = suffix.isEmpty() ? QString()
                                            : suffix.toUpper() + QStringLiteral(" files (*.") + suffix +
                                                  QStringLiteral(");;All files (*)");
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Save"),
                                                      QDir(folder).filePath(suggested), filter);
    if (path.isEmpty())
        return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    // The file is already committed, so whether the folder opens does not affect the result.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    return {true, path};
}

ShareSheet::Result DesktopShareSheet::shareText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return {true, {}};
}

bool DesktopShareSheet::shareFiles(const QStringList &paths, const QString &)
{
    // An empty list counts as failure. openUrl stands to the left of && so that later files are
    // still tried after one has failed.
    bool ok = !paths.isEmpty();
    for (const QString &path : paths)
        ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && ok;
    return ok;
}

void DesktopAppLifecycle::exit(int code)
{
    // This only asks the event loop to end; control returns to the caller first, so code after the
    // call still runs.
    QCoreApplication::exit(code);
}

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopShareSheet::shareStoredFile(const QString &path, const QString &, const QString &, const QString &)
{
    if (!QFileInfo::exists(path))
        throw std::runtime_error(QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(path)).toStdString());
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
