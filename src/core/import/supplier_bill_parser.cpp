#include "core/import/supplier_bill_parser.h"

#include "core/format/format.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// White space in the patterns: the import readers' white space (no-break space and byte-order mark
// included); \b, \w and \d stay ASCII, since no pattern uses Unicode properties.
#define BILL_WS                                                                                                        \
    "[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"       \
    "\\x{FEFF}]"

QRegularExpression _pattern(const char *source, bool caseInsensitive)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                      : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

// The patterns, compiled once on first use.
struct Patterns
{
    QRegularExpression invoiceNoLabels = _pattern("invoice" BILL_WS "*(no|number|#)|bill" BILL_WS "*(no|number)|inv" BILL_WS "*no", true);
    QRegularExpression dateLabels =
        _pattern("\\b(invoice|bill|doc(ument)?)?" BILL_WS "*date\\b|\\bdated\\b", true);
    QRegularExpression supplierLabels = _pattern("supplier|vendor|seller|billed" BILL_WS "*by|from|party" BILL_WS "*name", true);
    QRegularExpression taxableLabels =
        _pattern("taxable" BILL_WS "*(value|amount)?|sub" BILL_WS "*total|basic" BILL_WS "*(value|amount)", true);
    QRegularExpression taxLabels = _pattern("total" BILL_WS "*(gst|tax)|gst" BILL_WS "*amount|tax" BILL_WS "*amount", true);
    // A total or a tax named by the bare word at the start of its line or cell ("Total: 1,180.00", "Tax | 180"):
    // taken only when nothing else but its figure stands there, as "Total" also begins "Total Tax" and "Total Qty".
    QRegularExpression bareTotal = _pattern("^" BILL_WS "*total(?:" BILL_WS "*(?:amount|value|payable|due))?\\b", true);
    QRegularExpression bareTax = _pattern("^" BILL_WS "*tax\\b", true);
    QRegularExpression totalLabels =
        _pattern("grand" BILL_WS "*total|invoice" BILL_WS "*(value|total|amount)|net" BILL_WS "*(payable|amount)|amount" BILL_WS
                 "*payable|bill" BILL_WS "*(value|amount)|total" BILL_WS "*(amount|value)$",
                 true);
    QRegularExpression invoiceNo = _pattern("(?:invoice|bill|inv|doc(?:ument)?)" BILL_WS "*(?:no|number|#|nbr)" BILL_WS
                                            "*[.:#-]*" BILL_WS "*([A-Za-z0-9][A-Za-z0-9/\\-_]{0,31})",
                                            true);
    QRegularExpression date = _pattern("\\d{1,2}[\\-/.]\\d{1,2}[\\-/.]\\d{2,4}|\\d{4}-\\d{1,2}-\\d{1,2}|\\d{1,2}(?:" BILL_WS
                                       "|-)?[A-Za-z]{3,9}(?:" BILL_WS "|-)?\\d{2,4}",
                                       false);
    QRegularExpression amount = _pattern("-?\\(?\\d{1,3}(?:[,\\d]{0,15})?(?:\\.\\d{1,2})?\\)?", false);
    QRegularExpression gstPercent = _pattern("(\\d{1,2}(?:\\.\\d+)?)" BILL_WS "*%", false);
    QRegularExpression totalWords = _pattern("^" BILL_WS "*(grand" BILL_WS "*)?total|^" BILL_WS "*sub" BILL_WS "*total|^" BILL_WS
                                             "*taxable|^" BILL_WS "*[cis]gst\\b",
                                             true);
    QRegularExpression heading =
        _pattern("^(tax" BILL_WS "*invoice|invoice|bill|gst" BILL_WS "*invoice|original)", true);
    QRegularExpression digit = _pattern("\\d", false);
    QRegularExpression serial = _pattern("^" BILL_WS "*\\d{1,3}[.)]" BILL_WS "+", false);
    QRegularExpression wideGap = _pattern(BILL_WS "{2,}", false);
    QRegularExpression gap = _pattern(BILL_WS "+", false);
    // The item columns, tried in this order.
    std::vector<std::pair<QRegularExpression, QString>> columns{
        {_pattern("\\b(item|particular|description|product|goods|service)", false), QStringLiteral("description")},
        {_pattern("\\b(qty|quantity|nos)\\b", false), QStringLiteral("qty")},
        {_pattern("\\b(uom|unit|uqc)\\b", false), QStringLiteral("unit")},
        {_pattern("\\b(rate|price|mrp)\\b", false), QStringLiteral("rate")},
        {_pattern("(gst|tax)" BILL_WS "*(%|rate|percent)|^%$", false), QStringLiteral("gst")},
        {_pattern("\\b(amount|value|total|taxable)\\b", false), QStringLiteral("amount")},
        {_pattern("\\b(hsn|sac)\\b", false), QStringLiteral("hsn")},
    };
};

const Patterns &_p()
{
    static const Patterns patterns;
    return patterns;
}

using Rows = QList<QStringList>;
using Columns = std::map<QString, qsizetype>;

// What begins the problem of a figure or an item row refused as too large.
const QString _leftOut = QStringLiteral("Left out — ");

QString _trim(const QString &text) { return trimImportText(text); }

template <class T> CapturedField<T> _high(T value) { return {std::move(value), Confidence::high}; }
template <class T> CapturedField<T> _low(T value) { return {std::move(value), Confidence::low}; }

bool _looksLikeInvoiceNo(const QString &text)
{
    return text.size() <= 32 && _p().digit.match(text).hasMatch() && !parseDateFlexible(text);
}

// The cell's own text after its first ":" or "-", trimmed; empty when it has neither.
QString _afterSeparator(const QString &cell)
{
    const qsizetype colon = cell.indexOf(QLatin1Char(':'));
    const qsizetype dash = cell.indexOf(QLatin1Char('-'));
    qsizetype at = colon < 0 ? dash : (dash < 0 ? colon : std::min(colon, dash));
    return at < 0 ? QString() : _trim(cell.mid(at + 1));
}

CapturedField<QString> _labelled(const Rows &rows, const QRegularExpression &label,
                                 const std::function<bool(const QString &)> &accept)
{
    for (const QStringList &row : rows) {
        // Once the cells right of one label hold nothing acceptable, those right of a later label hold nothing
        // either: each row's cells are looked through at most once, however many of them match the label.
        bool nothingLater = false;
        for (qsizetype i = 0; i < row.size(); ++i) {
            checkImportCancelled();
            if (!label.match(row[i]).hasMatch())
                continue;
            const QString own = _afterSeparator(row[i]);
            if (!own.isEmpty() && accept(own))
                return _high(own);
            for (qsizetype j = i + 1; j < row.size() && !nothingLater; ++j) {
                const QString later = _trim(row[j]);
                if (!later.isEmpty() && accept(later))
                    return _high(later);
            }
            nothingLater = true;
        }
    }
    return {};
}

std::optional<QDate> _cellAsDate(const QString &text)
{
    if (const std::optional<QDate> d = parseDateFlexible(text))
        return d;
    bool ok = false;
    const double serial = _trim(text).toDouble(&ok);
    if (ok && std::isfinite(serial))
        return excelSerialToDate(serial);
    return std::nullopt;
}

CapturedField<QDate> _labelledDate(const Rows &rows, const QRegularExpression &label)
{
    static const QRegularExpression separators(QStringLiteral("[:\\-]"));
    for (const QStringList &row : rows) {
        bool nothingLater = false; // as in _labelled
        for (qsizetype i = 0; i < row.size(); ++i) {
            checkImportCancelled();
            if (!label.match(row[i]).hasMatch())
                continue;
            QStringList pieces = row[i].split(separators);
            pieces.removeFirst();
            if (const std::optional<QDate> d = _cellAsDate(_trim(pieces.join(QLatin1Char('-')))))
                return _high(*d);
            for (qsizetype j = i + 1; j < row.size() && !nothingLater; ++j)
                if (const std::optional<QDate> d = _cellAsDate(row[j]))
                    return _high(*d);
            nothingLater = true;
        }
    }
    return {};
}

// An amount read, with the text it was read from (for a row error).
struct _Amount
{
    double value = 0;
    QString written;
};

// A number written whole that is too long for any amount (its figure is past what a double holds), or a
// spreadsheet's exponent form ("1.18e15", "1.18E+15"): read as its value, infinite when it has none, so that
// the limit refuses it rather than a part of it being read.
std::optional<double> _longOrExponentNumber(QStringView text)
{
    static const QRegularExpression shape(
        QStringLiteral("^([-(]?)(\\d[\\d,]*)(\\.\\d+)?([eE][+-]?\\d+)?\\)?$"));
    const QRegularExpressionMatch m = shape.match(text);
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

std::optional<_Amount> _amountOf(const QString &text)
{
    if (const std::optional<double> v = parseAmount(text))
        return _Amount{*v, text};
    const QString trimmed = _trim(text);
    if (const std::optional<double> v = _longOrExponentNumber(trimmed))
        return _Amount{*v, trimmed};
    return std::nullopt;
}

// One number of a text, written whole: a run of digits with grouping commas and a decimal point (an exponent
// may follow), with its minus sign or brackets. Its neighbours are not letters or digits (a GSTIN's or a code's
// digits are no number), nor a date's or a phone number's "/" or "-" between digits; "Rs", "Rs." and "INR" may
// stand right before it. A run with two points (a date written 15.03.2026) reads as no amount.
struct _Token
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    bool plusSigned = false; // "+91 …": a phone number's country code and what follows it
};

bool _isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool _isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Whether the letters ending at `end` (exclusive) are a currency mark "Rs" or "INR".
bool _currencyBefore(const QString &text, qsizetype end)
{
    qsizetype begin = end;
    while (begin > 0 && text[begin - 1].isLetter())
        --begin;
    const QString word = text.mid(begin, end - begin).toLower();
    return word == u"rs" || word == u"inr";
}

std::vector<_Token> _numberTokens(const QString &text)
{
    std::vector<_Token> tokens;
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
            if (e > digitsFrom)
                end = e;
        }
        qsizetype start = i;
        bool whole = true;
        bool plus = false;
        if (start > 0) {
            const QChar before = text[start - 1];
            if (_isWordChar(before))
                whole = _currencyBefore(text, start);
            else if (before == u'.' && start > 1 && text[start - 2].isLetter())
                whole = _currencyBefore(text, start - 1);
            else if ((before == u'/' || before == u'-') && start > 1 && _isDigit(text[start - 2]))
                whole = false;
            else if (before == u'+')
                plus = true;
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
            if (after == u')' && start < i)
                ++end;
        }
        if (whole)
            tokens.push_back({start, end, text.mid(start, end - start), plus});
        i = std::max(runEnd, end);
    }
    return tokens;
}

// The stretches of a text that hold no figure of the bill: the dates it writes (those that read as dates), the
// phone numbers after a phone label or a "+", and the account numbers after their label; in the text's order, none
// overlapping another.
std::vector<std::pair<qsizetype, qsizetype>> _notFigures(const QString &text)
{
    static const QRegularExpression labelled(
        QStringLiteral("\\b(?:(?:ph(?:one)?|mob(?:ile)?|tel(?:ephone)?|fax|cell|contact|whats\\s*app)\\b|"
                       "(?:a/c|acct?|account)\\.?\\s*(?:(?:no|number)\\b|#))[^\\n\\d]{0,12}[\\d +\\-()/,]*|"
                       "\\+\\d[\\d \\-()]{6,}"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (auto it = _p().date.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (parseDateFlexible(m.captured(0)))
            spans.emplace_back(m.capturedStart(), m.capturedEnd());
    }
    for (auto it = labelled.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        spans.emplace_back(m.capturedStart(), m.capturedEnd());
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<qsizetype, qsizetype>> merged;
    for (const auto &span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

bool _inside(const std::vector<std::pair<qsizetype, qsizetype>> &spans, const _Token &token)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const auto &span) { return span.first < token.end && token.start < span.second; });
}

// A number that names something rather than counting rupees: a phone number (after a "+"), or ten digits or more
// with no grouping and no decimals (a phone, an account or a card number). Never an amount.
bool _isIdentifier(const _Token &token)
{
    static const QRegularExpression longPlainDigits(QStringLiteral("^\\d{10,}$"));
    return token.plusSigned || longPlainDigits.match(token.text).hasMatch();
}

// The one number of a text that holds nothing else but currency marks and separators ("Total: Rs. 1,180.00/-"):
// a figure on its own beside its label.
std::optional<_Token> _soleFigure(const QString &text)
{
    const std::vector<_Token> tokens = _numberTokens(text);
    if (tokens.size() != 1)
        return std::nullopt;
    static const QRegularExpression rest(QStringLiteral("^(?:[\\s:=()./,\\-\\x{2013}\\x{2014}\\x{20B9}]|rs|inr)*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const _Token &only = tokens.front();
    if (!rest.match(text.left(only.start) + QLatin1Char(' ') + text.mid(only.end)).hasMatch())
        return std::nullopt;
    return only;
}

// The last figure of a text that reads as an amount, passing over dates, phone and account numbers. A long run
// of digits that stands alone there, past the largest amount, is read all the same, so that it is refused as too
// large and said so rather than passed over in silence.
std::optional<_Amount> _lastAmountIn(const QString &text)
{
    const std::vector<_Token> tokens = _numberTokens(text);
    if (tokens.empty())
        return std::nullopt;
    const std::vector<std::pair<qsizetype, qsizetype>> notFigures = _notFigures(text);
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        if (_inside(notFigures, *t))
            continue;
        if (_isIdentifier(*t)) {
            const std::optional<_Amount> a =
                tokens.size() == 1 && !t->plusSigned && _soleFigure(text) ? _amountOf(t->text) : std::nullopt;
            if (a && !isImportableAmount(a->value))
                return a;
            continue;
        }
        if (std::optional<_Amount> a = _amountOf(t->text))
            return a;
    }
    return std::nullopt;
}

// A figure found next to its label: the field, and what it was read from.
struct _Figure
{
    CapturedField<double> field;
    QString written;
};

_Figure _highFigure(const _Amount &a)
{
    return {_high(a.value), a.written};
}

// The figure as the bill gives it, unless its amount is past the limit: then it is not found, and the bill
// says why under the figure's name.
CapturedField<double> _withinLimit(const _Figure &figure, const char *name, QStringList &problems)
{
    if (figure.field.value && !isImportableAmount(*figure.field.value)) {
        problems << _leftOut + QString::fromUtf8(name) + QStringLiteral(": ") + amountTooLargeText(figure.written);
        return {};
    }
    return figure.field;
}

QString _withoutFirstMatch(QString text, const QRegularExpression &label)
{
    const QRegularExpressionMatch m = label.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
    return text;
}

// A cell that holds only a number is that number, however it is written: a spreadsheet writes a number cell's
// digits plainly, with no grouping, so the long digit runs passed over in text are amounts in a cell of their own.
_Figure _labelledAmount(const Rows &rows, const QRegularExpression &label)
{
    for (const QStringList &row : rows) {
        bool nothingLater = false; // as in _labelled
        for (qsizetype i = 0; i < row.size(); ++i) {
            checkImportCancelled();
            if (!label.match(row[i]).hasMatch())
                continue;
            for (qsizetype j = i + 1; j < row.size() && !nothingLater; ++j)
                if (const std::optional<_Amount> a = _amountOf(row[j]))
                    return _highFigure(*a);
            nothingLater = true;
            if (const std::optional<_Amount> a = _lastAmountIn(_withoutFirstMatch(row[i], label)))
                return _highFigure(*a);
        }
    }
    return {};
}

// The text after a bare label when nothing but its figure (or nothing at all) follows it; none otherwise.
std::optional<QString> _afterBareLabel(const QString &text, const QRegularExpression &bare)
{
    const QRegularExpressionMatch m = bare.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString rest = text.mid(m.capturedEnd());
    static const QRegularExpression separatorsOnly(QStringLiteral("^[\\s:=\\-\\x{2013}\\x{2014}.]*$"));
    if (!separatorsOnly.match(rest).hasMatch() && !_soleFigure(rest))
        return std::nullopt;
    return rest;
}

// A total or tax under its bare word in a sheet: a cell holding only the word (the figure in a later cell of the
// row) or the word and its figure.
_Figure _bareLabelledAmount(const Rows &rows, const QRegularExpression &bare)
{
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            checkImportCancelled();
            const std::optional<QString> rest = _afterBareLabel(row[i], bare);
            if (!rest)
                continue;
            if (const std::optional<_Amount> a = _lastAmountIn(*rest))
                return _highFigure(*a);
            for (qsizetype j = i + 1; j < row.size(); ++j)
                if (const std::optional<_Amount> a = _amountOf(row[j]))
                    return _highFigure(*a);
            break;
        }
    }
    return {};
}

CapturedField<QString> _fromText(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QString value = _trim(m.captured(1));
    return value.isEmpty() ? CapturedField<QString>{} : _high(value);
}

CapturedField<QDate> _dateFromText(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!_p().dateLabels.match(line).hasMatch())
            continue;
        if (const std::optional<QDate> d = parseDateFlexible(_p().date.match(line).captured(0)))
            return _high(*d);
    }
    const QRegularExpressionMatch first = _p().date.match(text);
    if (first.hasMatch())
        if (const std::optional<QDate> d = parseDateFlexible(first.captured(0)))
            return _low(*d);
    return {};
}

// A figure under a bare word in text: the first line that the word begins and only its figure follows.
_Figure _bareAmountInText(const QStringList &lines, const QRegularExpression &bare)
{
    for (const QString &line : lines) {
        const std::optional<QString> rest = _afterBareLabel(line, bare);
        if (!rest)
            continue;
        if (const std::optional<_Amount> a = _lastAmountIn(*rest))
            return _highFigure(*a);
    }
    return {};
}

_Figure _amountNear(const QStringList &lines, const QRegularExpression &label)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!label.match(lines[i]).hasMatch())
            continue;
        std::optional<_Amount> a = _lastAmountIn(_withoutFirstMatch(lines[i], label));
        if (!a && i + 1 < lines.size())
            a = _lastAmountIn(lines[i + 1]);
        if (a)
            return _highFigure(*a);
    }
    return {};
}

// The bill's total in text. A total labelled on its own line, with its figure on that line, is what the bill says:
// first under the labels of a total ("Grand Total", "Net Amount", "Amount Payable"…), then under the bare word
// ("Total: 1,180.00"). Only then may a label with nothing beside it take the figure of the line below it.
_Figure _totalInText(const QStringList &lines)
{
    const QRegularExpression &label = _p().totalLabels;
    for (const QString &line : lines)
        if (label.match(line).hasMatch())
            if (const std::optional<_Amount> a = _lastAmountIn(_withoutFirstMatch(line, label)))
                return _highFigure(*a);
    if (_Figure bare = _bareAmountInText(lines, _p().bareTotal); bare.field.found())
        return bare;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (label.match(lines[i]).hasMatch())
            if (const std::optional<_Amount> a = _lastAmountIn(lines[i + 1]))
                return _highFigure(*a);
    return {};
}

// Whether a whole number can be the bill's total by a guess: not a year (four plain digits from 1900 to 2100),
// nor a phone or account number.
bool _guessable(const _Token &token)
{
    if (_isIdentifier(token))
        return false;
    static const QRegularExpression year(QStringLiteral("^(19\\d\\d|20\\d\\d|2100)$"));
    return !year.match(token.text).hasMatch();
}

// The guess: the largest amount of 1000 or more among the text's whole numbers that can be a total and stand
// outside a date or a phone number. When that is past the limit, the guess is refused as a labelled total would
// be.
_Figure _largestAmountInText(const QString &text)
{
    const std::vector<std::pair<qsizetype, qsizetype>> notFigures = _notFigures(text);
    auto span = notFigures.begin();
    std::optional<_Amount> largest;
    for (const _Token &token : _numberTokens(text)) {
        checkImportCancelled();
        while (span != notFigures.end() && span->second <= token.start)
            ++span;
        if ((span != notFigures.end() && span->first < token.end) || !_guessable(token))
            continue;
        const std::optional<_Amount> a = _amountOf(token.text);
        if (a && a->value >= 1000 && (!largest || a->value > largest->value))
            largest = a;
    }
    return largest ? _Figure{_low(largest->value), largest->written} : _Figure{};
}

// The same over a sheet's rows, each row's cells joined by a space; the cell that follows a date's label (a day
// number, say) is no figure.
_Figure _largestAmount(const Rows &rows)
{
    QStringList joined;
    for (const QStringList &row : rows) {
        QStringList cells = row;
        for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
            if (!_p().dateLabels.match(cells[i]).hasMatch())
                continue;
            qsizetype next = i + 1;
            while (next < cells.size() && _trim(cells[next]).isEmpty())
                ++next;
            if (next < cells.size() && _cellAsDate(cells[next]))
                cells[next].clear();
        }
        joined << cells.join(QLatin1Char(' '));
    }
    return _largestAmountInText(joined.join(QLatin1Char('\n')));
}

CapturedField<QString> _gstinField(const QString &text)
{
    const std::optional<QString> g = findGstin(text);
    return g ? _high(*g) : CapturedField<QString>{};
}

CapturedField<QString> _supplierFromText(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size() && i < 6; ++i) {
        const QString line = _trim(lines[i]);
        if (line.size() < 3 || _p().heading.match(line).hasMatch() || parseAmount(line))
            continue;
        return _low(cutImportedText(line, kMaxImportedName));
    }
    return {};
}

Columns _headerColumns(const QStringList &cells)
{
    Columns columns;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = _trim(cells[i]).toLower();
        if (cell.isEmpty())
            continue;
        for (const auto &[pattern, key] : _p().columns) {
            if (!pattern.match(cell).hasMatch())
                continue;
            columns.try_emplace(key, i);
            break;
        }
    }
    return columns;
}

bool _isHeader(const Columns &c)
{
    return c.count(QStringLiteral("description")) &&
           (c.count(QStringLiteral("qty")) || c.count(QStringLiteral("rate")) || c.count(QStringLiteral("amount")));
}

QStringList _splitWords(const QString &line)
{
    const QString trimmed = _trim(line);
    QStringList pieces = trimmed.split(_p().wideGap);
    if (pieces.size() <= 1)
        pieces = trimmed.split(_p().gap);
    return pieces;
}

double _gstRate(const QString &cell)
{
    QString text = cell;
    text.remove(QLatin1Char('%'));
    double rate = parseAmount(text).value_or(0.0);
    if (rate > 0 && rate < 1)
        rate *= 100;
    return rate;
}

QString _cell(const QStringList &row, const Columns &columns, const QString &key)
{
    const auto found = columns.find(key);
    if (found == columns.end() || found->second >= row.size())
        return QString();
    return row[found->second];
}

bool _allBlank(const QStringList &row)
{
    for (const QString &cell : row)
        if (!trimmedImportText(cell).isEmpty())
            return false;
    return true;
}

// Why an item row is left out: its amount or rate, as written, past the limit, or what its quantity times its
// rate comes to; none when it is within.
std::optional<QString> _lineProblem(const CapturedLine &line, const std::optional<_Amount> &amount,
                                    const std::optional<_Amount> &rate)
{
    const auto problem = [&](const QString &tooLarge) {
        return _leftOut + QStringLiteral("Item row \"") + line.description + QStringLiteral("\": ") + tooLarge;
    };
    for (const std::optional<_Amount> &a : {amount, rate}) {
        if (a && !isImportableAmount(a->value))
            return problem(amountTooLargeText(a->written));
    }
    for (const double figure : {line.rate, line.qty * line.rate}) {
        if (!isImportableAmount(figure))
            return problem(amountTooLargeText(figure));
    }
    return std::nullopt;
}

std::vector<CapturedLine> _linesFromRows(const Rows &rows, QStringList &problems)
{
    qsizetype header = -1;
    Columns columns;
    for (qsizetype i = 0; i < rows.size() && header < 0; ++i) {
        checkImportCancelled();
        columns = _headerColumns(rows[i]);
        if (_isHeader(columns))
            header = i;
    }
    std::vector<CapturedLine> lines;
    if (header < 0)
        return lines;
    int misses = 0;
    for (qsizetype i = header + 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        if (_allBlank(row))
            continue;
        const QString description = _trim(_cell(row, columns, QStringLiteral("description")));
        const std::optional<_Amount> amount = _amountOf(_cell(row, columns, QStringLiteral("amount")));
        const std::optional<double> qty = parseAmount(_cell(row, columns, QStringLiteral("qty")));
        const std::optional<_Amount> rate = _amountOf(_cell(row, columns, QStringLiteral("rate")));
        if (description.isEmpty() || (!amount && !rate)) {
            if (++misses >= 2)
                break;
            continue;
        }
        if (_p().totalWords.match(description).hasMatch())
            break;
        misses = 0;
        CapturedLine line;
        line.description = cutImportedText(description, kMaxImportedName);
        line.qty = qty.value_or(1.0);
        line.rate = rate ? rate->value : amount->value / (line.qty == 0 ? 1.0 : line.qty);
        line.unit = cutImportedText(_trim(_cell(row, columns, QStringLiteral("unit"))), kMaxImportedName);
        line.gstRate = _gstRate(_cell(row, columns, QStringLiteral("gst")));
        if (const std::optional<QString> problem = _lineProblem(line, amount, rate)) {
            problems << *problem;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

// The HSN or SAC code of a line: digits only, 4, 6 or 8 of them.
bool _looksLikeCode(const QString &match)
{
    if (match.contains(QLatin1Char('.')) || match.contains(QLatin1Char(',')))
        return false;
    return match.size() == 4 || match.size() == 6 || match.size() == 8;
}

// What one text line gives: an item line, or the reason it is left out, or nothing (a miss).
struct _ItemLine
{
    std::optional<CapturedLine> line;
    std::optional<QString> problem;
};

_ItemLine _parseItemLine(const QString &trimmed)
{
    QString text = trimmed;
    const QRegularExpressionMatch serial = _p().serial.match(text);
    if (serial.hasMatch())
        text.remove(serial.capturedStart(), serial.capturedLength());
    double gst = 0;
    const QRegularExpressionMatch percent = _p().gstPercent.match(text);
    if (percent.hasMatch()) {
        bool ok = false;
        const double value = percent.captured(1).toDouble(&ok);
        gst = ok ? value : 0.0;
        text.replace(percent.capturedStart(), percent.capturedLength(), QStringLiteral(" "));
    }
    // The description ends where the first figure begins (a digit inside it cuts it there too); the numbers
    // are the line's whole number tokens.
    const QRegularExpressionMatch first = _p().amount.match(text);
    const QString description = _trim(first.hasMatch() ? text.left(first.capturedStart()) : text);
    if (description.size() < 2)
        return {};
    std::vector<_Amount> numbers;
    for (const _Token &token : _numberTokens(text)) {
        if (_looksLikeCode(token.text))
            continue;
        if (std::optional<_Amount> a = _amountOf(token.text))
            numbers.push_back(std::move(*a));
    }
    if (numbers.size() < 2)
        return {};
    const double amount = numbers.back().value;
    const _Amount &rateRead = numbers[numbers.size() - 2];
    const double rate = rateRead.value;
    const auto divided = [&] { return rate == 0 ? 1.0 : amount / rate; };
    double qty = 0;
    if (numbers.size() == 2) {
        qty = divided();
    } else {
        const double candidate = numbers[numbers.size() - 3].value;
        qty = candidate > 0 && std::abs(rate * candidate - amount) < 0.02 * std::abs(amount) + 0.02 ? candidate : divided();
    }
    if (!(qty > 0) || !std::isfinite(qty))
        qty = 1;
    CapturedLine line;
    line.description = cutImportedText(description, kMaxImportedName);
    line.qty = qty;
    line.rate = rate;
    line.gstRate = gst;
    if (std::optional<QString> problem = _lineProblem(line, numbers.back(), rateRead))
        return {std::nullopt, std::move(problem)};
    return {line, std::nullopt};
}

std::vector<CapturedLine> _linesFromText(const QStringList &lines, QStringList &problems)
{
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i) {
        checkImportCancelled();
        if (_isHeader(_headerColumns(_splitWords(lines[i]))))
            header = i;
    }
    std::vector<CapturedLine> out;
    if (header < 0)
        return out;
    int misses = 0;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QString line = _trim(lines[i]);
        if (line.isEmpty())
            continue;
        if (_p().totalWords.match(line).hasMatch())
            break;
        const _ItemLine item = _parseItemLine(line);
        if (item.problem) {
            problems << *item.problem;
            misses = 0;
            continue;
        }
        if (!item.line) {
            if (++misses >= 2)
                break;
            continue;
        }
        out.push_back(*item.line);
        misses = 0;
    }
    return out;
}

// The bill's taxable value, tax and total as found; without a total, the largest amount the bill shows. A figure
// past the limit, labelled or guessed, is refused and listed; a refused labelled total is not replaced by a guess.
// Where the bill gives its taxable value and tax, the total is checked against them: within a rupee of their sum
// (a round-off) it is certain, however it was found; further off it is listed and stays a guess.
template <class Largest>
void _settleFigures(CapturedBill &bill, const _Figure &taxable, const _Figure &tax, const _Figure &total,
                    const Largest &largest)
{
    bill.taxable = _withinLimit(taxable, "Taxable value", bill.problems);
    bill.tax = _withinLimit(tax, "Tax", bill.problems);
    bill.total = _withinLimit(total, "Total", bill.problems);
    if (!total.field.found())
        bill.total = _withinLimit(largest(), "Total", bill.problems);
    if (!bill.taxable.value || !bill.tax.value || !bill.total.value)
        return;
    const double sum = *bill.taxable.value + *bill.tax.value;
    if (std::llabs(std::llround(*bill.total.value * 100.0) - std::llround(sum * 100.0)) <= 100) {
        bill.total.confidence = Confidence::high;
        return;
    }
    bill.total.confidence = Confidence::low;
    bill.problems << QStringLiteral("Total: %1 is not the taxable value and tax added up (%2)")
                         .arg(inr(*bill.total.value), inr(sum));
}

} // namespace

QString confidenceText(Confidence confidence)
{
    switch (confidence) {
    case Confidence::high:
        return QStringLiteral("Confidence.high");
    case Confidence::low:
        return QStringLiteral("Confidence.low");
    case Confidence::none:
        break;
    }
    return QStringLiteral("Confidence.none");
}

int CapturedBill::fieldsFound() const
{
    return int(invoiceNo.found()) + int(date.found()) + int(supplierName.found()) + int(gstin.found()) +
           int(taxable.found()) + int(tax.found()) + int(total.found());
}

bool CapturedBill::isEmpty() const
{
    return !invoiceNo.found() && !date.found() && !total.found() && !gstin.found() && lines.empty();
}

CapturedBill captureFromSheets(const QList<TableSheet> &sheets)
{
    Rows rows;
    for (const TableSheet &sheet : sheets)
        if (!sheet.isEmpty())
            rows.append(sheet.rows);
    QStringList joined;
    joined.reserve(rows.size());
    for (const QStringList &row : rows)
        joined << row.join(QStringLiteral(" | "));
    CapturedBill bill;
    bill.rawText = joined.join(QLatin1Char('\n'));
    bill.invoiceNo = _labelled(rows, _p().invoiceNoLabels, _looksLikeInvoiceNo);
    if (!bill.invoiceNo.found())
        bill.invoiceNo = _fromText(bill.rawText, _p().invoiceNo);
    bill.date = _labelledDate(rows, _p().dateLabels);
    if (!bill.date.found())
        bill.date = _dateFromText(bill.rawText);
    bill.supplierName = _labelled(rows, _p().supplierLabels, [](const QString &v) { return v.size() > 2; });
    if (bill.supplierName.value)
        bill.supplierName.value = cutImportedText(*bill.supplierName.value, kMaxImportedName);
    bill.gstin = _gstinField(bill.rawText);
    _Figure tax = _labelledAmount(rows, _p().taxLabels);
    if (!tax.field.found())
        tax = _bareLabelledAmount(rows, _p().bareTax);
    _Figure total = _labelledAmount(rows, _p().totalLabels);
    if (!total.field.found())
        total = _bareLabelledAmount(rows, _p().bareTotal);
    _settleFigures(bill, _labelledAmount(rows, _p().taxableLabels), tax, total, [&] { return _largestAmount(rows); });
    bill.lines = _linesFromRows(rows, bill.problems);
    return bill;
}

CapturedBill captureFromText(const QString &text)
{
    CapturedBill bill;
    bill.rawText = text;
    if (trimmedImportText(text).isEmpty())
        return bill;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bill.invoiceNo = _fromText(text, _p().invoiceNo);
    bill.date = _dateFromText(text);
    bill.supplierName = _supplierFromText(lines);
    bill.gstin = _gstinField(text);
    _Figure tax = _amountNear(lines, _p().taxLabels);
    if (!tax.field.found())
        tax = _bareAmountInText(lines, _p().bareTax);
    _settleFigures(bill, _amountNear(lines, _p().taxableLabels), tax, _totalInText(lines),
                   [&] { return _largestAmountInText(text); });
    bill.lines = _linesFromText(lines, bill.problems);
    return bill;
}
