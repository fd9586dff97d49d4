#pragma once

#include <QByteArray>
#include <QString>

// The label PDF of one item: a single page 50 mm by 25 mm with a 2 mm margin, holding one column centred both
// ways: the item's name at 8 points on one line, the Code 39 bars of `code` (or the red notice when it cannot
// be encoded) and the code exactly as given at 7 points. Drawn at 72 dpi, so one unit is one point.
QByteArray buildBarcodeLabelPdf(const QString &name, const QString &code);

// The file name a label is offered under: "barcode_" + code + ".pdf".
QString barcodeLabelFileName(const QString &code);
