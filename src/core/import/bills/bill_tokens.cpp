#include "core/import/bills/bill_tokens.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace billread {

namespace {

// No row of a bill holds this many tokens; those past it are not looked at.
constexpr std::size_t kMaxRowTokens = 1024;

QRegularExpression _re(const char *source, bool caseInsensitive = true)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                     : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

// Shapes and labelled identifiers, each with the kind of what it marks; the group 1 of a labelled one is the
// identifier itself (the whole match otherwise).
struct Shapes
{
    QRegularExpression gstin = _re("\\b\\d{2}[A-Z]{5}\\d{4}[A-Z][A-Z0-9]Z[A-Z0-9]\\b");
    QRegularExpression pan = _re("\\b[A-Z]{5}\\d{4}[A-Z]\\b", false);
    QRegularExpression ifsc = _re("\\b[A-Z]{4}0[A-Z0-9]{6}\\b", false);
    // 05-06-2024, 2024-06-05, 12-Apr-24, 31/Oct/2026, 31st October, 2026, 31 Oct'26, Feb 17, 2026.
    QRegularExpression date =
        _re("\\d{1,2}[\\-/.]\\d{1,2}[\\-/.]\\d{2,4}|\\d{4}-\\d{1,2}-\\d{1,2}|"
            "\\d{1,2}(?:st|nd|rd|th)?(?:\\s|-|/|\\.)?[A-Za-z]{3,9}\\.?(?:\\s|-|/|\\.|,\\s?|'\\s?|\\s')?\\d{2,4}|"
            "(?<![A-Za-z])[A-Za-z]{3,9}\\.?\\s\\d{1,2}(?:st|nd|rd|th)?,?\\s?\\d{4}",
            false);
    std::vector<std::pair<QRegularExpression, Kind>> labelled{
        {_re("\\b(?:ph|phone|mob|mobile|tel|telephone|fax|cell|call|contact|whats\\s*app)\\b\\.?(?:\\s*(?:no|number)"
             "\\b\\.?)?"
             "[\\s:.\\-]*(\\+?\\d[\\d\\-()]*(?:(?: |/|, ?)\\+?\\d[\\d\\-()]*)*)"),
         Kind::phone},
        {_re("(?:\\ba/c|\\bacct?|\\baccount)\\.?\\s*(?:no|number|#)?\\.?[\\s:.\\-]*(\\d[\\d\\-]*(?: \\d[\\d\\-]*)*)"),
         Kind::account},
        {_re("\\b(?:pin|pincode|pin\\s*code|postal\\s*code|zip)\\b[\\s:.\\-]*(\\d{3} ?\\d{3})\\b"), Kind::pin},
        {_re("\\b(?:hsn|sac)(?:\\s*/\\s*sac)?(?:\\s*code)?\\b[\\s:.\\-]*(\\d{4,8})\\b"), Kind::hsn},
        {_re("\\b(?:irn|ack(?:nowledge?ment)?\\.?\\s*(?:no|number)|e-?\\s*way\\s*bill\\s*(?:no|number)?|"
             "(?:buyer'?s?\\s*)?order\\s*(?:no|number)|p\\.?o\\.?\\s*(?:no|number)|challan\\s*(?:no|number)|"
             "delivery\\s*note(?:\\s*no)?|lr\\s*(?:no|number)|vehicle\\s*(?:no|number)|cin|fssai(?:\\s*(?:no|lic))?|"
             "udyam(?:\\s*(?:no|reg))?|ref(?:erence)?\\.?\\s*(?:no|number)|invoice\\s*(?:serial\\s*)?(?:no|number|#)|"
             "serial\\s*(?:no|number)\\.?\\s*of\\s*invoice|"
             "bill\\s*(?:no|number)|inv\\.?\\s*no)\\b\\.?[\\s:.#\\-]*([A-Za-z0-9][A-Za-z0-9/\\-_]*)"),
         Kind::reference},
        {_re("\\bpage\\s*\\d+(?:\\s*(?:of|/)\\s*\\d+)?"), Kind::reference},
        {_re("(?<![\\w.])\\+\\d[\\d\\-()]*(?: [\\d\\-()]+)*", false), Kind::phone},
    };
    QRegularExpression unitAfter =
        _re("^\\s?(?:nos?|pcs?|pieces?|kgs?|gms?|grams?|ltrs?|litres?|liters?|mtrs?|meters?|"
            "metres?|box(?:es)?|bags?|sets?|pairs?|units?|dozens?|doz|rolls?|bottles?|"
            "packs?|pkts?|cans?|tons?|qtls?|sqft|sq\\.?\\s*ft|hrs?|hours?|days?|months?)\\b\\.?");
};

const Shapes &_shapes()
{
    static const Shapes shapes;
    return shapes;
}

bool _isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
bool _isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether a currency mark ("₹", "Rs.", "Rs", "INR": the one pattern of every reader) ends at `end`, spaces after it
// allowed.
bool _currencyMarkEndsAt(const QString &text, qsizetype end)
{
    static const QRegularExpression mark(QStringLiteral("(?:") + currencyMarkPattern() + QStringLiteral(") *$"));
    // Every mark is "₹" or holds an R ("Rs", "INR"): most numbers have neither before them.
    const qsizetype from = std::max<qsizetype>(0, end - 16);
    const QStringView before = QStringView(text).sliced(from, end - from);
    if (!before.contains(u'\u20B9') && !before.contains(u'r', Qt::CaseInsensitive))
        return false;
    return mark.match(QStringView(text).first(end), from).hasMatch();
}

struct _Number
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The whole numbers of a text: runs of digits with grouping commas and a decimal point (an exponent may follow),
// with a minus sign or brackets. Their neighbours are not letters or digits (a code's digits are no number), nor
// a "/" or "-" between digits; "Rs" and "INR" may stand right before one.
std::vector<_Number> _numbers(const QString &text)
{
    std::vector<_Number> numbers;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!_isDigit(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && (_isDigit(text[end]) || text[end] == u',' || text[end] == u'.'))
            ++end;
        const qsizetype runEnd = end;
        while (end > i && (text[end - 1] == u',' || text[end - 1] == u'.'))
            --end;
        if (end < n && (text[end] == u'e' || text[end] == u'E')) {
            qsizetype e = end + 1;
            if (e < n && (text[e] == u'+' || text[e] == u'-'))
                ++e;
            const qsizetype digitsFrom = e;
            while (e < n && _isDigit(text[e]))
                ++e;
            if (e > digitsFrom && (e >= n || !_isWordChar(text[e])))
                end = e;
        }
        qsizetype start = i;
        bool whole = true;
        if (start > 0) {
            const QChar before = text[start - 1];
            if (_isWordChar(before) || (before == u'.' && start > 1 && text[start - 2].isLetter()))
                whole = _currencyMarkEndsAt(text, start);
            else if ((before == u'/' || before == u'-') && start > 1 && _isDigit(text[start - 2]))
                whole = false;
            else if (before == u'-' || before == u'(')
                start -= 1;
            if (start > 0 && text[start] == u'(' && text[start - 1] == u'-')
                start -= 1;
        }
        if (end < n) {
            const QChar after = text[end];
            if (_isWordChar(after))
                whole = false;
            else if ((after == u'/' || after == u'-') && end + 1 < n && _isDigit(text[end + 1]))
                whole = false;
            if (after == u')' && start < i && text[start] == u'(')
                ++end;
            else if (after == u')' && start + 1 < i && text[start + 1] == u'(')
                ++end;
        }
        if (whole)
            numbers.push_back({start, end});
        i = std::max(runEnd, end);
    }
    return numbers;
}

// A span of a labelled identifier ends before a number written as money that its last group runs into
// ("Mob 98250 12345 2,360.00" keeps 2,360.00 out of the phone number). Each step cuts the last group of digits
// and what separates it; a span whose end has no such group before it ("Mob 1).5") ends where it is.
qsizetype _trimmedIdentifierEnd(const QString &text, qsizetype start, qsizetype end)
{
    while (end > start && end < text.size() && (text[end] == u',' || text[end] == u'.') && end + 1 < text.size() &&
           _isDigit(text[end + 1])) {
        qsizetype cut = end;
        while (cut > start && _isDigit(text[cut - 1]))
            --cut;
        if (cut == end)
            break;
        while (cut > start && (text[cut - 1] == u' ' || text[cut - 1] == u'/' || text[cut - 1] == u','))
            --cut;
        if (cut <= start)
            return start;
        end = cut;
    }
    return end;
}

struct _Span
{
    qsizetype start = 0;
    qsizetype end = 0;
    Kind kind = Kind::reference;
    std::optional<QDate> date{};
};

// The fewest digits an identifier of a kind holds (a phone number's eight, a date's three): its patterns are not
// tried on a text with fewer, as most cells (a word or two and a number) have.
qsizetype _leastDigits(Kind kind)
{
    switch (kind) {
    case Kind::gstin:
    case Kind::pin:
        return 6;
    case Kind::pan:
    case Kind::hsn:
        return 4;
    case Kind::phone:
        return 8;
    case Kind::date:
        return 3;
    default:
        return 1; // an IFSC's fifth character is a zero
    }
}

std::vector<_Span> _identifierSpans(const QString &text)
{
    const Shapes &s = _shapes();
    std::vector<_Span> spans;
    const auto add = [&](qsizetype start, qsizetype end, Kind kind, std::optional<QDate> date = std::nullopt) {
        if (end <= start)
            return;
        for (const _Span &taken : spans)
            if (taken.start < end && start < taken.end)
                return;
        spans.push_back({start, end, kind, date});
    };
    // Every identifier but a bare "+91…" phone number and a date in figures has letters in or before it.
    const bool letters = hasLetter(text);
    const auto digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    for (const auto &[re, kind] : std::initializer_list<std::pair<const QRegularExpression *, Kind>>{
             {&s.gstin, Kind::gstin}, {&s.ifsc, Kind::ifsc}, {&s.pan, Kind::pan}}) {
        if (!letters)
            break;
        if (digits < _leastDigits(kind))
            continue;
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            add(m.capturedStart(), m.capturedEnd(), kind);
        }
    }
    // Without letters only a "+91…" number can be one (every other pattern has a label's words).
    const bool plus = text.contains(u'+');
    for (const auto &[re, kind] : s.labelled) {
        if ((!letters && (kind != Kind::phone || !plus)) || digits < _leastDigits(kind))
            continue;
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int group = m.lastCapturedIndex() >= 1 ? 1 : 0;
            const qsizetype start = m.capturedStart(group);
            qsizetype end = m.capturedEnd(group);
            if (kind == Kind::phone || kind == Kind::account)
                end = _trimmedIdentifierEnd(text, start, end);
            // A phone number has eight digits at least ("+05" of 1.18E+05 is none).
            if (kind == Kind::phone &&
                std::count_if(text.begin() + start, text.begin() + end, [](QChar c) { return _isDigit(c); }) < 8)
                continue;
            // A reference must hold a digit to be one ("Invoice No. Dated" names nothing).
            if (kind == Kind::reference && group == 1 &&
                !std::any_of(text.begin() + start, text.begin() + end, [](QChar c) { return _isDigit(c); }))
                continue;
            add(start, end, kind);
        }
    }
    // A date in figures has two separators; any other has a month's letters.
    const auto separators =
        std::count_if(text.begin(), text.end(), [](QChar c) { return c == u'-' || c == u'/' || c == u'.'; });
    if ((letters || separators >= 2) && digits >= _leastDigits(Kind::date))
        for (auto it = s.date.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (const std::optional<QDate> d = parseDateFlexible(m.captured(0)))
                add(m.capturedStart(), m.capturedEnd(), Kind::date, d);
        }
    std::sort(spans.begin(), spans.end(), [](const _Span &a, const _Span &b) { return a.start < b.start; });
    return spans;
}

// Whether a unit's word may open the text after a number (a letter first, or after one space): most numbers stand
// alone in their cell, and their unit need not be looked for.
bool _unitMayFollow(QStringView after)
{
    return (!after.isEmpty() && after.front().isLetter()) || (after.size() >= 2 && after[1].isLetter());
}

// Whether the text of a number is plain digits (no grouping, no decimals, no sign).
bool _plainDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return _isDigit(c); });
}

void _classifyCell(const QString &text, qsizetype cell, std::vector<Token> &tokens)
{
    const std::vector<_Span> spans = _identifierSpans(text);
    std::vector<Token> found;
    for (const _Span &span : spans) {
        Token t;
        t.kind = span.kind;
        t.cell = cell;
        t.start = span.start;
        t.end = span.end;
        t.setDate(span.date);
        found.push_back(std::move(t));
    }
    for (const _Number &number : _numbers(text)) {
        if (std::any_of(spans.begin(), spans.end(),
                        [&](const _Span &s) { return s.start < number.end && number.start < s.end; }))
            continue;
        Token t;
        t.cell = cell;
        t.start = number.start;
        t.end = number.end;
        const QString written = text.mid(number.start, number.end - number.start);
        t.value = amountValue(written);
        if (!t.value || !isGroupedAsMoney(written))
            continue;
        const QStringView after = QStringView(text).sliced(number.end);
        qsizetype before = number.start;
        while (before > 0 && text[before - 1] == u' ')
            --before;
        const QStringView digits = QStringView(written);
        if (after.startsWith(u'%') || after.startsWith(u" %") || (before > 0 && text[before - 1] == u'@')) {
            t.kind = Kind::percent;
        } else if (_unitMayFollow(after) && _shapes().unitAfter.match(after.toString()).hasMatch()) {
            t.kind = Kind::quantity;
        } else if (_plainDigits(digits) && digits.size() >= 9) {
            t.kind = Kind::longNumber;
        } else {
            t.kind = Kind::amount;
            t.money = written.contains(u',') || written.contains(u'.') || _currencyMarkEndsAt(text, number.start);
        }
        found.push_back(std::move(t));
    }
    std::sort(found.begin(), found.end(), [](const Token &a, const Token &b) { return a.start < b.start; });
    for (Token &t : found)
        tokens.push_back(std::move(t));
}

// A cell holds at most kMaxImportedCell characters, as a table's cell does, and plain spaces only.
Cell _cellOf(const QString &text, double left, double right, double down)
{
    return Cell{plainSpaces(text.size() > kMaxImportedCell ? cutImportedText(text, kMaxImportedCell) : text), left,
                right, down};
}

// A word's runs between spaces with their spans (a word that holds spaces shares its width out by its
// characters).
void _addSpans(WordSpans &spans, const QString &text, double left, double right)
{
    const double perChar = text.isEmpty() ? 0.0 : (right - left) / double(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i] == u' ')
            ++i;
        const qsizetype start = i;
        while (i < n && text[i] != u' ')
            ++i;
        if (i > start)
            spans.emplace_back(left + perChar * double(start), left + perChar * double(i));
    }
}

// A cell of one word whose one span is where the cell's text stands, shared out by its characters, as a reader of
// its words places them without spans: most cells of a page, which then keep none.
bool _spanIsCell(const Cell &cell)
{
    if (cell.spans.size() != 1 || cell.text.isEmpty() || cell.text.contains(u' '))
        return false;
    const double perChar = (cell.right - cell.left) / double(cell.text.size());
    return cell.spans[0].first == cell.left && cell.spans[0].second == cell.left + perChar * double(cell.text.size());
}

bool _isOtherSpace(QChar c)
{
    return c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && isImportSpace(c);
}

} // namespace

std::optional<double> amountValue(const QString &text)
{
    if (const std::optional<double> v = parseAmount(text))
        return v;
    static const QRegularExpression shape(QStringLiteral("^([-(]?)(\\d[\\d,]*)(\\.\\d+)?([eE][+-]?\\d+)?\\)?$"));
    const QString trimmed = trimImportText(text);
    const QRegularExpressionMatch m = shape.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    const double sign = m.capturedView(1).isEmpty() ? 1.0 : -1.0;
    QString whole = m.captured(2);
    whole.remove(QLatin1Char(','));
    if (!m.capturedView(4).isEmpty()) {
        bool ok = false;
        const double value = (whole + m.captured(3) + m.captured(4)).toDouble(&ok);
        return sign * (ok && std::isfinite(value) ? value : HUGE_VAL);
    }
    // Plain digits that parseAmount could not hold.
    return whole.size() > 15 ? std::optional<double>(sign * HUGE_VAL) : std::nullopt;
}

bool hasLetter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

QString plainSpaces(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), _isOtherSpace))
        return text;
    QString plain = text;
    for (QChar &c : plain)
        if (_isOtherSpace(c))
            c = u' ';
    return plain;
}

QList<Row> rowsFromSheets(const QList<TableSheet> &sheets)
{
    QList<Row> rows;
    for (const TableSheet &sheet : sheets) {
        checkImportCancelled();
        if (sheet.isEmpty())
            continue;
        for (const QStringList &cells : sheet.rows) {
            const double down = double(rows.size()) * kRowStep;
            Row row;
            row.reserve(cells.size());
            for (qsizetype i = 0; i < cells.size(); ++i)
                row.push_back(_cellOf(cells[i], double(i), double(i) + 0.5, down));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

QList<Row> rowsFromText(const QString &text)
{
    static const QRegularExpression wide(QStringLiteral("\\t| {2,}"));
    QList<Row> rows;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        checkImportCancelled();
        const double down = double(rows.size()) * kRowStep;
        QString line = plainSpaces(rawLine);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Columns drawn between bars ("| Steel bolt | 10 | 12.50 |"): each bar a space, so that the cells part
        // where the bars stand.
        if (line.count(QLatin1Char('|')) >= 3 || trimImportText(line).startsWith(QLatin1Char('|')))
            line.replace(QLatin1Char('|'), QLatin1Char(' '));
        // A line with tabs is placed by its cells' order (tabs line up columns, characters do not); others by
        // their characters.
        const bool tabbed = line.contains(QLatin1Char('\t'));
        Row row;
        qsizetype from = 0;
        qsizetype index = 0;
        const auto addCell = [&](qsizetype start, qsizetype end) {
            const QString piece = line.mid(start, end - start);
            const QString cellText = trimImportText(piece);
            if (!cellText.isEmpty()) {
                const qsizetype lead = piece.indexOf(cellText.front());
                const double left = tabbed ? double(index) * 1000.0 : double(start + lead);
                const double right = tabbed ? left + 500.0 : left + double(cellText.size());
                row.push_back(_cellOf(cellText, left, right, down));
            }
            ++index;
        };
        for (auto it = wide.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            addCell(from, m.capturedStart());
            from = m.capturedEnd();
        }
        addCell(from, line.size());
        rows.push_back(std::move(row));
    }
    return rows;
}

void PageRowsBuilder::addPage(const QList<PositionedWord> &page)
{
    checkImportCancelled();
    if (page.isEmpty())
        return;
    const auto [lowest, highest] = std::minmax_element(
        page.begin(), page.end(), [](const PositionedWord &a, const PositionedWord &b) { return a.y < b.y; });
    const double top = highest->y;
    for (const PageRow &line : pageRows(page)) {
        Row row;
        const double down = m_pageTop + (top - page[line.words.front()].y);
        for (qsizetype k = 0; k < line.words.size(); ++k) {
            const PositionedWord &w = page[line.words[k]];
            if (!row.isEmpty() && line.gaps[k] != WordGap::cell &&
                row.back().text.size() + w.text.size() < kMaxImportedCell) {
                if (line.gaps[k] == WordGap::word)
                    row.back().text += QLatin1Char(' ');
                row.back().text += plainSpaces(w.text);
                row.back().right = std::max(row.back().right, w.right);
            } else {
                row.push_back(_cellOf(w.text, w.left, w.right, down));
                row.back().spans.clear();
            }
            _addSpans(row.back().spans, plainSpaces(w.text), w.left, w.right);
        }
        // Every row is kept for the whole bill: none keeps room it will not fill.
        for (Cell &cell : row) {
            cell.text.squeeze();
            if (_spanIsCell(cell))
                cell.spans.clear();
            cell.spans.shrink_to_fit();
        }
        row.squeeze();
        m_rows.push_back(std::move(row));
    }
    m_pageTop += (top - lowest->y) + 100.0;
}

QList<Row> rowsFromWords(const QList<QList<PositionedWord>> &pages)
{
    PageRowsBuilder rows;
    for (const QList<PositionedWord> &page : pages)
        rows.addPage(page);
    return rows.take();
}

QString rowText(const Row &row)
{
    QStringList texts;
    texts.reserve(row.size());
    for (const Cell &cell : row)
        texts << cell.text;
    return texts.join(QStringLiteral("  "));
}

double rowDown(const Row &row)
{
    return row.isEmpty() ? 0.0 : row.front().down;
}

bool sameColumn(const Cell &a, const Cell &b)
{
    return a.left < b.right && b.left < a.right;
}

std::vector<Token> classifyRow(const Row &row)
{
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < row.size() && tokens.size() < kMaxRowTokens; ++i) {
        checkImportCancelled();
        _classifyCell(row[i].text, i, tokens);
    }
    if (tokens.size() > kMaxRowTokens)
        tokens.resize(kMaxRowTokens);
    tokens.shrink_to_fit(); // every row's are kept for the whole bill
    return tokens;
}

} // namespace billread
