#include "core/printing/flow_layout.h"

#include "core/printing/flow_canvas.h"
#include "core/printing/line_shaper.h"
#include "core/printing/pdf_writer.h"
#include "core/theme/app_theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

namespace printing {

namespace {

// The fonts and line shapers of the document being written, made once for each text style it uses; measuring
// outside a document makes them anew.
struct DocumentText
{
    using Key = std::tuple<double, bool, bool, double>; // size, bold, italic, letter spacing
    static Key keyOf(const TextStyle &style) { return {style.size, style.bold, style.italic, style.letterSpacing}; }
    std::map<Key, QFont> fonts;
    std::map<Key, std::shared_ptr<LineShaper>> shapers;
};
thread_local DocumentText *t_document = nullptr;

QFont _newFont(const TextStyle &style, const QPaintDevice *device)
{
    QFont base;
    base.setFamilies(fontFamilies());
    base.setStyleHint(QFont::Helvetica, QFont::PreferOutline);
    base.setHintingPreference(QFont::PreferNoHinting);
    base.setPointSizeF(style.size);
    base.setBold(style.bold);
    base.setItalic(style.italic);
    if (style.letterSpacing != 0)
        base.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return device ? QFont(base, device) : base;
}

std::shared_ptr<LineShaper> _shaperFor(const TextStyle &style, const QPaintDevice *device)
{
    if (!t_document || device != measuringDevice())
        return std::make_shared<LineShaper>(fontFor(style, device));
    std::shared_ptr<LineShaper> &shaper = t_document->shapers[DocumentText::keyOf(style)];
    if (!shaper)
        shaper = std::make_shared<LineShaper>(fontFor(style, device));
    return shaper;
}

} // namespace

LineShaper *documentShaper(const TextStyle &style, const QPaintDevice *device)
{
    return t_document && device == measuringDevice() ? _shaperFor(style, device).get() : nullptr;
}

// A table: every cell measured once per width, then painted a run of rows at a time (the header, then the rows
// that fit on a page), so the document can break it between rows. A cell of one line of plain characters (most
// cells of a long table: dates, amounts, names) is measured and drawn from its characters' glyphs, and all such
// cells of a run go to the painter as one glyph run per font. Any other cell of one line (a character of the second
// font, an Indian script) is measured and drawn word by word, each word shaped and written once per document (a
// text that does not split into words, whole), on the baseline of the row's plain lines. A cell of several lines or
// wider than its column is a text block laid out by QTextLayout, as every cell once was, its lines one even step
// apart about that same baseline.
class TableBlock final : public Block
{
public:
    explicit TableBlock(Table content) : m_table(std::move(content)) {}

    struct Measured
    {
        std::vector<double> widths;
        double headerHeight = 0;
        std::vector<double> rowHeights;
        // Per cell, the header's first and then the rows' row by row: the width of its line in 1/64 point when
        // it is drawn from glyphs, else LineShaper::notPlain; whether it is a shaped line (not plain), and its height.
        std::vector<int64_t> lines;
        std::vector<uint8_t> shaped;
        std::vector<double> shapedHeights;
        std::shared_ptr<LineShaper> headerShaper;
        std::shared_ptr<LineShaper> cellShaper;
    };

    Measured measure(const QPaintDevice *device, double width) const
    {
        Measured m = _measureLines(device);
        m.widths = _columnWidths(device, width, m);
        const size_t n = m_table.columns.size();
        m.headerHeight = std::max(m_table.style.minHeaderHeight, _rowHeight(device, m, 0, m.widths));
        m.rowHeights.reserve(m_table.rows.size());
        for (size_t r = 0; r < m_table.rows.size(); ++r)
            m.rowHeights.push_back(std::max(m_table.style.minRowHeight, _rowHeight(device, m, (r + 1) * n, m.widths)));
        return m;
    }

    double naturalWidth(const QPaintDevice *device) const override
    {
        const Measured m = _measureLines(device);
        double sum = 0;
        for (size_t c = 0; c < m_table.columns.size(); ++c)
            sum += _naturalColumnWidth(device, m, c);
        return sum;
    }
    double height(const QPaintDevice *device, double width) const override
    {
        const Measured m = measure(device, width);
        return m.headerHeight + std::accumulate(m.rowHeights.begin(), m.rowHeights.end(), 0.0);
    }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        paintRun(canvas, device, measure(device, width), 0, rowCount(), topLeft);
    }

    size_t rowCount() const { return m_table.rows.size(); }

    // The header at `at` and the rows [first, last) under it.
    void paintRun(Canvas &canvas, const QPaintDevice *device, const Measured &m, size_t first, size_t last,
                  QPointF at) const
    {
        const TableStyle &s = m_table.style;
        const size_t n = m_table.columns.size();
        const double total = std::accumulate(m.widths.begin(), m.widths.end(), 0.0);
        std::vector<double> tops{at.y(), at.y() + m.headerHeight};
        for (size_t r = first; r < last; ++r)
            tops.push_back(tops.back() + m.rowHeights[r]);

        if (s.headerFill.alpha() > 0)
            canvas.fillRect(QRectF(at, QSizeF(total, m.headerHeight)), s.headerFill);
        if (s.stripe.alpha() > 0) {
            for (size_t r = first; r < last; ++r) {
                if (r % 2 == 1)
                    canvas.fillRect(QRectF(at.x(), tops[r - first + 1], total, m.rowHeights[r]), s.stripe);
            }
        }

        GlyphBatch header{canvas, m.headerShaper->rawFont(), s.header.color};
        for (size_t c = 0; c < n; ++c)
            _placeCell(canvas, device, m, c, m_table.columns[c].header, true, QPointF(at.x(), tops[0]), m.headerHeight,
                       header);
        header.end();
        GlyphBatch cells{canvas, m.cellShaper->rawFont(), s.cell.color};
        for (size_t r = first; r < last; ++r) {
            const std::vector<TableCell> &row = m_table.rows[r];
            for (size_t c = 0; c < n; ++c)
                _placeCell(canvas, device, m, (r + 1) * n + c, c < row.size() ? row[c] : TableCell{}, false,
                           QPointF(at.x(), tops[r - first + 1]), m.rowHeights[r], cells);
        }
        cells.end();

        // The lines around every cell, as one path: each column's edges down the run, each row's edges across.
        if (s.borderWidth > 0) {
            QList<QLineF> lines;
            double x = at.x();
            for (size_t c = 0; c <= n; ++c) {
                lines.append(QLineF(x, tops.front(), x, tops.back()));
                if (c < n)
                    x += m.widths[c];
            }
            for (const double y : tops)
                lines.append(QLineF(at.x(), y, at.x() + total, y));
            QPen pen(s.border, s.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setCapStyle(Qt::SquareCap); // the corners closed as a rectangle's mitred corners are
            canvas.drawLines(lines, pen);
        }
    }

private:
    // The text of a run's cells in one text object, row by row and each row's cells in column order, so that a
    // reader taking text in the order it is written reads each row whole: the glyphs of consecutive plain cells are
    // shown together, a shaped cell's clusters between them; a cell laid out by QTextLayout ends the text object.
    struct GlyphBatch
    {
        GlyphBatch(Canvas &c, const QRawFont &f, const QColor &textColor)
            : canvas(c), font(f), color(textColor), visible(textColor.alpha() > 0)
        {
        }

        Canvas &canvas;
        QRawFont font;
        QColor color;
        bool visible;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        bool open = false;
        LineShaper::Words words; // of the shaped cell being placed

        void begin()
        {
            if (!open && visible)
                canvas.beginText(color);
            open = visible;
        }
        void flush()
        {
            if (open && !glyphs.isEmpty())
                canvas.showGlyphs(font, glyphs, positions);
            glyphs.clear();
            positions.clear();
        }
        void end()
        {
            flush();
            if (open)
                canvas.endText();
            open = false;
        }
    };

    Measured _measureLines(const QPaintDevice *device) const
    {
        Measured m;
        m.headerShaper = _shaperFor(m_table.style.header, device);
        m.cellShaper = _shaperFor(m_table.style.cell, device);
        const size_t n = m_table.columns.size();
        m.lines.assign((m_table.rows.size() + 1) * n, LineShaper::notPlain);
        m.shaped.assign(m.lines.size(), 0);
        m.shapedHeights.assign(m.lines.size(), 0.0);
        const auto measureLine = [&](LineShaper &shaper, size_t index, const QString &content) {
            m.lines[index] = shaper.width64(content);
            if (m.lines[index] != LineShaper::notPlain || content.isEmpty())
                return;
            const LineShaper::Measure measure = shaper.measured(content);
            m.lines[index] = measure.width64;
            m.shaped[index] = measure.width64 != LineShaper::notPlain;
            m.shapedHeights[index] = measure.height;
        };
        for (size_t c = 0; c < n; ++c)
            measureLine(*m.headerShaper, c, m_table.columns[c].header);
        for (size_t r = 0; r < m_table.rows.size(); ++r) {
            const std::vector<TableCell> &row = m_table.rows[r];
            for (size_t c = 0; c < n && c < row.size(); ++c)
                measureLine(*m.cellShaper, (r + 1) * n + c, row[c]);
        }
        return m;
    }

    const QString &_cellText(size_t index) const
    {
        static const QString none;
        const size_t n = m_table.columns.size();
        if (index < n)
            return m_table.columns[index].header;
        const std::vector<TableCell> &row = m_table.rows[index / n - 1];
        return index % n < row.size() ? row[index % n] : none;
    }

    BlockPtr _textBlock(size_t index, const QString &content) const
    {
        const size_t n = m_table.columns.size();
        const TableColumn &column = m_table.columns[index % n];
        return index < n ? text(content, m_table.style.header, column.headerAlign.value_or(column.align))
                         : text(content, m_table.style.cell, column.align);
    }

    double _naturalCellWidth(const QPaintDevice *device, const Measured &m, size_t index) const
    {
        if (m.lines[index] != LineShaper::notPlain)
            return std::ceil(double(m.lines[index]) / 64.0 * 100.0) / 100.0 + 0.01;
        const QString &content = _cellText(index);
        return content.isEmpty() ? 0.0 : _textBlock(index, content)->naturalWidth(device);
    }

    double _naturalColumnWidth(const QPaintDevice *device, const Measured &m, size_t c) const
    {
        const QMarginsF &pad = m_table.style.cellPadding;
        const size_t n = m_table.columns.size();
        double widest = 0;
        for (size_t index = c; index < m.lines.size(); index += n)
            widest = std::max(widest, _naturalCellWidth(device, m, index));
        return widest + pad.left() + pad.right() + m_table.style.borderWidth;
    }

    std::vector<double> _columnWidths(const QPaintDevice *device, double width, const Measured &m) const
    {
        const size_t n = m_table.columns.size();
        std::vector<double> widths(n, 0.0);
        double partsSum = 0;
        for (const TableColumn &column : m_table.columns)
            partsSum += column.parts;
        if (partsSum > 0) {
            for (size_t c = 0; c < n; ++c)
                widths[c] = width * m_table.columns[c].parts / partsSum;
            return widths;
        }
        // Content widths: every column its widest text, the fill column (or all, evenly) the width left.
        double used = 0;
        size_t fills = 0;
        for (size_t c = 0; c < n; ++c) {
            widths[c] = _naturalColumnWidth(device, m, c);
            if (m_table.columns[c].fill)
                ++fills;
            else
                used += widths[c];
        }
        const double minimumFill = 60;
        if (fills > 0) {
            const double left = std::max(minimumFill * fills, width - used);
            for (size_t c = 0; c < n; ++c) {
                if (m_table.columns[c].fill)
                    widths[c] = left / fills;
            }
        }
        // Wider than the page: the content columns give back width in proportion to theirs.
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (total > width || fills == 0) {
            const double scale = width / total;
            for (double &w : widths)
                w *= scale;
        }
        return widths;
    }

    double _inner(const std::vector<double> &widths, size_t c) const
    {
        const QMarginsF &pad = m_table.style.cellPadding;
        return std::max(1.0, widths[c] - pad.left() - pad.right());
    }

    // The height of a cell's text at the column's inner width. A glyph line that would not fit (QTextLayout
    // would wrap it) becomes a text block: `m.lines` is updated so painting lays it out too.
    double _cellHeight(const QPaintDevice *device, Measured &m, size_t index, double inner) const
    {
        const bool header = index < m_table.columns.size();
        const LineShaper &shaper = header ? *m.headerShaper : *m.cellShaper;
        const QString &content = _cellText(index);
        if (m.lines[index] != LineShaper::notPlain) {
            // A plain line fits as QTextLayout decides it; of a shaped one a 1/64 point of room is kept, and a
            // line that only just fits is left to QTextLayout to decide.
            if (m.shaped[index] ? m.lines[index] + 1 <= int64_t(std::floor(inner * 64.0))
                                : shaper.fitsIn(content, m.lines[index], inner))
                return m.shaped[index] ? m.shapedHeights[index] : shaper.lineHeight();
            m.lines[index] = LineShaper::notPlain;
            m.shaped[index] = 0;
        }
        if (content.isEmpty())
            return QFontMetricsF(fontFor(header ? m_table.style.header : m_table.style.cell, device)).height();
        return _textBlock(index, content)->height(device, inner);
    }

    double _rowHeight(const QPaintDevice *device, Measured &m, size_t firstCell,
                      const std::vector<double> &widths) const
    {
        const QMarginsF &pad = m_table.style.cellPadding;
        double tallest = 0;
        for (size_t c = 0; c < m_table.columns.size(); ++c)
            tallest = std::max(tallest, _cellHeight(device, m, firstCell + c, _inner(widths, c)));
        return tallest + pad.top() + pad.bottom();
    }

    // A cell in a row whose top left is `rowAt`: a glyph line joins the batch; any other text is painted now.
    void _placeCell(Canvas &canvas, const QPaintDevice *device, const Measured &m, size_t index, const QString &content,
                    bool header, QPointF rowAt, double rowHeight, GlyphBatch &batch) const
    {
        if (content.isEmpty())
            return;
        const TableStyle &s = m_table.style;
        const size_t n = m_table.columns.size();
        const size_t c = index % n;
        double x = rowAt.x();
        for (size_t i = 0; i < c; ++i)
            x += m.widths[i];
        x += s.cellPadding.left();
        const double inner = _inner(m.widths, c);
        const int64_t line = m.lines[index];
        // Cells sit in the middle of a row made taller by a neighbour or by the row's least height. A line of one
        // row stands on the row's one baseline, a plain line's, whatever its script: a reader that takes a line from
        // where its glyphs stand reads the row as one.
        if (line != LineShaper::notPlain) {
            LineShaper &shaper = header ? *m.headerShaper : *m.cellShaper;
            const bool shaped = m.shaped[index];
            const double free = rowHeight - s.cellPadding.top() - s.cellPadding.bottom() -
                                (shaped && !shaper.usable() ? m.shapedHeights[index] : shaper.lineHeight());
            const TableColumn &column = m_table.columns[c];
            const Align align = header ? column.headerAlign.value_or(column.align) : column.align;
            const double textWidth = double(line) / 64.0;
            const double offset = align == Align::right    ? inner - textWidth
                                  : align == Align::center ? (inner - textWidth) / 2.0
                                                           : 0.0;
            const QPointF top(x + offset, rowAt.y() + s.cellPadding.top() + std::max(0.0, free / 2.0));
            batch.begin();
            if (shaped) {
                if (batch.open)
                    _placeShaped(canvas, shaper, content, top, batch);
            } else {
                shaper.appendGlyphs(content, top + QPointF(0, shaper.ascent()), batch.glyphs, batch.positions);
            }
            return;
        }
        batch.end();
        // Any other text, of one line or wrapped over several: its lines one even step apart about the row's
        // baseline, the middle one on it, so that a reader finds the lines above and below the row's figures one
        // step from them.
        const BlockPtr block = _textBlock(index, content);
        const LineShaper &shaper = header ? *m.headerShaper : *m.cellShaper;
        const double inside = rowHeight - s.cellPadding.top() - s.cellPadding.bottom();
        if (shaper.usable()) {
            const double free = inside - shaper.lineHeight();
            const double baseline = rowAt.y() + s.cellPadding.top() + std::max(0.0, free / 2.0) + shaper.ascent();
            paintTextAbout(*block, canvas, device, x, baseline, inner);
            return;
        }
        const double free = inside - block->height(device, inner);
        block->paint(canvas, device, QPointF(x, rowAt.y() + s.cellPadding.top() + std::max(0.0, free / 2.0)), inner);
    }

    // A shaped line of a cell whose plain line would stand at `top`: word by word on the plain line's baseline, each
    // word shaped by QTextLayout written once and then again wherever it recurs, the first face's glyphs with the
    // plain cells'.
    void _placeShaped(Canvas &canvas, LineShaper &shaper, const QString &content, QPointF top, GlyphBatch &batch) const
    {
        LineShaper::Words &words = batch.words;
        if (!shaper.usable() || !shaper.words(content, words)) {
            batch.flush();
            if (const ShapedLine *whole = shaper.shaped(content))
                canvas.showKept(*whole, shaper.usable() ? top + QPointF(0, shaper.ascent() - whole->ascent) : top);
            return;
        }
        const double baseline = top.y() + shaper.ascent();
        for (const LineShaper::Word &word : words.words) {
            const QPointF at(top.x() + double(word.x64) / 64.0, baseline - word.ascent);
            if (word.plain) {
                for (const ShapedLine::Glyph &g : word.glyphs) {
                    batch.glyphs.append(g.index);
                    batch.positions.append(g.at + at);
                }
                continue;
            }
            batch.flush();
            if (word.shaped)
                canvas.showKept(*word.shaped, at);
            else
                canvas.showCharacterGlyphs(shaper.wordFonts(), word.glyphs.constData(), word.glyphs.size(),
                                           QStringView(content).mid(word.from, word.length), at);
        }
    }

    Table m_table;
};


const QStringList &fontFamilies()
{
    static const QStringList families =
        QStringList{QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")} + indianScriptFamilies();
    return families;
}

QStringList missingFontFamilies()
{
    static const QStringList missing = [] {
        QStringList out;
        for (const QString &family : fontFamilies()) {
            if (!QFontDatabase::hasFamily(family))
                out.append(family);
        }
        return out;
    }();
    return missing;
}

QFont fontFor(const TextStyle &style, const QPaintDevice *device)
{
    if (!t_document || device != measuringDevice())
        return _newFont(style, device);
    const auto [at, added] = t_document->fonts.try_emplace(DocumentText::keyOf(style));
    if (added)
        at->second = _newFont(style, device);
    return at->second;
}


BlockPtr table(Table content)
{
    return std::make_shared<TableBlock>(std::move(content));
}

namespace {

class PageBreakBlock : public Block
{
public:
    double naturalWidth(const QPaintDevice *) const override { return 0; }
    double height(const QPaintDevice *, double) const override { return 0; }
    void paint(Canvas &, const QPaintDevice *, QPointF, double) const override {}
};

} // namespace

BlockPtr pageBreak()
{
    return std::make_shared<PageBreakBlock>();
}

namespace {

// A column the flow keeps on one page (keepTogether).
class KeepTogetherBlock : public Block
{
public:
    explicit KeepTogetherBlock(std::vector<BlockPtr> children)
        : m_children(std::move(children)), m_column(column(m_children))
    {
    }
    double naturalWidth(const QPaintDevice *device) const override { return m_column->naturalWidth(device); }
    double height(const QPaintDevice *device, double width) const override { return m_column->height(device, width); }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        m_column->paint(canvas, device, topLeft, width);
    }
    const std::vector<BlockPtr> &children() const { return m_children; }

private:
    std::vector<BlockPtr> m_children;
    BlockPtr m_column;
};

} // namespace

BlockPtr keepTogether(std::vector<BlockPtr> children)
{
    return std::make_shared<KeepTogetherBlock>(std::move(children));
}

namespace {

// The stamp's line sits in the top margin, so it never covers content and reads as text; the large word is an
// outline path, so text extraction finds the stamp once per page and the content's lines stay whole.
void _paintPageStamp(Canvas &canvas, const QPaintDevice *device, const QRectF &page, double margin,
                     const QString &stamp)
{
    const QColor red(0xC6, 0x28, 0x28);
    TextStyle lineStyle;
    lineStyle.size = std::clamp(margin * 0.45, 7.0, 10.0);
    lineStyle.bold = true;
    const QFont lineFont = fontFor(lineStyle, device);
    const QFontMetricsF metrics(lineFont);
    QTextLayout line(metrics.elidedText(stamp, Qt::ElideRight, page.width() - 2 * margin), lineFont);
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = int(line.text().size());
    range.format.setForeground(red);
    line.setFormats({range});
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    line.setTextOption(option);
    line.beginLayout();
    QTextLine only = line.createLine();
    only.setPosition(QPointF(0, 0));
    line.endLayout();
    canvas.drawText(line, QPointF(margin, (margin + metrics.ascent() - metrics.descent()) / 2 - only.ascent()));

    TextStyle bigStyle;
    bigStyle.size = std::min(page.width(), page.height()) / 7.0;
    bigStyle.bold = true;
    QPainterPath word;
    word.addText(QPointF(0, 0), fontFor(bigStyle, device), stamp.section(QLatin1Char(' '), 0, 0));
    const QRectF box = word.boundingRect();
    QTransform place;
    place.translate(page.center().x(), page.center().y());
    place.rotate(-30);
    place.translate(-box.center().x(), -box.center().y());
    QColor faint = red;
    faint.setAlphaF(0.35);
    canvas.drawPath(place.map(word), Qt::transparent, QPen(faint, 2));
}

// Places the document's blocks over pages of the canvas; `newPage` is called for every page after the first.
void _flow(const FlowDocument &document, const QPaintDevice *device, const QRectF &page, Canvas &canvas,
           const std::function<void()> &newPage)
{
    const double left = document.margin;
    const double top = document.margin;
    const double width = page.width() - 2 * document.margin;
    const double bottom = page.height() - document.margin;
    double y = top;
    const auto nextPage = [&] {
        newPage();
        y = top;
    };
    std::function<void(const BlockPtr &)> place = [&](const BlockPtr &block) {
        if (const auto *kept = dynamic_cast<const KeepTogetherBlock *>(block.get())) {
            const double h = block->height(device, width);
            if (y + h <= bottom) {
                block->paint(canvas, device, QPointF(left, y), width);
                y += h;
                return;
            }
            if (y > top && h <= bottom - top) {
                // Whole on the next page, without the gaps that opened it.
                nextPage();
                const std::vector<BlockPtr> &children = kept->children();
                auto first = std::find_if(children.begin(), children.end(),
                                          [](const BlockPtr &child) { return !child->isGap(); });
                for (; first != children.end(); ++first) {
                    (*first)->paint(canvas, device, QPointF(left, y), width);
                    y += (*first)->height(device, width);
                }
                return;
            }
            // Taller than a page: its parts flow one by one.
            for (const BlockPtr &child : kept->children())
                place(child);
            return;
        }
        if (dynamic_cast<const PageBreakBlock *>(block.get())) {
            if (y > top)
                nextPage();
            return;
        }
        if (const auto *grid = dynamic_cast<const TableBlock *>(block.get())) {
            const TableBlock::Measured m = grid->measure(device, width);
            const double firstRow = m.rowHeights.empty() ? 0 : m.rowHeights.front();
            if (y + m.headerHeight + firstRow > bottom && y > top)
                nextPage();
            // The rows that fit under the header on each page, painted a page at a time.
            size_t first = 0;
            double runTop = y;
            y += m.headerHeight;
            for (size_t r = 0; r < grid->rowCount(); ++r) {
                if (y + m.rowHeights[r] > bottom && y > top + m.headerHeight) {
                    grid->paintRun(canvas, device, m, first, r, QPointF(left, runTop));
                    nextPage();
                    first = r;
                    runTop = y;
                    y += m.headerHeight;
                }
                y += m.rowHeights[r];
            }
            grid->paintRun(canvas, device, m, first, grid->rowCount(), QPointF(left, runTop));
            return;
        }
        const double h = block->height(device, width);
        if (y + h > bottom && y > top) {
            nextPage();
            if (block->isGap())
                return;
        }
        block->paint(canvas, device, QPointF(left, y), width);
        y += h;
    };
    for (const BlockPtr &block : document.blocks)
        place(block);
}

QPageLayout _pageLayout(const FlowDocument &document)
{
    return QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

const QPaintDevice *measuringDevice()
{
    // 2835 dots a metre is 72 dots an inch, as QPaintDevice rounds it.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QRectF pageRect(const FlowDocument &document)
{
    return _pageLayout(document).fullRect(QPageLayout::Point);
}

QByteArray renderPdf(const FlowDocument &document)
{
    DocumentText fonts;
    DocumentText *const outer = t_document;
    t_document = &fonts;
    const auto restore = qScopeGuard([outer] { t_document = outer; });
    const QPageLayout layout = _pageLayout(document);
    PdfWriter writer(layout.fullRectPoints().size());
    Canvas canvas(writer);
    const QPaintDevice *device = measuringDevice();
    const QRectF page = layout.fullRect(QPageLayout::Point);
    const auto stamp = [&] {
        if (!document.pageStamp.isEmpty())
            _paintPageStamp(canvas, device, page, document.margin, document.pageStamp);
    };
    stamp();
    _flow(document, device, page, canvas, [&] {
        writer.newPage();
        stamp();
    });
    return writer.finish();
}

} // namespace printing
