#pragma once

#include "core/platform/document_printer.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/share_sheet.h"
#include "core/platform/url_launcher.h"

#include <QObject>

class QPrinter;

// The desktop's printer: the system print dialog, then each page of the PDF rendered at the printer's
// resolution. Dialogs open over the active window.
class DesktopDocumentPrinter : public QObject, public DocumentPrinter
{
    Q_OBJECT
public:
    using QObject::QObject;
    Outcome printPdf(const QByteArray &pdf, const QString &jobName) override;
};

// Sends `pdf` to a printer the dialog has set up. A printer that writes a PDF file ("Print to File (PDF)")
// gets the document's own file, text and all, rather than pictures of its pages. Throws std::runtime_error
// with a readable message when the document cannot be read, drawn or written.
void printPdfTo(QPrinter &printer, const QByteArray &pdf);

// The desktop's share sheet: a file is saved where the user chooses (Documents and the suggested name offered
// first, the name cleared of characters no file name may hold) and its folder is opened; a text is copied to
// the clipboard; stored files open in their own programs.
class DesktopShareSheet : public QObject, public ShareSheet
{
    Q_OBJECT
public:
    using QObject::QObject;
    Result shareFile(const QByteArray &bytes, const QString &fileName) override;
    Result shareText(const QString &text) override;
    // Opens each file with the program the computer associates with it.
    bool shareFiles(const QStringList &paths, const QString &subject) override;
    // Opens the file's folder in the file manager; the file itself is already where the user can reach it,
    // so a file manager that does not open is no failure.
    void shareStoredFile(const QString &path, const QString &mimeType, const QString &subject,
                         const QString &text) override;
};

// The desktop's way to end the program: the application's event loops end with the code.
class DesktopAppLifecycle : public QObject, public AppLifecycle
{
    Q_OBJECT
public:
    using QObject::QObject;
    void exit(int code) override;
};

// The desktop's link opener: the system's default program for the address (a browser for a web link).
class DesktopUrlLauncher : public QObject, public UrlLauncher
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool openUrl(const QUrl &url) override;
};

// `name` with every character a file name cannot hold on Windows or Linux (path separators, : * ? " < > |
// and control characters) replaced by "_", and leading dots removed; "file" when nothing is left.
QString safeFileName(const QString &name);
