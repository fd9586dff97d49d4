#include "core/printing/pdf_writer.h"

#include "core/printing/pdf_fonts.h"
#include "core/printing/pdf_syntax.h"

#include <QMutex>
#include <QPainterPath>
#include <QPen>
#include <QVarLengthArray>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace printing {

using fontprogram::be16;
using fontprogram::bes16;
using fontprogram::sfntTable;

using namespace pdfsyntax;

namespace {

// The file as it is written: its bytes, each object's offset for the cross-reference table, and the next free
// object number.
class PdfFile
{
public:
    explicit PdfFile(int firstFree) : next(firstFree) {}

    QByteArray out;

    // Starts object `number` here.
    void object(int number)
    {
        if (offsets.size() <= size_t(number))
            offsets.resize(size_t(number) + 1, -1);
        offsets[size_t(number)] = out.size();
        out += QByteArray::number(number) + " 0 obj\n";
    }
    static QByteArray ref(int number) { return QByteArray::number(number) + " 0 R"; }
    // The rest of a stream object started with object().
    void stream(const QByteArray &dict, const QByteArray &data)
    {
        out += "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n";
        out += data;
        out += "\nendstream\nendobj\n";
    }
    int reserve() { return next++; }

    // The cross-reference table and the trailer after the objects.
    QByteArray finish()
    {
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n0000000000 65535 f \n";
        char line[21];
        for (size_t i = 1; i < offsets.size(); ++i) {
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offsets[i]));
            out.append(line, 20);
        }
        out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size())) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n";
        return std::move(out);
    }

private:
    std::vector<qsizetype> offsets{0};
    int next;
};

constexpr int firstPageObject = 4;

// Each writer's own number, so that a piece is never shown by another writer.
std::atomic<unsigned long long> g_writers{0};

// How near (points) a glyph is to where its code would stand to be shown there: the 1/64 point QTextLayout places
// glyphs to.
constexpr double kNear = 1.0 / 64;

} // namespace

// A piece of a text object as PdfWriter wrote it: the string operators after the text matrix set at its origin, each
// place in it set relative to the one before (Td), so that the same bytes stand anywhere the matrix is set.
class TextPiece
{
public:
    unsigned long long writer = 0;
    QByteArray startFont; // the font its first strings are shown in without selecting it; empty when it selects one
    double startSize = 0;
    std::string prefix;  // before its first string is placed (a font, a span)
    bool placed = false; // its strings start at `first`, from the origin, and `body` follows the text matrix set there
    QPointF first;
    bool moves = false; // the body places strings again (Td, from where the one before was placed)
    std::string body;
    QByteArray endFont; // the font it selected last; empty when it selects none
    double endSize = 0;
    bool penKnown = false;
    QPointF pen; // where its last string ended, from the origin
};

struct PdfWriter::Impl
{
    struct Face
    {
        QRawFont raw;
        QString key;
        QByteArray name;       // PostScript-like: the family without blanks, "-" and the style
        bool trueType = false; // glyf outlines, subset from the face's own tables; else rebuilt from the outlines
        int numGlyphs = 0;
        std::vector<uint8_t> used;
        // By glyph: the lowest character the character map gives it, -1 none; shared by every document.
        std::shared_ptr<const std::vector<int32_t>> unicode;
        bool unicodeRead = false;
        int32_t characterOf(quint32 glyph) const { return unicode && glyph < unicode->size() ? (*unicode)[glyph] : -1; }
        // Codes from variantBase on stand for a glyph read as another character than its own, or with another
        // width, or drawn off the place its code is shown at (raised off the baseline, moved along it; all in
        // 1/1000 em), as text extraction needs them.
        int variantBase = 0;
        std::map<std::tuple<quint32, QString, long long, long long, long long>, quint32> variantCodes;
        // The same for a text of at most three UTF-16 units (most clusters), looked up without making a string.
        struct ShortKey
        {
            quint32 glyph;
            uint64_t text; // the units, 16 bits each, and their count above them
            long long width, rise, shift;
            bool operator==(const ShortKey &) const = default;
        };
        struct ShortKeyHash
        {
            size_t operator()(const ShortKey &k) const noexcept
            {
                return qHashMulti(0, k.glyph, k.text, k.width, k.rise, k.shift);
            }
        };
        std::unordered_map<ShortKey, quint32, ShortKeyHash> shortCodes;
        std::vector<quint32> variantGlyphs; // by code - variantBase
        std::vector<QString> variantTexts;
        std::vector<double> variantWidths;
        std::vector<double> variantRises;
        std::vector<double> variantShifts;
        std::vector<uint8_t> variantUsed;
        int blank = -2; // a glyph that draws nothing (the space's), -1 none; -2 until asked
    };

    struct Sized
    {
        int face = 0;
        QRawFont raw;
        double size = 0;
        QByteArray resource;         // "F1", …
        std::vector<double> advance; // by glyph, NaN until asked; as long as the highest glyph asked
        std::vector<uint8_t> used;
        std::vector<uint8_t> variantUsed; // by code - variantBase
    };

    // A font as asked about: its face and size (-1: none to embed).
    struct Known
    {
        QRawFont font;
        int face = -1;
        int sized = -1;
    };

    struct Picture
    {
        qint64 key = 0;
        QImage image;
        QByteArray resource;
    };

    QSizeF pageSize;
    struct Page
    {
        std::string content;
        QByteArray stream; // the content compressed
    };
    std::deque<Page> pages; // stays in place while pages are added, for the compressing threads
    size_t handedOver = 0;  // the pages before it are being compressed
    std::vector<QFuture<void>> compressing;
    // Faces and sizes stay in place as more are added (they hold tables by glyph, which a vector would copy).
    std::deque<Face> faces;
    std::deque<Sized> sizes;
    std::vector<Picture> pictures;
    std::vector<int> alphas;          // ExtGState "A<alpha>" for each alpha in use
    std::map<QString, int> faceByKey; // -1 when it cannot be embedded
    // The Type 3 font of missing-glyph boxes: one code per box, from 1 (code - 1 indexes boxes). A stand-in
    // font's box is a square as Qt's box font draws it; a face's missing glyph fills its advance.
    struct Box
    {
        double em = 0;
        double advance = -1; // points; -1 for the stand-in's square
    };
    std::map<std::pair<long long, long long>, int> boxCodes; // by em and advance in 1/1000 point
    std::vector<Box> boxes;
    // The fonts asked about, the last one first to look at, as text asks glyph by glyph.
    std::deque<Known> known;
    size_t lastKnown = 0;
    // The font and size the open text object shows glyphs in, and where its last string ended (false: unknown).
    QByteArray textFont;
    double textSize = 0;
    bool penKnown = false;
    double penX = 0, penY = 0;
    unsigned long long serial = ++g_writers;
    // The piece being kept (beginPiece()): its origin, where its bytes start on the page, the last place it set (in
    // thousandths of a point from the origin, y up), the font it began in and whether its strings rely on it
    // (none selected before), and whether it can be moved at all.
    bool recording = false;
    QPointF pieceOrigin;
    size_t pieceFrom = 0;
    bool piecePlaced = false; // its first string placed: the text matrix set where it starts, absolutely
    size_t piecePlaceAt = 0, pieceBodyFrom = 0;
    QPointF pieceFirst;
    bool pieceMoves = false;
    long long pieceX = 0, pieceY = 0;
    QByteArray pieceFont;
    double pieceSize = 0;
    bool pieceSelected = false;
    bool pieceNeedsFont = false;
    bool pieceMovable = true;

    std::string &page() { return pages.back().content; }

    // Pages are compressed a batch at a time on the thread pool while the next ones are drawn.
    void compress(size_t end)
    {
        if (end <= handedOver)
            return;
        std::vector<Page *> batch;
        for (size_t i = handedOver; i < end; ++i)
            batch.push_back(&pages[i]);
        handedOver = end;
        compressing.push_back(QtConcurrent::run([batch = std::move(batch)] {
            for (Page *p : batch) {
                p->stream = deflated(p->content.data(), p->content.size(), 1);
                std::string().swap(p->content);
            }
        }));
    }
    double flip(double y) const { return pageSize.height() - y; }

    static QString keyOf(const QRawFont &font)
    {
        return font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
               QString::number(font.weight()) + QLatin1Char('\n') + QString::number(int(font.style()));
    }

    int faceOf(const QRawFont &font)
    {
        const QString key = keyOf(font);
        if (const auto found = faceByKey.find(key); found != faceByKey.end())
            return found->second;
        int index = -1;
        const QByteArray head = font.fontTable("head");
        const QByteArray maxp = font.fontTable("maxp");
        const bool trueType = head.size() >= 54 && maxp.size() >= 6 && !font.fontTable("hhea").isEmpty() &&
                              !font.fontTable("hmtx").isEmpty() && !font.fontTable("glyf").isEmpty() &&
                              !font.fontTable("loca").isEmpty();
        // A face of other outlines (Type 1, CFF) becomes a TrueType font made of its glyphs' paths.
        if (trueType || !font.pathForGlyph(font.glyphIndexesForString(QStringLiteral("0")).value(0)).isEmpty()) {
            Face f;
            f.raw = font;
            f.key = key;
            QString name = font.familyName().remove(QLatin1Char(' '));
            if (!font.styleName().isEmpty())
                name += QLatin1Char('-') + QString(font.styleName()).remove(QLatin1Char(' '));
            for (const QChar c : name)
                f.name +=
                    (c.unicode() > 32 && c.unicode() < 127 && !QByteArray("()<>[]{}/%#").contains(char(c.unicode())))
                        ? char(c.unicode())
                        : '_';
            f.trueType = trueType;
            f.numGlyphs = trueType ? be16(maxp, 4) : 0x10000;
            // A face of other outlines keeps its glyph count in maxp when it has one (CFF); beyond it, or beyond
            // any glyph a Type 1 face has, the codes are free.
            f.variantBase = trueType || maxp.size() >= 6 ? be16(maxp, 4) : 0x8000;
            f.used.assign(size_t(f.numGlyphs), 0);
            faces.push_back(std::move(f));
            index = int(faces.size()) - 1;
        }
        faceByKey.emplace(key, index);
        return index;
    }

    int sizedOf(const QRawFont &font, int face)
    {
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i].face == face && sizes[i].size == font.pixelSize())
                return int(i);
        }
        Sized s;
        s.face = face;
        s.raw = font;
        s.size = font.pixelSize();
        s.resource = "F" + QByteArray::number(qsizetype(sizes.size()) + 1);
        s.used.assign(size_t(faces[size_t(face)].numGlyphs), 0);
        sizes.push_back(std::move(s));
        return int(sizes.size()) - 1;
    }

    // The face and size of a font, looked up by its engine (cheap) before its names (not).
    Known &knownOf(const QRawFont &font)
    {
        if (lastKnown < known.size() && known[lastKnown].font == font)
            return known[lastKnown];
        for (size_t i = 0; i < known.size(); ++i) {
            if (known[i].font == font) {
                lastKnown = i;
                return known[i];
            }
        }
        Known k;
        k.font = font;
        if (!isStandIn(font))
            k.face = faceOf(font);
        if (k.face >= 0)
            k.sized = sizedOf(font, k.face);
        known.push_back(std::move(k));
        lastKnown = known.size() - 1;
        return known.back();
    }

    double advance(Sized &s, quint32 glyph)
    {
        if (glyph >= s.advance.size())
            s.advance.resize(size_t(glyph) + 1, std::nan(""));
        double &a = s.advance[glyph];
        if (std::isnan(a)) {
            QPointF p;
            s.raw.advancesForGlyphIndexes(&glyph, &p, 1);
            a = p.x();
        }
        return a;
    }

    void readUnicode(Face &f)
    {
        if (f.unicodeRead)
            return;
        f.unicodeRead = true;
        // A face's character map is the same in every document: it is read once in the program's life.
        static QMutex readMutex;
        static std::map<QString, std::shared_ptr<const std::vector<int32_t>>> read;
        const QMutexLocker lock(&readMutex);
        if (const auto found = read.find(f.key); found != read.end() && found->second->size() == size_t(f.numGlyphs)) {
            f.unicode = found->second;
            return;
        }
        auto unicode = std::make_shared<std::vector<int32_t>>(size_t(f.numGlyphs), -1);
        readUnicodeOf(f, *unicode);
        f.unicode = unicode;
        read[f.key] = std::move(unicode);
    }

    static void readUnicodeOf(const Face &f, std::vector<int32_t> &unicode)
    {
        std::vector<QChar> chars;
        for (char32_t c = 0x20; c < 0x10000; ++c) {
            if (!(c >= 0xD800 && c < 0xE000))
                chars.push_back(QChar(char16_t(c)));
        }
        std::vector<quint32> glyphs(chars.size());
        int n = int(glyphs.size());
        if (!f.raw.glyphIndexesForChars(chars.data(), int(chars.size()), glyphs.data(), &n))
            return;
        for (size_t i = 0; i < chars.size(); ++i) {
            const quint32 g = glyphs[i];
            if (g != 0 && g < unicode.size() && unicode[g] < 0)
                unicode[g] = chars[i].unicode();
        }
    }

    // Opens a saved graphics state painting in the colour (fill "rg" or stroke "RG"), with its opacity.
    std::string &paint(const QColor &color, const char *op)
    {
        std::string &o = page();
        o += "q\n";
        if (color.alpha() < 255)
            gState(color);
        pdfColor(o, color, op);
        return o;
    }

    void gState(const QColor &color)
    {
        const int alpha = color.alpha();
        if (std::find(alphas.begin(), alphas.end(), alpha) == alphas.end())
            alphas.push_back(alpha);
        page() += "/A";
        pdfInt(page(), alpha);
        page() += " gs\n";
    }

    // Qt's stand-in for text no installed font covers: a box font without a face or a size.
    static bool isStandIn(const QRawFont &font) { return !font.isValid() || !(font.pixelSize() > 0); }

    int embeddedFace(const QRawFont &font) { return knownOf(font).face; }

    // The code of the glyph that reads back as `text`, advances `width` points and is drawn `rise` points above
    // and `shift` points to the right of where the code is shown: the glyph itself when its character is the text,
    // its advance the width and it is not moved, else a code of its own (the glyph's own when the codes have run
    // out).
    quint32 codeFor(Sized &s, quint32 glyph, QStringView text, double width, double rise = 0, double shift = 0)
    {
        Face &f = faces[size_t(s.face)];
        readUnicode(f);
        const int32_t own = f.characterOf(glyph);
        const double em = width * 1000.0 / s.size;
        const long long widthKey = std::llround(em * 1000.0);
        const double riseEm = rise * 1000.0 / s.size;
        const long long riseKey = std::llround(riseEm * 1000.0);
        // The moved copy is a composite glyph whose offset is in whole font units: the shift is rounded to them
        // (half a unit at most, 1/2000 em in these fonts), so places that round alike share a code.
        const double units = f.raw.unitsPerEm() > 0 ? f.raw.unitsPerEm() : 1000.0;
        const double shiftEm = std::round(shift / s.size * units) * 1000.0 / units;
        const long long shiftKey = std::llround(shiftEm * 1000.0);
        if (own >= 0 && text.size() == 1 && text.front().unicode() == own && riseKey == 0 && shiftKey == 0 &&
            widthKey == std::llround(advance(s, glyph) * 1000.0 / s.size * 1000.0))
            return glyph;
        std::optional<Face::ShortKey> shortKey;
        if (text.size() <= 3) {
            uint64_t packed = uint64_t(text.size()) << 48;
            for (qsizetype i = 0; i < text.size(); ++i)
                packed |= uint64_t(text[i].unicode()) << (16 * i);
            shortKey = Face::ShortKey{glyph, packed, widthKey, riseKey, shiftKey};
            if (const auto found = f.shortCodes.find(*shortKey); found != f.shortCodes.end())
                return found->second;
        }
        const auto key = std::make_tuple(glyph, text.toString(), widthKey, riseKey, shiftKey);
        if (const auto found = f.variantCodes.find(key); found != f.variantCodes.end()) {
            if (shortKey)
                f.shortCodes.emplace(*shortKey, found->second);
            return found->second;
        }
        const size_t code = size_t(f.variantBase) + f.variantGlyphs.size();
        if (code > 0xFFFF)
            return glyph;
        f.variantGlyphs.push_back(glyph);
        f.variantTexts.push_back(std::get<1>(key));
        f.variantWidths.push_back(em);
        f.variantRises.push_back(riseEm);
        f.variantShifts.push_back(shiftEm);
        f.variantUsed.push_back(0);
        f.variantCodes.emplace(key, quint32(code));
        if (shortKey)
            f.shortCodes.emplace(*shortKey, quint32(code));
        return quint32(code);
    }

    int blankOf(Face &f)
    {
        if (f.blank == -2) {
            f.blank = -1;
            // The joiners and the zero width space: no outline and no advance, so no reader sees a gap after it.
            for (const char16_t c : {u'\u200D', u'\u200C', u'\u200B'}) {
                const quint32 g = f.raw.glyphIndexesForString(QString(QChar(c))).value(0);
                QPointF advance;
                if (g != 0 && int(g) < f.numGlyphs)
                    f.raw.advancesForGlyphIndexes(&g, &advance, 1);
                if (g != 0 && int(g) < f.numGlyphs && advance.x() == 0 && f.raw.pathForGlyph(g).isEmpty()) {
                    f.blank = int(g);
                    break;
                }
            }
        }
        return f.blank;
    }

    void selectFont(const QByteArray &resource, double size)
    {
        if (resource == textFont && size == textSize) {
            if (recording && !pieceSelected) [[unlikely]]
                pieceNeedsFont = true;
            return;
        }
        if (recording) [[unlikely]]
            pieceSelected = true;
        textFont = resource;
        textSize = size;
        std::string &o = page();
        o += '/';
        o.append(resource.constData(), size_t(resource.size()));
        o += ' ';
        pdfOperands(o, {size});
        o += "Tf\n";
    }

    int boxCode(const Box &box)
    {
        const auto key = std::make_pair(std::llround(box.em * 1000.0), std::llround(box.advance * 1000.0));
        if (const auto found = boxCodes.find(key); found != boxCodes.end())
            return found->second;
        if (boxes.size() >= 255)
            return int(boxes.size());
        boxes.push_back(box);
        return boxCodes.emplace(key, int(boxes.size())).first->second;
    }

    // A missing-glyph box at the position, in the open text object.
    void showBox(const Box &box, QPointF at)
    {
        if (!(box.em > 0))
            return;
        const int code = boxCode(box);
        penKnown = false;
        pieceMovable = pieceMovable && !recording;
        selectFont("FB", box.em);
        std::string &o = page();
        pdfOperands(o, {1, 0, 0, 1, at.x(), flip(at.y())});
        o += "Tm (";
        pdfByte(o, unsigned(code));
        o += ") Tj\n";
    }

    // Glyphs of the stand-in font: each an em square as Qt's box font draws it.
    void showBoxes(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count)
    {
        QPointF advance;
        quint32 first = glyphs[0];
        font.advancesForGlyphIndexes(&first, &advance, 1);
        const double em = font.pixelSize() > 0 ? font.pixelSize() : advance.x();
        for (qsizetype i = 0; i < count; ++i)
            showBox({em, -1}, positions[i]);
    }

    // The size of the font's face to show glyphs in; null when there are none or the font cannot be embedded (its
    // glyphs are then drawn as boxes).
    Sized *embeddedSize(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count)
    {
        if (count == 0)
            return nullptr;
        const Known &k = knownOf(font);
        if (k.sized >= 0)
            return &sizes[size_t(k.sized)];
        showBoxes(font, glyphs, positions, count);
        return nullptr;
    }

    // Codes of a face's size at their glyphs' positions: a glyph where the previous one's advance ends continues
    // the string (or, as the first, the text object's last string), any other starts a new one; glyph 0 is a box
    // filling its advance.
    void showCodes(Sized &s, const quint32 *codes, const quint32 *glyphs, const QPointF *positions, qsizetype count)
    {
        Face &f = faces[size_t(s.face)];
        std::string &o = page();
        bool open = false;
        for (qsizetype i = 0; i < count; ++i) {
            const quint32 g = glyphs[i];
            if (g >= s.used.size())
                continue;
            const QPointF &p = positions[i];
            if (g == 0) {
                if (open)
                    o += ") Tj\n";
                open = false;
                showBox({s.size, advance(s, 0)}, p);
                continue;
            }
            const bool atPen = penKnown && p.y() == penY && std::fabs(p.x() - penX) <= 0.0005;
            if (!open || !atPen) {
                if (open)
                    o += ") Tj\n";
                selectFont(s.resource, s.size);
                if (atPen) {
                    o += '(';
                } else if (recording) {
                    placeInPiece(o, p);
                } else {
                    pdfOperands(o, {1, 0, 0, 1, p.x(), flip(p.y())});
                    o += "Tm (";
                }
                open = true;
            }
            const quint32 code = codes[i];
            pdfCode(o, code);
            if (code != g) {
                const size_t v = code - quint32(f.variantBase);
                if (s.variantUsed.size() <= v)
                    s.variantUsed.resize(v + 1, 0);
                s.variantUsed[v] = 1;
                f.variantUsed[v] = 1;
            }
            // A glyph shown by a code of its own gets no width of its own code (MuPDF takes a glyph's width from
            // the first code of it, and the glyph's own width is another).
            if (code == g)
                s.used[g] = 1;
            f.used[g] = 1;
            penX = p.x() + (code != g ? f.variantWidths[code - quint32(f.variantBase)] * s.size / 1000.0 : advance(s, g));
            penY = p.y();
            penKnown = true;
        }
        if (open)
            o += ") Tj\n";
    }

    // Places a string of the piece being kept at `p` and opens it: its first string absolutely (the text matrix
    // set there), the others from the place set before, in whole thousandths so that the places do not drift apart.
    Q_NEVER_INLINE void placeInPiece(std::string &o, QPointF p)
    {
        if (!piecePlaced) {
            piecePlaced = true;
            piecePlaceAt = o.size();
            pieceFirst = p;
            pdfOperands(o, {1, 0, 0, 1, p.x(), flip(p.y())});
            o += "Tm ";
            pieceBodyFrom = o.size();
            o += '(';
            return;
        }
        const long long x = std::llround((p.x() - pieceFirst.x()) * 1000.0);
        const long long y = std::llround((pieceFirst.y() - p.y()) * 1000.0);
        pdfOperands(o, {double(x - pieceX) / 1000.0, double(y - pieceY) / 1000.0});
        o += "Td (";
        pieceX = x;
        pieceY = y;
        pieceMoves = true;
    }

    // The face's font program: a TrueType face subset to the used glyphs, any other rebuilt from their paths.
    static QByteArray fontFile(const Face &f)
    {
        std::vector<fontprogram::GlyphCopy> copies;
        for (size_t v = 0; v < f.variantGlyphs.size(); ++v)
            copies.push_back({f.variantGlyphs[v], f.variantWidths[v], f.variantUsed[v] != 0, f.variantRises[v],
                              f.variantShifts[v]});
        return f.trueType ? fontprogram::trueTypeSubset(f.raw, f.used, copies)
                          : fontprogram::outlineFont(f.raw, f.used, f.variantBase, copies);
    }

    // A face's font program as it is embedded, and compressed.
    struct EmbeddedProgram
    {
        QByteArray program;
        QByteArray deflated;
    };

    // The program of the face's used glyphs and codes of their own. The last few programs made are kept for the
    // program's life, by the face and what it holds: a statement or a ledger printed again embeds the same subset,
    // and making and compressing it costs more than the rest of a short document.
    static EmbeddedProgram embeddedProgram(const Face &f)
    {
        QByteArray key = f.key.toUtf8();
        key += '\0';
        const auto add = [&key](quint32 v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
        for (size_t g = 0; g < f.used.size(); ++g) {
            if (f.used[g])
                add(quint32(g));
        }
        key += '\0';
        for (size_t v = 0; v < f.variantGlyphs.size(); ++v) {
            add(f.variantUsed[v] ? f.variantGlyphs[v] : 0xFFFFFFFFu);
            add(quint32(std::llround(f.variantWidths[v] * 1000.0)));
            add(quint32(std::llround(f.variantRises[v] * 1000.0)));
            add(quint32(std::llround(f.variantShifts[v] * 1000.0)));
        }
        static QMutex mutex;
        static std::deque<std::pair<QByteArray, EmbeddedProgram>> kept; // the last used first
        {
            const QMutexLocker lock(&mutex);
            const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto &k) { return k.first == key; });
            if (found != kept.end()) {
                std::rotate(kept.begin(), found, found + 1);
                return kept.front().second;
            }
        }
        EmbeddedProgram made;
        made.program = fontFile(f);
        made.deflated = deflated(made.program.constData(), size_t(made.program.size()), 6);
        const QMutexLocker lock(&mutex);
        kept.emplace_front(std::move(key), made);
        if (kept.size() > 16)
            kept.pop_back();
        return made;
    }

    // The steps of finish(), in the order the objects stand in the file.
    struct FaceObjects
    {
        std::vector<int> descriptors; // by face, 0 for a face left out
        std::vector<int> toUnicode;
    };
    void writePages(PdfFile &file);
    FaceObjects writeFaces(PdfFile &file);
    std::string toUnicodeMap(Face &f);
    QByteArray writeSizedFonts(PdfFile &file, const FaceObjects &faceObjects);
    std::string widthsOf(Sized &s);
    int writeBoxFont(PdfFile &file);
    QByteArray writeImages(PdfFile &file);
    static QByteArray alphaOf(const QImage &image);
    void writeResources(PdfFile &file, const QByteArray &fonts, const QByteArray &xobjects) const;
};

PdfWriter::PdfWriter(QSizeF pageSize) : d(std::make_unique<Impl>())
{
    d->pageSize = pageSize;
    d->pages.emplace_back();
}

PdfWriter::~PdfWriter()
{
    for (QFuture<void> &batch : d->compressing)
        batch.waitForFinished();
}

bool PdfWriter::canEmbed(const QRawFont &font)
{
    return d->embeddedFace(font) >= 0;
}

int PdfWriter::characterOf(const QRawFont &font, quint32 glyph)
{
    const int face = d->embeddedFace(font);
    if (face < 0)
        return -1;
    Impl::Face &f = d->faces[size_t(face)];
    d->readUnicode(f);
    return f.characterOf(glyph);
}

double PdfWriter::advanceOf(const QRawFont &font, quint32 glyph)
{
    const Impl::Known &k = d->knownOf(font);
    return k.sized >= 0 ? d->advance(d->sizes[size_t(k.sized)], glyph) : 0.0;
}

void PdfWriter::newPage()
{
    const size_t last = d->pages.back().content.size();
    d->pages.emplace_back();
    d->pages.back().content.reserve(last + 1024);
    if (d->pages.size() - 1 - d->handedOver >= 16)
        d->compress(d->pages.size() - 1);
}

void PdfWriter::fillRect(const QRectF &rect, const QColor &color)
{
    if (color.alpha() == 0)
        return;
    std::string &o = d->paint(color, "rg");
    pdfOperands(o, {rect.x(), d->flip(rect.bottom()), rect.width(), rect.height()});
    o += "re f\nQ\n";
}

void PdfWriter::strokeLines(const QList<QLineF> &lines, double width, const QColor &color)
{
    if (color.alpha() == 0 || lines.isEmpty())
        return;
    std::string &o = d->paint(color, "RG");
    pdfOperands(o, {width});
    o += "w 2 J 0 j\n";
    for (const QLineF &line : lines) {
        pdfOperands(o, {line.x1(), d->flip(line.y1())});
        o += "m ";
        pdfOperands(o, {line.x2(), d->flip(line.y2())});
        o += "l\n";
    }
    o += "S\nQ\n";
}

void PdfWriter::fillPath(const QPainterPath &path, const QColor &color)
{
    if (color.alpha() == 0 || path.isEmpty())
        return;
    std::string &o = d->paint(color, "rg");
    pdfPath(o, path, [this](double y) { return d->flip(y); });
    o += path.fillRule() == Qt::OddEvenFill ? "f*\nQ\n" : "f\nQ\n";
}

void PdfWriter::strokePath(const QPainterPath &path, const QPen &pen)
{
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0 || path.isEmpty())
        return;
    std::string &o = d->paint(pen.color(), "RG");
    pdfOperands(o, {pen.widthF()});
    o += "w ";
    pdfInt(o, pen.capStyle() == Qt::RoundCap ? 1 : pen.capStyle() == Qt::SquareCap ? 2 : 0);
    o += " J ";
    pdfInt(o, pen.joinStyle() == Qt::RoundJoin ? 1 : pen.joinStyle() == Qt::BevelJoin ? 2 : 0);
    o += " j\n";
    pdfPath(o, path, [this](double y) { return d->flip(y); });
    o += "S\nQ\n";
}

void PdfWriter::drawGlyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count,
                           const QColor &color)
{
    if (count == 0 || color.alpha() == 0)
        return;
    beginText(color);
    showGlyphs(font, glyphs, positions, count);
    endText();
}

void PdfWriter::beginText(const QColor &color)
{
    d->paint(color, "rg") += "BT\n";
    d->textFont.clear();
    d->penKnown = false;
}

bool PdfWriter::isBox(const QRawFont &font, quint32 glyph)
{
    return glyph == 0 || !canEmbed(font);
}

void PdfWriter::showGlyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count)
{
    if (Impl::Sized *s = d->embeddedSize(font, glyphs, positions, count))
        d->showCodes(*s, glyphs, glyphs, positions, count);
}

// The glyphs carry the text's characters one each, in order, so that a reader that takes one character a code
// (Ghostscript misreads a code of several) finds them all: with more characters than glyphs the first glyph's
// extra characters are codes of a blank glyph without advance placed where it ends.
//
// The codes stand one after another on the baseline from `start` to `end`, in the text's order, each as wide as the
// way to the next: a reader sees the characters in the order typed, each where the one before it ends, with no gap,
// no overlap and no step back (MuPDF starts a new line at a code placed back over the one before, Ghostscript sorts
// codes by where they stand, poppler starts a new word after a gap). Each code stands where its glyph is drawn when
// that is not before the code before it, else where that one stands; a glyph drawn elsewhere than its code stands
// (a vowel sign over or under the letter before it, a reph) or off the baseline is a code of its own whose glyph in
// the embedded program is a copy moved by as much, so the page looks as shaped.
void PdfWriter::showCluster(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count,
                            QStringView text, double baseline, double start, double end)
{
    Impl::Sized *sized = d->embeddedSize(font, glyphs, positions, count);
    if (!sized)
        return;
    Impl::Sized &s = *sized;
    Impl::Face &f = d->faces[size_t(s.face)];
    // A vowel sign drawn in two parts, a letter and its nukta: more glyphs than characters, but as many as the
    // text has in its canonical decomposition, which reads as the same text.
    const QString decomposed = text.size() < count ? text.toString().normalized(QString::NormalizationForm_D) : QString();
    if (decomposed.size() > text.size())
        text = decomposed;
    QVarLengthArray<qsizetype, 16> starts; // of the characters (a pair of surrogates is one)
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()))
            starts.push_back(i);
    }
    const qsizetype chars = qsizetype(starts.size());
    starts.push_back(text.size());
    struct Carrier
    {
        quint32 glyph;
        QPointF at;
        qsizetype from, to; // characters
        bool blank;         // the blank glyph carrying an extra character, drawn nowhere
    };
    QVarLengthArray<Carrier, 16> carriers;
    const int blank = d->blankOf(f);
    const qsizetype extra = std::max<qsizetype>(0, chars - count); // characters beyond one a glyph
    for (qsizetype i = 0, at = 0; i < count; ++i) {
        if (at == chars) {
            // No character left: the glyph reads as its own (an ActualText span around the cluster has its text).
            carriers.push_back({glyphs[i], positions[i], -1, -1, false});
            continue;
        }
        if (i == 0 && extra > 0 && blank < 0) {
            carriers.push_back({glyphs[0], positions[0], 0, 1 + extra, false}); // one code reads as several characters
            at = 1 + extra;
            continue;
        }
        carriers.push_back({glyphs[i], positions[i], at, at + 1, false});
        ++at;
        if (i == 0 && blank >= 0) {
            for (qsizetype e = 0; e < extra; ++e, ++at)
                carriers.push_back({quint32(blank), positions[0], at, at + 1, true});
        }
    }
    end = std::max(end, start);
    // Where each code stands: at its glyph, kept between the code before and the cluster's end.
    QVarLengthArray<double, 16> stands;
    double pen = start;
    for (const Carrier &r : carriers) {
        const double x = r.blank ? positions[0].x() + d->advance(s, glyphs[0]) : r.at.x();
        pen = std::fabs(x - pen) <= kNear ? x : std::clamp(x, pen, std::max(pen, end));
        // No code stands past the cluster's end, where the next one starts (a sign placed a 1/64 point past it).
        pen = std::min(pen, end);
        stands.push_back(pen);
    }
    stands.push_back(std::max(end, pen));
    QVarLengthArray<quint32, 16> codes, shown;
    QVarLengthArray<QPointF, 16> places;
    for (qsizetype c = 0; c < carriers.size(); ++c) {
        const Carrier &r = carriers[c];
        // As wide as the way to the next code; the glyph's own advance where that is as good as the way.
        const double advance = r.blank ? 0.0 : d->advance(s, r.glyph);
        double width = std::max(0.0, stands[c + 1] - stands[c]);
        if (std::fabs(width - advance) <= kNear)
            width = advance;
        const double rise = r.blank ? 0.0 : baseline - r.at.y();
        double shift = r.blank ? 0.0 : r.at.x() - stands[c];
        // A glyph further off than a moved copy can reach (the composite's offset, 16 bits of font units) stands
        // where it is drawn instead.
        if (std::fabs(shift) > 16.0 * s.size)
            shift = 0;
        if (r.from < 0) {
            // A glyph left over keeps its own character, if it has one to read as.
            d->readUnicode(f);
            const int32_t own = f.characterOf(r.glyph);
            codes.push_back(own < 0 ? r.glyph : d->codeFor(s, r.glyph, QString(QChar(char16_t(own))), width, rise, shift));
        } else {
            const qsizetype from = starts[r.from], to = starts[r.to];
            codes.push_back(d->codeFor(s, r.glyph, text.mid(from, to - from), width, rise, shift));
        }
        shown.push_back(r.glyph);
        places.push_back(codes.back() != r.glyph ? QPointF(r.blank ? stands[c] : r.at.x() - shift, baseline) : r.at);
    }
    d->showCodes(s, codes.data(), shown.data(), places.data(), qsizetype(codes.size()));
}

void PdfWriter::beginActualText(const QString &text)
{
    d->page() += "/Span <</ActualText " + pdfTextString(text) + ">> BDC\n";
}

void PdfWriter::endActualText()
{
    d->page() += "EMC\n";
}

void PdfWriter::beginPiece(QPointF origin)
{
    d->recording = true;
    d->pieceOrigin = origin;
    d->pieceFrom = d->page().size();
    d->piecePlaced = d->pieceMoves = false;
    d->pieceX = d->pieceY = 0;
    d->pieceFont = d->textFont;
    d->pieceSize = d->textSize;
    d->pieceSelected = d->pieceNeedsFont = false;
    d->pieceMovable = true;
    d->penKnown = false;
}

std::shared_ptr<const TextPiece> PdfWriter::endPiece()
{
    d->recording = false;
    if (!d->pieceMovable)
        return nullptr;
    auto piece = std::make_shared<TextPiece>();
    piece->writer = d->serial;
    if (d->pieceNeedsFont) {
        piece->startFont = d->pieceFont;
        piece->startSize = d->pieceSize;
    }
    const std::string &o = d->page();
    if (d->piecePlaced) {
        piece->prefix = o.substr(d->pieceFrom, d->piecePlaceAt - d->pieceFrom);
        piece->placed = true;
        piece->first = d->pieceFirst - d->pieceOrigin;
        piece->moves = d->pieceMoves;
        piece->body = o.substr(d->pieceBodyFrom);
    } else {
        piece->prefix = o.substr(d->pieceFrom);
    }
    if (d->pieceSelected) {
        piece->endFont = d->textFont;
        piece->endSize = d->textSize;
    }
    piece->penKnown = d->penKnown;
    piece->pen = QPointF(d->penX, d->penY) - d->pieceOrigin;
    return piece;
}

bool PdfWriter::showPiece(const TextPiece &piece, QPointF origin)
{
    if (piece.writer != d->serial)
        return false;
    if (!piece.startFont.isEmpty())
        d->selectFont(piece.startFont, piece.startSize);
    std::string &o = d->page();
    o += piece.prefix;
    if (piece.placed) {
        // A piece that starts where the last string ended goes on from there, unless it places strings again from
        // its first place (Td goes from where the text matrix was last set).
        const QPointF first = origin + piece.first;
        const bool atPen =
            d->penKnown && std::fabs(first.y() - d->penY) <= 0.0005 && std::fabs(first.x() - d->penX) <= 0.0005;
        if (piece.moves || !atPen) {
            pdfOperands(o, {1, 0, 0, 1, first.x(), d->flip(first.y())});
            o += "Tm ";
        }
        o += piece.body;
    }
    if (!piece.endFont.isEmpty()) {
        d->textFont = piece.endFont;
        d->textSize = piece.endSize;
    }
    d->penKnown = piece.penKnown;
    d->penX = origin.x() + piece.pen.x();
    d->penY = origin.y() + piece.pen.y();
    return true;
}

void PdfWriter::endText()
{
    d->page() += "ET\nQ\n";
}

void PdfWriter::drawImage(const QRectF &rect, const QImage &image)
{
    if (image.isNull())
        return;
    auto found = std::find_if(d->pictures.begin(), d->pictures.end(),
                              [&](const Impl::Picture &p) { return p.key == image.cacheKey(); });
    if (found == d->pictures.end()) {
        d->pictures.push_back({image.cacheKey(), image, "Im" + QByteArray::number(qsizetype(d->pictures.size()) + 1)});
        found = d->pictures.end() - 1;
    }
    std::string &o = d->page();
    o += "q\n";
    pdfOperands(o, {rect.width(), 0, 0, rect.height(), rect.x(), d->flip(rect.bottom())});
    o += "cm /";
    o.append(found->resource.constData(), size_t(found->resource.size()));
    o += " Do\nQ\n";
}

QByteArray PdfWriter::finish()
{
    d->compress(d->pages.size());
    for (QFuture<void> &batch : d->compressing)
        batch.waitForFinished();
    d->compressing.clear();

    size_t total = 0;
    for (const Impl::Page &p : d->pages)
        total += size_t(p.stream.size()) + 200;
    // Objects 1 to 3 are the catalog, the page tree and the shared resources; each page has two after them.
    PdfFile file(firstPageObject + 2 * int(d->pages.size()));
    file.out.reserve(qsizetype(total + 65536));
    file.out += "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
    d->writePages(file);
    const Impl::FaceObjects faces = d->writeFaces(file);
    QByteArray fonts = d->writeSizedFonts(file, faces);
    if (!d->boxes.empty())
        fonts += " /FB " + PdfFile::ref(d->writeBoxFont(file));
    const QByteArray xobjects = d->writeImages(file);
    d->writeResources(file, fonts, xobjects);
    return file.finish();
}

void PdfWriter::Impl::writePages(PdfFile &file)
{
    QByteArray &out = file.out;
    const int pageCount = int(pages.size());
    const QByteArray box =
        "[0 0 " + QByteArray::number(pageSize.width()) + ' ' + QByteArray::number(pageSize.height()) + ']';
    file.object(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    file.object(2);
    out += "<< /Type /Pages /Count " + QByteArray::number(pageCount) + " /Kids [";
    for (int i = 0; i < pageCount; ++i)
        out += (i % 10 == 0 ? "\n" : " ") + PdfFile::ref(firstPageObject + 2 * i);
    out += "\n] >>\nendobj\n";
    for (int i = 0; i < pageCount; ++i) {
        file.object(firstPageObject + 2 * i);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Resources 3 0 R /Contents " +
               PdfFile::ref(firstPageObject + 2 * i + 1) + " >>\nendobj\n";
        file.object(firstPageObject + 2 * i + 1);
        file.stream("/Filter /FlateDecode", pages[size_t(i)].stream);
        pages[size_t(i)].stream = QByteArray();
    }
}

// Per face the program, its descriptor and its ToUnicode map; a face no glyph was shown in is left out.
PdfWriter::Impl::FaceObjects PdfWriter::Impl::writeFaces(PdfFile &file)
{
    FaceObjects objects{std::vector<int>(faces.size(), 0), std::vector<int>(faces.size(), 0)};
    for (size_t i = 0; i < faces.size(); ++i) {
        Face &f = faces[i];
        if (std::find(f.used.begin(), f.used.end(), 1) == f.used.end())
            continue;
        f.name = QByteArray(6, char('A' + i % 26)) + '+' + f.name; // a subset
        const EmbeddedProgram embedded = embeddedProgram(f);
        const QByteArray &program = embedded.program;
        const QByteArray head = sfntTable(program, "head");
        const QByteArray hhea = sfntTable(program, "hhea");
        const double scale = 1000.0 / std::max<int>(1, be16(head, 18));
        const auto scaled = [&](int v) { return QByteArray::number(qRound(v * scale)); };
        const int programObject = file.reserve();
        file.object(programObject);
        file.stream("/Length1 " + QByteArray::number(program.size()) + " /Filter /FlateDecode", embedded.deflated);
        objects.descriptors[i] = file.reserve();
        file.object(objects.descriptors[i]);
        file.out += "<< /Type /FontDescriptor /FontName /" + f.name + " /Flags 4 /FontBBox [" +
                    scaled(bes16(head, 36)) + ' ' + scaled(bes16(head, 38)) + ' ' + scaled(bes16(head, 40)) + ' ' +
                    scaled(bes16(head, 42)) + "] /ItalicAngle 0 /Ascent " + scaled(bes16(hhea, 4)) + " /Descent " +
                    scaled(bes16(hhea, 6)) + " /CapHeight " + scaled(bes16(hhea, 4)) + " /StemV 80 /FontFile2 " +
                    PdfFile::ref(programObject) + " >>\nendobj\n";
        const std::string cmap = toUnicodeMap(f);
        objects.toUnicode[i] = file.reserve();
        file.object(objects.toUnicode[i]);
        file.stream("/Filter /FlateDecode", deflated(cmap.data(), cmap.size(), 6));
    }
    return objects;
}

// The CMap from the used glyphs to the characters the face's character map gives them, and from the codes of
// their own to the text they stand for.
std::string PdfWriter::Impl::toUnicodeMap(Face &f)
{
    readUnicode(f);
    std::vector<std::pair<int, int>> mapped;
    for (int g = 0; g < f.numGlyphs; ++g) {
        if (f.used[size_t(g)] && f.characterOf(quint32(g)) >= 0)
            mapped.emplace_back(g, f.characterOf(quint32(g)));
    }
    for (size_t v = 0; v < f.variantGlyphs.size(); ++v) {
        if (f.variantUsed[v])
            mapped.emplace_back(f.variantBase + int(v), -1 - int(v));
    }
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t at = 0; at < mapped.size(); at += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - at);
        pdfInt(cmap, static_cast<long long>(n));
        cmap += " beginbfchar\n";
        for (size_t k = at; k < at + n; ++k) {
            cmap += '<';
            pdfHex4(cmap, unsigned(mapped[k].first));
            cmap += "> <";
            if (mapped[k].second >= 0) {
                pdfHex4(cmap, unsigned(mapped[k].second));
            } else {
                // A code of its own: the text it stands for, in UTF-16.
                for (const QChar c : f.variantTexts[size_t(-1 - mapped[k].second)])
                    pdfHex4(cmap, c.unicode());
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// Per size in use the Type 0 font and its CIDFont; returns their entries of the resources' font dictionary.
QByteArray PdfWriter::Impl::writeSizedFonts(PdfFile &file, const FaceObjects &faceObjects)
{
    QByteArray fonts;
    for (Sized &s : sizes) {
        const Face &f = faces[size_t(s.face)];
        if (std::find(s.used.begin(), s.used.end(), 1) == s.used.end() &&
            std::find(s.variantUsed.begin(), s.variantUsed.end(), 1) == s.variantUsed.end())
            continue;
        const int type0 = file.reserve(), cid = file.reserve();
        fonts += " /" + s.resource + ' ' + PdfFile::ref(type0);
        file.object(type0);
        file.out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + f.name +
                    " /Encoding /Identity-H /DescendantFonts [" + PdfFile::ref(cid) + "] /ToUnicode " +
                    PdfFile::ref(faceObjects.toUnicode[size_t(s.face)]) + " >>\nendobj\n";
        file.object(cid);
        file.out += "<< /Type /Font /Subtype " + QByteArray("/CIDFontType2") + " /BaseFont /" + f.name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                    PdfFile::ref(faceObjects.descriptors[size_t(s.face)]) + " /DW 0 /W [" +
                    QByteArray::fromStdString(widthsOf(s)) + "] /CIDToGIDMap /Identity >>\nendobj\n";
    }
    return fonts;
}

// The CIDFont's W array: the used codes' widths (their glyphs'), a run of consecutive codes after its first code.
std::string PdfWriter::Impl::widthsOf(Sized &s)
{
    const Face &f = faces[size_t(s.face)];
    std::string widths;
    int previous = -2;
    const auto add = [&](int code, int glyph, double em) {
        if (code != previous + 1) {
            if (!widths.empty())
                widths += "] ";
            pdfInt(widths, code);
            widths += " [";
        } else {
            widths += ' ';
        }
        pdfNumber(widths, glyph >= 0 ? advance(s, quint32(glyph)) * 1000.0 / s.size : em);
        previous = code;
    };
    for (int g = 0; g < f.numGlyphs; ++g) {
        if (s.used[size_t(g)])
            add(g, g, 0);
    }
    for (size_t v = 0; v < s.variantUsed.size(); ++v) {
        if (s.variantUsed[v])
            add(f.variantBase + int(v), -1, f.variantWidths[v]);
    }
    widths += ']';
    return widths;
}

// The missing-glyph boxes, in glyph space (1000 units an em, y up): for the stand-in font a filled square as
// Qt's box font draws it on a QPdfWriter, (em - 3) points across, its top an em above the baseline; for a face's
// missing glyph a filled bar across its advance (a side bearing of a tenth each side, at least a fifth of an em
// wide) from the baseline to the height of a capital. Readers guess a Type 3 font's size from its "m" (taking
// 0.6 em as its width): an empty "m" of that width after the boxes makes poppler place the extracted characters
// in the boxes' line. Returns the font's object.
int PdfWriter::Impl::writeBoxFont(PdfFile &file)
{
    QByteArray procs, names, widths;
    const auto glyph = [&](const QByteArray &name, const std::string &program, int width) {
        const int proc = file.reserve();
        file.object(proc);
        file.stream("", QByteArray::fromStdString(program));
        procs += " /" + name + ' ' + PdfFile::ref(proc);
        names += " /" + name;
        widths += ' ' + QByteArray::number(width);
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const double em = boxes[i].em;
        std::string program;
        int width = 1000;
        if (boxes[i].advance < 0) {
            const double side = std::max(0.0, em - 3.0) * 1000.0 / em;
            program = "1000 0 0 ";
            pdfOperands(program, {1000.0 - side, side, 1000});
            program += "d1\n0 ";
            pdfOperands(program, {1000.0 - side, side, side});
        } else {
            const double advance = boxes[i].advance * 1000.0 / em;
            const double wide = std::max(advance * 0.8, 200.0);
            const double left = (advance - wide) / 2.0;
            width = int(std::lround(advance));
            pdfOperands(program, {double(width), 0, left, 0, left + wide, 700});
            program += "d1\n";
            pdfOperands(program, {left, 0, wide, 700});
        }
        program += "re f\n";
        glyph("b" + QByteArray::number(qsizetype(i) + 1), program, width);
    }
    glyph("m", "600 0 d0\n", 600);
    const int descriptor = file.reserve();
    file.object(descriptor);
    file.out += "<< /Type /FontDescriptor /FontName /MissingGlyph /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                " /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 >>\nendobj\n";
    const int font = file.reserve();
    file.object(font);
    file.out += "<< /Type /Font /Subtype /Type3 /FontBBox [-100 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
                " /FontDescriptor " +
                PdfFile::ref(descriptor) + " /CharProcs <<" + procs +
                " >> /Encoding << /Type /Encoding /Differences [1" + names + "] >> /FirstChar 1 /LastChar " +
                QByteArray::number(qsizetype(boxes.size()) + 1) + " /Widths [" + widths +
                " ] /Resources << >> >>\nendobj\n";
    return font;
}

// Each picture as an RGB image, with a soft mask of its alpha when it has one; returns their entries of the
// resources' XObject dictionary.
QByteArray PdfWriter::Impl::writeImages(PdfFile &file)
{
    QByteArray xobjects;
    for (const Picture &p : pictures) {
        const QImage rgb = p.image.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
        const QByteArray size = " /Width " + QByteArray::number(rgb.width()) + " /Height " +
                                QByteArray::number(rgb.height()) + " /BitsPerComponent 8 /Interpolate true";
        int mask = 0;
        if (p.image.hasAlphaChannel()) {
            const QByteArray values = alphaOf(p.image);
            mask = file.reserve();
            file.object(mask);
            file.stream("/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size + " /Filter /FlateDecode",
                        deflated(values.constData(), size_t(values.size()), 6));
        }
        const int image = file.reserve();
        file.object(image);
        file.stream("/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size +
                        (mask ? " /SMask " + PdfFile::ref(mask) : QByteArray()) + " /Filter /FlateDecode",
                    deflated(pixels.constData(), size_t(pixels.size()), 6));
        xobjects += " /" + p.resource + ' ' + PdfFile::ref(image);
    }
    return xobjects;
}

QByteArray PdfWriter::Impl::alphaOf(const QImage &image)
{
    const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray values;
    values.reserve(qsizetype(alpha.width()) * alpha.height());
    for (int y = 0; y < alpha.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        for (int x = 0; x < alpha.width(); ++x)
            values.append(char(qAlpha(line[x])));
    }
    return values;
}

// Object 3, the resources every page shares: the fonts, the images and the alpha graphics states.
void PdfWriter::Impl::writeResources(PdfFile &file, const QByteArray &fonts, const QByteArray &xobjects) const
{
    QByteArray &out = file.out;
    file.object(3);
    out += "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!fonts.isEmpty())
        out += " /Font <<" + fonts + " >>";
    if (!xobjects.isEmpty())
        out += " /XObject <<" + xobjects + " >>";
    if (!alphas.empty()) {
        out += " /ExtGState <<";
        for (const int a : alphas) {
            const QByteArray value = QByteArray::number(a / 255.0, 'f', 3);
            out += " /A" + QByteArray::number(a) + " << /ca " + value + " /CA " + value + " >>";
        }
        out += " >>";
    }
    out += " >>\nendobj\n";
}

} // namespace printing
