/*
 * Draws the program's icons from shapes listed in code and keeps the finished ones for reuse.
 * Helper functions build marks on a 24-unit grid, drawings() maps a glyph to its marks, and
 * glyphIcon scales a painter to the wanted size and draws them in one colour. Badges and labels
 * are built on glyphIcon, while setGlyphIcon attaches a small object to a button that asks for a
 * new icon when the button's colour changes. Painting goes through pixmaps and the icon cache has
 * no lock, so calls belong on the GUI thread.
 */
#include "features/common/icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

// Keeps one button's icon in step with its palette. It is a child of the button and watches it as
// an event filter, so it lives exactly as long as the button does and m_button needs no check.
class _GlyphFollower : public QObject
{
public:
    _GlyphFollower(QAbstractButton *button, Glyph glyph, int size, QPalette::ColorRole role)
        : QObject(button), m_button(button), m_glyph(glyph), m_size(size), m_role(role)
    {
        // m_color is still an invalid colour here, which differs from the palette's, so this first
        // call sets the icon.
        refresh();
        button->installEventFilter(this);
    }

    // Returns false in every case, so the button still handles the event itself; the follower only
    // looks on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            refresh();
        return false;
    }

private:
    // Takes the colour from the palette afresh and sets a new icon only if it differs from the
    // last one. A style change that leaves the colour alone therefore costs no icon change.
    void refresh()
    {
        const QColor color = m_button->palette().color(m_role);
        if (color == m_color)
            return;
        m_color = color;
        m_button->setIcon(glyphIcon(m_glyph, color, m_size));
    }

    QAbstractButton *m_button;
    Glyph m_glyph;
    int m_size;
    QPalette::ColorRole m_role;
    QColor m_color;
};

} // namespace

// Call it once per button: a second call adds a second follower, and both would set their own
// glyph when the palette changes.
void setGlyphIcon(QAbstractButton *button, Glyph glyph, int size, QPalette::ColorRole role)
{
    // Not leaked: the follower makes itself a child of the button, which deletes it.
    new _GlyphFollower(button, glyph, size, role);
}

namespace {

// How a mark is inked: outlined with the round 2-unit pen, outlined and filled, filled only, or stroked with the
// 3-unit flat pen of the bar chart's bars.
enum class Ink
{
    line,
    lineAndFill,
    fill,
    bar,
};

// One stroke of a glyph on the 24-unit grid: its shape and the numbers that place it (points as x, y pairs;
// an ellipse by its centre and radii or by its box; an arc by its box and its start and span in degrees).
struct Mark
{
    enum class Shape
    {
        line,
        polyline,
        polygon,
        ellipse,
        ellipseInBox,
        rect,
        roundedRect,
        arc,
        pie,
        point,
        path,
    };
    Shape shape;
    Ink ink = Ink::line;
    std::vector<qreal> at{};
    // Used by Shape::path alone, whose `at` stays empty; the other shapes leave this empty.
    QPainterPath path{};
};

using Marks = std::vector<Mark>;

// Joins two lists of marks, so a glyph can combine a shared part with its own strokes. `first` is
// taken by value and grows as the result; neither operand of the caller changes.
Marks operator+(Marks first, const Marks &then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

Mark line(qreal x1, qreal y1, qreal x2, qreal y2, Ink ink = Ink::line)
{
    return {Mark::Shape::line, ink, {x1, y1, x2, y2}};
}

Mark polyline(std::vector<qreal> points)
{
    return {Mark::Shape::polyline, Ink::line, std::move(points)};
}

// The shape closes itself from the last point back to the first, so the first point is not
// repeated at the end.
Mark polygon(std::vector<qreal> points)
{
    return {Mark::Shape::polygon, Ink::line, std::move(points)};
}

// The radius is stored twice because an ellipse takes one for each axis.
Mark circle(qreal x, qreal y, qreal r, Ink ink = Ink::line)
{
    return {Mark::Shape::ellipse, ink, {x, y, r, r}};
}

// A filled dot without outline.
Mark dot(qreal x, qreal y, qreal r)
{
    return circle(x, y, r, Ink::fill);
}

// Placed by its box and not its centre: ellipseIn(3, 3, 18, 18) covers the same circle as
// circle(12, 12, 9).
Mark ellipseIn(qreal x, qreal y, qreal w, qreal h)
{
    return {Mark::Shape::ellipseInBox, Ink::line, {x, y, w, h}};
}

Mark rect(qreal x, qreal y, qreal w, qreal h)
{
    return {Mark::Shape::rect, Ink::line, {x, y, w, h}};
}

// One radius serves both directions, so the corners are quarter circles.
Mark rounded(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    return {Mark::Shape::roundedRect, Ink::line, {x, y, w, h, r}};
}

// Angles are given in degrees and stored in sixteenths of a degree, the unit QPainter's arcs take.
// Zero is at three o'clock and positive spans run counterclockwise. The help glyph's arc(9, 6.5,
// 6, 6, 180, -270) starts at the left, runs clockwise over the top and the right, and ends at the
// bottom (12, 12.5), where the line below it begins.
Mark arc(qreal x, qreal y, qreal w, qreal h, int startDegrees, int spanDegrees)
{
    return {Mark::Shape::arc, Ink::line, {x, y, w, h, qreal(startDegrees * 16), qreal(spanDegrees * 16)}};
}

// Angles work as in arc(), with the two ends joined to the centre. In the autoMode glyph a start
// of 90 and a span of 180 run from the top over the left to the bottom, which fills the left half
// of the circle.
Mark pie(qreal x, qreal y, qreal w, qreal h, int startDegrees, int spanDegrees, Ink ink)
{
    return {Mark::Shape::pie, ink, {x, y, w, h, qreal(startDegrees * 16), qreal(spanDegrees * 16)}};
}

// The round 2-unit pen turns this single point into a dot 2 units across.
Mark point(qreal x, qreal y)
{
    return {Mark::Shape::point, Ink::line, {x, y}};
}

// For outlines with curves that the plain shapes cannot give; the path is moved into the mark.
Mark path(QPainterPath shape)
{
    return {Mark::Shape::path, Ink::line, {}, std::move(shape)};
}

// Eight short rays round the centre of the grid, from `inner` to `outer` units out (sun, cog).
Marks rays(qreal inner, qreal outer)
{
    Marks out;
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees. The first ray points right: rays(7, 9.5) starts with a line from
        // (19, 12) to (21.5, 12). As y grows downwards, the next one points to the lower right.
        const qreal angle = i * std::numbers::pi / 4;
        out.push_back(line(12 + inner * std::cos(angle), 12 + inner * std::sin(angle), 12 + outer * std::cos(angle),
                           12 + outer * std::sin(angle)));
    }
    return out;
}

// A bill: a page whose lower edge is torn, which tells it from a plain page.
Mark tornPaper()
{
    // The top left, top right and bottom right corners; the loop goes on from the last one, so
    // their order matters.
    std::vector<qreal> points{5, 3, 19, 3, 19, 21};
    // Walks the lower edge from right to left in six steps of 14/6 units, going up to 19.5 at odd
    // steps and down to 21 at even ones. The first lands at about (16.7, 19.5), the second at
    // about (14.3, 21) and the sixth at the corner (5, 21), from where the polygon closes up the
    // left side.
    for (int i = 1; i <= 6; ++i) {
        points.push_back(19 - i * 14.0 / 6);
        points.push_back(i % 2 ? 19.5 : 21);
    }
    return polygon(std::move(points));
}

// A disc of radius 8 in the middle of the grid, less a disc of radius 7 that lies to its upper
// right; what remains is a sickle open to that side.
Mark crescent()
{
    QPainterPath moon;
    moon.addEllipse(QPointF(12, 12), 8, 8);
    QPainterPath bite;
    bite.addEllipse(QPointF(17, 8), 7, 7);
    // Subtracting the shapes leaves one outline. Drawing both circles would show the bitten-off
    // part too.
    return path(moon.subtracted(bite));
}

// The undo arrow; redo draws it mirrored.
Marks turnBack()
{
    // Starts at the arrow's tip, goes right along the top, round the right side in two curves that
    // meet at (20, 14.5), and back left along the bottom to (8, 20).
    QPainterPath arrow(QPointF(5, 9));
    arrow.lineTo(14, 9);
    arrow.cubicTo(QPointF(17.5, 9), QPointF(20, 11.5), QPointF(20, 14.5));
    arrow.cubicTo(QPointF(20, 17.5), QPointF(17.5, 20), QPointF(14, 20));
    arrow.lineTo(8, 20);
    // The head has its corner at (5, 9), the point where the shaft starts, so the two must be
    // moved together.
    return {path(arrow), polyline({9, 5, 5, 9, 9, 13})};
}

// One closed outline that begins and ends at the top of the spine, (12, 7): the left page first,
// then from (12, 20) the right page. The pages mirror each other about x = 12, as with 9.5 and
// 14.5, so a change to one side needs its counterpart on the other.
Mark openBook()
{
    QPainterPath pages(QPointF(12, 7));
    pages.cubicTo(QPointF(9.5, 5), QPointF(6, 4.5), QPointF(3, 5));
    pages.lineTo(3, 18);
    pages.cubicTo(QPointF(6, 17.5), QPointF(9.5, 18), QPointF(12, 20));
    pages.cubicTo(QPointF(14.5, 18), QPointF(18, 17.5), QPointF(21, 18));
    pages.lineTo(21, 5);
    pages.cubicTo(QPointF(18, 4.5), QPointF(14.5, 5), QPointF(12, 7));
    return path(pages);
}

// The board with its clip on top, without what is written on it.
Marks clipboardBoard()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(9, 2.5, 6, 4), 1, 1);
    // The clip reaches from y 2.5 to 6.5 and the board begins at 4.5. Cutting the clip out of the
    // board keeps the board's upper edge from running through it.
    return {path(board.subtracted(clip)), path(clip)};
}

// Starts at the bottom tip, climbs the left side to the notch at (12, 6.5) and comes down the
// right side. The halves mirror each other about x = 12, so an x of 2.5 on the left has 21.5 on
// the right.
Mark heartOutline()
{
    QPainterPath heart(QPointF(12, 20));
    heart.cubicTo(QPointF(5, 15), QPointF(2.5, 11.5), QPointF(3, 8.5));
    heart.cubicTo(QPointF(3.5, 5.5), QPointF(6, 4), QPointF(8.2, 4));
    heart.cubicTo(QPointF(10, 4), QPointF(11.3, 5.2), QPointF(12, 6.5));
    heart.cubicTo(QPointF(12.7, 5.2), QPointF(14, 4), QPointF(15.8, 4));
    heart.cubicTo(QPointF(18, 4), QPointF(20.5, 5.5), QPointF(21, 8.5));
    heart.cubicTo(QPointF(21.5, 11.5), QPointF(19, 15), QPointF(12, 20));
    return path(heart);
}

// A single open line bent three times: down the outer right side, round the bottom, up the left,
// over the top, down inside, round the small inner bend and up again.
Mark paperClip()
{
    QPainterPath clip;
    clip.moveTo(16, 7);
    clip.lineTo(16, 16.5);
    // QPainterPath takes whole degrees, unlike the sixteenths in arc(). From 0 by -180 runs
    // clockwise through the lower half of the box, from (16, 16.5), where the line before ended,
    // to (8, 16.5).
    clip.arcTo(QRectF(8, 12.5, 8, 8), 0, -180);
    clip.lineTo(8, 6);
    clip.arcTo(QRectF(8, 2.5, 5.5, 5.5), 180, -180);
    clip.lineTo(13.5, 16);
    clip.arcTo(QRectF(10.5, 14.5, 3, 3), 0, -180);
    clip.lineTo(10.5, 7);
    return path(clip);
}

// The arrow head at the open end of the refresh circle, 40 degrees up from its right.
Mark refreshHead()
{
    const double angle = 40.0 * std::numbers::pi / 180.0;
    // The y part is subtracted because y grows downwards. The tip lies at about (17.7, 7.2), which
    // is the start of the refresh glyph's arc: its box gives the same centre and radius of 7.5,
    // and it starts at 40 degrees. A change to that arc needs the same change here.
    const QPointF tip(12 + 7.5 * std::cos(angle), 12 - 7.5 * std::sin(angle));
    const QPointF left = tip + QPointF(-4.5, -0.5), right = tip + QPointF(0.5, -4.5);
    return polyline({left.x(), left.y(), tip.x(), tip.y(), right.x(), right.y()});
}

// Shared by the folder and newFolder glyphs; zipFolder has an outline of its own.
const Marks kFolder{polygon({3, 6, 9, 6, 11, 8.5, 21, 8.5, 21, 19, 3, 19})};

// An aggregate, so that a table entry can give its marks alone, as undo does, or add `true` after
// them, as redo does.
struct Drawing
{
    Marks marks;
    // Drawn mirrored left to right (redo is undo turned round).
    bool mirrored = false;
};

// Every glyph as its marks, on a grid of 24 by 24 units.
const std::unordered_map<Glyph, Drawing> &drawings()
{
    // Built on the first call and kept from then on. A new Glyph needs an entry here, since
    // glyphIcon returns an empty, clear icon for one it does not find. The usual pen is 2 units
    // wide and reaches one unit past its points, so coordinates from 1 to 23 stay uncut.
    static const std::unordered_map<Glyph, Drawing> table{
        {Glyph::add, {{line(12, 5, 12, 19), line(5, 12, 19, 12)}}},
        {Glyph::more, {{dot(12, 6, 1.8), dot(12, 12, 1.8), dot(12, 18, 1.8)}}},
        {Glyph::business,
         {{rect(4, 8, 9, 12), rect(13, 4, 7, 16), line(7, 11, 10, 11), line(7, 15, 10, 15), line(16, 8, 17, 8),
           line(16, 12, 17, 12), line(16, 16, 17, 16)}}},
        {Glyph::openInNew,
         {{polyline({11, 5, 5, 5, 5, 19, 19, 19, 19, 13}), line(12, 12, 19, 5), polyline({14, 5, 19, 5, 19, 10})}}},
        {Glyph::rename, {{polygon({5, 19, 6, 15, 16, 5, 19, 8, 9, 18})}}},
        {Glyph::remove,
         {{line(5, 7, 19, 7), polyline({7, 7, 8, 20, 16, 20, 17, 7}), polyline({10, 7, 10, 4, 14, 4, 14, 7})}}},
        {Glyph::back, {{line(5, 12, 19, 12), polyline({11, 6, 5, 12, 11, 18})}}},
        {Glyph::swap,
         {{line(5, 8, 19, 8), polyline({15, 4, 19, 8, 15, 12}), line(5, 16, 19, 16),
           polyline({9, 12, 5, 16, 9, 20})}}},
        {Glyph::autoMode, {{circle(12, 12, 8), pie(4, 4, 16, 16, 90, 180, Ink::lineAndFill)}}},
        {Glyph::lightMode, {Marks{circle(12, 12, 4)} + rays(7, 9.5)}},
        {Glyph::darkMode, {{crescent()}}},
        {Glyph::check, {{polyline({5, 12.5, 10, 17.5, 19, 7})}}},
        {Glyph::info, {{circle(12, 12, 9), line(12, 11, 12, 17), dot(12, 7.5, 1.3)}}},
        {Glyph::palette,
         {{circle(12, 12, 9), dot(8, 10, 1.6), dot(12, 7.5, 1.6), dot(16, 10, 1.6), dot(9.5, 15, 1.6)}}},
        {Glyph::search, {{circle(10.5, 10.5, 6), line(15, 15, 20, 20)}}},
        {Glyph::settings, {Marks{circle(12, 12, 3)} + rays(6, 9) + Marks{circle(12, 12, 6)}}},
        {Glyph::help,
         {{circle(12, 12, 9), arc(9, 6.5, 6, 6, 180, -270), line(12, 12.5, 12, 14), dot(12, 17, 1.3)}}},
        {Glyph::eye, {{ellipseIn(3, 7, 18, 10), circle(12, 12, 2.5, Ink::lineAndFill)}}},
        {Glyph::home, {{polyline({3, 12, 12, 4, 21, 12}), polyline({6, 10, 6, 20, 18, 20, 18, 10})}}},
        {Glyph::expandMore, {{polyline({6, 9, 12, 15, 18, 9})}}},
        {Glyph::expandLess, {{polyline({6, 15, 12, 9, 18, 15})}}},
        {Glyph::tune,
         {{line(4, 7, 20, 7), line(4, 12, 20, 12), line(4, 17, 20, 17), circle(8, 7, 2, Ink::lineAndFill),
           circle(15, 12, 2, Ink::lineAndFill), circle(10, 17, 2, Ink::lineAndFill)}}},
        {Glyph::receipt, {{tornPaper(), line(9, 8, 15, 8), line(9, 12, 15, 12), line(9, 16, 12, 16)}}},
        {Glyph::cart,
         {{polyline({2.5, 4, 5, 4, 7.5, 15, 18, 15, 20.5, 7.5, 6.2, 7.5}), circle(9, 19.5, 1.2, Ink::lineAndFill),
           circle(17, 19.5, 1.2, Ink::lineAndFill)}}},
        {Glyph::moneyIn,
         {{circle(12, 12, 9), line(15.5, 8.5, 8.5, 15.5), polyline({8.5, 10.5, 8.5, 15.5, 13.5, 15.5})}}},
        {Glyph::moneyOut,
         {{circle(12, 12, 9), line(8.5, 15.5, 15.5, 8.5), polyline({10.5, 8.5, 15.5, 8.5, 15.5, 13.5})}}},
        {Glyph::wallet,
         {{rounded(3, 7, 18, 13, 2.5), rounded(14, 11, 7, 5, 1.5), polyline({5.5, 7, 15.5, 3.5, 17, 7})}}},
        {Glyph::trendingUp,
         {{polyline({3, 17, 9, 11, 13, 15, 20.5, 7.5}), polyline({15, 7.5, 20.5, 7.5, 20.5, 13})}}},
        {Glyph::undo, {turnBack()}},
        {Glyph::redo, {turnBack(), true}},
        {Glyph::people,
         {{circle(9, 8, 3.5), arc(2.5, 14, 13, 12, 0, 180), arc(13.5, 4.5, 7, 7, -90, 230),
           arc(14, 14, 8, 12, 0, 90)}}},
        {Glyph::person, {{circle(12, 8, 4), arc(4.5, 14.5, 15, 12, 0, 180)}}},
        {Glyph::box,
         {{polygon({12, 3, 20, 7.5, 20, 16.5, 12, 21, 4, 16.5, 4, 7.5}), polyline({4, 7.5, 12, 12, 20, 7.5}),
           line(12, 12, 12, 21)}}},
        {Glyph::barChart,
         {{line(3, 20.5, 21, 20.5), line(7, 19, 7, 12, Ink::bar), line(12, 19, 12, 5, Ink::bar),
           line(17, 19, 17, 9, Ink::bar)}}},
        {Glyph::book, {{openBook(), line(12, 7, 12, 20)}}},
        {Glyph::bank,
         {{polygon({3, 9, 12, 4, 21, 9}), line(6.5, 12, 6.5, 17), line(12, 12, 12, 17), line(17.5, 12, 17.5, 17),
           line(3, 20, 21, 20)}}},
        {Glyph::factory,
         {{polygon({3, 20, 3, 10, 8.5, 13.5, 8.5, 10, 14, 13.5, 14, 4, 19.5, 4, 19.5, 20}), line(6.5, 17, 7.5, 17),
           line(11, 17, 12, 17)}}},
        {Glyph::clipboard, {clipboardBoard() + Marks{line(9, 11, 15, 11), line(9, 15, 13, 15)}}},
        {Glyph::clipboardCheck, {clipboardBoard() + Marks{polyline({8.5, 13.5, 11, 16, 15.5, 11})}}},
        {Glyph::tag, {{polygon({13, 3, 21, 3, 21, 11, 11, 21, 3, 13}), circle(17, 7, 0.8, Ink::lineAndFill)}}},
        {Glyph::inbox,
         {{polyline({3, 13, 3, 20, 21, 20, 21, 13}), line(12, 3, 12, 15), polyline({7.5, 10.5, 12, 15, 16.5, 10.5})}}},
        {Glyph::fileImport,
         {{polyline({8, 10, 8, 3, 15, 3, 20, 8, 20, 21, 8, 21, 8, 18}), polyline({15, 3, 15, 8, 20, 8}),
           line(3, 14, 13.5, 14), polyline({10.5, 11, 13.5, 14, 10.5, 17})}}},
        {Glyph::truck,
         {{rect(2.5, 5.5, 11.5, 11), polyline({14, 9, 18, 9, 21.5, 12.5, 21.5, 16.5, 14, 16.5}), circle(7, 18.5, 2),
           circle(17.5, 18.5, 2)}}},
        {Glyph::heart, {{heartOutline(), polyline({6, 11.5, 9.5, 11.5, 11, 9, 13, 14, 14.5, 11.5, 18, 11.5})}}},
        {Glyph::list,
         {{line(9, 7, 20, 7), line(9, 12, 20, 12), line(9, 17, 20, 17), dot(5, 7, 1.5), dot(5, 12, 1.5),
           dot(5, 17, 1.5)}}},
        {Glyph::notebook,
         {{rounded(5, 3, 15, 18, 2), line(9, 3, 9, 21), line(12.5, 8, 16.5, 8), line(12.5, 12, 16.5, 12)}}},
        {Glyph::banknote,
         {{rounded(2.5, 6, 19, 12, 2), circle(12, 12, 2.8), dot(6, 12, 1.1), dot(18, 12, 1.1)}}},
        {Glyph::restore,
         {{arc(4, 4, 16, 16, 180, -315), polyline({1.5, 9.5, 4, 12, 6.5, 9.5}), polyline({12, 8, 12, 12, 15, 14})}}},
        {Glyph::printer,
         {{polyline({7, 8.5, 7, 3.5, 17, 3.5, 17, 8.5}), polyline({6.5, 17, 3, 17, 3, 8.5, 21, 8.5, 21, 17, 17.5, 17}),
           rect(7, 13.5, 10, 7)}}},
        {Glyph::key, {{circle(7.5, 12, 4), polyline({11.5, 12, 21, 12, 21, 15.5}), line(17.5, 12, 17.5, 15)}}},
        {Glyph::logout,
         {{polyline({10, 4, 4, 4, 4, 20, 10, 20}), line(9, 12, 20, 12), polyline({16, 8, 20, 12, 16, 16})}}},
        {Glyph::lockReset,
         {{arc(3, 3, 18, 18, 60, 300), polyline({16.5, 2.5, 16.8, 5.8, 13.5, 6.3}), rounded(8.5, 11, 7, 5.5, 1),
           arc(10, 8, 4, 6, 0, 180)}}},
        {Glyph::checkCircle, {{ellipseIn(3, 3, 18, 18), polyline({8, 12.5, 11, 15.5, 16.5, 9})}}},
        {Glyph::personAdd,
         {{ellipseIn(5, 4, 7, 7), arc(2, 13, 13, 12, 0, 180), line(19, 8, 19, 14), line(16, 11, 22, 11)}}},
        {Glyph::chevronRight, {{polyline({9, 6, 15, 12, 9, 18})}}},
        {Glyph::copy, {{rounded(8, 8, 12, 12, 2), polyline({16, 5, 16, 4, 4, 4, 4, 16, 5, 16})}}},
        {Glyph::warning, {{polygon({12, 3, 22, 20, 2, 20}), line(12, 9, 12, 14), point(12, 17)}}},
        {Glyph::menu, {{line(4, 7, 20, 7), line(4, 12, 20, 12), line(4, 17, 20, 17)}}},
        {Glyph::folder, {kFolder}},
        {Glyph::newFolder, {kFolder + Marks{line(12, 11, 12, 17), line(9, 14, 15, 14)}}},
        {Glyph::subLevel, {{polyline({6, 4, 6, 15, 19, 15}), polyline({15, 11, 19, 15, 15, 19})}}},
        {Glyph::lock,
         {{rounded(5, 10.5, 14, 10, 1.5), arc(8, 3.5, 8, 10, 0, 180), line(8, 8.5, 8, 10.5),
           line(16, 8.5, 16, 10.5)}}},
        {Glyph::block, {{circle(12, 12, 8.5), line(6, 18, 18, 6)}}},
        {Glyph::lightbulb,
         {{arc(6, 3, 12, 12, -40, 260), line(9.5, 14, 9.5, 17), line(14.5, 14, 14.5, 17), line(9.5, 17, 14.5, 17),
           line(10, 20, 14, 20)}}},
        {Glyph::tree,
         {{rect(3, 4, 6, 5), rect(15, 10, 6, 4), rect(15, 17, 6, 4), polyline({6, 9, 6, 19, 15, 19}),
           line(6, 12, 15, 12)}}},
        {Glyph::bluetooth, {{polyline({6.5, 7.5, 16.5, 16, 12, 20.5, 12, 3.5, 16.5, 8, 6.5, 16.5})}}},
        {Glyph::bluetoothAudio,
         {{polyline({4, 7.5, 13, 16, 9, 20.5, 9, 3.5, 13, 8, 4, 16.5}), arc(12, 8, 6, 8, -60, 120),
           arc(12, 4.5, 10, 15, -60, 120)}}},
        {Glyph::refresh, {{arc(4.5, 4.5, 15, 15, 40, 290), refreshHead()}}},
        {Glyph::close, {{line(6, 6, 18, 18), line(18, 6, 6, 18)}}},
        {Glyph::send, {{polygon({3, 4, 21, 12, 3, 20, 5.5, 12}), line(5.5, 12, 13, 12)}}},
        {Glyph::bell,
         {{polyline({5, 17, 6.5, 14.5, 6.5, 10}), arc(6.5, 4.5, 11, 11, 0, 180),
           polyline({17.5, 10, 17.5, 14.5, 19, 17, 5, 17}), arc(10, 17, 4, 3.5, 180, 180)}}},
        {Glyph::calendar,
         {{rounded(3.5, 5, 17, 15, 2), line(3.5, 9.5, 20.5, 9.5), line(8, 3, 8, 6.5), line(16, 3, 16, 6.5),
           line(7, 13.5, 17, 13.5), line(7, 16.5, 13, 16.5)}}},
        {Glyph::zipFolder,
         {{polygon({3, 6, 9, 6, 11, 8, 21, 8, 21, 19, 3, 19}), line(14, 8, 14, 11), line(14, 12.5, 14, 14),
           rect(12.5, 15, 3, 3)}}},
        {Glyph::arrowOutward, {{line(6, 18, 18, 6), polyline({9, 6, 18, 6, 18, 15})}}},
        {Glyph::arrowInward, {{line(18, 6, 6, 18), polyline({6, 9, 6, 18, 15, 18})}}},
        {Glyph::spreadsheet,
         {{rounded(3.5, 3.5, 17, 17, 2), line(3.5, 9, 20.5, 9), line(3.5, 14.5, 20.5, 14.5),
           line(9.5, 3.5, 9.5, 20.5)}}},
        {Glyph::save,
         {{polygon({3.5, 3.5, 17, 3.5, 20.5, 7, 20.5, 20.5, 3.5, 20.5}), rect(7.5, 3.5, 8, 5), rect(7, 13, 10, 7.5)}}},
        {Glyph::attachment, {{paperClip()}}},
        {Glyph::pdf,
         {{polygon({5, 3, 14, 3, 19, 8, 19, 21, 5, 21}), polyline({14, 3, 14, 8, 19, 8}), line(8, 12.5, 16, 12.5),
           line(8, 15.5, 16, 15.5), line(8, 18.5, 13, 18.5)}}},
        {Glyph::cropRotate,
         {{polyline({7, 3, 7, 17, 21, 17}), polyline({3, 7, 17, 7, 17, 21}), arc(11, 2, 9, 9, 0, 90),
           polyline({18.5, 4.5, 20.5, 6.5, 22, 4})}}},
    };
    return table;
}

// Reads the flat list in pairs: {9, 5, 5, 9, 9, 13} gives (9, 5), (5, 9) and (9, 13). A lone
// number at the end is dropped, and an empty list gives no points.
QPolygonF _points(const std::vector<qreal> &at)
{
    QPolygonF points;
    for (size_t i = 0; i + 1 < at.size(); i += 2)
        points << QPointF(at[i], at[i + 1]);
    return points;
}

// Sets both pen and brush for each mark, so nothing carries over from the mark drawn before it.
void _ink(QPainter &p, Ink ink, const QColor &color)
{
    const bool outlined = ink != Ink::fill;
    // Tested first, because `outlined` holds for bars as well. Flat caps end a bar exactly at its
    // points: the bars of the chart stop at y 19, just above the base line, whose upper edge is at
    // 19.5. A round cap would reach 1.5 units further and run into it.
    if (ink == Ink::bar)
        p.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::FlatCap));
    else if (outlined)
        p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.setPen(Qt::NoPen);
    if (ink == Ink::line || ink == Ink::bar)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(color);
}

// Reads the numbers by fixed position without looking at how many there are. A mark should
// therefore come from the helpers above, which store what each shape needs: four for a line or a
// box, five for a rounded box, six for an arc or a pie.
void _draw(QPainter &p, const Mark &mark, const QColor &color)
{
    _ink(p, mark.ink, color);
    const std::vector<qreal> &a = mark.at;
    switch (mark.shape) {
    case Mark::Shape::line:
        p.drawLine(QPointF(a[0], a[1]), QPointF(a[2], a[3]));
        break;
    case Mark::Shape::polyline:
        p.drawPolyline(_points(a));
        break;
    case Mark::Shape::polygon:
        p.drawPolygon(_points(a));
        break;
    case Mark::Shape::ellipse:
        p.drawEllipse(QPointF(a[0], a[1]), a[2], a[3]);
        break;
    case Mark::Shape::ellipseInBox:
        p.drawEllipse(QRectF(a[0], a[1], a[2], a[3]));
        break;
    case Mark::Shape::rect:
        p.drawRect(QRectF(a[0], a[1], a[2], a[3]));
        break;
    case Mark::Shape::roundedRect:
        p.drawRoundedRect(QRectF(a[0], a[1], a[2], a[3]), a[4], a[4]);
        break;
    case Mark::Shape::arc:
        // The angles are already in sixteenths of a degree. They were whole numbers when stored,
        // so the cast back to int loses nothing.
        p.drawArc(QRectF(a[0], a[1], a[2], a[3]), int(a[4]), int(a[5]));
        break;
    case Mark::Shape::pie:
        p.drawPie(QRectF(a[0], a[1], a[2], a[3]), int(a[4]), int(a[5]));
        break;
    case Mark::Shape::point:
        p.drawPoint(QPointF(a[0], a[1]));
        break;
    case Mark::Shape::path:
        p.drawPath(mark.path);
        break;
    }
}

// A clear square of `size` points at twice as many pixels, and `paint` drawing on it smoothed.
template <typename Paint> QIcon _drawnIcon(int size, Paint paint)
{
    QPixmap pixmap(size * 2, size * 2);
    // Set before the painter starts, so that `paint` works in points: an icon of 24 has 48 pixels
    // a side, yet its coordinates run from 0 to 24.
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap's content is undefined, so it must be cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // Ends the painting before the icon shares the pixmap, which must not have an active painter
    // when it is copied.
    p.end();
    return QIcon(pixmap);
}

} // namespace

// Returned by value: QIcon shares its data, so a caller's icon outlives the clearing of the cache.
// `size` is in points and must be positive.
QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    // Drawn once per glyph, colour and size and shared after: a list of thousands of rows shows a handful of
    // distinct icons. The cache only ever holds what the screens asked for; it starts again past a few hundred.
    static std::unordered_map<uint64_t, QIcon> drawn;
    // Colour with its alpha in the upper 32 bits, then 16 bits of glyph and 16 of size, so no part
    // runs into another. For Glyph::more, whose number is 1, at size 24 the lower half is
    // 0x00010018. Sizes must stay below 65536 to remain distinct.
    const uint64_t key = (uint64_t(color.rgba()) << 32) | (uint64_t(uint16_t(glyph)) << 16) | uint16_t(size);
    if (const auto found = drawn.find(key); found != drawn.end())
        return found->second;
    // Cleared before the new icon goes in, so the one being asked for stays in the cache.
    if (drawn.size() > 512)
        drawn.clear();
    return drawn[key] = _drawnIcon(size, [&](QPainter &p) {
        // Maps the 24-unit grid to the icon's size, pens included: at size 18 the factor is 0.75
        // and the 2-unit pen draws 1.5 points wide.
        const qreal s = size / 24.0;
        p.scale(s, s);
        const auto &table = drawings();
        if (const auto found = table.find(glyph); found != table.end()) {
            if (found->second.mirrored) {
                // The later call acts on the coordinates first, so x becomes -x and then 24 - x.
                // The undo arrow's tip at (5, 9) thus lands at (19, 9). In the opposite order the
                // drawing would fall outside the pixmap.
                p.translate(24, 0);
                p.scale(-1, 1);
            }
            for (const Mark &mark : found->second.marks)
                _draw(p, mark, color);
        }
    });
}

// The badge itself is drawn anew at each call; only the glyph inside it comes from the cache.
QIcon glyphBadge(Glyph glyph, const QColor &color, int size)
{
    return _drawnIcon(size, [&](QPainter &p) {
        QColor fill = color;
        // Changes a copy, so the glyph on top keeps the full colour. The alpha is set and not
        // multiplied, whatever `color` had.
        fill.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.28, size * 0.28);
        // Six tenths of the badge keeps the glyph on whole pixels at the usual badge of 40.
        const int glyphSize = size * 3 / 5;
        // A badge of 40 gives a glyph of 24 and an inset of 8 on each side. Whole-number division
        // can leave an odd remainder: a badge of 32 gives 19 and 6, with 7 left at the right and
        // bottom.
        const int inset = (size - glyphSize) / 2;
        glyphIcon(glyph, color, glyphSize).paint(&p, QRect(inset, inset, glyphSize, glyphSize));
    });
}

QLabel *makeGlyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is fixed in the given colour. Unlike a button from setGlyphIcon, the label does
    // not follow a later palette change; the caller has to set it again.
    label->setPixmap(glyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}
