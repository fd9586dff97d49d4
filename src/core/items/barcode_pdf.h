#pragma once

#include "core/items/barcode_code39.h"
#include "core/printing/flow_layout.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

// The drawing of a code as Code 39 bars, in PDF points (1/72 inch): one filled rectangle per element, 28 points
// high, 2.25 points wide for a wide element and 0.9 for a narrow one, black bars and white spaces, starting at
// the left edge with no quiet zone of its own. A text that cannot be encoded draws, in place of the bars, the
// notice "Cannot print this code as a barcode" in red at 9 points, centred in a box 28 points high.
struct BarcodeDrawing
{
    static constexpr double kHeight = 28.0;
    static constexpr double kWide = 2.25;
    static constexpr double kNarrow = 0.9;
    static constexpr double kNoticePointSize = 9.0;
    static const QColor kNoticeColour;
    static const QString kNoticeText;

    struct Element
    {
        QRectF rect;
        bool bar = false;
    };
    std::vector<Element> elements; // empty for the notice

    bool isNotice() const { return elements.empty(); }
    // The width of the bars; 0 for the notice, which takes the width it is given.
    double width() const { return elements.empty() ? 0.0 : elements.back().rect.right(); }

    // The bars as filled rectangles from the top left, black bars and white spaces; bars wider than `maxWidth`
    // are narrowed evenly to fit, keeping the ratio of wide to narrow. Empty for the notice.
    std::vector<printing::FilledRect> rects(double maxWidth) const;
};

BarcodeDrawing code39Barcode(const QString &text);
