/*
 * Provides blocks that tell their natural width, tell their height at a given width and paint
 * themselves at a point. Widths flow down and heights flow up: a container gives each child a
 * width, asks for its height and paints it at the place that follows. Blocks keep no measurements
 * between calls, so height() and paint() must reach the same result for the same device and width,
 * or neighbours would overlap. The classes are private to this unit; the functions at the end wrap
 * them as BlockPtr and RowItem values, and paintTextAbout() reaches the one operation that is not
 * part of Block.
 */
#include "core/printing/flow_canvas.h"
#include "core/printing/flow_layout.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The flow layout's blocks other than the table: text, gaps, rules, columns, rows, images, rectangles and boxes.
namespace printing {

namespace {

// A width, in points, so large that in practice a measured line ends at a line separator and not
// by wrapping.
constexpr double _unbounded = 1.0e6;

// QTextLayout breaks lines at the Unicode line separator only; stored texts use "\n" (or "\r\n").
QString _layoutText(QString text)
{
    // The pair must be replaced first: "a\r\nb" becomes "a\nb" here, while replacing the lone "\r"
    // first would give two breaks and an empty line between. The result can be shorter than the
    // input, so offsets into it must be counted on converted text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Styled spans joined into one string. Measuring and painting each try the line shaper first and
// fall back to QTextLayout, and they decide by the same test, so a text is drawn the way it was
// measured.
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
        // An empty text takes no width, though height() still gives it one line.
        if (m_text.isEmpty())
            return 0;
        LineShaper *shaper = nullptr;
        // Rounded up to a hundredth of a point, plus one more hundredth, so that a text given
        // exactly its natural width still fits on its line. A width64 of 1000 is 15.625 points,
        // rounds up to 15.63 and is returned as 15.64.
        if (const int64_t width64 = _plainWidth(device, shaper); width64 != LineShaper::notPlain)
            return std::ceil(double(width64) / 64.0 * 100.0) / 100.0 + 0.01;
        QTextLayout layout;
        _layout(layout, device, _unbounded);
        double widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return std::ceil(widest * 100.0) / 100.0 + 0.01;
    }

    double height(const QPaintDevice *device, double width) const override
    {
        LineShaper *shaper = nullptr;
        // The order of the tests matters: the shaper may be null when the width is notPlain, so it
        // is used only after that check.
        if (const int64_t width64 = _plainWidth(device, shaper);
            width64 != LineShaper::notPlain && shaper->fitsIn(m_text, width64, width))
            return shaper->lineHeight();
        QTextLayout layout;
        return _layout(layout, device, width);
    }

    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        if (m_text.isEmpty())
            return;
        LineShaper *shaper = nullptr;
        if (const int64_t width64 = _plainWidth(device, shaper);
            width64 != LineShaper::notPlain && shaper->fitsIn(m_text, width64, width)) {
            // Placed as QTextLayout places its one line: aligned in the width (both in its 1/64 point, the width cut
            // down to it), the glyphs on its baseline.
            const int64_t free64 = int64_t(std::max(1.0, width) * 64.0) - width64;
            // At width 100 a text of 1001/64 leaves 6400 - 1001 = 5399 units. Right alignment
            // moves it 5399/64 = 84.359375 points; centring halves in whole units first, 2699/64 =
            // 42.171875.
            const double offset = m_align == Align::right    ? double(free64) / 64.0
                                  : m_align == Align::center ? double(free64 / 2) / 64.0
                                                             : 0.0;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            shaper->appendGlyphs(m_text, topLeft + QPointF(offset, shaper->ascent()), glyphs, positions);
            // front() exists here: a plain width is returned only for a text of exactly one span.
            canvas.drawGlyphs(shaper->rawFont(), glyphs, positions, m_spans.front().style.color);
            return;
        }
        QTextLayout layout;
        _layout(layout, device, width);
        canvas.drawText(layout, topLeft);
    }

    // The text laid out at the width as paint() lays it out, its lines drawn one even step apart (its height over
    // its lines) about `baseline`: the middle line on it, or the middle two half a step either side. A line of one
    // script or another, a line that is the cell's first, middle or last, all stand from that one baseline.
    void paintAbout(Canvas &canvas, const QPaintDevice *device, double x, double baseline, double width) const
    {
        if (m_text.isEmpty())
            return;
        LineShaper *shaper = nullptr;
        if (const int64_t width64 = _plainWidth(device, shaper);
            width64 != LineShaper::notPlain && shaper->fitsIn(m_text, width64, width)) {
            // paint() puts the glyphs one ascent below the point it is given, so taking the ascent
            // off first lands them on `baseline`.
            paint(canvas, device, QPointF(x, baseline - shaper->ascent()), width);
            return;
        }
        QTextLayout layout;
        const double height = _layout(layout, device, width);
        const int lines = layout.lineCount();
        if (lines == 0)
            return;
        // For three lines of total height 36 the step is 12 and the baselines stand at -12, 0 and
        // +12 from `baseline`; for two lines of total height 24 they stand at -6 and +6.
        const double step = height / lines;
        for (int i = 0; i < lines; ++i) {
            QTextLine line = layout.lineAt(i);
            // From the baseline as the layout places a line: its top an ascent above it.
            line.setPosition(QPointF(line.position().x(), (i - (lines - 1) / 2.0) * step - line.ascent()));
        }
        // The line positions are already relative to the baseline, so the layout's origin goes
        // there and not at the text's top.
        canvas.drawText(layout, QPointF(x, baseline));
    }

    // Where the first line's baseline stands below the text's top, and where a line of Latin letters of its styles
    // would stand (their first face's ascent; 0 when unknown): a line of an Indian script stands a little higher.
    std::pair<double, double> baselines(const QPaintDevice *device, double width) const
    {
        // A second value of 0 tells _baselineShifts() to leave the item where it is.
        if (m_text.isEmpty())
            return {0, 0};
        LineShaper *shaper = nullptr;
        // A plain line is its own Latin reference, so both values are the same ascent.
        if (const int64_t width64 = _plainWidth(device, shaper);
            width64 != LineShaper::notPlain && shaper->fitsIn(m_text, width64, width))
            return {shaper->ascent(), shaper->ascent()};
        QTextLayout layout;
        _layout(layout, device, width);
        if (layout.lineCount() == 0)
            return {0, 0};
        const QTextLine first = layout.lineAt(0);
        double ascent = 0;
        int start = 0;
        for (const Span &span : m_spans) {
            // Counted on the converted text, as m_text was built, so that start and end are true
            // offsets into it even where a "\r\n" shrank to one character.
            const int end = start + int(_layoutText(span.text).size());
            // Takes the spans that share at least one character with the first line. With a first
            // line over offsets 0 to 10 (10 excluded), a span from 10 to 15 belongs to the next
            // line and does not count.
            if (end > first.textStart() && start < first.textStart() + first.textLength()) {
                const LineShaper *spanShaper = documentShaper(span.style, device);
                // One face without a usable shaper leaves the Latin ascent unknown for the whole
                // line, so the search ends with 0.
                if (!spanShaper || !spanShaper->usable())
                    return {first.ascent(), 0};
                ascent = std::max(ascent, spanShaper->ascent());
            }
            start = end;
        }
        return {first.ascent(), ascent};
    }

private:
    // A text of one style on one line of plain characters is measured and drawn from the document's line shaper,
    // as a table's cells are: its width in 1/64 point, or LineShaper::notPlain when QTextLayout lays it out.
    int64_t _plainWidth(const QPaintDevice *device, LineShaper *&shaper) const
    {
        // Several spans mean several styles, which one shaper cannot measure. `shaper` is set for
        // the caller to draw with and may be null, in which case the result is notPlain.
        shaper = m_spans.size() == 1 ? documentShaper(m_spans.front().style, device) : nullptr;
        return shaper ? shaper->width64(m_text) : LineShaper::notPlain;
    }

    // Lays the text out at the width; returns its height. An empty text is one line of its style high.
    double _layout(QTextLayout &layout, const QPaintDevice *device, double width) const
    {
        const TextStyle first = m_spans.empty() ? TextStyle{} : m_spans.front().style;
        // Returns before the layout is given any text, so the caller's layout has no lines;
        // callers that go on to read lines must allow for a count of 0.
        if (m_text.isEmpty())
            return QFontMetricsF(fontFor(first, device)).height();
        layout.setText(m_text);
        layout.setFont(fontFor(first, device));
        QList<QTextLayout::FormatRange> formats;
        int start = 0;
        for (const Span &span : m_spans) {
            const int length = int(_layoutText(span.text).size());
            // A span without characters gets no format, but its style still counts above when it
            // is the first one.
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
        // A word too long for a line is broken inside rather than left to run past the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(m_align == Align::right    ? Qt::AlignRight
                            : m_align == Align::center ? Qt::AlignHCenter
                                                       : Qt::AlignLeft);
        layout.setTextOption(option);
        // Keeps the layout's glyph data after endLayout(), since the painting methods draw from it
        // right afterwards.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // At least one point, the same floor that paint() uses when it aligns a plain line, so
            // a zero or negative width still gives a valid line.
            line.setLineWidth(std::max(1.0, width));
            // x stays 0 because the alignment option places the text within the line's width. y
            // grows by each line's height and ends as the height of the whole text.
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

// One length that serves both directions: a column reads it as height, a row reads it as natural
// width. isGap() lets each container ignore the gap across its direction, so a gap of 6 in a
// column adds 6 to the height without making the column at least 6 wide.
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

// Draws nothing and needs no room, but is still an ordinary item: placed in a row with parts(), it
// holds its share of the width open.
class _Empty final : public Block
{
public:
    double naturalWidth(const QPaintDevice *) const override { return 0; }
    double height(const QPaintDevice *, double) const override { return 0; }
    void paint(Canvas &, const QPaintDevice *, QPointF, double) const override {}
};

// A line across the width it is given. Its natural width is 0, so it never widens a column, and as
// a natural() item of a row it would get no width to draw in.
class _Rule final : public Block
{
public:
    _Rule(double thickness, double space, QColor color) : m_thickness(thickness), m_space(space), m_color(color) {}
    double naturalWidth(const QPaintDevice *) const override { return 0; }
    double height(const QPaintDevice *, double) const override { return std::max(m_space, m_thickness); }
    void paint(Canvas &canvas, const QPaintDevice *, QPointF topLeft, double width) const override
    {
        // The line is centred in the height. With thickness 1 and space 9 the middle is 4.5 and
        // the line runs from 4 to 5; a thickness above the space fills the whole height.
        const double middle = std::max(m_space, m_thickness) / 2.0;
        canvas.fillRect(QRectF(topLeft.x(), topLeft.y() + middle - m_thickness / 2.0, width, m_thickness), m_color);
    }

private:
    double m_thickness;
    double m_space;
    QColor m_color;
};

// Stacks its children from top to bottom, each at the column's full width.
class _Column final : public Block
{
public:
    explicit _Column(std::vector<BlockPtr> children) : m_children(std::move(children)) {}
    double naturalWidth(const QPaintDevice *device) const override
    {
        double widest = 0;
        for (const BlockPtr &child : m_children) {
            // A gap's natural width is its vertical length here, so it must not count towards the
            // width.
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
            // Moves down by the same heights that height() adds up, gaps included, so the children
            // end where the parent expects.
            y += child->height(device, width);
        }
    }

private:
    std::vector<BlockPtr> m_children;
};

// A picture scaled with its proportions kept, centred in a box whose height is fixed. A null
// picture takes no room.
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
        // The width at full box height, capped. A picture of 400 x 100 in a box 40 high would be
        // 160 wide; with maxWidth 120 it gets 120.
        return std::min(m_maxWidth, m_boxHeight * m_picture.width() / double(m_picture.height()));
    }
    double height(const QPaintDevice *, double) const override { return m_picture.isNull() ? 0 : m_boxHeight; }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        // Must come before the divisions by the picture's width and height below, which are 0 for
        // a null picture.
        if (m_picture.isNull())
            return;
        const double boxWidth = std::min(width, naturalWidth(device));
        // The smaller scale wins, so neither side leaves the box. For the 400 x 100 picture in 120
        // x 40 it is min(0.3, 0.4) = 0.3, giving 120 x 30 with 5 points free above and below.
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

// Shapes given in coordinates from the block's top left corner. The height is the caller's and is
// not derived from the shapes, and the width passed to paint() is ignored, so they are neither
// scaled nor clipped here.
class _Rectangles final : public Block
{
public:
    _Rectangles(std::vector<FilledRect> shapes, double height) : m_shapes(std::move(shapes)), m_height(height) {}
    double naturalWidth(const QPaintDevice *) const override
    {
        double right = 0;
        for (const FilledRect &shape : m_shapes)
            right = std::max(right, shape.rect.right());
        return right;
    }
    double height(const QPaintDevice *, double) const override { return m_height; }
    void paint(Canvas &canvas, const QPaintDevice *, QPointF topLeft, double) const override
    {
        for (const FilledRect &shape : m_shapes)
            canvas.fillRect(shape.rect.translated(topLeft), shape.color);
    }

private:
    std::vector<FilledRect> m_shapes;
    double m_height;
};

// A filled and bordered frame around one child, which must not be null. The border adds nothing to
// the size: it is drawn within the area, over the padding, so the padding has to leave room for
// it.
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
        // A pen draws half its width on either side of the path, so the path is moved in by that
        // half. With a border of 2 on an area 100 x 40 the path runs from 1 to 99 and 1 to 39, and
        // the stroke reaches just to the edge.
        const double half = m_style.borderWidth / 2.0;
        const QRectF outline = area.adjusted(half, half, -half, -half);
        QPainterPath path;
        if (m_style.radius > 0)
            path.addRoundedRect(outline, m_style.radius, m_style.radius);
        else
            path.addRect(outline);
        // Stays NoPen for a border of width 0, because Qt draws a pen of width 0 as a thin line
        // and not as nothing.
        QPen pen(Qt::NoPen);
        if (m_style.borderWidth > 0 && m_style.border.alpha() > 0) {
            pen = QPen(m_style.border, m_style.borderWidth);
            // Keeps square corners sharp; QPen's default join would cut them off.
            pen.setJoinStyle(Qt::MiterJoin);
        }
        // Drawn before the child, so that the fill lies behind the content.
        canvas.drawPath(path, m_style.fill, pen);
        m_child->paint(canvas, device, topLeft + QPointF(m_style.padding.left(), m_style.padding.top()), _inner(width));
    }

private:
    double _inner(double width) const
    {
        // Padding wider than the box leaves the child a width of 0, never a negative one.
        return std::max(0.0, width - m_style.padding.left() - m_style.padding.right());
    }
    BlockPtr m_child;
    BoxStyle m_style;
};

// Sets items side by side. Both height() and paint() take the item widths from _widths(), so
// wrapped text is measured at the width it is painted at.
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
            // A gap's height() returns its horizontal length here, which would make the row too
            // tall.
            if (!m_items[i].block->isGap())
                tallest = std::max(tallest, m_items[i].block->height(device, widths[i]));
        }
        return tallest;
    }
    void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const override
    {
        const std::vector<double> widths = _widths(device, width);
        const std::vector<double> lowered = _baselineShifts(device, widths);
        const double tall = height(device, width);
        double x = topLeft.x();
        for (size_t i = 0; i < m_items.size(); ++i) {
            const BlockPtr &block = m_items[i].block;
            double y = topLeft.y() + lowered[i];
            // The baseline shifts are all 0 for a bottom-aligned row, so an item is moved either
            // by its shift or by this, never by both.
            if (m_valign == VAlign::bottom && !block->isGap())
                y += tall - block->height(device, widths[i]);
            block->paint(canvas, device, QPointF(x, y), widths[i]);
            x += widths[i];
        }
    }

private:
    // Texts of one size side by side at the row's top stand on one baseline, whatever their script: a line of an
    // Indian script, which stands a little higher than a Latin one of its size, is lowered to its neighbour's, so
    // that a reader taking lines from where glyphs stand reads the row as one line ("Towards" and the words after
    // it). How far each item is lowered.
    std::vector<double> _baselineShifts(const QPaintDevice *device, const std::vector<double> &widths) const
    {
        std::vector<double> shifts(m_items.size(), 0.0);
        if (m_valign != VAlign::top)
            return shifts;
        std::vector<std::pair<double, double>> lines(m_items.size(), {0.0, 0.0});
        for (size_t i = 0; i < m_items.size(); ++i) {
            // Other kinds of block keep {0, 0} and are neither moved nor used as a neighbour's
            // reference.
            if (const auto *t = dynamic_cast<const _Text *>(m_items[i].block.get()))
                lines[i] = t->baselines(device, widths[i]);
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (lines[i].second <= 0)
                continue;
            // Items count as one size when their Latin ascents are exactly equal. With {10, 12}
            // beside {12, 12}, the lowest first baseline is 12, so the first item is lowered by 2
            // and the second by 0.
            double lowest = lines[i].first;
            for (size_t j = 0; j < m_items.size(); ++j) {
                if (j != i && lines[j].second == lines[i].second)
                    lowest = std::max(lowest, lines[j].first);
            }
            shifts[i] = lowest - lines[i].first;
        }
        return shifts;
    }

    // Shares the width out in three passes: fixed items, then natural ones in their order, then
    // parts from what is left. At width 200 with a fixed 50, a natural 30 and parts of 1 and 2,
    // 120 is left and the parts get 40 and 80.
    std::vector<double> _widths(const QPaintDevice *device, double width) const
    {
        std::vector<double> widths(m_items.size(), 0.0);
        double left = width;
        double shares = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].sizing == RowItem::Sizing::fixed) {
                // A fixed item gets its amount even when the row is too narrow, so `left` can fall
                // below 0.
                widths[i] = m_items[i].amount;
                left -= widths[i];
            } else if (m_items[i].sizing == RowItem::Sizing::parts) {
                shares += m_items[i].amount;
            }
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].sizing == RowItem::Sizing::natural) {
                // The inner max keeps the upper bound from falling below the lower, which
                // std::clamp requires. Earlier natural items are served first; later ones may be
                // cut to what remains, down to 0.
                widths[i] = std::clamp(m_items[i].block->naturalWidth(device), 0.0, std::max(0.0, left));
                left -= widths[i];
            }
        }
        left = std::max(0.0, left);
        for (size_t i = 0; i < m_items.size(); ++i) {
            // Without the check on shares, parts that add up to 0 would divide by 0; they keep a
            // width of 0 instead.
            if (m_items[i].sizing == RowItem::Sizing::parts && shares > 0)
                widths[i] = left * m_items[i].amount / shares;
        }
        return widths;
    }

    std::vector<RowItem> m_items;
    VAlign m_valign;
};

} // namespace

// Lets code outside this unit centre a text's lines about a baseline without knowing _Text.
// Answers false, with nothing painted, for another kind of block, so the caller can paint it in
// the ordinary way.
bool paintTextAbout(const Block &block, Canvas &canvas, const QPaintDevice *device, double x, double baseline,
                    double width)
{
    const auto *t = dynamic_cast<const _Text *>(&block);
    if (!t)
        return false;
    t->paintAbout(canvas, device, x, baseline, width);
    return true;
}

// The spans are joined in order with nothing put between them, so any space or line break must be
// in their own text.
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
    // Copying a QImage shares its pixels, so the block holds the picture without duplicating the
    // data.
    return std::make_shared<_Image>(picture, boxHeight, maxWidth);
}
BlockPtr empty()
{
    return std::make_shared<_Empty>();
}
BlockPtr rectangles(std::vector<FilledRect> shapes, double height)
{
    return std::make_shared<_Rectangles>(std::move(shapes), height);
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
    // The 0 is a filler: _widths() does not read the amount of a natural item.
    return RowItem{std::move(block), RowItem::Sizing::natural, 0};
}
RowItem parts(BlockPtr block, double share)
{
    // The share counts relative to the row's other parts: 1 and 2 divide the room just as 10 and
    // 20 do.
    return RowItem{std::move(block), RowItem::Sizing::parts, share};
}
BlockPtr row(std::vector<RowItem> items, VAlign valign)
{
    return std::make_shared<_Row>(std::move(items), valign);
}

} // namespace printing
