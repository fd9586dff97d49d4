#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QFont;
class QPaintDevice;

// A small flow layout for the program's PDF documents, measured at 72 dpi, so one unit is one point, and drawn by
// the program's own PdfWriter. A document is a list of blocks placed top to bottom over as many pages as they need:
// a block that does not fit in the space left moves whole to the next page (with the blocks kept together with
// it, keepTogether), except a table, which breaks between rows and repeats its header row. All text is plain text (never markup) laid out with QTextLayout.
namespace printing {

// The font families every document uses: Nimbus Sans (Helvetica's metrics), then DejaVu Sans for the
// characters Nimbus lacks, then the Indian scripts' (indianScriptFamilies()). Resolved once;
// missingFontFamilies() names those the machine does not have.
const QStringList &fontFamilies();
QStringList missingFontFamilies();

struct TextStyle
{
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    double letterSpacing = 0; // points added after each character

    TextStyle withBold(bool b = true) const { TextStyle s = *this; s.bold = b; return s; }
    TextStyle withItalic(bool i = true) const { TextStyle s = *this; s.italic = i; return s; }
    TextStyle withSize(double points) const { TextStyle s = *this; s.size = points; return s; }
    TextStyle withColor(const QColor &c) const { TextStyle s = *this; s.color = c; return s; }
};

QFont fontFor(const TextStyle &style, const QPaintDevice *device);

struct Span
{
    QString text;
    TextStyle style;
};

// Where a block sits across the width it is given.
enum class Align { left, center, right };

// Where blocks draw (core/printing/flow_canvas.h).
class Canvas;

class Block
{
public:
    virtual ~Block() = default;
    // The width the block wants when nothing wraps.
    virtual double naturalWidth(const QPaintDevice *device) const = 0;
    virtual double height(const QPaintDevice *device, double width) const = 0;
    virtual void paint(Canvas &canvas, const QPaintDevice *device, QPointF topLeft, double width) const = 0;
    // A gap is dropped at the top of a page.
    virtual bool isGap() const { return false; }
};
using BlockPtr = std::shared_ptr<const Block>;

// A paragraph of styled runs that wraps at the width; a line break in the text starts a new line.
BlockPtr text(std::vector<Span> spans, Align align = Align::left);
BlockPtr text(const QString &content, const TextStyle &style, Align align = Align::left);
// Vertical space (in a column or the document) of the given height, horizontal in a row.
BlockPtr gap(double points);
// A horizontal line of the given thickness centred in `space` points of height, across the width.
BlockPtr rule(double thickness, double space, const QColor &color = Qt::black);
// Children stacked top to bottom, each across the full width.
BlockPtr column(std::vector<BlockPtr> children);
// An image scaled to fit a box of the given height and at most maxWidth wide, proportions kept, centred.
BlockPtr image(const QImage &picture, double boxHeight, double maxWidth);
// Nothing: no width, no height.
BlockPtr empty();
// Filled rectangles placed from the block's top left: as wide as the rightmost reaches, `height` high.
struct FilledRect
{
    QRectF rect;
    QColor color;
};
BlockPtr rectangles(std::vector<FilledRect> shapes, double height);
// Starts a new page, unless the page is still empty (a document never begins with a blank page).
BlockPtr pageBreak();
// Children stacked as a column that stays on one page: when it does not fit in the space left it moves whole to
// the next page, so its last part never stands there without the first (an invoice's signature block with the
// totals it signs). Gaps at its top are dropped on the new page. One taller than a whole page flows child by
// child like the document's own blocks.
BlockPtr keepTogether(std::vector<BlockPtr> children);

struct BoxStyle
{
    QMarginsF padding;
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    double radius = 0;
};
BlockPtr box(BlockPtr child, const BoxStyle &style);

// A row of blocks side by side. Each item takes a fixed width, its natural width (at most what is left), or
// parts of the width left after those.
struct RowItem
{
    enum class Sizing { fixed, natural, parts };
    BlockPtr block;
    Sizing sizing = Sizing::parts;
    double amount = 1; // points for fixed, parts for parts
};
RowItem fixed(BlockPtr block, double points);
RowItem natural(BlockPtr block);
RowItem parts(BlockPtr block, double share = 1);
enum class VAlign { top, bottom };
BlockPtr row(std::vector<RowItem> items, VAlign valign = VAlign::top);

// A table across the full width. Columns take relative parts of the width, or their content's width with the
// `fill` column taking what is left. Cells are texts; the header row repeats on every page the table reaches.
struct TableColumn
{
    QString header;
    Align align = Align::left;
    std::optional<Align> headerAlign; // the column's alignment when absent
    double parts = 0; // 0: the content's width
    bool fill = false; // with content widths: takes the width left over
};

struct TableStyle
{
    TextStyle header;
    TextStyle cell;
    QColor headerFill = Qt::transparent;
    QColor stripe = Qt::transparent; // every second data row
    double borderWidth = 0; // lines around every cell when above zero
    QColor border = Qt::black;
    QMarginsF cellPadding;
    double minHeaderHeight = 0;
    double minRowHeight = 0;
};

using TableCell = QString; // in the table's cell style
struct Table
{
    std::vector<TableColumn> columns;
    std::vector<std::vector<TableCell>> rows;
    TableStyle style;
};
BlockPtr table(Table content);

// One document: page size, orientation, equal margins, and the blocks that flow over its pages.
struct FlowDocument
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 28;
    std::vector<BlockPtr> blocks;
    // A mark on every page, such as a cancelled document's "CANCELLED — reason": a red line of text in the
    // top margin and the first word drawn large across the page behind the content. Empty for none.
    QString pageStamp;
};

// What documents are measured on: a device of 72 dots an inch, so that fonts and their metrics are in points.
const QPaintDevice *measuringDevice();
// The document's page in points, from its top left.
QRectF pageRect(const FlowDocument &document);

// The PDF file of the document, written by PdfWriter; no title, author or other metadata.
QByteArray renderPdf(const FlowDocument &document);

} // namespace printing
