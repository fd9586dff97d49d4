#include "core/items/barcode_pdf.h"

#include <QFont>
#include <QPainter>

const QColor BarcodeDrawing::kNoticeColour = QColor(244, 67, 54);
const QString BarcodeDrawing::kNoticeText = QStringLiteral("Cannot print this code as a barcode");

BarcodeDrawing code39Barcode(const QString &text)
{
    BarcodeDrawing drawing;
    double x = 0.0;
    for (const BarcodeElement &element : code39Elements(text)) {
        const double w = element.wide ? BarcodeDrawing::kWide : BarcodeDrawing::kNarrow;
        drawing.elements.push_back({QRectF(x, 0.0, w, BarcodeDrawing::kHeight), element.bar});
        x += w;
    }
    return drawing;
}

void BarcodeDrawing::paint(QPainter &painter, const QRectF &area) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    if (isNotice()) {
        QFont font = painter.font();
        font.setPointSizeF(kNoticePointSize);
        painter.setFont(font);
        painter.setPen(kNoticeColour);
        painter.drawText(QRectF(area.left(), area.top(), area.width(), kHeight), Qt::AlignCenter, kNoticeText);
        painter.restore();
        return;
    }
    // A code too long for the label keeps every element, narrowed in proportion, rather than losing its end.
    const double scale = area.width() > 0.0 && width() > area.width() ? area.width() / width() : 1.0;
    for (const Element &element : elements) {
        const QRectF r(area.left() + element.rect.left() * scale, area.top() + element.rect.top(),
                       element.rect.width() * scale, element.rect.height());
        painter.fillRect(r, element.bar ? Qt::black : Qt::white);
    }
    painter.restore();
}
