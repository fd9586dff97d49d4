#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>

class DocumentPrinter;
class QBuffer;
class QPdfDocument;
class QPdfView;
class ShareSheet;

// "Barcode Label": the preview of one item's label PDF (50 mm by 25 mm: name, Code 39 bars, code) with its
// print and share actions; the file is offered as "barcode_<code>.pdf". The label is built afresh for every
// preview, print and share.
class BarcodeLabelScreen : public QWidget
{
    Q_OBJECT
public:
    BarcodeLabelScreen(const QString &name, const QString &code, DocumentPrinter &printer, ShareSheet &share,
                       std::function<void()> close = {}, QWidget *parent = nullptr);
    ~BarcodeLabelScreen() override;

    QByteArray buildLabelPdf() const;
    QString fileName() const;

private:
    void refreshPreview();
    void print();
    void share();

    QString m_name;
    QString m_code;
    DocumentPrinter &m_printer;
    ShareSheet &m_share;
    QByteArray m_previewBytes;
    QBuffer *m_previewBuffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
};
