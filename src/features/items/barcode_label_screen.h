#pragma once

#include "features/common/pdf_preview_page.h"

#include <functional>

class DocumentPrinter;
class ShareSheet;

// "Barcode Label": the preview of one item's label PDF (50 mm by 25 mm: name, Code 39 bars, code), shown whole,
// with its print and share actions; the file is offered as "barcode_<code>.pdf".
class BarcodeLabelScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    BarcodeLabelScreen(const QString &name, const QString &code, DocumentPrinter &printer, ShareSheet &share,
                       std::function<void()> close = {}, QWidget *parent = nullptr);

    QString fileName() const override;

private:
    QString m_code;
};
