#pragma once

#include <QByteArray>
#include <QFuture>
#include <QStackedWidget>
#include <QString>

class DocumentPrinter;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class ShareSheet;

// The pages of a PDF built off the user-interface thread: a spinner until the first document arrives, then
// the pages; a failed build is said in their place. Only the latest build counts.
class QFocusEvent;

class DocumentPreview : public QStackedWidget
{
    Q_OBJECT
public:
    explicit DocumentPreview(QWidget *parent = nullptr);
    ~DocumentPreview() override;

    // Shows `pdf` once it has been built; an earlier build still on its way is ignored.
    void load(QFuture<QByteArray> pdf);

    // The document shown; empty until a build has finished, and after a failed one.
    const QByteArray &pdf() const { return m_pdf; }
    bool isReady() const { return !m_pdf.isEmpty(); }
    // What went wrong with the latest build; empty when it worked.
    QString failure() const;
    int pageCount() const;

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
    quint64 m_generation = 0;
    QByteArray m_pdf;
    QBuffer *m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QLabel *m_error;
};
