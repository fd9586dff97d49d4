#pragma once

#include "features/common/latest_read.h"
#include "features/common/page.h"

#include <QByteArray>
#include <QFuture>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <functional>

class DocumentPrinter;
class QBuffer;
class QFocusEvent;
class QHBoxLayout;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QVBoxLayout;
class ShareSheet;

// The pages of a PDF: a spinner until the first document arrives, then every page scrolled down, fitted to
// the width; a failed build is said in their place ("Could not load: …"), with Retry when the page said how to
// build it again. Only the latest build counts.
class DocumentPreview : public QStackedWidget
{
    Q_OBJECT
public:
    explicit DocumentPreview(QWidget *parent = nullptr);
    ~DocumentPreview() override;

    // Shows `pdf` once it has been built; an earlier build still on its way is ignored.
    void load(QFuture<QByteArray> pdf);
    // Shows a document that is already built; one that cannot be read is said in its place.
    void show(const QByteArray &pdf);
    // What Retry under a failure runs (the page's read and build again); without it no Retry is offered.
    void setLoader(std::function<void()> loader);

    // The document shown; empty until a build has finished, and after a failed one.
    const QByteArray &pdf() const { return m_pdf; }
    bool isReady() const { return !m_pdf.isEmpty(); }
    // What went wrong with the latest build; empty when it worked.
    QString failure() const;
    int pageCount() const;
    QPdfView *view() const { return m_view; }

    // Zoom by steps from what is shown; `fitWidth` goes back to pages as wide as the view.
    void zoomIn();
    void zoomOut();
    void fitWidth();

    // Prints the document under `jobName`, or shares it as `fileName`; what came of it is said in the
    // window's message bar.
    void print(DocumentPrinter &printer, const QString &jobName);
    void share(ShareSheet &share, const QString &fileName);

signals:
    void built();
    void failed();

protected:
    // The preview itself takes the keyboard while a document is built or has failed, so the focus never
    // falls through to a button of the title row; a shown document passes it on to its pages.
    void focusInEvent(QFocusEvent *event) override;

private:
    void zoomBy(double factor);
    void fail(const QString &text);

    LatestRead m_build;
    std::function<void()> m_loader;
    QByteArray m_pdf;
    QBuffer *m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QWidget *m_failure;
    QLabel *m_error;
    QPushButton *m_retry;
};

// A page that shows one PDF under a title: Print (Ctrl+P) and Share (Ctrl+S, saves a PDF file and shows its
// folder), both off until the document is shown; Ctrl++ / Ctrl+- zoom and Ctrl+0 fits the width again. Esc is
// the navigator's. A screen built on it adds its own actions around Print and Share, a strip above the pages
// (`bannerSlot`) and one below them (`addFooter`), and says which file a copy is offered as (`fileName`). Its
// own reads (the voucher behind the document) go through `load`; the document stays in view while they run.
class PdfPreviewPage : public Page
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title;
        // What the document is called in the buttons' hints: "the invoice" gives "Print the invoice (Ctrl+P)".
        QString what;
        DocumentPrinter &printer;
        ShareSheet &share;
        // The back arrow; none without it.
        std::function<void()> close;
        // Share as the page's main action (a filled button).
        bool shareIsMain = false;
    };

    explicit PdfPreviewPage(const Setup &setup, QWidget *parent = nullptr);

    DocumentPreview *preview() const { return m_preview; }
    const QByteArray &pdf() const;
    int pageCount() const;

    // The file name a printed job and a shared copy are given.
    virtual QString fileName() const = 0;
    void print();
    void share();

protected:
    // Actions in the title row, before Print or after Share.
    void addActionBeforePrint(QWidget *action);
    void addActionAfterShare(QWidget *action);
    // A layout between the title row and the pages; empty, it takes no space.
    QVBoxLayout *bannerSlot() const { return m_bannerSlot; }
    void addFooter(QWidget *footer);

private:
    DocumentPrinter &m_printer;
    ShareSheet &m_share;
    QVBoxLayout *m_body;
    QHBoxLayout *m_actions;
    QPushButton *m_printButton;
    QPushButton *m_shareButton;
    QVBoxLayout *m_bannerSlot;
    DocumentPreview *m_preview;
};
