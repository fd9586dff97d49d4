/*
 * Lays out a one-page label as a flow document and renders it to PDF bytes. The code is turned
 * into bars first, because the middle block depends on whether there are any: bars fitted to the
 * space between the margins, or a notice of the same height. The block heights are then added up
 * to find the top gap that centres the column.
 */
#include "core/items/barcode_label.h"

#include "core/items/barcode_pdf.h"

#include <QFontMetricsF>
#include <QPageSize>

#include <algorithm>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMarginMm = 2.0;
constexpr double kNamePointSize = 8.0;
constexpr double kCodePointSize = 7.0;
constexpr double kGapAboveBars = 2.0;
constexpr double kGapBelowBars = 1.0;

} // namespace

QString barcodeLabelFileName(const QString &code)
{
    return QStringLiteral("barcode_") + code + QStringLiteral(".pdf");
}

QByteArray buildBarcodeLabelPdf(const QString &name, const QString &code)
{
    using namespace printing;
    FlowDocument doc;
    doc.pageSize = QPageSize(QSizeF(50.0, 25.0), QPageSize::Millimeter, QStringLiteral("Label"), QPageSize::ExactMatch);
    doc.margin = kMarginMm * kPointsPerMm;
    // The margins leave 46 mm by 21 mm, about 130.4 by 59.5 points.
    const QRectF content = pageRect(doc).adjusted(doc.margin, doc.margin, -doc.margin, -doc.margin);
    const QPaintDevice *device = measuringDevice();
    const TextStyle nameStyle{.size = kNamePointSize};
    const TextStyle codeStyle{.size = kCodePointSize};
    const QFontMetricsF nameMetrics(fontFor(nameStyle, device));
    const QFontMetricsF codeMetrics(fontFor(codeStyle, device));
    const BarcodeDrawing bars = code39Barcode(code);

    BlockPtr drawing;
    if (bars.isNotice()) {
        const TextStyle notice{.size = BarcodeDrawing::kNoticePointSize, .color = BarcodeDrawing::kNoticeColour};
        // The spare height is split above and below the notice, so it fills the same 28 points
        // that columnHeight counts for the bars.
        const double free = BarcodeDrawing::kHeight - QFontMetricsF(fontFor(notice, device)).height();
        // On one line, centred on the label even where it is wider than the space between the margins.
        const BlockPtr line = text(BarcodeDrawing::kNoticeText, notice);
        const double width = line->naturalWidth(device);
        drawing = column({gap(free / 2.0), row({fixed(gap(0), (content.width() - width) / 2.0), fixed(line, width)}),
                          gap(free / 2.0)});
    } else {
        drawing = row({parts(empty()), natural(rectangles(bars.rects(content.width()), BarcodeDrawing::kHeight)),
                       parts(empty())});
    }
    // Must add up the same heights and gaps as doc.blocks below, or the column sits off centre.
    const double columnHeight =
        nameMetrics.height() + kGapAboveBars + BarcodeDrawing::kHeight + kGapBelowBars + codeMetrics.height();
    // Held at 0 so that a column taller than the content starts at the top margin. Only the
    // printed lines are elided; the bars carry the whole code.
    doc.blocks = {gap(std::max(0.0, (content.height() - columnHeight) / 2.0)),
                  text(nameMetrics.elidedText(name, Qt::ElideRight, content.width()), nameStyle, Align::center),
                  gap(kGapAboveBars),
                  drawing,
                  gap(kGapBelowBars),
                  text(codeMetrics.elidedText(code, Qt::ElideRight, content.width()), codeStyle, Align::center)};
    return renderPdf(doc);
}
