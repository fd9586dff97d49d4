#include "core/items/barcode_label.h"

#include "core/items/barcode_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMarginMm = 2.0;
constexpr double kNamePointSize = 8.0;
constexpr double kCodePointSize = 7.0;
constexpr double kGapAboveBars = 2.0;
constexpr double kGapBelowBars = 1.0;

QFont _font(double pointSize)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::Helvetica);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

QString barcodeLabelFileName(const QString &code)
{
    return QStringLiteral("barcode_") + code + QStringLiteral(".pdf");
}

QByteArray buildBarcodeLabelPdf(const QString &name, const QString &code)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Varnelo"));
        writer.setTitle(name);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(50.0, 25.0), QPageSize::Millimeter, QStringLiteral("Label"),
                                                   QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));

        QPainter painter(&writer);
        const QRectF page(QPointF(0, 0), QSizeF(50.0 * kPointsPerMm, 25.0 * kPointsPerMm));
        const QRectF content = page.adjusted(kMarginMm * kPointsPerMm, kMarginMm * kPointsPerMm,
                                             -kMarginMm * kPointsPerMm, -kMarginMm * kPointsPerMm);

        const QFont nameFont = _font(kNamePointSize);
        const QFont codeFont = _font(kCodePointSize);
        const QFontMetricsF nameMetrics(nameFont, &writer);
        const QFontMetricsF codeMetrics(codeFont, &writer);
        const BarcodeDrawing bars = code39Barcode(code);

        const double nameHeight = nameMetrics.height();
        const double codeHeight = codeMetrics.height();
        const double columnHeight = nameHeight + kGapAboveBars + BarcodeDrawing::kHeight + kGapBelowBars + codeHeight;
        double y = content.top() + std::max(0.0, (content.height() - columnHeight) / 2.0);

        painter.setPen(Qt::black);
        painter.setFont(nameFont);
        painter.drawText(QRectF(content.left(), y, content.width(), nameHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         nameMetrics.elidedText(name, Qt::ElideRight, content.width()));
        y += nameHeight + kGapAboveBars;

        const double barsWidth = bars.isNotice() ? content.width() : std::min(bars.width(), content.width());
        bars.paint(painter,
                   QRectF(content.left() + (content.width() - barsWidth) / 2.0, y, barsWidth, BarcodeDrawing::kHeight));
        y += BarcodeDrawing::kHeight + kGapBelowBars;

        painter.setPen(Qt::black);
        painter.setFont(codeFont);
        painter.drawText(QRectF(content.left(), y, content.width(), codeHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         codeMetrics.elidedText(code, Qt::ElideRight, content.width()));
    }
    buffer.close();
    return bytes;
}
