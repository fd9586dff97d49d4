/*
 * Turns the Code 39 elements of a text into rectangles laid side by side at full size, which are
 * narrowed only when they are asked for with a width limit.
 */
#include "core/items/barcode_pdf.h"


const QColor BarcodeDrawing::kNoticeColour = QColor(244, 67, 54);
const QString BarcodeDrawing::kNoticeText = QStringLiteral("Cannot print this code as a barcode");

BarcodeDrawing code39Barcode(const QString &text)
{
    BarcodeDrawing drawing;
    double x = 0.0;
    for (const BarcodeElement &element : code39Elements(text)) {
        const double w = element.wide ? BarcodeDrawing::kWide : BarcodeDrawing::kNarrow;
        drawing.elements.push_back({QRectF(x, 0.0, w, BarcodeDrawing::kHeight), element.bar});
        // A character has three wide and six narrow elements, 12.15 points, and each gap adds 0.9:
        // a five-character code with its two asterisks is 90.45 points wide.
        x += w;
    }
    return drawing;
}

// A `maxWidth` of 0 or less means no limit; heights are never scaled.
std::vector<printing::FilledRect> BarcodeDrawing::rects(double maxWidth) const
{
    // A code too long for the label keeps every element, narrowed in proportion, rather than losing its end.
    const double scale = maxWidth > 0.0 && width() > maxWidth ? maxWidth / width() : 1.0;
    std::vector<printing::FilledRect> out;
    for (const Element &element : elements)
        out.push_back({QRectF(element.rect.left() * scale, element.rect.top(), element.rect.width() * scale,
                              element.rect.height()),
                       element.bar ? QColor(Qt::black) : QColor(Qt::white)});
    return out;
}
