#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class DocumentPrinter;
class QBuffer;
class QPdfDocument;
class QPdfView;
class ShareSheet;

// A finished statement PDF (the trial balance, the balance sheet) under its title: every page, scrolled
// down, with print and share. The document is shown and printed as it was built; the copy is offered under
// the given file name ("trial_balance.pdf").
class StatementPdfPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    StatementPdfPreviewScreen(QString title, QByteArray bytes, QString fileName, DocumentPrinter &printer,
                              ShareSheet &share, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~StatementPdfPreviewScreen() override;

    const QString &title() const { return m_title; }
    const QString &fileName() const { return m_fileName; }
    const QByteArray &pdf() const { return m_pdf; }
    int pageCount() const;

    void print();
    void share();

private:
    QString m_title;
    QByteArray m_pdf;
    QString m_fileName;
    DocumentPrinter &m_printer;
    ShareSheet &m_share;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
};
