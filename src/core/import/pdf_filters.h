#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The filters of a PDF's streams that can hold text or structure: Flate and LZW (with their predictors),
// ASCII85, ASCIIHex and RunLength. Every decoder is bounded by an output cap.

// How one filter ended.
enum class PdfFilterStatus
{
    ok,
    damaged,   // bad data; `bytes` holds what came safely before the fault
    cutShort,  // the data ends before the encoding does; `bytes` holds all it gave
    overLimit, // the output would pass the cap
};

struct PdfFilterResult
{
    PdfFilterStatus status = PdfFilterStatus::ok;
    QByteArray bytes;
};

// A predictor of Flate and LZW streams (their /DecodeParms).
struct PdfPredictor
{
    int predictor = 1; // 1 none, 2 TIFF, 10 to 15 PNG
    int colors = 1;
    int bitsPerComponent = 8;
    int columns = 1;
    int earlyChange = 1; // LZW only
};

PdfFilterResult pdfFlateDecode(QByteArrayView data, qsizetype maxOutput);
PdfFilterResult pdfLzwDecode(QByteArrayView data, int earlyChange, qsizetype maxOutput);
PdfFilterResult pdfAscii85Decode(QByteArrayView data, qsizetype maxOutput);
PdfFilterResult pdfAsciiHexDecode(QByteArrayView data, qsizetype maxOutput);
PdfFilterResult pdfRunLengthDecode(QByteArrayView data, qsizetype maxOutput);
// Undoes a predictor; nothing when the rows do not fit the parameters.
std::optional<QByteArray> pdfUnpredict(const QByteArray &data, const PdfPredictor &predictor);
