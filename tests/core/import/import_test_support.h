#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <utility>

// Builders for the import readers' tests: deflate data, ZIP archives, workbook packages and small PDFs,
// all assembled in memory so each case states exactly the bytes it reads.

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDate &date, std::ostream *os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}

namespace importtest {

// zlib's deflate, raw (ZIP method 8) or with its zlib header and trailer (PDF /FlateDecode).
inline QByteArray deflate(const QByteArray &data, bool zlibWrapped)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, zlibWrapped ? MAX_WBITS : -MAX_WBITS, 9,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = ::deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.truncate(qsizetype(zs.total_out));
    return out;
}

inline QByteArray deflateRaw(const QByteArray &data)
{
    return deflate(data, false);
}

inline QByteArray deflateZlib(const QByteArray &data)
{
    return deflate(data, true);
}

// One entry of a test archive. Methods other than 0 and 8 store the content as given under that number.
struct ZipSpec
{
    ZipSpec(QByteArray entryName, QByteArray entryContent, quint16 entryMethod = 8)
        : name(std::move(entryName)), content(std::move(entryContent)), method(entryMethod)
    {
    }

    QByteArray name;
    QByteArray content;
    quint16 method = 8;
    QByteArray localExtra;
    QByteArray centralExtra;
    QByteArray fileComment;
    bool wrongCrc = false;
};

inline void putU16(QByteArray &out, quint32 v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void putU32(QByteArray &out, quint32 v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

inline QByteArray makeZip(const QList<ZipSpec> &specs, const QByteArray &archiveComment = {})
{
    QByteArray out;
    QByteArray directory;
    for (const ZipSpec &spec : specs) {
        const QByteArray data = spec.method == 8 ? deflateRaw(spec.content) : spec.content;
        quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(spec.content.constData()), uInt(spec.content.size())));
        if (spec.wrongCrc)
            crc ^= 0xDEADBEEF;
        const quint32 localOffset = quint32(out.size());
        putU32(out, 0x04034B50);
        putU16(out, 20);
        putU16(out, 0);
        putU16(out, spec.method);
        putU32(out, 0);
        putU32(out, crc);
        putU32(out, quint32(data.size()));
        putU32(out, quint32(spec.content.size()));
        putU16(out, quint32(spec.name.size()));
        putU16(out, quint32(spec.localExtra.size()));
        out += spec.name + spec.localExtra + data;

        putU32(directory, 0x02014B50);
        putU16(directory, 20);
        putU16(directory, 20);
        putU16(directory, 0);
        putU16(directory, spec.method);
        putU32(directory, 0);
        putU32(directory, crc);
        putU32(directory, quint32(data.size()));
        putU32(directory, quint32(spec.content.size()));
        putU16(directory, quint32(spec.name.size()));
        putU16(directory, quint32(spec.centralExtra.size()));
        putU16(directory, quint32(spec.fileComment.size()));
        putU16(directory, 0);
        putU16(directory, 0);
        putU32(directory, 0);
        putU32(directory, localOffset);
        directory += spec.name + spec.centralExtra + spec.fileComment;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    putU32(out, 0x06054B50);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, quint32(specs.size()));
    putU16(out, quint32(specs.size()));
    putU32(out, quint32(directory.size()));
    putU32(out, directoryOffset);
    putU16(out, quint32(archiveComment.size()));
    out += archiveComment;
    return out;
}

// A workbook package from its parts, in the order given.
inline QByteArray makeXlsx(const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    QList<ZipSpec> specs;
    for (const auto &[name, content] : parts)
        specs.append(ZipSpec{name, content});
    return makeZip(specs);
}

inline QByteArray sheetXml(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1\"/><cols><col min=\"1\" max=\"1\" width=\"9\"/></cols><sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

inline QByteArray sharedStringsXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

inline QByteArray workbookXml(const QList<QByteArray> &sheetNames)
{
    QByteArray sheets;
    int id = 1;
    for (const QByteArray &name : sheetNames) {
        sheets += "<sheet name=\"" + name + "\" sheetId=\"" + QByteArray::number(id) + "\" r:id=\"rId" +
                  QByteArray::number(id) + "\"/>";
        ++id;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook><sheets>" + sheets + "</sheets></workbook>";
}

// A PDF of one page per stream, each stream (with its dictionary entries and raw data) the page's content, or,
// given as /Subtype /Image, a picture drawn over the page; the pages' font /F1 Helvetica as most generators name
// it, the file ended by a cross-reference table.
struct PdfStream
{
    QByteArray dictionary; // entries between "<<" and ">>", without /Length
    QByteArray data;
};

// A PDF of the objects (numbered from 1, the first the catalog), ended by a cross-reference table.
inline QByteArray pdfOfObjects(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype n = 0; n < objects.size(); ++n) {
        offsets.append(out.size());
        out += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline QByteArray makePdf(const QList<PdfStream> &streams)
{
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "", // the page tree, once its pages are known
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray kids;
    for (const PdfStream &stream : streams) {
        const auto streamObject = [&](const QByteArray &dictionary, const QByteArray &data) {
            objects.append("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
                           data + "\nendstream");
            return QByteArray::number(objects.size());
        };
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ";
        if (stream.dictionary.contains("/Subtype /Image")) {
            // A picture, as a scan is: a grey image of its bytes drawn over the page.
            const QByteArray image =
                streamObject("/Type /XObject " + stream.dictionary + " /Width " + QByteArray::number(stream.data.size()) +
                                 " /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                             stream.data);
            page += "/Resources << /XObject << /Im1 " + image + " 0 R >> >> /Contents " +
                    streamObject("", "q 612 0 0 792 0 0 cm /Im1 Do Q") + " 0 R >>";
        } else {
            page += "/Contents " + streamObject(stream.dictionary, stream.data) + " 0 R >>";
        }
        objects.append(page);
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(streams.size()) +
                 " /Resources << /Font << /F1 3 0 R >> >> >>";
    return pdfOfObjects(objects);
}

// A one-page PDF whose page shows "Grand Total 100.00" and draws a form that draws the next ten times, `depth`
// deep: the last form's "x" is drawn 10^depth times (Poppler draws every copy).
inline QByteArray formsDrawnTenfold(int depth)
{
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << /N " +
            QByteArray::number(5 + depth) + " 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    const auto stream = [](const QByteArray &dictionary, const QByteArray &data) {
        return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    };
    objects.append(stream("", "BT /F1 12 Tf 72 80 Td (Grand Total 100.00) Tj ET /N Do"));
    for (int level = 0; level < depth; ++level) {
        const QByteArray resources =
            level == 0 ? QByteArray("<< /Font << /F1 4 0 R >> >>")
                       : "<< /XObject << /N " + QByteArray::number(objects.size()) + " 0 R >> >>";
        objects.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 99 99] /Resources " + resources,
                              level == 0 ? QByteArray("BT /F1 9 Tf 10 10 Td (x) Tj ET")
                                         : QByteArray("/N Do ").repeated(10)));
    }
    return pdfOfObjects(objects);
}

// ASCII85 encoding of the data, without the "~>" end marker; four zero bytes as "z".
inline QByteArray ascii85(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        const qsizetype n = std::min<qsizetype>(4, data.size() - i);
        quint32 group = 0;
        for (qsizetype k = 0; k < 4; ++k)
            group = group << 8 | (k < n ? quint8(data[i + k]) : 0);
        if (n == 4 && group == 0) {
            out += 'z';
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + group % 85);
            group /= 85;
        }
        out.append(digits, n + 1);
    }
    return out;
}

// A page content stream showing the given operators inside one text object.
inline PdfStream textStream(const QByteArray &operators)
{
    return PdfStream{"", "BT\n/F1 12 Tf\n" + operators + "\nET"};
}

} // namespace importtest
