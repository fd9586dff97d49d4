/*
 * Builds a barcode label PDF from a name and a code on the calling thread and hands it to the
 * preview page as an already finished future, shown as one whole page.
 */
#include "features/items/barcode_label_screen.h"

#include "core/items/barcode_label.h"

#include <QPdfView>
#include <QPromise>

namespace {

// The label, built here and now: it is one small page.
QFuture<QByteArray> _label(const QString &name, const QString &code)
{
    QPromise<QByteArray> promise;
    promise.start();
    try {
        promise.addResult(buildBarcodeLabelPdf(name, code));
    } catch (...) {
        // A failed build travels inside the future, so it reaches whoever reads the result instead
        // of being thrown out of the constructor.
        promise.setException(std::current_exception());
    }
    // A QPromise destroyed unfinished would cancel its future.
    promise.finish();
    return promise.future();
}

} // namespace

BarcodeLabelScreen::BarcodeLabelScreen(const QString &name, const QString &code, DocumentPrinter &printer,
                                       ShareSheet &share, std::function<void()> close, QWidget *parent)
    : PdfPreviewPage(
          {QStringLiteral("Barcode Label"), QStringLiteral("the label"), printer, share, std::move(close), true},
          parent),
      m_code(code)
{
    setObjectName(QStringLiteral("barcodeLabelScreen"));
    // The label is shown whole rather than as wide as the window.
    QPdfView *view = preview()->view();
    view->setObjectName(QStringLiteral("labelPreview"));
    view->setPageMode(QPdfView::PageMode::SinglePage);
    view->setZoomMode(QPdfView::ZoomMode::FitInView);
    preview()->load(_label(name, code));
}

QString BarcodeLabelScreen::fileName() const
{
    return barcodeLabelFileName(m_code);
}
