/*
 * Builds TrueType files in memory from a face's tables or from its glyph paths. Both builders
 * collect finished tables in a map keyed by tag and hand it to sfntFile, which lays out the
 * directory, pads the tables and computes the checksums. trueTypeSubset copies glyph data as it
 * stands and keeps the face's glyph numbers, while outlineFont redraws each used glyph through
 * trueTypeGlyph and quadratics. In both, loca gets one offset per glyph, taken before its data is
 * appended, and a last one for the end, so a glyph without data has two equal offsets. Values are
 * big-endian, and the be readers give zero past the end of the data.
 */
#include "core/printing/pdf_fonts.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

namespace printing::fontprogram {

uint16_t be16(const QByteArray &b, qsizetype at)
{
    // A read that would cross the end gives 0 instead of failing, so a missing or cut-off table
    // reads as zeros. There is no check for a negative offset.
    return at + 2 <= b.size() ? uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])) : 0;
}
int16_t bes16(const QByteArray &b, qsizetype at)
{
    return int16_t(be16(b, at));
}
uint32_t be32(const QByteArray &b, qsizetype at)
{
    return (uint32_t(be16(b, at)) << 16) | be16(b, at + 2);
}
namespace {

void put16(QByteArray &b, qsizetype at, uint16_t v)
{
    // Unlike be16 there is no bounds check: the two bytes must already exist, so callers size the
    // table first.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void put32(QByteArray &b, qsizetype at, uint32_t v)
{
    put16(b, at, uint16_t(v >> 16));
    put16(b, at + 2, uint16_t(v));
}
void append32(QByteArray &b, uint32_t v)
{
    const char s[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    b.append(s, 4);
}

uint32_t sfntChecksum(const QByteArray &data)
{
    uint32_t sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        // A last word of fewer than four bytes is filled with zeros on the right, and the sum
        // wraps at 32 bits. The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? uint8_t(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// An sfnt file of the given tables (sorted by tag), with checksums and the head table's adjustment.
QByteArray sfntFile(uint32_t version, std::map<QByteArray, QByteArray> tables)
{
    // The directory header holds the largest power of two not above the table count, for a binary
    // search. Ten tables give power 8 and log2 3, written as 128, 3 and a remaining range of 160 -
    // 128 = 32.
    const auto n = uint16_t(tables.size());
    uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    // The adjustment field has to be zero while the checksums are taken, both head's own and the
    // whole file's; a value copied from the face would spoil them.
    if (auto head = tables.find("head"); head != tables.end() && head->second.size() >= 12)
        put32(head->second, 8, 0);
    QByteArray out;
    append32(out, version);
    out.append(char(n >> 8)).append(char(n));
    out.append(char((power * 16) >> 8)).append(char(power * 16));
    out.append(char(log2 >> 8)).append(char(log2));
    const uint16_t range = uint16_t(n * 16 - power * 16);
    out.append(char(range >> 8)).append(char(range));
    // Table data starts right after the 12-byte header and the 16-byte records: seven tables put
    // the first at 124.
    uint32_t offset = 12 + 16 * uint32_t(n);
    qsizetype headAt = -1;
    for (const auto &[tag, data] : tables) {
        out.append(tag);
        append32(out, sfntChecksum(data));
        append32(out, offset);
        append32(out, uint32_t(data.size()));
        if (tag == "head")
            headAt = offset;
        // The record keeps the true length, but the next table starts at a multiple of four: 54
        // bytes of head take up 56. The loop below must walk the same order and pad the same way,
        // or these offsets point to the wrong data.
        offset += (uint32_t(data.size()) + 3) & ~3u;
    }
    for (const auto &[tag, data] : tables) {
        out.append(data);
        out.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    // This comes last, when every other byte is final. With the field filled in, the whole file
    // sums to 0xB1B0AFBA.
    if (headAt >= 0)
        put32(out, headAt + 8, 0xB1B0AFBAu - sfntChecksum(out));
    return out;
}

// A cubic Bézier as quadratic ones within half a font unit: each half split again until one quadratic is close
// enough (its distance from the cubic is at most |p3 - 3·c2 + 3·c1 - p0|·√3/36).
void quadratics(QPointF p0, QPointF c1, QPointF c2, QPointF p3, std::vector<std::pair<QPointF, bool>> &points,
                int depth = 0)
{
    // Each halving divides this difference by eight, so few splits are needed: a length of 80
    // gives an error of 3.85 and is split, its halves have 10 and 0.48 and are accepted. The depth
    // limit caps one curve at 256 quadratics.
    const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
    if (depth >= 8 || std::hypot(d.x(), d.y()) * 0.0481125 <= 0.5) {
        // Adds an off-curve control point and the on-curve end. The start is not added, because
        // the caller's contour already ends with it.
        points.emplace_back((3 * (c1 + c2) - p0 - p3) / 4, false);
        points.emplace_back(p3, true);
        return;
    }
    // Halves the cubic by repeated midpoints (de Casteljau); mid lies on the curve and ends the
    // first half and starts the second.
    const QPointF ab = (p0 + c1) / 2, bc = (c1 + c2) / 2, cd = (c2 + p3) / 2;
    const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
    quadratics(p0, ab, abc, mid, points, depth + 1);
    quadratics(mid, bcd, cd, p3, points, depth + 1);
}

// The bounds mean something only when contours is above zero; a glyph without outline leaves
// everything at 0.
struct GlyphBox
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int points = 0, contours = 0;
};

// A glyph's path (font units, y down) as a simple TrueType glyph (y up); empty for a glyph without outline.
QByteArray trueTypeGlyph(const QPainterPath &path, GlyphBox &box)
{
    // Each point carries whether it lies on the curve (true) or is a quadratic's control point
    // (false).
    std::vector<std::vector<std::pair<QPointF, bool>>> contours;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, -e.y);
        if (e.isMoveTo()) {
            contours.emplace_back();
            contours.back().emplace_back(p, true);
        } else if (e.isLineTo() && !contours.empty()) {
            contours.back().emplace_back(p, true);
        } else if (e.isCurveTo() && !contours.empty() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            // Qt stores a cubic as three elements: the first control point, then the second and
            // the end, which are skipped afterwards. The curve starts at the last point of the
            // contour so far, kept in `at`.
            quadratics(at, p, QPointF(c2.x, -c2.y), QPointF(end.x, -end.y), contours.back());
            i += 2;
        }
        if (!contours.empty())
            at = contours.back().back().first;
    }
    QByteArray flags, xs, ys, ends;
    // The last position and the point count run on across contours, since the format stores each
    // point relative to the one before it in the whole glyph.
    int count = 0, kept = 0, lastX = 0, lastY = 0;
    bool first = true;
    for (auto &contour : contours) {
        // A closed contour's last point repeats its first: TrueType closes contours itself.
        if (contour.size() > 1 && contour.back().second && contour.back().first == contour.front().first)
            contour.pop_back();
        // Fewer than three points enclose no area. Dropping the contour before anything is written
        // leaves the counts and the last position right for the next one.
        if (contour.size() < 3)
            continue;
        for (const auto &[p, on] : contour) {
            const int x = qRound(p.x()), y = qRound(p.y());
            if (first) {
                box.xMin = box.xMax = x;
                box.yMin = box.yMax = y;
                first = false;
            }
            box.xMin = std::min(box.xMin, x);
            box.xMax = std::max(box.xMax, x);
            box.yMin = std::min(box.yMin, y);
            box.yMax = std::max(box.yMax, y);
            // Only the on-curve bit is set, so each coordinate is a full 16-bit difference and no
            // flag is repeated.
            flags.append(char(on ? 1 : 0));
            // The differences are taken between rounded positions, so rounding errors do not add
            // up along the contour. Going from 100 to 98 writes -2 as FF FE.
            xs.append(char((x - lastX) >> 8)).append(char(x - lastX));
            ys.append(char((y - lastY) >> 8)).append(char(y - lastY));
            lastX = x;
            lastY = y;
            ++count;
        }
        // The index of the contour's last point, counted over the whole glyph: contours of four
        // and three points write 3 and 6.
        ends.append(char((count - 1) >> 8)).append(char(count - 1));
        ++kept;
    }
    box.points = count;
    box.contours = kept;
    if (kept == 0)
        return {};
    QByteArray glyph(10, '\0');
    put16(glyph, 0, uint16_t(kept));
    put16(glyph, 2, uint16_t(box.xMin));
    put16(glyph, 4, uint16_t(box.yMin));
    put16(glyph, 6, uint16_t(box.xMax));
    put16(glyph, 8, uint16_t(box.yMax));
    glyph += ends;
    glyph.append(2, '\0'); // no instructions
    glyph += flags + xs + ys;
    // Keeps the next glyph's offset a multiple of four.
    glyph.append((4 - glyph.size() % 4) % 4, '\0');
    return glyph;
}

} // namespace

// Unused glyphs become empty entries instead of being removed, so the part numbers inside
// composite glyphs stay valid without rewriting. `used` must not be empty, as glyph 0 is marked
// without a check.
QByteArray trueTypeSubset(const QRawFont &face, const std::vector<uint8_t> &used, const std::vector<GlyphCopy> &copies)
{
    const int numGlyphs = int(used.size());
    std::map<QByteArray, QByteArray> tables;
    const auto take = [&](const char *tag) {
        const QByteArray t = face.fontTable(tag);
        if (!t.isEmpty())
            tables.emplace(QByteArray(tag), t);
    };
    // The hinting tables (cvt, fpgm, prep) come along because the glyph data is copied with its
    // instructions. glyf and loca are left out here and added once rebuilt.
    for (const char *tag : {"OS/2", "head", "hhea", "hmtx", "maxp", "name", "cvt ", "fpgm", "prep"})
        take(tag);
    const QByteArray glyf = face.fontTable("glyf");
    const QByteArray loca = face.fontTable("loca");
    const bool longOffsets = bes16(tables["head"], 50) != 0;
    const auto offset = [&](int g) -> uint32_t {
        // A short loca stores half the byte offset: an entry of 300 means byte 600.
        return longOffsets ? be32(loca, qsizetype(g) * 4) : uint32_t(be16(loca, qsizetype(g) * 2)) * 2;
    };
    std::vector<uint8_t> keep = used;
    keep[0] = 1;
    for (const GlyphCopy &copy : copies) {
        // A moved copy refers to its source glyph by number, and a plain copy of a composite to
        // the same parts, so the source has to go through the search for parts below.
        if (copy.used && copy.glyph < keep.size())
            keep[copy.glyph] = 1;
    }
    // Composite glyphs name their parts: keep those too (parts may be composite themselves).
    std::vector<int> pending;
    for (int g = 0; g < numGlyphs; ++g) {
        if (keep[size_t(g)])
            pending.push_back(g);
    }
    while (!pending.empty()) {
        const int g = pending.back();
        pending.pop_back();
        const uint32_t start = offset(g), end = offset(g + 1);
        // Skips glyphs that are empty, reach past glyf or are simple; a negative contour count
        // marks a composite. The parts begin after the 10-byte header.
        if (end <= start + 10 || end > uint32_t(glyf.size()) || bes16(glyf, start) >= 0)
            continue;
        qsizetype at = start + 10;
        for (;;) {
            const uint16_t flags = be16(glyf, at);
            const uint16_t part = be16(glyf, at + 2);
            // Marking a part before queuing it lets each glyph in only once, so composites that
            // refer to each other cannot loop.
            if (part < keep.size() && !keep[part]) {
                keep[part] = 1;
                pending.push_back(part);
            }
            // Steps over the part's flags and number, its two offsets (words or bytes), then its
            // scale of one, two or four values. Flags 0x0021 mean word offsets, no scale and
            // another part to follow, 8 bytes on.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020) || at >= qsizetype(end))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    for (int g = 0; g < numGlyphs; ++g) {
        append32(newLoca, uint32_t(newGlyf.size()));
        if (!keep[size_t(g)])
            continue;
        const uint32_t start = offset(g), end = offset(g + 1);
        if (end > start && end <= uint32_t(glyf.size())) {
            newGlyf.append(glyf.constData() + start, qsizetype(end - start));
            newGlyf.append(QByteArray((4 - newGlyf.size() % 4) % 4, '\0'));
        }
    }
    if (!copies.empty()) {
        // Each copy is its glyph's data again (a composite one names the same parts); the metrics are written out
        // in full, a copy's with its own advance.
        const QByteArray &hmtx = tables["hmtx"];
        // Only the first longMetrics glyphs have an advance of their own; later ones share the
        // last advance and store just a bearing. With 3 such entries, glyph 5 takes its advance
        // from byte 8 and its bearing from byte 12 + 2 * 2 = 16.
        const int longMetrics = std::max(1, int(be16(tables["hhea"], 34)));
        const auto advanceOf = [&](int g) { return be16(hmtx, qsizetype(std::min(g, longMetrics - 1)) * 4); };
        const auto bearingOf = [&](int g) {
            return g < longMetrics ? be16(hmtx, qsizetype(g) * 4 + 2)
                                   : be16(hmtx, qsizetype(longMetrics) * 4 + qsizetype(g - longMetrics) * 2);
        };
        const double upem = std::max<int>(16, be16(tables["head"], 18));
        // Built apart from the table, because the lambdas above still read the face's hmtx until
        // it is replaced below.
        QByteArray metrics;
        uint16_t widest = 0;
        const auto metric = [&](uint16_t advance, uint16_t bearing) {
            metrics.append(char(advance >> 8)).append(char(advance)).append(char(bearing >> 8)).append(char(bearing));
            widest = std::max(widest, advance);
        };
        for (int g = 0; g < numGlyphs; ++g)
            metric(advanceOf(g), bearingOf(g));
        bool risen = false;
        for (const GlyphCopy &copy : copies) {
            append32(newLoca, uint32_t(newGlyf.size()));
            const int g = int(copy.glyph);
            // A copy that is unused or has no outline gets no data, but still its loca entry and
            // metrics, so the copies after it keep their numbers.
            if (copy.used && g < numGlyphs && offset(g + 1) > offset(g) + 10 && offset(g + 1) <= uint32_t(glyf.size())) {
                // From 1/1000 em to font units: a rise of 300 at 2048 units per em is 614. A move
                // that rounds to zero both ways is treated as none.
                const int rise = int(std::lround(copy.rise * upem / 1000.0));
                const int shift = int(std::lround(copy.shift * upem / 1000.0));
                if (rise == 0 && shift == 0) {
                    newGlyf.append(glyf.constData() + offset(g), qsizetype(offset(g + 1) - offset(g)));
                } else {
                    // A moved copy is a composite of the glyph alone, moved by the shift and the rise.
                    QByteArray composite(20, '\0');
                    // A contour count of -1 marks a composite. The header takes 10 bytes and the
                    // one part 8; the other two are padding.
                    put16(composite, 0, 0xFFFF);
                    // The bounds are the source glyph's, moved as the outline is, with x by the
                    // shift and y by the rise.
                    put16(composite, 2, uint16_t(bes16(glyf, offset(g) + 2) + shift));
                    put16(composite, 4, uint16_t(bes16(glyf, offset(g) + 4) + rise));
                    put16(composite, 6, uint16_t(bes16(glyf, offset(g) + 6) + shift));
                    put16(composite, 8, uint16_t(bes16(glyf, offset(g) + 8) + rise));
                    put16(composite, 10, 0x0003); // two words of offsets, as x and y
                    put16(composite, 12, uint16_t(g));
                    put16(composite, 14, uint16_t(shift));
                    put16(composite, 16, uint16_t(rise));
                    newGlyf.append(composite);
                    risen = true;
                }
                newGlyf.append(QByteArray((4 - newGlyf.size() % 4) % 4, '\0'));
            }
            // The left bearing moves with the shift, to match the moved outline. A negative
            // advance is written as 0.
            metric(uint16_t(std::max(0L, std::lround(copy.advance * upem / 1000.0))),
                   g < numGlyphs ? uint16_t(bearingOf(g) + std::lround(copy.shift * upem / 1000.0)) : 0);
        }
        const int total = numGlyphs + int(copies.size());
        tables["hmtx"] = metrics;
        // Every glyph now has a full entry in hmtx, so the number of long metrics has to equal the
        // glyph count; the old number would make readers misread the table.
        put16(tables["hhea"], 34, uint16_t(total));
        put16(tables["hhea"], 10, widest);
        put16(tables["maxp"], 4, uint16_t(total));
        if (QByteArray &maxp = tables["maxp"]; risen && maxp.size() >= 32) {
            // A moved copy has one part and wraps a glyph that may itself be composite, so the
            // nesting depth grows by one level.
            put16(maxp, 28, std::max<uint16_t>(be16(maxp, 28), 1));
            put16(maxp, 30, uint16_t(be16(maxp, 30) + 1));
        }
    }
    append32(newLoca, uint32_t(newGlyf.size()));
    // The new loca has 32-bit offsets whatever the face used, and head has to say so.
    put16(tables["head"], 50, 1);
    tables.emplace("glyf", newGlyf);
    tables.emplace("loca", newLoca);
    return sfntFile(0x00010000, std::move(tables));
}

QByteArray outlineFont(const QRawFont &face, const std::vector<uint8_t> &used, int firstCopy,
                       const std::vector<GlyphCopy> &copies)
{
    const int numGlyphs = int(used.size());
    // Without copies the font ends at the last used glyph: used glyphs 3 and 40 make 41 glyphs.
    // With firstCopy 100 and two copies there are 102, and the unused numbers between stay empty.
    int last = 0;
    for (int g = 0; g < numGlyphs; ++g) {
        if (used[size_t(g)])
            last = g;
    }
    const int count = copies.empty() ? last + 1 : firstCopy + int(copies.size());
    const int upem = std::max(16, face.unitsPerEm() > 0 ? qRound(face.unitsPerEm()) : 1000);
    QRawFont units = face;
    // At a pixel size equal to the units per em, Qt's paths and advances come out in font units
    // and need no scaling.
    units.setPixelSize(upem);
    QByteArray glyf, loca, hmtx;
    GlyphBox all;
    bool any = false;
    int maxPoints = 0, maxContours = 0, widest = 0, minLeft = 0, minRight = 0, maxExtent = 0;
    for (int g = 0; g < count; ++g) {
        append32(loca, uint32_t(glyf.size()));
        GlyphBox box;
        // A glyph of the face, or from firstCopy on a copy of one with an advance of its own.
        const GlyphCopy *copy = g >= firstCopy && size_t(g - firstCopy) < copies.size() ? &copies[size_t(g - firstCopy)]
                                                                                       : nullptr;
        const bool drawn = copy ? copy->used : g < numGlyphs && used[size_t(g)];
        quint32 index = copy ? copy->glyph : quint32(g);
        // The rise is negated because the path's y points down; trueTypeGlyph turns it over, so a
        // rise of 200 ends up 200 above.
        if (drawn)
            glyf += trueTypeGlyph(copy && (copy->rise != 0 || copy->shift != 0)
                                      ? units.pathForGlyph(index).translated(copy->shift * upem / 1000.0,
                                                                             -copy->rise * upem / 1000.0)
                                      : units.pathForGlyph(index),
                                  box);
        QPointF advance;
        // The face gives the advance of its own glyphs, a copy brings its own, and a glyph that is
        // not drawn keeps 0.
        if (drawn && !copy)
            units.advancesForGlyphIndexes(&index, &advance, 1);
        else if (drawn)
            advance.setX(copy->advance * upem / 1000.0);
        const int width = std::max(0, qRound(advance.x()));
        hmtx.append(char(width >> 8)).append(char(width));
        hmtx.append(char(box.xMin >> 8)).append(char(box.xMin));
        widest = std::max(widest, width);
        // Glyphs without outline stay out of the font's bounds and bearings: their all-zero box
        // would pull the extremes towards the origin.
        if (box.contours > 0) {
            all = any ? GlyphBox{std::min(all.xMin, box.xMin), std::min(all.yMin, box.yMin),
                                 std::max(all.xMax, box.xMax), std::max(all.yMax, box.yMax)}
                      : box;
            minLeft = any ? std::min(minLeft, box.xMin) : box.xMin;
            minRight = any ? std::min(minRight, width - box.xMax) : width - box.xMax;
            maxExtent = std::max(maxExtent, box.xMax);
            any = true;
        }
        maxPoints = std::max(maxPoints, box.points);
        maxContours = std::max(maxContours, box.contours);
    }
    append32(loca, uint32_t(glyf.size()));

    // The adjustment at byte 8 stays zero until sfntFile fills it in.
    QByteArray head(54, '\0');
    put32(head, 0, 0x00010000);
    put32(head, 4, 0x00010000);
    put32(head, 12, 0x5F0F3CF5);
    put16(head, 16, 0x000B);
    put16(head, 18, uint16_t(upem));
    put16(head, 36, uint16_t(all.xMin));
    put16(head, 38, uint16_t(all.yMin));
    put16(head, 40, uint16_t(all.xMax));
    put16(head, 42, uint16_t(all.yMax));
    put16(head, 46, 8);
    put16(head, 48, 2);
    put16(head, 50, 1); // long offsets in loca
    QByteArray hhea(36, '\0');
    put32(hhea, 0, 0x00010000);
    put16(hhea, 4, uint16_t(qRound(units.ascent())));
    // Qt gives the descent as a positive distance, while hhea wants it negative below the
    // baseline.
    put16(hhea, 6, uint16_t(-qRound(units.descent())));
    put16(hhea, 10, uint16_t(widest));
    put16(hhea, 12, uint16_t(minLeft));
    put16(hhea, 14, uint16_t(minRight));
    put16(hhea, 16, uint16_t(maxExtent));
    put16(hhea, 18, 1);
    put16(hhea, 34, uint16_t(count));
    QByteArray maxp(32, '\0');
    put32(maxp, 0, 0x00010000);
    put16(maxp, 4, uint16_t(count));
    // All glyphs here are simple, so the limits for composite glyphs stay zero.
    put16(maxp, 6, uint16_t(maxPoints));
    put16(maxp, 8, uint16_t(maxContours));
    put16(maxp, 14, 2);
    QByteArray post(32, '\0');
    put32(post, 0, 0x00030000);
    std::map<QByteArray, QByteArray> tables{{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx},
                                            {"loca", loca}, {"glyf", glyf}, {"post", post}};
    return sfntFile(0x00010000, std::move(tables));
}

QByteArray sfntTable(const QByteArray &file, const char *tag)
{
    // A file too short for its header reads as having no tables.
    const int n = be16(file, 4);
    for (int i = 0; i < n; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        // The tag has to be all four characters, spaces included, as in "cvt ". The first match
        // wins, and data said to run past the end of the file is cut there.
        if (file.mid(record, 4) == tag)
            return file.mid(be32(file, record + 8), be32(file, record + 12));
    }
    return {};
}


} // namespace printing::fontprogram
