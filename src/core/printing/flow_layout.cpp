#include "core/printing/flow_layout.h"

#include "core/printing/line_shaper.h"
#include "core/printing/pdf_writer.h"
#include "core/theme/app_theme.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <functional>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace printing {

// What blocks draw with. The painter's canvas makes the very calls the blocks once made on their QPainter; the
// direct canvas hands the same shapes and glyphs to PdfWriter, and notes anything it cannot draw.
class Canvas
{
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    virtual void drawLines(const QList<QLineF> &lines, const QPen &pen) = 0;
    // Glyphs of one font at their baseline positions.
    virtual void drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                            const QColor &color) = 0;
    // A laid-out text whose format ranges carry the colours.
    virtual void drawText(const QTextLayout &layout, QPointF topLeft) = 0;
    // Scaled smoothly into the rectangle.
    virtual void drawImage(const QRectF &rect, const QImage &image) = 0;
    // Antialiased; no fill when the colour is transparent, no outline when the pen is Qt::NoPen.
    virtual void drawPath(const QPainterPath &path, const QColor &fill, const QPen &pen) = 0;
};

namespace {

class PainterCanvas final : public Canvas
{
public:
    explicit PainterCanvas(QPainter &painter) : m_painter(painter) {}

    void fillRect(const QRectF &rect, const QColor &color) override { m_painter.fillRect(rect, color); }
    void drawLines(const QList<QLineF> &lines, const QPen &pen) override
    {
        m_painter.save();
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawLines(lines);
        m_painter.restore();
    }
    void drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                    const QColor &color) override
    {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.save();
        m_painter.setPen(color);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        m_painter.restore();
    }
    void drawText(const QTextLayout &layout, QPointF topLeft) override { layout.draw(&m_painter, topLeft); }
    void drawImage(const QRectF &rect, const QImage &image) override
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter.drawImage(rect, image);
        m_painter.restore();
    }
    void drawPath(const QPainterPath &path, const QColor &fill, const QPen &pen) override
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        if (fill.alpha() > 0)
            m_painter.fillPath(path, fill);
        if (pen.style() != Qt::NoPen)
            m_painter.strokePath(path, pen);
        m_painter.restore();
    }

private:
    QPainter &m_painter;
};

class DirectCanvas final : public Canvas
{
public:
    explicit DirectCanvas(PdfWriter &writer) : m_writer(writer) {}

    // Whether something was asked that PdfWriter does not draw: the document must then be rendered otherwise.
    bool failed() const { return m_failed; }

    void fillRect(const QRectF &rect, const QColor &color) override { m_writer.fillRect(rect, color); }
    void drawLines(const QList<QLineF> &lines, const QPen &pen) override
    {
        if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::SquareCap || pen.brush().style() != Qt::SolidPattern)
            m_failed = true;
        else
            m_writer.strokeLines(lines, pen.widthF(), pen.color());
    }
    void drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                    const QColor &color) override
    {
        m_writer.drawGlyphs(font, glyphs.constData(), positions.constData(), glyphs.size(), color);
    }
    // Each line's part of each format range as glyph runs. A part whose glyphs read back as its characters is
    // drawn as it is; in any other (a conjunct, a ligature, a reordered vowel sign, a character no font has),
    // each word and each run of spaces whose glyphs do not is wrapped in an ActualText span of its characters.
    void drawText(const QTextLayout &layout, QPointF topLeft) override
    {
        const QString text = layout.text();
        for (const QTextLayout::FormatRange &range : layout.formats()) {
            const QBrush brush = range.format.foreground();
            if ((brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) || range.format.fontUnderline() ||
                range.format.fontOverline() || range.format.fontStrikeOut()) {
                m_failed = true;
                return;
            }
            const QColor color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
            for (int l = 0; l < layout.lineCount(); ++l) {
                const QTextLine line = layout.lineAt(l);
                const int from = std::max(range.start, line.textStart());
                const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const QList<QGlyphRun> runs = layout.glyphRuns(from, to - from);
                for (const QGlyphRun &run : runs) {
                    if (run.overline() || run.underline() || run.strikeOut()) {
                        m_failed = true;
                        return;
                    }
                }
                if (_readsAs(runs, QStringView(text).mid(from, to - from))) {
                    _show(runs, topLeft, color, {});
                    continue;
                }
                // Words and runs of spaces: each word's glyphs are its own (shaping never joins across a space).
                for (int start = from; start < to;) {
                    int end = start + 1;
                    while (end < to && text[end].isSpace() == text[start].isSpace())
                        ++end;
                    const QList<QGlyphRun> part = layout.glyphRuns(start, end - start);
                    const QStringView chars = QStringView(text).mid(start, end - start);
                    _show(part, topLeft, color, _readsAs(part, chars) ? QString() : chars.toString());
                    start = end;
                }
            }
        }
    }
    void drawImage(const QRectF &rect, const QImage &image) override { m_writer.drawImage(rect, image); }
    void drawPath(const QPainterPath &, const QColor &, const QPen &) override { m_failed = true; }

private:
    // Whether the runs' glyphs, in order, are the characters one for one (a line separator has none).
    bool _readsAs(const QList<QGlyphRun> &runs, QStringView chars)
    {
        qsizetype at = 0;
        for (const QGlyphRun &run : runs) {
            for (const quint32 glyph : run.glyphIndexes()) {
                while (at < chars.size() && chars[at] == QChar::LineSeparator)
                    ++at;
                if (at == chars.size() || m_writer.characterOf(run.rawFont(), glyph) != chars[at].unicode())
                    return false;
                ++at;
            }
        }
        while (at < chars.size() && chars[at] == QChar::LineSeparator)
            ++at;
        return at == chars.size();
    }

    // The runs as one text object; with `actual` (not empty, not a line separator alone) inside an ActualText
    // span whose glyphs begin with the leftmost and end with the one reaching furthest right, as a reader takes
    // the span's box from its first glyph's start to its last one's end.
    void _show(const QList<QGlyphRun> &runs, QPointF topLeft, const QColor &color, QString actual)
    {
        if (runs.isEmpty() || color.alpha() == 0)
            return;
        actual.remove(QChar::LineSeparator);
        struct Placed
        {
            qsizetype run;
            quint32 glyph;
            QPointF at;
            double end;
        };
        std::vector<Placed> glyphs;
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const QList<quint32> indexes = runs[r].glyphIndexes();
            const QList<QPointF> positions = runs[r].positions();
            const QList<QPointF> advances = actual.isEmpty() ? QList<QPointF>() :
                                            runs[r].rawFont().advancesForGlyphIndexes(indexes);
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const QPointF at = positions[i] + topLeft;
                glyphs.push_back({r, indexes[i], at, at.x() + advances.value(i).x()});
            }
        }
        if (glyphs.empty())
            return;
        if (!actual.isEmpty() && glyphs.size() > 1) {
            const auto first = std::min_element(glyphs.begin(), glyphs.end(),
                                                [](const Placed &a, const Placed &b) { return a.at.x() < b.at.x(); });
            std::rotate(glyphs.begin(), first, first + 1);
            const auto last = std::max_element(glyphs.begin() + 1, glyphs.end(),
                                               [](const Placed &a, const Placed &b) { return a.end < b.end; });
            std::rotate(last, last + 1, glyphs.end());
        }
        m_writer.beginText(color);
        if (!actual.isEmpty())
            m_writer.beginActualText(actual);
        // Consecutive glyphs of one run go to the writer together.
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            indexes.append(glyphs[i].glyph);
            positions.append(glyphs[i].at);
            if (i + 1 == glyphs.size() || glyphs[i + 1].run != glyphs[i].run) {
                m_writer.showGlyphs(runs[glyphs[i].run].rawFont(), indexes.constData(), positions.constData(),
                                    indexes.size());
                indexes.clear();
                positions.clear();
            }
        }
        if (!actual.isEmpty())
            m_writer.endActualText();
        m_writer.endText();
    }

    PdfWriter &m_writer;
    bool m_failed = false;
};

constexpr double _unbounded = 1.0e6;

// QTextLayout breaks lines at the Unicode line separator only; stored texts use "\n" (or "\r\n").
QString _layoutText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

class _Text final : public Block
{
public:
    _Text(std::vector<Span> spans, Align align) : m_spans(std::move(spans)), m_align(align)
    {
        for (const Span &span : m_spans)
            m_text += _layoutText(span.text);
    }

    double naturalWidth(const QPaintDevice *device) const override
    {
        if (m_text.isEmpty())
            return 0;
        QTextLayout layout;
        _layout(layout, device, _unbounded);
        double widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return std::ceil(widest * 100.0) / 100.0 + 0.01;
    }

    double height(const QPaintDevice *device, double width) const override
    {
        QTextLayout layout;
        return _layout(layout, device, width);
    }

    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        if (m_text.isEmpty())
            return;
        QTextLayout layout;
        _layout(layout, device, width);
        canvas.drawText(layout, topLeft);
    }

private:
    // Lays the text out at the width; returns its height. An empty text is one line of its style high.
    double _layout(QTextLayout &layout, const QPaintDevice *device, double width) const
    {
        const TextStyle first = m_spans.empty() ? TextStyle{} : m_spans.front().style;
        if (m_text.isEmpty())
            return QFontMetricsF(fontFor(first, device)).height();
        layout.setText(m_text);
        layout.setFont(fontFor(first, device));
        QList<QTextLayout::FormatRange> formats;
        int start = 0;
        for (const Span &span : m_spans) {
            const int length = int(_layoutText(span.text).size());
            if (length > 0) {
                QTextLayout::FormatRange range;
                range.start = start;
                range.length = length;
                range.format.setFont(fontFor(span.style, device));
                range.format.setForeground(span.style.color);
                formats.append(range);
            }
            start += length;
        }
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(m_align == Align::right    ? Qt::AlignRight
                            : m_align == Align::center ? Qt::AlignHCenter
                                                       : Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    std::vector<Span> m_spans;
    QString m_text;
    Align m_align;
};

class _Gap final : public Block
{
public:
    explicit _Gap(double points) : m_points(points) {}
    double naturalWidth(const QPaintDevice *) const override { return m_points; }
    double height(const QPaintDevice *, double) const override { return m_points; }
    void paint(Canvas &, const QPaintDevice *, QPointF, double) const override {}
    bool isGap() const override { return true; }

private:
    double m_points;
};

class _Empty final : public Block
{
public:
    double naturalWidth(const QPaintDevice *) const override { return 0; }
    double height(const QPaintDevice *, double) const override { return 0; }
    void paint(Canvas &, const QPaintDevice *, QPointF, double) const override {}
};

class _Rule final : public Block
{
public:
    _Rule(double thickness, double space, QColor color) : m_thickness(thickness), m_space(space), m_color(color) {}
    double naturalWidth(const QPaintDevice *) const override { return 0; }
    double height(const QPaintDevice *, double) const override { return std::max(m_space, m_thickness); }
    void paint(Canvas &canvas, const QPaintDevice *, QPointF topLeft, double width) const override
    {
        const double middle = std::max(m_space, m_thickness) / 2.0;
        canvas.fillRect(QRectF(topLeft.x(), topLeft.y() + middle - m_thickness / 2.0, width, m_thickness), m_color);
    }

private:
    double m_thickness;
    double m_space;
    QColor m_color;
};

class _Column final : public Block
{
public:
    explicit _Column(std::vector<BlockPtr> children) : m_children(std::move(children)) {}
    double naturalWidth(const QPaintDevice *device) const override
    {
        double widest = 0;
        for (const BlockPtr &child : m_children) {
            if (!child->isGap())
                widest = std::max(widest, child->naturalWidth(device));
        }
        return widest;
    }
    double height(const QPaintDevice *device, double width) const override
    {
        double sum = 0;
        for (const BlockPtr &child : m_children)
            sum += child->height(device, width);
        return sum;
    }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        double y = topLeft.y();
        for (const BlockPtr &child : m_children) {
            child->paint(canvas, device, QPointF(topLeft.x(), y), width);
            y += child->height(device, width);
        }
    }

private:
    std::vector<BlockPtr> m_children;
};

class _Image final : public Block
{
public:
    _Image(QImage picture, double boxHeight, double maxWidth)
        : m_picture(std::move(picture)), m_boxHeight(boxHeight), m_maxWidth(maxWidth)
    {
    }
    double naturalWidth(const QPaintDevice *) const override
    {
        if (m_picture.isNull() || m_picture.height() <= 0)
            return 0;
        return std::min(m_maxWidth, m_boxHeight * m_picture.width() / double(m_picture.height()));
    }
    double height(const QPaintDevice *, double) const override { return m_picture.isNull() ? 0 : m_boxHeight; }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        if (m_picture.isNull())
            return;
        const double boxWidth = std::min(width, naturalWidth(device));
        const double scale = std::min(boxWidth / m_picture.width(), m_boxHeight / m_picture.height());
        const QSizeF size(m_picture.width() * scale, m_picture.height() * scale);
        const QPointF at(topLeft.x() + (width - size.width()) / 2.0, topLeft.y() + (m_boxHeight - size.height()) / 2.0);
        canvas.drawImage(QRectF(at, size), m_picture);
    }

private:
    QImage m_picture;
    double m_boxHeight;
    double m_maxWidth;
};

class _Box final : public Block
{
public:
    _Box(BlockPtr child, BoxStyle style) : m_child(std::move(child)), m_style(style) {}
    double naturalWidth(const QPaintDevice *device) const override
    {
        return m_child->naturalWidth(device) + m_style.padding.left() + m_style.padding.right();
    }
    double height(const QPaintDevice *device, double width) const override
    {
        return m_child->height(device, _inner(width)) + m_style.padding.top() + m_style.padding.bottom();
    }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        const QRectF area(topLeft, QSizeF(width, height(device, width)));
        const double half = m_style.borderWidth / 2.0;
        const QRectF outline = area.adjusted(half, half, -half, -half);
        QPainterPath path;
        if (m_style.radius > 0)
            path.addRoundedRect(outline, m_style.radius, m_style.radius);
        else
            path.addRect(outline);
        QPen pen(Qt::NoPen);
        if (m_style.borderWidth > 0 && m_style.border.alpha() > 0) {
            pen = QPen(m_style.border, m_style.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        canvas.drawPath(path, m_style.fill, pen);
        m_child->paint(canvas, device, topLeft + QPointF(m_style.padding.left(), m_style.padding.top()), _inner(width));
    }

private:
    double _inner(double width) const
    {
        return std::max(0.0, width - m_style.padding.left() - m_style.padding.right());
    }
    BlockPtr m_child;
    BoxStyle m_style;
};

class _Row final : public Block
{
public:
    _Row(std::vector<RowItem> items, VAlign valign) : m_items(std::move(items)), m_valign(valign) {}

    double naturalWidth(const QPaintDevice *device) const override
    {
        double sum = 0;
        for (const RowItem &item : m_items)
            sum += item.sizing == RowItem::Sizing::fixed ? item.amount : item.block->naturalWidth(device);
        return sum;
    }
    double height(const QPaintDevice *device, double width) const override
    {
        const std::vector<double> widths = _widths(device, width);
        double tallest = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!m_items[i].block->isGap())
                tallest = std::max(tallest, m_items[i].block->height(device, widths[i]));
        }
        return tallest;
    }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        const std::vector<double> widths = _widths(device, width);
        const double tall = height(device, width);
        double x = topLeft.x();
        for (size_t i = 0; i < m_items.size(); ++i) {
            const BlockPtr &block = m_items[i].block;
            double y = topLeft.y();
            if (m_valign == VAlign::bottom && !block->isGap())
                y += tall - block->height(device, widths[i]);
            block->paint(canvas, device, QPointF(x, y), widths[i]);
            x += widths[i];
        }
    }

private:
    std::vector<double> _widths(const QPaintDevice *device, double width) const
    {
        std::vector<double> widths(m_items.size(), 0.0);
        double left = width;
        double shares = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].sizing == RowItem::Sizing::fixed) {
                widths[i] = m_items[i].amount;
                left -= widths[i];
            } else if (m_items[i].sizing == RowItem::Sizing::parts) {
                shares += m_items[i].amount;
            }
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].sizing == RowItem::Sizing::natural) {
                widths[i] = std::clamp(m_items[i].block->naturalWidth(device), 0.0, std::max(0.0, left));
                left -= widths[i];
            }
        }
        left = std::max(0.0, left);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].sizing == RowItem::Sizing::parts && shares > 0)
                widths[i] = left * m_items[i].amount / shares;
        }
        return widths;
    }

    std::vector<RowItem> m_items;
    VAlign m_valign;
};

} // namespace

// A table: every cell measured once per width, then painted a run of rows at a time (the header, then the rows
// that fit on a page), so the document can break it between rows. A cell of one line of plain characters (most
// cells of a long table: dates, amounts, names) is measured and drawn from its characters' glyphs, and all such
// cells of a run go to the painter as one glyph run per font. Any other cell (several lines, a character of the
// second font, a text wider than its column) is a text block laid out by QTextLayout, as every cell once was.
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
        // it is drawn from glyphs, else LineShaper::notPlain.
        std::vector<int64_t> lines;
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

        GlyphBatch header;
        for (size_t c = 0; c < n; ++c)
            _placeCell(canvas, device, m, c, m_table.columns[c].header, true, QPointF(at.x(), tops[0]), m.headerHeight,
                       header);
        canvas.drawGlyphs(m.headerShaper->rawFont(), header.glyphs, header.positions, s.header.color);
        GlyphBatch cells;
        for (size_t r = first; r < last; ++r) {
            const std::vector<TableCell> &row = m_table.rows[r];
            for (size_t c = 0; c < n; ++c)
                _placeCell(canvas, device, m, (r + 1) * n + c, c < row.size() ? row[c] : TableCell{}, false,
                           QPointF(at.x(), tops[r - first + 1]), m.rowHeights[r], cells);
        }
        canvas.drawGlyphs(m.cellShaper->rawFont(), cells.glyphs, cells.positions, s.cell.color);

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
    // The glyphs of a run's plain cells in one font, drawn together.
    struct GlyphBatch
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Measured _measureLines(const QPaintDevice *device) const
    {
        Measured m;
        m.headerShaper = std::make_shared<LineShaper>(fontFor(m_table.style.header, device));
        m.cellShaper = std::make_shared<LineShaper>(fontFor(m_table.style.cell, device));
        const size_t n = m_table.columns.size();
        m.lines.assign((m_table.rows.size() + 1) * n, LineShaper::notPlain);
        for (size_t c = 0; c < n; ++c)
            m.lines[c] = m.headerShaper->width64(m_table.columns[c].header);
        for (size_t r = 0; r < m_table.rows.size(); ++r) {
            const std::vector<TableCell> &row = m_table.rows[r];
            for (size_t c = 0; c < n && c < row.size(); ++c)
                m.lines[(r + 1) * n + c] = m.cellShaper->width64(row[c]);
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
        if (m.lines[index] != LineShaper::notPlain) {
            // A 1/64 point of room kept: a line that only just fits is left to QTextLayout to decide.
            if (m.lines[index] + 1 <= int64_t(std::floor(inner * 64.0)))
                return shaper.lineHeight();
            m.lines[index] = LineShaper::notPlain;
        }
        const QString &content = _cellText(index);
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
        // Cells sit in the middle of a row made taller by a neighbour or by the row's least height.
        if (line != LineShaper::notPlain) {
            const LineShaper &shaper = header ? *m.headerShaper : *m.cellShaper;
            const double free = rowHeight - s.cellPadding.top() - s.cellPadding.bottom() - shaper.lineHeight();
            const TableColumn &column = m_table.columns[c];
            const Align align = header ? column.headerAlign.value_or(column.align) : column.align;
            const double textWidth = double(line) / 64.0;
            const double offset = align == Align::right    ? inner - textWidth
                                  : align == Align::center ? (inner - textWidth) / 2.0
                                                           : 0.0;
            const QPointF origin(x + offset,
                                 rowAt.y() + s.cellPadding.top() + std::max(0.0, free / 2.0) + shaper.ascent());
            shaper.appendGlyphs(content, origin, batch.glyphs, batch.positions);
            return;
        }
        const BlockPtr block = _textBlock(index, content);
        const double free = rowHeight - s.cellPadding.top() - s.cellPadding.bottom() - block->height(device, inner);
        block->paint(canvas, device, QPointF(x, rowAt.y() + s.cellPadding.top() + std::max(0.0, free / 2.0)), inner);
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

BlockPtr text(std::vector<Span> spans, Align align)
{
    return std::make_shared<_Text>(std::move(spans), align);
}
BlockPtr text(const QString &content, const TextStyle &style, Align align)
{
    return text(std::vector<Span>{Span{content, style}}, align);
}
BlockPtr gap(double points)
{
    return std::make_shared<_Gap>(points);
}
BlockPtr rule(double thickness, double space, const QColor &color)
{
    return std::make_shared<_Rule>(thickness, space, color);
}
BlockPtr column(std::vector<BlockPtr> children)
{
    return std::make_shared<_Column>(std::move(children));
}
BlockPtr image(const QImage &picture, double boxHeight, double maxWidth)
{
    return std::make_shared<_Image>(picture, boxHeight, maxWidth);
}
BlockPtr empty()
{
    return std::make_shared<_Empty>();
}
BlockPtr box(BlockPtr child, const BoxStyle &style)
{
    return std::make_shared<_Box>(std::move(child), style);
}
RowItem fixed(BlockPtr block, double points)
{
    return RowItem{std::move(block), RowItem::Sizing::fixed, points};
}
RowItem natural(BlockPtr block)
{
    return RowItem{std::move(block), RowItem::Sizing::natural, 0};
}
RowItem parts(BlockPtr block, double share)
{
    return RowItem{std::move(block), RowItem::Sizing::parts, share};
}
BlockPtr row(std::vector<RowItem> items, VAlign valign)
{
    return std::make_shared<_Row>(std::move(items), valign);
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

// The stamp's line sits in the top margin, so it never covers content and reads as text; the large word is an
// outline path, so text extraction finds the stamp once per page and the content's lines stay whole.
void _paintPageStamp(QPainter &painter, const QPaintDevice *device, const QRectF &page, double margin,
                     const QString &stamp)
{
    const QColor red(0xC6, 0x28, 0x28);
    painter.save();
    TextStyle lineStyle;
    lineStyle.size = std::clamp(margin * 0.45, 7.0, 10.0);
    lineStyle.bold = true;
    const QFont lineFont = fontFor(lineStyle, device);
    painter.setFont(lineFont);
    painter.setPen(red);
    const QFontMetricsF metrics(lineFont);
    const QString line = metrics.elidedText(stamp, Qt::ElideRight, page.width() - 2 * margin);
    painter.drawText(QPointF(margin, (margin + metrics.ascent() - metrics.descent()) / 2), line);

    TextStyle bigStyle;
    bigStyle.size = std::min(page.width(), page.height()) / 7.0;
    bigStyle.bold = true;
    QPainterPath word;
    word.addText(QPointF(0, 0), fontFor(bigStyle, device), stamp.section(QLatin1Char(' '), 0, 0));
    const QRectF box = word.boundingRect();
    painter.translate(page.center());
    painter.rotate(-30);
    painter.translate(-box.center());
    QColor faint = red;
    faint.setAlphaF(0.35);
    painter.setPen(QPen(faint, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(word);
    painter.restore();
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
    for (const BlockPtr &block : document.blocks) {
        if (dynamic_cast<const PageBreakBlock *>(block.get())) {
            if (y > top)
                nextPage();
            continue;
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
            continue;
        }
        const double h = block->height(device, width);
        if (y + h > bottom && y > top) {
            nextPage();
            if (block->isGap())
                continue;
        }
        block->paint(canvas, device, QPointF(left, y), width);
        y += h;
    }
}

QPageLayout _pageLayout(const FlowDocument &document)
{
    return QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

QByteArray renderPdf(const FlowDocument &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QString());
        writer.setTitle(QString());
        writer.setResolution(72);
        writer.setPageLayout(_pageLayout(document));
        QPainter painter(&writer);
        PainterCanvas canvas(painter);
        const QPaintDevice *device = &writer;
        const QRectF page = writer.pageLayout().fullRect(QPageLayout::Point);
        const auto stamp = [&] {
            if (!document.pageStamp.isEmpty())
                _paintPageStamp(painter, device, page, document.margin, document.pageStamp);
        };
        stamp();
        _flow(document, device, page, canvas, [&] {
            writer.newPage();
            stamp();
        });
        painter.end();
    }
    return bytes;
}

QByteArray renderDirectPdf(const FlowDocument &document)
{
    if (!document.pageStamp.isEmpty())
        return renderPdf(document);
    // Text is measured on a QPdfWriter at 72 dpi, as renderPdf() measures it; nothing is painted on it.
    QByteArray unused;
    QBuffer buffer(&unused);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter measuring(&buffer);
    measuring.setResolution(72);
    measuring.setPageLayout(_pageLayout(document));
    const QPageLayout layout = measuring.pageLayout();
    PdfWriter writer(layout.fullRectPoints().size());
    DirectCanvas canvas(writer);
    _flow(document, &measuring, layout.fullRect(QPageLayout::Point), canvas, [&] { writer.newPage(); });
    if (canvas.failed())
        return renderPdf(document);
    return writer.finish();
}

} // namespace printing
