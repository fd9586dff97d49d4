#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <memory>

class DocumentPrinter;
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

    struct Parts;
    std::unique_ptr<Parts> m;
};
