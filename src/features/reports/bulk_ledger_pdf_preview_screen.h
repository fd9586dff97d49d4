#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>

class DocumentPrinter;
class QBuffer;
class QPdfDocument;
class QPdfView;
class ShareSheet;

// "Full ledger book": the finished book with print and share; the copy is offered as "full_ledger_book.pdf".
class BulkLedgerPdfPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    BulkLedgerPdfPreviewScreen(QByteArray bytes, DocumentPrinter &printer, ShareSheet &share,
                               std::function<void()> close = {}, QWidget *parent = nullptr);
    ~BulkLedgerPdfPreviewScreen() override;

    static QString fileName() { return QStringLiteral("full_ledger_book.pdf"); }
    const QByteArray &pdf() const { return m_pdf; }
    int pageCount() const;

    void print();
    void share();

private:
    QByteArray m_pdf;
    DocumentPrinter &m_printer;
    ShareSheet &m_share;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
};
