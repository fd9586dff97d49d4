#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// The paper a receipt printer takes: 58 mm (384 dots, 32 characters) or 80 mm (576 dots, 48 characters).
enum class PaperSize
{
    mm58,
    mm80,
};

enum class TicketAlign
{
    left,
    centre,
    right,
};

// How a text is printed: boldness, alignment and size (normal, or twice as high and twice as wide).
struct TicketStyle
{
    bool bold = false;
    TicketAlign align = TicketAlign::left;
    bool doubleSize = false;

    bool operator==(const TicketStyle &) const = default;
};

// One column of a row: its text, its width in twelfths of the paper and its alignment (plain style).
struct TicketColumn
{
    QString text;
    int twelfths = 12;
    TicketAlign align = TicketAlign::left;
};

// A text that cannot be printed: it holds a character outside Latin-1 (the rupee sign, an Indian script).
class TicketEncodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes ESC/POS commands for a receipt printer into a byte buffer. It remembers the style in force and
// writes only the commands that change it (justification, then bold, then size), then cancels Kanji mode
// before every text, so the printer's default code table reads the Latin-1 bytes. Text goes through
// `latin1ForTicket`: a character it cannot write fails the whole ticket.
class EscPosEncoder
{
public:
    explicit EscPosEncoder(PaperSize paper = PaperSize::mm58);

    PaperSize paper() const { return m_paper; }
    int dotWidth() const;
    // Characters of normal width in a full line: 32 or 48.
    int charsPerLine() const;

    // Initialise (ESC @); the remembered style goes back to left, not bold, normal size.
    void reset();
    // The line in the style, then a line feed. A line longer than the paper's width wraps at spaces onto
    // further lines of the same style (a word longer than a line is cut); a double-size line that does not
    // fit in half the characters is written at normal size.
    void text(const QString &line, const TicketStyle &style = {});
    // One printed line of columns whose widths add up to 12 twelfths; a text longer than its column's room
    // wraps at spaces in the same column on the following row lines (a longer word is cut).
    void row(const std::vector<TicketColumn> &columns);
    // Print and feed n lines (ESC d n).
    void feed(int lines);
    // Five line feeds, then a full cut (GS V 0).
    void cut();

    const QByteArray &bytes() const { return m_bytes; }

    // The dot at which the edge `twelfths` from the left lies: the dot width × t / 12 less one dot (0 at
    // the left edge).
    static int edgeDot(int dotWidth, int twelfths);
    // Whole characters of normal width between a column's start and 5 dots before its end.
    static int columnRoom(int startDot, int endDot);

private:
    void applyStyle(const TicketStyle &style);
    void position(int dot);

    PaperSize m_paper;
    QByteArray m_bytes;
    TicketStyle m_style;
};

// The text as the printer's Latin-1 bytes. Control characters (U+0000–U+001F, U+007F–U+009F) become spaces,
// so a name cannot smuggle a command (a cut, a feed, the cash drawer) onto the printer; a right single
// quotation mark and an acute accent become an apostrophe, a right-pointing double angle quotation mark a
// double quote, a no-break space a space and a bullet a full stop. Any other character beyond U+00FF throws
// TicketEncodingError.
QByteArray latin1ForTicket(const QString &text);
