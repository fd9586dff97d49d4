/*
 * Builds a complete PDF in memory from ready page contents. Each content is compressed and
 * gathered with its page, the font and the page tree in a list of objects that refer to each other
 * by number. The file is laid out only after the list is complete, noting where each object starts
 * for the cross-reference table.
 */
#pragma once
// A PDF of pages whose contents a benchmark writes itself, as a PDF reader expects one.
#include <QByteArray>
#include <QList>

#include <zlib.h>

namespace benchpdf {

inline QByteArray compressed(const QByteArray &data)
{
    // `size` goes in as the room available and comes back as the bytes used, so the buffer must be
    // cut to it before its size serves as /Length.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

// A file of the pages' contents, each Flate-compressed: a page tree over the pages (A4, the font F1 Helvetica on
// every page), a classic cross-reference table.
inline QByteArray pdfOfPages(const QList<QByteArray> &contents)
{
    QList<QByteArray> objects;
    // The number is the list's length after appending, so it starts at 1: font 1, tree 2, then
    // stream 3 and page 4.
    const auto add = [&](const QByteArray &body) {
        objects.append(body);
        return int(objects.size());
    };
    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // Holds the tree's number, which every page names as its parent, until the pages are known.
    const int tree = add({});
    QByteArray kids;
    for (const QByteArray &content : contents) {
        const QByteArray packed = compressed(content);
        const int stream = add("<< /Length " + QByteArray::number(packed.size()) +
                               " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream");
        kids += QByteArray::number(add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents " +
                                       QByteArray::number(stream) + " 0 R >>")) +
                " 0 R ";
    }
    objects[tree - 1] = "<< /Type /Pages /Count " + QByteArray::number(contents.size()) +
                        " /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + QByteArray::number(font) +
                        " 0 R >> >> /Kids [" + kids + "] >>";
    const int root = add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the padding and the space before the line break.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace benchpdf
