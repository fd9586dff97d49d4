#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSet>
#include <QThread>

#include <zlib.h>

#include <stdexcept>

// PDFs written object by object for the PDF readers' tests: a page tree over content streams, fonts as the
// test describes them, and the end of the file as a classic cross-reference table, a cross-reference stream
// (with chosen objects inside an object stream) or nothing at all.

namespace pdftest {

inline QByteArray zlibCompressed(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(qsizetype(size));
    return out;
}

// Helvetica as most generators name it: a standard font, not embedded, measured by its own metrics.
inline const QByteArray kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

class PdfFile
{
public:
    enum class Xref
    {
        table,  // a classic table and trailer
        stream, // a cross-reference stream (PNG-predicted rows), the compressed objects in an object stream
        none,   // no cross-reference and no startxref, only the end-of-file mark
    };

    // An object's body ("<< … >>", "[…]", a number); its number, counted from 1.
    int add(const QByteArray &body)
    {
        m_objects.append(body);
        return int(m_objects.size());
    }
    // A stream with its dictionary entries (without /Length) and data.
    int stream(const QByteArray &dictionary, const QByteArray &data)
    {
        return add("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }
    void set(int number, const QByteArray &body) { m_objects[number - 1] = body; }
    // Objects written inside the object stream when the file ends with a cross-reference stream.
    void compress(int number) { m_compressed.insert(number); }

    // A catalog over pages that each show one content (a stream, or an array of them when a page's content is
    // given as several), all with the same resources: the catalog's number.
    int pages(const QList<QList<QByteArray>> &contents, const QByteArray &resources)
    {
        const int tree = add("");
        QByteArray kids;
        for (const QList<QByteArray> &parts : contents) {
            QByteArray refs;
            for (const QByteArray &part : parts)
                refs += QByteArray::number(stream("", part)) + " 0 R ";
            const QByteArray contentValue = parts.size() == 1 ? refs : "[" + refs + "]";
            kids += QByteArray::number(add("<< /Type /Page /Parent " + QByteArray::number(tree) +
                                           " 0 R /MediaBox [0 0 595 842] /Contents " + contentValue + ">>")) +
                    " 0 R ";
        }
        set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(contents.size()) +
                      " /Resources " + resources + " >>");
        return add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    }

    QByteArray bytes(int root, Xref xref = Xref::table, const QByteArray &trailerExtra = {}) const
    {
        QByteArray out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
        const int count = int(m_objects.size());
        QList<qsizetype> offsets(count + 2, 0);
        QList<int> inStream;
        for (int n = 1; n <= count; ++n) {
            if (xref == Xref::stream && m_compressed.contains(n)) {
                inStream.append(n);
                continue;
            }
            offsets[n] = out.size();
            out += QByteArray::number(n) + " 0 obj\n" + m_objects[n - 1] + "\nendobj\n";
        }
        const QByteArray trailer =
            "/Size " + QByteArray::number(count + 3) + " /Root " + QByteArray::number(root) + " 0 R " + trailerExtra;
        if (xref == Xref::none)
            return out + "%%EOF\n";
        if (xref == Xref::table) {
            const qsizetype start = out.size();
            out += "xref\n0 " + QByteArray::number(count + 1) + "\n0000000000 65535 f \n";
            for (int n = 1; n <= count; ++n)
                out += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
            out += "trailer\n<< " + trailer + " >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
            return out;
        }
        // The object stream, then the cross-reference stream: rows of type, field 2 (4 bytes), field 3 (2 bytes).
        const int objectStream = count + 1;
        const int xrefStream = count + 2;
        QByteArray header;
        QByteArray body;
        for (int n : inStream) {
            header += QByteArray::number(n) + " " + QByteArray::number(body.size()) + " ";
            body += m_objects[n - 1] + "\n";
        }
        const QByteArray objects = header + "\n" + body;
        const QByteArray packed = zlibCompressed(objects);
        offsets[objectStream] = out.size();
        out += QByteArray::number(objectStream) + " 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(inStream.size()) +
               " /First " + QByteArray::number(header.size() + 1) + " /Filter /FlateDecode /Length " +
               QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
        offsets[xrefStream] = out.size();
        QByteArray rows;
        QByteArray previous(7, '\0');
        const auto row = [&](int type, qint64 field2, int field3) {
            QByteArray r(7, '\0');
            r[0] = char(type);
            for (int k = 0; k < 4; ++k)
                r[1 + k] = char((field2 >> (8 * (3 - k))) & 0xFF);
            r[5] = char((field3 >> 8) & 0xFF);
            r[6] = char(field3 & 0xFF);
            // PNG "Up": each byte less the one above it.
            rows += char(2);
            for (int k = 0; k < 7; ++k)
                rows += char(quint8(r[k]) - quint8(previous[k]));
            previous = r;
        };
        row(0, 0, 0xFFFF);
        for (int n = 1; n <= xrefStream; ++n) {
            const qsizetype index = inStream.indexOf(n);
            if (index >= 0)
                row(2, objectStream, int(index));
            else
                row(1, offsets[n], 0);
        }
        const QByteArray packedRows = zlibCompressed(rows);
        out += QByteArray::number(xrefStream) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Index [0 " +
               QByteArray::number(xrefStream + 1) + "] " + trailer +
               " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> /Length " +
               QByteArray::number(packedRows.size()) + " >>\nstream\n" + packedRows + "\nendstream\nendobj\n";
        out += "startxref\n" + QByteArray::number(offsets[xrefStream]) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> m_objects;
    QSet<int> m_compressed;
};

// A document of one page per content, in Helvetica as /F1 unless other fonts are given.
inline QByteArray pagesPdf(const QList<QByteArray> &contents, const QByteArray &fonts = "/F1 " + kHelvetica)
{
    PdfFile file;
    QList<QList<QByteArray>> pages;
    for (const QByteArray &content : contents)
        pages.append({content});
    const int root = file.pages(pages, "<< /Font << " + fonts + " >> >>");
    return file.bytes(root);
}

// The processes that the processes of `pid` (the test's own: "self") have started and not yet reaped, by their
// numbers.
inline QStringList childrenOf(const QString &pid)
{
    QStringList children;
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (file.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(file.readAll()).split(u' ', Qt::SkipEmptyParts);
    }
    return children;
}

// The reading processes alive: those the test's children (the reading program) have forked.
inline QStringList livingReaders()
{
    QStringList readers;
    for (const QString &child : childrenOf(QStringLiteral("self")))
        readers += childrenOf(child);
    return readers;
}

// The reading processes alive once there is one, waiting up to ten seconds for it to be forked (a loaded machine
// starts the reading program slowly).
inline QStringList readersOnceForked()
{
    QElapsedTimer clock;
    clock.start();
    while (livingReaders().isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(5);
    return livingReaders();
}

// True once no reading process is left, waiting a second for the reading program to reap the last.
inline bool noReaderLeft()
{
    QElapsedTimer clock;
    clock.start();
    while (!livingReaders().isEmpty() && clock.elapsed() < 1000)
        QThread::msleep(10);
    return livingReaders().isEmpty();
}

} // namespace pdftest
