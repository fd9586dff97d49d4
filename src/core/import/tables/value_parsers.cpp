/*
 * Turns the text of a table cell into an amount, a date or a GSTIN, and tells figures grouped as
 * money from other digits and commas. parseAmount peels off brackets, suffix, currency marks and
 * signs in turn until digits and a point are left for _readDecimal. parseDateFlexible tries its
 * patterns in a fixed order and hands the matched parts to _build, which alone decides whether a
 * date is accepted. The patterns are built on first use and then shared; nothing else is kept
 * between calls.
 */
#include "core/import/tables/value_parsers.h"

#include "core/import/import_text.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

char16_t _lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
}

bool _isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A text of ASCII digits with at most one decimal point, read without the process locale.
std::optional<double> _readDecimal(QStringView digits)
{
    const QByteArray ascii = digits.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // from_chars stops at the first character it cannot use, so only a read that reaches the end
    // counts as a number.
    if (end != ascii.constData() + ascii.size())
        return std::nullopt;
    // The same error reports both overflow and underflow and leaves value unset, so the whole part
    // has to tell them apart: a non-zero digit before the point means too large, while "0."
    // followed by hundreds of zeros and a 1 gives 0.0.
    if (error == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large to hold is no amount at all.
        const qsizetype point = ascii.indexOf('.');
        const QByteArray whole = point < 0 ? ascii : ascii.left(point);
        if (whole.count('0') != whole.size())
            return std::nullopt;
        return 0.0;
    }
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Two-digit years below 70 belong to the 2000s, the rest to the 1900s; longer years stand as written.
int _year(QStringView text)
{
    // "26" becomes 2026 and "85" becomes 1985. A three-digit year such as "202" is kept as it is,
    // and _build then refuses it.
    const int value = text.toInt();
    if (text.size() < 3)
        return value < 70 ? 2000 + value : 1900 + value;
    return value;
}

// A date that exists, in the years 1900 to 2200; impossible days are refused, not carried over.
std::optional<QDate> _build(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2200)
        return std::nullopt;
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

// 1 to 12 by the first three letters of an English month name, or 0.
int _month(QStringView word)
{
    // Whatever follows the third letter is ignored, so "Sept" and "September" both give 9. The 0
    // for an unknown word lets parseDateFlexible go on to its next pattern.
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString start = word.left(3).toString().toLower();
    for (int i = 0; i < 12; ++i) {
        if (start == QLatin1StringView(names[i]))
            return i + 1;
    }
    return 0;
}

// White space as in the readers' other patterns: the Unicode spaces and the byte-order mark.
#define VARNELO_WS                                                                                                     \
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

// Left open at the end, so a time of day behind the date is ignored, as in "2026-10-31 14:05".
const QRegularExpression &_isoPattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    return re;
}

const QRegularExpression &_dayNameYearPattern()
{
    // "31 Oct 2026", "31-Oct-26", "31/Oct/2026", "31st October 2026", "31 October, 2026", "31 Oct'26".
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})(?:st|nd|rd|th)?[" VARNELO_WS
                                                      "\\-/.]*([A-Za-z]{3,9})\\.?[," VARNELO_WS "\\-/.']*(\\d{2,4})"));
    return re;
}

// Both separators are required here: if the second could be missing, "Feb 2026" would read as day
// 20 of the year 26.
const QRegularExpression &_nameDayYearPattern()
{
    // "Feb 17, 2026", "March 5, 2026", "Oct 31st, 2026".
    static const QRegularExpression re(QStringLiteral(
        "^([A-Za-z]{3,9})\\.?[" VARNELO_WS "\\-/.]+(\\d{1,2})(?:st|nd|rd|th)?[," VARNELO_WS "\\-/.']+(\\d{2,4})"));
    return re;
}

const QRegularExpression &_numericPattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[\\-/.](\\d{1,2})[\\-/.](\\d{2,4})"));
    return re;
}

// Tied to both ends, so a longer run of digits is not taken for a date by its first eight.
const QRegularExpression &_compactPattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})\\z"));
    return re;
}

const QRegularExpression &_gstinPattern()
{
    static const QRegularExpression re(QStringLiteral("\\b\\d{2}[A-Z]{5}\\d{4}[A-Z][A-Z\\d]Z[A-Z\\d]\\b"));
    return re;
}

} // namespace

// The order of the steps matters, as each one looks at the ends the step before has bared. "(Rs.
// 1,23,456.00)" loses its brackets and turns negative, then loses "Rs." and its commas, and gives
// -123456. The suffix is looked for inside the brackets, so "(500.00 Cr)" gives 500.
std::optional<double> parseAmount(const QString &input)
{
    QString text = trimImportText(input);
    if (text.isEmpty() || text == u"-" || text == u".")
        return std::nullopt;
    bool negative = false;

    if (text.startsWith(u'(') && text.endsWith(u')')) {
        text = trimImportText(text.sliced(1, text.size() - 2));
        negative = true;
    }

    // A Cr or Dr suffix, glued or not, with an optional full stop.
    qsizetype end = text.size();
    // Only the search for the suffix skips this full stop; without a suffix it stays in the text,
    // and "500." is refused further down.
    if (end > 0 && text[end - 1] == u'.')
        --end;
    if (end >= 2) {
        const char16_t first = _lowerAscii(text[end - 2]);
        if ((first == 'c' || first == 'd') && _lowerAscii(text[end - 1]) == 'r') {
            text = trimImportText(text.left(end - 2));
            if (first == 'c')
                negative = false; // credit is never negative, even in brackets
        }
    }

    // Currency marks anywhere: "rs" with an optional full stop, "inr", the rupee sign.
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (i + 1 < text.size() && _lowerAscii(text[i]) == 'r' && _lowerAscii(text[i + 1]) == 's') {
            i += 2;
            // The full stop goes with the mark; left behind, it would turn "Rs.500" into ".500",
            // which reads as 0.5.
            if (i < text.size() && text[i] == u'.')
                ++i;
        } else if (i + 2 < text.size() && _lowerAscii(text[i]) == 'i' && _lowerAscii(text[i + 1]) == 'n' &&
                   _lowerAscii(text[i + 2]) == 'r') {
            i += 3;
        } else if (text[i] == u'\u20B9') {
            ++i;
        } else {
            kept += text[i++];
        }
    }
    // Trimmed again because a removed mark can leave a space before the sign: "₹ -500" must start
    // with its minus for the tests below.
    text = trimImportText(kept);

    // A minus at either end makes the value negative; signs never cancel.
    if (text.endsWith(u'-')) {
        text = trimImportText(text.chopped(1));
        negative = true;
    }
    if (text.startsWith(u'-')) {
        text = trimImportText(text.sliced(1));
        negative = true;
    }
    if (text.startsWith(u'+'))
        text = trimImportText(text.sliced(1));

    text.remove(u' ');
    text.remove(u'\u00A0');
    if (text.isEmpty())
        return std::nullopt;

    // A last comma after the last point with exactly two characters behind it is a decimal comma.
    const qsizetype lastComma = text.lastIndexOf(u',');
    const qsizetype lastDot = text.lastIndexOf(u'.');
    // "1.234,56" has two characters after its last comma and becomes "1234.56"; "1,234" has three,
    // so its comma is grouping and it becomes "1234".
    if (lastComma >= 0 && lastComma > lastDot && text.size() - lastComma - 1 == 2) {
        QString whole = text.left(lastComma);
        whole.remove(u'.');
        whole.remove(u',');
        text = whole + u'.' + text.sliced(lastComma + 1);
    } else {
        text.remove(u',');
    }

    // Optional digits, an optional point, at least one digit, and nothing else.
    const qsizetype point = text.indexOf(u'.');
    // Only the first point is let through, so "1.2.3" fails at its second one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != point && !_isAsciiDigit(text[i]))
            return std::nullopt;
    }
    // Also catches a text that held nothing but a comma: it is empty by now, so the missing point
    // (-1) equals size minus one.
    if (point == text.size() - 1)
        return std::nullopt;
    const auto value = _readDecimal(text);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// Upper and lower case are spelled out in the pattern, so it works inside another expression
// without a case option. The look-behind guards only the lettered marks; the rupee sign may follow
// a letter.
const QString &currencyMarkPattern()
{
    static const QString pattern =
        QStringLiteral("(?:(?:\\x{20B9}|(?<![A-Za-z])(?:[Rr][Ss]\\.?|[Ii][Nn][Rr]))[" VARNELO_WS "]?)");
    return pattern;
}

// The first form needs at least one two-digit group, as in "1,23,456"; "1,234" and "123,456" match
// through the second.
const QString &groupedFigurePattern()
{
    static const QString pattern = QStringLiteral("(?:\\d{1,2}(?:,\\d{2})+,\\d{3}|\\d{1,3}(?:,\\d{3})+)");
    return pattern;
}

// Takes the first run of digits and commas, which a decimal point ends: "₹1,23,456.00" is judged
// by "1,23,456". Trailing commas are dropped first, and a text without digits gives false.
bool isGroupedAsMoney(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && !_isAsciiDigit(text[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && (_isAsciiDigit(text[end]) || text[end] == u','))
        ++end;
    while (end > begin && text[end - 1] == u',')
        --end;
    static const QRegularExpression whole(QStringLiteral("^(?:") + groupedFigurePattern() + QStringLiteral("|\\d+)$"));
    return whole.match(text.sliced(begin, end - begin)).hasMatch();
}

bool isGroupedFigureHead(const QString &text)
{
    static const QRegularExpression head(QStringLiteral("^-?\\d{1,3}$"));
    return head.match(text).hasMatch();
}

// Two digits pass only before the last piece, so "1", "23", "456.00" can be joined, while "1",
// "23" on their own cannot.
bool isGroupedFigurePiece(const QString &text, bool last)
{
    static const QRegularExpression three(QStringLiteral("^\\d{3}$"));
    static const QRegularExpression threeDecimals(QStringLiteral("^\\d{3}\\.\\d{1,2}$"));
    static const QRegularExpression two(QStringLiteral("^\\d{2}$"));
    return three.match(text).hasMatch() || (last && threeDecimals.match(text).hasMatch()) ||
           (!last && two.match(text).hasMatch());
}

// The first pattern that fits settles the result, even when _build then refuses the date:
// "2026-02-30" gives nothing and no other reading is tried. Only an unknown month name lets the
// search go on.
std::optional<QDate> parseDateFlexible(const QString &input, bool dayFirst)
{
    const QString text = trimImportText(input);
    if (text.isEmpty())
        return std::nullopt;

    if (const auto m = _isoPattern().match(text); m.hasMatch())
        return _build(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());

    if (const auto m = _dayNameYearPattern().match(text); m.hasMatch()) {
        if (const int month = _month(m.capturedView(2)))
            return _build(_year(m.capturedView(3)), month, m.capturedView(1).toInt());
    }

    if (const auto m = _nameDayYearPattern().match(text); m.hasMatch()) {
        if (const int month = _month(m.capturedView(1)))
            return _build(_year(m.capturedView(3)), month, m.capturedView(2).toInt());
    }

    if (const auto m = _numericPattern().match(text); m.hasMatch()) {
        const int a = m.capturedView(1).toInt();
        const int b = m.capturedView(2).toInt();
        const int year = _year(m.capturedView(3));
        // A number above 12 cannot be a month, so it is the day whatever dayFirst says:
        // "31/10/2026" and "10/31/2026" are the same date. If both are above 12, _build refuses
        // the month.
        if (a >= 13)
            return _build(year, b, a);
        if (b >= 13)
            return _build(year, a, b);
        // "03/04/26" is 3 April 2026 with dayFirst and 4 March 2026 without.
        return dayFirst ? _build(year, b, a) : _build(year, a, b);
    }

    if (const auto m = _compactPattern().match(text); m.hasMatch())
        return _build(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());

    return std::nullopt;
}

// The pattern knows capitals only, so the text is upper-cased before matching, and the result may
// differ in case from the input.
std::optional<QString> findGstin(const QString &text)
{
    const auto m = _gstinPattern().match(text.toUpper());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(0);
}
