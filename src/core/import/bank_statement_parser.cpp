#include "core/import/bank_statement_parser.h"

#include "core/format/money.h"
#include "core/import/import_cancel.h"
#include "core/import/import_text.h"
#include "core/import/table_reader.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

// White space in the patterns below: the Unicode White_Space characters (no-break space included) and the
// byte-order mark, as isImportSpace has it. Plain \s would be ASCII only, since no pattern here uses
// Unicode properties (those would also let \d match other scripts' digits).
#define BANK_WS                                                                                                        \
    "[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"       \
    "\\x{FEFF}]"

QRegularExpression _pattern(const char *source, bool caseInsensitive)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                      : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

bool _isBlank(QStringView text)
{
    return trimmedImportText(text).isEmpty();
}

// Runs of two or more white-space characters become one space.
QString _collapse(const QString &text)
{
    static const QRegularExpression re = _pattern(BANK_WS "{2,}", false);
    QString out = text;
    out.replace(re, QStringLiteral(" "));
    return out;
}

QString _collapseTrim(const QString &text)
{
    return trimImportText(_collapse(text));
}

enum class Mark { None, Dr, Cr };

// A cell of a Dr/Cr indicator column: DR, CR, D, C, Debit or Credit, with an optional full stop, any case.
Mark _markOf(const QString &cell)
{
    QString text = trimImportText(cell).toLower();
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"dr" || text == u"d" || text == u"debit")
        return Mark::Dr;
    if (text == u"cr" || text == u"c" || text == u"credit")
        return Mark::Cr;
    return Mark::None;
}

// A Dr or Cr written after an amount ("1,250.00 Dr", "2,500.00CR."), as parseAmount cuts it off.
Mark _suffixMark(const QString &cell)
{
    QStringView text = trimmedImportText(cell);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.size() < 2)
        return Mark::None;
    if (text.size() > 2 && text[text.size() - 3].isLetter())
        return Mark::None;
    const QString last = text.right(2).toString().toLower();
    if (last == u"dr")
        return Mark::Dr;
    if (last == u"cr")
        return Mark::Cr;
    return Mark::None;
}

double _signed(double value, Mark mark)
{
    if (mark == Mark::Dr)
        return -std::abs(value);
    if (mark == Mark::Cr)
        return std::abs(value);
    return value;
}

// A reference of dashes alone is the bank's way of writing none.
QString _reference(const QString &text)
{
    const QString trimmed = trimImportText(text);
    if (!trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'-'; }))
        return {};
    return trimmed;
}

// Pieces of a narration that wrapped (in its cell, or over lines of a PDF) joined into one: with a space,
// or without one where the piece before ends a word split at "-" or "/" ("UPI/123456/" and "ACME").
QString _joinPieces(const QStringList &pieces)
{
    QString out;
    for (const QString &raw : pieces) {
        const QString piece = trimImportText(raw);
        if (piece.isEmpty())
            continue;
        if (out.isEmpty()) {
            out = piece;
            continue;
        }
        // Neither side may be a figure: "500.00-" is an amount with a trailing minus, and a piece that starts
        // with an amount does not continue the word before it.
        bool glue = false;
        if (out.endsWith(u'-') || out.endsWith(u'/')) {
            qsizetype start = out.size();
            while (start > 0 && !isImportSpace(out[start - 1]))
                --start;
            qsizetype end = 0;
            while (end < piece.size() && !isImportSpace(piece[end]))
                ++end;
            glue = !parseAmount(out.sliced(start)) && !parseAmount(piece.left(end));
        }
        if (!glue)
            out += u' ';
        out += piece;
    }
    return out;
}

// A narration cell holding line breaks: its lines joined as wrapped pieces.
QString _cellNarration(const QString &cell)
{
    if (!cell.contains(u'\n') && !cell.contains(u'\r'))
        return trimImportText(cell);
    static const QRegularExpression lineBreak = _pattern("\\r\\n|\\r|\\n", false);
    return _joinPieces(cell.split(lineBreak));
}

// ---------------------------------------------------------------------------------------------------------
// Column layout of a sheet.

// Rows looked at for a header row, and for a first transaction when there is none.
constexpr int kDetectionWindow = 40;

enum Kind { kDate, kNarration, kReference, kIndicator, kDebit, kCredit, kBalance, kAmount, kKindCount };

// The kinds in their order of testing; the first unassigned kind whose pattern is found takes the cell.
// The indicator ("Dr/Cr") is tested before debit and credit, whose "dr"/"cr" would otherwise take it.
const QRegularExpression &_kindPattern(int kind)
{
    static const QRegularExpression patterns[kKindCount] = {
        _pattern("\\b(txn|trans?|transaction|value|posting|book)?\\.?" BANK_WS "*(date|dt)\\b|^date", false),
        _pattern("narration|particular|description|\\bdesc\\b|remark|details|transaction" BANK_WS
                 "*(detail|remark)|payee",
                 false),
        _pattern("\\b(chq|cheque|ref(?!und)|utr|instrument|instr\\b)", false),
        _pattern("^\\(?(dr|cr|d|c)\\.?" BANK_WS "*[/|\\\\-]?" BANK_WS "*(dr|cr|d|c)\\.?\\)?(" BANK_WS
                 "*(ind(icator)?|flag|type|mark))?$",
                 false),
        _pattern("withdraw|debit|dr\\b|paid" BANK_WS "*out|outflow|\\bwdl\\b", false),
        _pattern("deposit|credit|cr\\b|paid" BANK_WS "*in|inflow|\\bdep\\b", false),
        _pattern("balance|\\bbal\\b", false),
        _pattern("^amount|\\bamount\\b|\\bamt\\b", false),
    };
    return patterns[kind];
}

// How strongly a date header names the transaction date: "Txn Date" over "Date" over "Value Date".
int _dateRank(const QString &cell)
{
    static const QRegularExpression transaction =
        _pattern("\\b(txn|trans?|transaction|posting)\\.?" BANK_WS "*(date|dt)\\b", false);
    static const QRegularExpression value = _pattern("\\bval(ue)?\\.?" BANK_WS "*(date|dt)\\b", false);
    if (transaction.match(cell).hasMatch())
        return 2;
    if (value.match(cell).hasMatch())
        return 0;
    return 1;
}

struct HeaderMatch
{
    BankColumnMap layout;
    QList<int> indicators; // columns named as Dr/Cr indicators, left to right
    int score = 0;
};

std::optional<HeaderMatch> _mapHeader(const QStringList &row, int index)
{
    int columns[kKindCount];
    std::fill(std::begin(columns), std::end(columns), -1);
    int dateRank = -1;
    QList<int> indicators;
    for (int col = 0; col < row.size(); ++col) {
        const QString cell = trimImportText(row[col]).toLower();
        // Every kind's pattern needs a letter; figures and dates are passed over without a search.
        if (std::none_of(cell.begin(), cell.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
            continue;
        for (int kind = 0; kind < kKindCount; ++kind) {
            if (!_kindPattern(kind).match(cell).hasMatch())
                continue;
            if (kind == kIndicator) {
                indicators.append(col);
                break;
            }
            if (kind == kDate && columns[kDate] >= 0) {
                // A second date column: the one named as the transaction date wins over a value date.
                const int rank = _dateRank(cell);
                if (rank > dateRank) {
                    columns[kDate] = col;
                    dateRank = rank;
                    break;
                }
                continue;
            }
            if (columns[kind] >= 0)
                continue;
            columns[kind] = col;
            if (kind == kDate)
                dateRank = _dateRank(cell);
            break;
        }
    }
    if (columns[kDate] < 0 || (columns[kDebit] < 0 && columns[kCredit] < 0 && columns[kAmount] < 0))
        return std::nullopt;

    HeaderMatch match;
    match.layout.headerRow = index;
    match.layout.date = columns[kDate];
    match.layout.narration = columns[kNarration];
    match.layout.reference = columns[kReference];
    match.layout.debit = columns[kDebit];
    match.layout.credit = columns[kCredit];
    match.layout.amount = columns[kAmount];
    match.layout.balance = columns[kBalance];
    match.indicators = indicators;
    for (int kind : {kDate, kNarration, kDebit, kCredit, kAmount, kBalance})
        match.score += columns[kind] >= 0 ? 1 : 0;
    return match;
}

// Columns whose cells below the header are all Dr/Cr marks, looking at the detection window. Single letters
// alone count only when both D and C occur, so a column of status letters ("C" for cleared) is not taken.
QList<int> _markColumns(const QList<QStringList> &rows, int firstRow)
{
    struct Seen
    {
        bool dr = false;
        bool cr = false;
        bool word = false; // a mark of two or more letters
        bool other = false;
    };
    QList<Seen> seen;
    int looked = 0;
    for (qsizetype r = std::max(0, firstRow); r < rows.size() && looked < kDetectionWindow; ++r) {
        const QStringList &row = rows[r];
        if (std::all_of(row.begin(), row.end(), [](const QString &c) { return _isBlank(c); }))
            continue;
        ++looked;
        if (row.size() > seen.size())
            seen.resize(row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (_isBlank(row[c]))
                continue;
            const Mark mark = _markOf(row[c]);
            Seen &s = seen[c];
            if (mark == Mark::None)
                s.other = true;
            (mark == Mark::Dr ? s.dr : s.cr) |= mark != Mark::None;
            s.word |= mark != Mark::None && trimmedImportText(row[c]).size() >= 2;
        }
    }
    QList<int> out;
    for (qsizetype c = 0; c < seen.size(); ++c) {
        const Seen &s = seen[c];
        if (!s.other && (s.word || (s.dr && s.cr)))
            out.append(int(c));
    }
    return out;
}

// Gives the layout its Dr/Cr indicator columns: those the header names, and debit, credit or unnamed
// columns that hold nothing but marks. Each signs the amount or balance column nearest on its left (on its
// right when none is left of it): a bank with one amount column writes "Dr"/"Cr" beside it, and often a
// second indicator beside the balance.
BankColumnMap _withIndicators(BankColumnMap layout, const QList<QStringList> &rows, const QList<int> &named)
{
    QList<int> indicators = named;
    for (int col : _markColumns(rows, layout.headerRow + 1)) {
        const bool taken = col == layout.date || col == layout.narration || col == layout.reference ||
                           col == layout.amount || col == layout.balance;
        if (taken || indicators.contains(col))
            continue;
        if (col == layout.debit)
            layout.debit = -1;
        if (col == layout.credit)
            layout.credit = -1;
        indicators.append(col);
    }
    std::sort(indicators.begin(), indicators.end());
    for (int col : indicators) {
        int target = -1;
        for (int candidate : {layout.amount, layout.balance}) {
            if (candidate < 0 || candidate == col)
                continue;
            const bool left = candidate < col;
            const bool targetLeft = target >= 0 && target < col;
            if (target < 0 || (left && !targetLeft) ||
                (left == targetLeft && std::abs(candidate - col) < std::abs(target - col)))
                target = candidate;
        }
        if (target < 0)
            continue;
        if (target == layout.balance && layout.balanceDrCr < 0)
            layout.balanceDrCr = col;
        else if (target == layout.amount && layout.drCr < 0)
            layout.drCr = col;
    }
    return layout;
}

std::optional<BankColumnMap> _inferWithoutHeader(const QList<QStringList> &rows)
{
    const qsizetype window = std::min<qsizetype>(rows.size(), kDetectionWindow);
    for (qsizetype r = 0; r < window; ++r) {
        const QStringList &row = rows[r];
        int dateCol = -1;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (parseDateFlexible(row[c], true)) {
                dateCol = int(c);
                break;
            }
        }
        if (dateCol < 0)
            continue;
        QList<int> numbers;
        int narration = -1;
        qsizetype narrationLength = 0;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c == dateCol)
                continue;
            if (parseAmount(row[c])) {
                numbers.append(int(c));
                continue;
            }
            const qsizetype length = trimmedImportText(row[c]).size();
            if (length > narrationLength) {
                narration = int(c);
                narrationLength = length;
            }
        }
        if (numbers.isEmpty())
            continue;
        BankColumnMap layout;
        layout.headerRow = int(r) - 1;
        layout.date = dateCol;
        layout.narration = narration;
        if (numbers.size() == 1) {
            layout.amount = numbers[0];
        } else if (numbers.size() == 2) {
            layout.amount = numbers[0];
            layout.balance = numbers[1];
        } else {
            layout.debit = numbers[0];
            layout.credit = numbers[1];
            layout.balance = numbers.last();
        }
        // A mark beside a number is its indicator, not the narration.
        if (layout.narration >= 0 && _markOf(row[layout.narration]) != Mark::None) {
            layout.narration = -1;
            qsizetype best = 0;
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (c == dateCol || numbers.contains(int(c)) || _markOf(row[c]) != Mark::None)
                    continue;
                const qsizetype length = trimmedImportText(row[c]).size();
                if (length > best) {
                    layout.narration = int(c);
                    best = length;
                }
            }
        }
        return _withIndicators(layout, rows, {});
    }
    return std::nullopt;
}

// The cell at a layout column, trimmed; blank where the row is short or the column unset.
QString _cell(const QStringList &row, int col)
{
    if (col < 0 || col >= row.size())
        return {};
    return trimImportText(row[col]);
}

// A date cell holding a spreadsheet's serial day number.
std::optional<QDate> _serialDate(const QString &text)
{
    static const QRegularExpression plainNumber = _pattern("^\\d+(\\.\\d+)?$", false);
    if (!plainNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double serial = text.toDouble(&ok);
    return ok ? excelSerialToDate(serial) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// Line reading of PDF text.

// Lines looked at for an opening balance.
constexpr int kOpeningBalanceWindow = 40;
// Lines shorter than this are never read.
constexpr qsizetype kMinLineChars = 8;
// Dates read at the start of a line: the transaction date, then a value date that is dropped.
constexpr int kMaxLeadingDates = 2;
// Lines a transaction's block may hold, the date line's rest included.
constexpr int kMaxBlockLines = 6;
// Length of a line before or after a date line that may lend it a narration or balance.
constexpr qsizetype kMaxNeighbourChars = 59;
// A balance move smaller than this is no move.
constexpr double kMinBalanceMove = 0.005;

const QRegularExpression &_openingBalance()
{
    static const QRegularExpression re =
        _pattern("brought" BANK_WS "+forward|opening" BANK_WS "+balance", true);
    return re;
}

const QRegularExpression &_statementNoise()
{
    static const QRegularExpression re = _pattern(
        "page" BANK_WS "*total|page" BANK_WS "+\\d+" BANK_WS "+of" BANK_WS "+\\d+|visit" BANK_WS "+us" BANK_WS
        "+at|customer" BANK_WS "+care|toll" BANK_WS "+free|brought" BANK_WS "+forward|carried" BANK_WS
        "+forward|opening" BANK_WS "+balance|closing" BANK_WS "+balance|statement" BANK_WS "+of" BANK_WS
        "+account|grand" BANK_WS "+total|ifsc" BANK_WS "*:|account" BANK_WS "+for" BANK_WS "+the" BANK_WS
        "+period",
        true);
    return re;
}

const QRegularExpression &_leadingDate()
{
    static const QRegularExpression re = _pattern(
        "^" BANK_WS "*(?:\\d{1,4}[.\\)]?" BANK_WS "+)?((?:\\d{1,2}[\\-/.]\\d{1,2}[\\-/.]\\d{2,4})|(?:\\d{4}-\\d{1,2}-"
        "\\d{1,2})|(?:\\d{1,2}[" BANK_WS "\\-][A-Za-z]{3}[" BANK_WS "\\-]?\\d{2,4}))",
        false);
    return re;
}

const QRegularExpression &_amountToken()
{
    static const QRegularExpression re =
        _pattern("\\(?-?\\d{1,3}(?:,\\d{2,3})*\\.\\d{1,2}\\)?(?:" BANK_WS "*(?:Cr|Dr))?|\\(?-?\\d{1,3}(?:,\\d{2,3})+"
                 "\\)?(?:" BANK_WS "*(?:Cr|Dr))?",
                 true);
    return re;
}

const QRegularExpression &_trailingNumber()
{
    static const QRegularExpression re =
        _pattern("-?\\(?\\d[\\d,]*(?:\\.\\d{1,2})?\\)?(?:" BANK_WS "*(?:Cr|Dr))?", true);
    return re;
}

const QRegularExpression &_crWord()
{
    static const QRegularExpression re = _pattern("\\bcr\\b", true);
    return re;
}

const QRegularExpression &_drWord()
{
    static const QRegularExpression re = _pattern("\\bdr\\b", true);
    return re;
}

const QRegularExpression &_loneMark()
{
    static const QRegularExpression re = _pattern("^(Cr|Dr)$", true);
    return re;
}

struct Number
{
    QString text;
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<Number> _matches(const QRegularExpression &re, const QString &text)
{
    QList<Number> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(Number{m.captured(0), m.capturedStart(0), m.capturedEnd(0)});
    }
    return out;
}

// The numbers at the end of a line: walking back from the last, each must stand right before the one taken
// after it (only white space between), read as an amount and hold a point or a comma, so that reference
// digits ("UPI-ABC-123") stay in the narration.
QList<Number> _trailingNumbers(const QString &line)
{
    const QList<Number> all = _matches(_trailingNumber(), line);
    QList<Number> taken;
    qsizetype limit = line.size();
    for (qsizetype k = all.size() - 1; k >= 0; --k) {
        const Number &n = all[k];
        if (!_isBlank(QStringView(line).sliced(n.end, limit - n.end)))
            break;
        if (!parseAmount(n.text) || !(n.text.contains(u'.') || n.text.contains(u',')))
            break;
        taken.prepend(n);
        limit = n.start;
    }
    return taken;
}

QString _withoutMatches(const QString &text, const QList<Number> &matches)
{
    if (matches.isEmpty())
        return text;
    QStringList pieces;
    qsizetype from = 0;
    for (const Number &m : matches) {
        pieces.append(text.sliced(from, m.start - from));
        from = m.end;
    }
    pieces.append(text.sliced(from));
    return pieces.join(u' ');
}

// A balance as printed: a Dr mark means overdrawn, whatever parseAmount makes of it.
std::optional<double> _balanceValue(const QString &text)
{
    const std::optional<double> value = parseAmount(text);
    if (!value)
        return std::nullopt;
    return _signed(*value, _suffixMark(text));
}

// A neighbour of a date line that may lend it a narration or a balance.
bool _usableNeighbour(const QString &line)
{
    return !line.isEmpty() && line.size() <= kMaxNeighbourChars && !_leadingDate().match(line).hasMatch() &&
           !_statementNoise().match(line).hasMatch();
}

// The printed amount with the direction of the balance move; the move itself is not taken as the amount,
// since a line missed before would then fold its amount into this one.
double _amountFromMove(double amount, const std::optional<double> &running, double balance)
{
    if (!running)
        return -std::abs(amount);
    const double move = balance - *running;
    if (std::abs(move) >= kMinBalanceMove)
        return move < 0 ? -std::abs(amount) : std::abs(amount);
    return std::abs(amount);
}

// ---------------------------------------------------------------------------------------------------------
// Positional reading of PDF words.

// Words within this distance of the anchor's y belong to the header row.
constexpr double kPosHeaderRowTolerance = 3;
// A qualifier word ("Amt.", "(INR)") extends a header's right edge when it starts this close to it.
constexpr double kPosQualifierGap = 12;
// Column positions assumed when the header names no narration or date.
constexpr double kPosDefaultNarrationX = 70;
constexpr double kPosDefaultDateX = 25;
// Where the text columns end, left of the debit header's right edge: with the reference left of the
// narration, and without any reference header.
constexpr double kPosTextLimitWithReferenceLeft = 25;
constexpr double kPosTextLimitWithoutReference = 120;
// Words within this distance of each other's y form one line.
constexpr double kPosLineTolerance = 2.5;
// A word this far left of the narration column still belongs to a reference column left of it.
constexpr double kPosReferenceSlack = 2;
// A reference-like word right of the text limit is a reference only this far left of the debit edge.
constexpr double kPosReferenceBeforeDebit = 60;
// A continuation line further than this from every date line of its page belongs to none.
constexpr double kPosContinuationDistance = 15;
// A continuation line's narration starts at least this far right of the date column ...
constexpr double kPosContinuationIndent = 30 - 25;
// ... and its words may reach this far past the text limit.
constexpr double kPosContinuationOverhang = 20;
// The lines of a wrapped narration start this close to one another's x.
constexpr double kPosWrapAlignment = 2;

const QRegularExpression &_posAmtRe()
{
    static const QRegularExpression re =
        _pattern("^-?\\d{1,3}(,\\d{2,3})*\\.\\d{2}(cr|dr)?$|^-?\\d+\\.\\d{2}(cr|dr)?$", true);
    return re;
}

const QRegularExpression &_posQualifier()
{
    static const QRegularExpression re = _pattern("^(amt\\.?|amount|\\(?(rs|inr)\\.?\\)?|\\(.*\\))$", true);
    return re;
}

const QRegularExpression &_posRefLike()
{
    static const QRegularExpression re = _pattern("^[A-Za-z0-9./-]{5,}$", false);
    return re;
}

const QRegularExpression &_posDateRe()
{
    static const QRegularExpression re = _pattern("^\\d{2}[/-]\\d{2}[/-]\\d{2,4}$", false);
    return re;
}

const QRegularExpression &_posDateGluedRe()
{
    static const QRegularExpression re = _pattern("^(\\d{2}[/-]\\d{2}[/-]\\d{2,4})([A-Za-z]\\S*)$", false);
    return re;
}

const QRegularExpression &_posNoiseRe()
{
    static const QRegularExpression re = _pattern(
        "PAGE" BANK_WS "*TOTAL|PAGE" BANK_WS "+\\d+" BANK_WS "+OF" BANK_WS "+\\d+|PAGE" BANK_WS "+\\d+" BANK_WS
        "*$|VISIT" BANK_WS "+US" BANK_WS "+AT|CUSTOMER" BANK_WS "+CARE|TOLL" BANK_WS "+FREE|BROUGHT" BANK_WS
        "+FORWARD|CARRIED" BANK_WS "+FORWARD|B/?F" BANK_WS "*:|C/?F" BANK_WS "*:|TOTAL" BANK_WS "*\\(|END" BANK_WS
        "+OF" BANK_WS "+REPORT|HTTPS?://|^\\d{2}[-/]\\d{2}[-/]\\d{4}" BANK_WS "+\\d{2}:\\d{2}(:\\d{2})?" BANK_WS,
        false);
    return re;
}

const char *const kPosNoisePhrases[] = {"OPENING BALANCE", "CLOSING BALANCE", "STATEMENT OF",
                                        "ACCOUNT SUMMARY", "GRAND TOTAL",     "SUB TOTAL"};

struct PosCols
{
    double debitRight = 0;
    double creditRight = 0;
    double balanceRight = 0;
    std::optional<double> narrationX;
    std::optional<double> referenceX;
    std::optional<double> dateX;
    double headerY = 0;
};

struct PosTxn
{
    QString date;
    QString reference;
    QList<QStringList> narrationPieces; // the date line's words, then each continuation line's
    QString debit;
    QString credit;
    QString balance;
    double y = 0;
};

struct PosState
{
    std::optional<PosCols> cols;
    QList<PosTxn> txns;
};

QString _letters(const QString &text)
{
    QString out;
    for (QChar c : text.toLower()) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            out += c;
    }
    return out;
}

std::optional<PosCols> _scanHeaderPositions(const QList<PositionedWord> &words)
{
    qsizetype anchor = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString letters = _letters(words[i].text);
        if (letters.startsWith(u"withdrawal") || letters.startsWith(u"debit")) {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
        return std::nullopt;
    const double anchorY = words[anchor].y;
    const auto onHeaderRow = [&](const PositionedWord &w) { return std::abs(w.y - anchorY) <= kPosHeaderRowTolerance; };

    // The header words by left x, and where each page word stands among them.
    QList<qsizetype> header;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (onHeaderRow(words[i]))
            header.append(i);
    }
    std::stable_sort(header.begin(), header.end(),
                     [&](qsizetype a, qsizetype b) { return words[a].left < words[b].left; });
    std::map<qsizetype, qsizetype> position;
    for (qsizetype k = 0; k < header.size(); ++k)
        position[header[k]] = k;

    const auto rightEdge = [&](qsizetype i) {
        double edge = words[i].right;
        const auto it = position.find(i);
        if (it == position.end())
            return edge;
        for (qsizetype k = it->second + 1; k < header.size(); ++k) {
            const PositionedWord &next = words[header[k]];
            if (next.left - edge > kPosQualifierGap || !_posQualifier().match(next.text).hasMatch())
                break;
            edge = next.right;
        }
        return edge;
    };

    PosCols cols;
    cols.debitRight = rightEdge(anchor);
    cols.headerY = anchorY;
    std::optional<double> creditRight;
    std::optional<double> balanceRight;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!onHeaderRow(words[i]))
            continue;
        const QString letters = _letters(words[i].text);
        if (letters.startsWith(u"deposit") || letters.startsWith(u"credit"))
            creditRight = rightEdge(i);
        else if (letters.contains(u"balance") || letters == u"bal")
            balanceRight = rightEdge(i);
        else if (letters.contains(u"narration") || letters.contains(u"particulars") ||
                 letters.contains(u"description"))
            cols.narrationX = words[i].left;
        else if (letters.startsWith(u"chq") || letters.startsWith(u"ref")) {
            if (!cols.referenceX)
                cols.referenceX = words[i].left;
        } else if (letters == u"date")
            cols.dateX = words[i].left;
    }
    if (!creditRight || !balanceRight)
        return std::nullopt;
    cols.creditRight = *creditRight;
    cols.balanceRight = *balanceRight;
    return cols;
}

QString _posCleanAmt(const QString &text)
{
    static const QRegularExpression re = _pattern("^(-?[\\d,]+\\.\\d{2})([A-Za-z]{2})?$", false);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return text;
    QString number = m.captured(1);
    if (m.captured(2).toLower() == u"dr" && !number.startsWith(u'-'))
        number.prepend(u'-');
    return number;
}

bool _posAssignWord(PosTxn &txn, const PositionedWord &word, const PosCols &cols, double textLimit)
{
    if (!(word.right > textLimit) || !_posAmtRe().match(word.text).hasMatch())
        return false;
    QString *slot = &txn.debit;
    double best = std::abs(word.right - cols.debitRight);
    if (const double d = std::abs(word.right - cols.creditRight); d < best) {
        slot = &txn.credit;
        best = d;
    }
    if (const double d = std::abs(word.right - cols.balanceRight); d < best)
        slot = &txn.balance;
    if (!slot->isEmpty())
        return false;
    *slot = _posCleanAmt(word.text);
    return true;
}

struct PosLine
{
    double y = 0;
    QList<PositionedWord> words;
};

// Each word joins the first line made (in order of making) whose y is within the tolerance of its own,
// otherwise it starts a line. Lines are indexed by y: as a new line starts only where no line is within the
// tolerance, any window of twice the tolerance holds at most three lines, and a page stays near-linear.
QList<PosLine> _groupLines(const QList<PositionedWord> &words)
{
    QList<PosLine> lines;
    std::multimap<double, qsizetype> byY;
    for (const PositionedWord &word : words) {
        qsizetype target = -1;
        // A slightly wider window, then the exact test, so the grouping is the plain comparison's.
        for (auto it = byY.lower_bound(word.y - 2 * kPosLineTolerance);
             it != byY.end() && it->first <= word.y + 2 * kPosLineTolerance; ++it) {
            if (std::abs(lines[it->second].y - word.y) <= kPosLineTolerance && (target < 0 || it->second < target))
                target = it->second;
        }
        if (target < 0) {
            target = lines.size();
            lines.append(PosLine{word.y, {}});
            byY.emplace(word.y, target);
        }
        lines[target].words.append(word);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const PosLine &a, const PosLine &b) { return a.y > b.y; });
    for (PosLine &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    }
    return lines;
}

bool _isNoiseLine(const PosLine &line)
{
    QStringList texts;
    for (const PositionedWord &w : line.words)
        texts.append(w.text);
    const QString upper = texts.join(u' ').toUpper();
    for (const char *phrase : kPosNoisePhrases) {
        if (upper.contains(QLatin1StringView(phrase)))
            return true;
    }
    return _posNoiseRe().match(upper).hasMatch();
}

void _extractPositionalTxns(const QList<PositionedWord> &pageWords, PosState &state)
{
    // Positions that are not numbers (an overflowing text matrix) cannot be placed on the page.
    QList<PositionedWord> words;
    words.reserve(pageWords.size());
    for (const PositionedWord &w : pageWords) {
        if (std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.y))
            words.append(w);
    }
    if (words.isEmpty())
        return;
    const std::optional<PosCols> found = _scanHeaderPositions(words);
    if (found)
        state.cols = found;
    if (!state.cols)
        return;
    const PosCols cols = *state.cols;

    const double narrationX = cols.narrationX.value_or(kPosDefaultNarrationX);
    const double dateX = cols.dateX.value_or(kPosDefaultDateX);
    const bool referenceLeft = cols.referenceX && cols.narrationX && *cols.referenceX < *cols.narrationX;
    const double textLimit = referenceLeft      ? cols.debitRight - kPosTextLimitWithReferenceLeft
                             : !cols.referenceX ? cols.debitRight - kPosTextLimitWithoutReference
                                                : *cols.referenceX;

    if (found) {
        words.erase(std::remove_if(words.begin(), words.end(),
                                   [&](const PositionedWord &w) { return w.y >= found->headerY; }),
                    words.end());
    }
    QList<PosLine> lines = _groupLines(words);
    lines.erase(std::remove_if(lines.begin(), lines.end(), _isNoiseLine), lines.end());

    QList<qsizetype> pageTxns; // indexes into state.txns
    QList<const PosLine *> continuations;
    for (const PosLine &line : lines) {
        checkImportCancelled();
        const PositionedWord &first = line.words.first();
        const QRegularExpressionMatch glued = _posDateGluedRe().match(first.text);
        const bool dated = _posDateRe().match(first.text).hasMatch() || glued.hasMatch();
        if (!dated || !(first.left < narrationX)) {
            continuations.append(&line);
            continue;
        }
        PosTxn txn;
        txn.date = glued.hasMatch() ? glued.captured(1) : first.text;
        txn.reference = glued.hasMatch() ? glued.captured(2) : QString();
        txn.y = line.y;
        QStringList narration;
        for (qsizetype k = 1; k < line.words.size(); ++k) {
            const PositionedWord &w = line.words[k];
            if (_posAssignWord(txn, w, cols, textLimit))
                continue;
            if (_posDateRe().match(w.text).hasMatch() && w.left > textLimit)
                continue;
            if (referenceLeft && w.left < narrationX - kPosReferenceSlack) {
                txn.reference = txn.reference.isEmpty() ? w.text : txn.reference + u' ' + w.text;
                continue;
            }
            if (!referenceLeft && w.left >= textLimit && w.left < cols.debitRight - kPosReferenceBeforeDebit &&
                _posRefLike().match(w.text).hasMatch() && txn.reference.isEmpty()) {
                txn.reference = w.text;
                continue;
            }
            if (w.right <= textLimit)
                narration.append(w.text);
        }
        txn.narrationPieces.append(narration);
        pageTxns.append(state.txns.size());
        state.txns.append(txn);
    }

    // The page's transactions by y, for the nearest one to each continuation line.
    QList<std::pair<double, qsizetype>> byY;
    for (qsizetype index : pageTxns)
        byY.append({state.txns[index].y, index});
    std::sort(byY.begin(), byY.end());

    // The continuation line taken just before, with its transaction: a narration wrapped over three or more
    // lines reaches further than the distance from its date line, and its further lines, aligned with the one
    // above and as close to it, belong to the same transaction.
    const PosLine *previous = nullptr;
    PosTxn *previousTarget = nullptr;
    for (const PosLine *line : continuations) {
        PosTxn *target = nullptr;
        if (byY.isEmpty()) {
            if (!state.txns.isEmpty())
                target = &state.txns.last();
        } else {
            // The nearest by y; on equal distance the one made first.
            const auto at = std::lower_bound(byY.begin(), byY.end(), std::pair<double, qsizetype>{line->y, -1});
            qsizetype best = -1;
            double bestDistance = 0;
            for (auto it : {at - (at == byY.begin() ? 0 : 1), at}) {
                if (it == byY.end())
                    continue;
                const double distance = std::abs(it->first - line->y);
                if (best < 0 || distance < bestDistance || (distance == bestDistance && it->second < best)) {
                    best = it->second;
                    bestDistance = distance;
                }
            }
            if (best >= 0 && bestDistance <= kPosContinuationDistance)
                target = &state.txns[best];
            else if (previousTarget && previous->y > line->y && previous->y - line->y <= kPosContinuationDistance &&
                     std::abs(previous->words.first().left - line->words.first().left) <= kPosWrapAlignment)
                target = previousTarget;
        }
        previous = line;
        previousTarget = target;
        if (!target)
            continue;
        for (const PositionedWord &w : line->words)
            _posAssignWord(*target, w, cols, textLimit);
        const double firstLeft = line->words.first().left;
        if (firstLeft >= dateX + kPosContinuationIndent && firstLeft < textLimit) {
            QStringList piece;
            for (const PositionedWord &w : line->words) {
                if (w.right <= textLimit + kPosContinuationOverhang)
                    piece.append(w.text);
            }
            target->narrationPieces.append(piece);
        }
    }
}

// The text a reading gives a line without a narration.
const QString kNoNarration = QStringLiteral("Bank transaction");

// Two balances chain when the previous one plus the line's amount is within this of the line's balance.
constexpr double kChainTolerance = 1.0;

} // namespace

// ---------------------------------------------------------------------------------------------------------

bool BankColumnMap::isUsable() const
{
    return date >= 0 && (amount >= 0 || debit >= 0 || credit >= 0);
}

BankColumnMap BankColumnMap::copyWith(std::optional<int> newHeaderRow, std::optional<int> newDate,
                                      std::optional<int> newNarration, std::optional<int> newReference,
                                      std::optional<int> newDebit, std::optional<int> newCredit,
                                      std::optional<int> newAmount, std::optional<int> newBalance,
                                      std::optional<bool> newDayFirst, std::optional<int> newDrCr,
                                      std::optional<int> newBalanceDrCr) const
{
    BankColumnMap copy = *this;
    copy.headerRow = newHeaderRow.value_or(headerRow);
    copy.date = newDate.value_or(date);
    copy.narration = newNarration.value_or(narration);
    copy.reference = newReference.value_or(reference);
    copy.debit = newDebit.value_or(debit);
    copy.credit = newCredit.value_or(credit);
    copy.amount = newAmount.value_or(amount);
    copy.balance = newBalance.value_or(balance);
    copy.dayFirst = newDayFirst.value_or(dayFirst);
    copy.drCr = newDrCr.value_or(drCr);
    copy.balanceDrCr = newBalanceDrCr.value_or(balanceDrCr);
    return copy;
}

nlohmann::ordered_json BankColumnMap::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["headerRow"] = headerRow;
    json["date"] = date;
    json["narration"] = narration;
    json["reference"] = reference;
    json["debit"] = debit;
    json["credit"] = credit;
    json["amount"] = amount;
    json["balance"] = balance;
    json["dayFirst"] = dayFirst;
    if (drCr >= 0)
        json["drCr"] = drCr;
    if (balanceDrCr >= 0)
        json["balanceDrCr"] = balanceDrCr;
    return json;
}

QString BankColumnMap::toJsonText() const
{
    return QString::fromStdString(toJson().dump());
}

namespace {

int _jsonInt(const nlohmann::ordered_json &object, const char *key, int missing)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return missing;
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value >= INT_MIN && value <= INT_MAX)
            return int(value);
    } else if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value <= std::uint64_t(INT_MAX))
            return int(value);
    } else if (it->is_number_float()) {
        const double value = std::trunc(it->get<double>());
        if (std::isfinite(value) && value >= INT_MIN && value <= INT_MAX)
            return int(value);
    } else {
        throw BankColumnMapTypeError(std::string("The layout's ") + key + " is not a number.");
    }
    throw BankColumnMapTypeError(std::string("The layout's ") + key + " is beyond any column.");
}

} // namespace

BankColumnMap BankColumnMap::fromJson(const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        throw BankColumnMapTypeError("The layout is not an object.");
    BankColumnMap layout;
    layout.headerRow = _jsonInt(object, "headerRow", 0);
    layout.date = _jsonInt(object, "date", -1);
    layout.narration = _jsonInt(object, "narration", -1);
    layout.reference = _jsonInt(object, "reference", -1);
    layout.debit = _jsonInt(object, "debit", -1);
    layout.credit = _jsonInt(object, "credit", -1);
    layout.amount = _jsonInt(object, "amount", -1);
    layout.balance = _jsonInt(object, "balance", -1);
    layout.drCr = _jsonInt(object, "drCr", -1);
    layout.balanceDrCr = _jsonInt(object, "balanceDrCr", -1);
    const auto dayFirst = object.find("dayFirst");
    if (dayFirst != object.end() && !dayFirst->is_null()) {
        if (!dayFirst->is_boolean())
            throw BankColumnMapTypeError("The layout's dayFirst is not true or false.");
        layout.dayFirst = dayFirst->get<bool>();
    }
    return layout;
}

QString BankColumnMap::signatureOf(const QStringList &cells)
{
    QStringList kept;
    for (const QString &cell : cells) {
        const QString letters = _letters(cell);
        if (!letters.isEmpty())
            kept.append(letters);
    }
    return kept.join(u'|');
}

QString BankRow::fingerprint() const
{
    double rounded = r2(amount);
    if (rounded == 0)
        rounded = 0; // no "-0.00"
    QString narrationKey;
    narrationKey.reserve(narration.size());
    bool space = false;
    for (QChar c : narration.toLower()) {
        if (isImportSpace(c)) {
            space = true;
            continue;
        }
        if (space && !narrationKey.isEmpty())
            narrationKey += u' ';
        space = false;
        narrationKey += c;
    }
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' +
           QString::number(date.day()) + u'~' + QString::number(rounded, 'f', 2) + u'~' + narrationKey;
}

std::optional<BankColumnMap> detectColumns(const QList<QStringList> &rows)
{
    std::optional<HeaderMatch> best;
    const qsizetype window = std::min<qsizetype>(rows.size(), kDetectionWindow);
    for (qsizetype r = 0; r < window; ++r) {
        std::optional<HeaderMatch> match = _mapHeader(rows[r], int(r));
        if (match && (!best || match->score > best->score))
            best = std::move(match);
    }
    if (best)
        return _withIndicators(best->layout, rows, best->indicators);
    return _inferWithoutHeader(rows);
}

StatementParseResult parseRows(const QList<QStringList> &rows, const BankColumnMap &layout)
{
    StatementParseResult result;
    const qsizetype start = std::max<qsizetype>(0, qsizetype(layout.headerRow) + 1);
    for (qsizetype r = start; r < rows.size(); ++r) {
        checkImportCancelled();
        const QStringList &row = rows[r];
        if (std::all_of(row.begin(), row.end(), [](const QString &c) { return _isBlank(c); }))
            continue;
        const int number = int(std::min<qsizetype>(r + 1, INT_MAX));

        const QString dateText = _cell(row, layout.date);
        std::optional<QDate> date = parseDateFlexible(dateText, layout.dayFirst);
        if (!date)
            date = _serialDate(dateText);

        const QString debitText = _cell(row, layout.debit);
        const QString creditText = _cell(row, layout.credit);
        const QString amountText = _cell(row, layout.amount);
        if (!date) {
            if (parseAmount(debitText) || parseAmount(creditText) || parseAmount(amountText))
                result.skipped.append(number);
            continue;
        }

        // Deposit over withdrawal when a row has both.
        std::optional<double> amount;
        if (layout.debit >= 0 || layout.credit >= 0) {
            const std::optional<double> credit = parseAmount(creditText);
            const std::optional<double> debit = parseAmount(debitText);
            if (credit && *credit != 0)
                amount = std::abs(*credit);
            else if (debit && *debit != 0)
                amount = -std::abs(*debit);
        }
        if (!amount) {
            amount = parseAmount(amountText);
            if (amount) {
                // One amount column: its own Dr/Cr suffix, else the indicator beside it, gives the sign.
                Mark mark = _suffixMark(amountText);
                if (mark == Mark::None)
                    mark = _markOf(_cell(row, layout.drCr));
                amount = _signed(*amount, mark);
            }
        }
        if (!amount || *amount == 0) {
            result.skipped.append(number);
            continue;
        }

        const QString balanceText = _cell(row, layout.balance);
        std::optional<double> balance = parseAmount(balanceText);
        if (balance) {
            Mark mark = _suffixMark(balanceText);
            if (mark == Mark::None)
                mark = _markOf(_cell(row, layout.balanceDrCr));
            balance = _signed(*balance, mark);
        }
        result.rows.append(BankRow{*date, _cellNarration(_cell(row, layout.narration)),
                                   _reference(_cell(row, layout.reference)), *amount, balance});
    }
    return result;
}

std::optional<StatementParseResult> parseStatementText(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = trimImportText(line);

    std::optional<double> running;
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), kOpeningBalanceWindow); ++i) {
        if (!_openingBalance().match(lines[i]).hasMatch())
            continue;
        const QList<Number> tokens = _matches(_amountToken(), lines[i]);
        if (!tokens.isEmpty())
            running = _balanceValue(tokens.last().text);
        break;
    }

    StatementParseResult result;
    const auto lineNumber = [](qsizetype i) { return int(std::min<qsizetype>(i + 1, INT_MAX)); };
    qsizetype i = 0;
    while (i < lines.size()) {
        checkImportCancelled();
        const qsizetype current = i;
        const QString &line = lines[current];
        i = current + 1;
        if (line.size() < kMinLineChars)
            continue;

        std::optional<QDate> date;
        QString rest = line;
        for (int k = 0; k < kMaxLeadingDates; ++k) {
            const QRegularExpressionMatch m = _leadingDate().match(rest);
            if (!m.hasMatch())
                break;
            const std::optional<QDate> read = parseDateFlexible(m.captured(1), true);
            if (!read)
                break;
            if (!date)
                date = read;
            rest = rest.sliced(m.capturedEnd(0));
        }
        if (!date)
            continue;

        QList<Number> numbers = _trailingNumbers(rest);
        QString narration;
        QString markText = rest; // where a lone figure's Cr or Dr is looked for
        const bool single = !numbers.isEmpty();
        if (single) {
            narration = _collapseTrim(rest.left(numbers.first().start));
        } else {
            QStringList block{rest};
            qsizetype lastTaken = current;
            int blanks = 0;
            for (qsizetype j = current + 1; j < lines.size() && block.size() < kMaxBlockLines; ++j) {
                const QString &next = lines[j];
                if (next.isEmpty()) {
                    if (++blanks >= 2)
                        break;
                    continue;
                }
                if (_leadingDate().match(next).hasMatch() || _statementNoise().match(next).hasMatch())
                    break;
                blanks = 0;
                block.append(next);
                lastTaken = j;
            }
            const QString joined = _joinPieces(block);
            numbers = _matches(_amountToken(), joined);
            if (numbers.isEmpty()) {
                result.skipped.append(lineNumber(current));
                continue;
            }
            i = lastTaken + 1;
            narration = _collapseTrim(joined.left(numbers.first().start) + u' ' + joined.sliced(numbers.last().end));
            markText = joined;
        }

        QList<double> values;
        for (const Number &n : numbers) {
            const std::optional<double> value = parseAmount(n.text);
            if (!value)
                break;
            values.append(*value);
        }
        if (values.size() != numbers.size()) {
            result.skipped.append(lineNumber(current));
            continue;
        }

        std::optional<double> lineBalance;
        if (single && (narration.isEmpty() || numbers.size() == 1) && current > 0) {
            const QString &previous = lines[current - 1];
            if (_usableNeighbour(previous)) {
                const QList<Number> tokens = _matches(_amountToken(), previous);
                if (numbers.size() == 1 && tokens.size() == 1)
                    lineBalance = _balanceValue(tokens.first().text);
                if (narration.isEmpty())
                    narration = _collapseTrim(_withoutMatches(previous, tokens));
            }
        }
        if (single && narration.isEmpty() && current + 1 < lines.size()) {
            const QString &next = lines[current + 1];
            if (_usableNeighbour(next)) {
                QString candidate = _collapseTrim(_withoutMatches(next, _matches(_amountToken(), next)));
                if (_loneMark().match(candidate).hasMatch())
                    candidate.clear();
                if (!candidate.isEmpty())
                    narration = candidate;
            }
        }

        double amount = 0;
        std::optional<double> balance;
        bool guessed = false;
        if (numbers.size() >= 2) {
            const Number &amountNumber = numbers[numbers.size() - 2];
            const double printed = values[values.size() - 2];
            balance = _signed(values.last(), _suffixMark(numbers.last().text));
            amount = _amountFromMove(printed, running, *balance);
            guessed = !running;
            if (_crWord().match(amountNumber.text).hasMatch()) {
                amount = std::abs(printed);
                guessed = false;
            } else if (_drWord().match(amountNumber.text).hasMatch()) {
                amount = -std::abs(printed);
                guessed = false;
            }
        } else if (lineBalance) {
            balance = lineBalance;
            amount = _amountFromMove(values.first(), running, *balance);
            guessed = !running;
        } else {
            const bool credit = _crWord().match(markText).hasMatch();
            amount = credit ? std::abs(values.first()) : -std::abs(values.first());
            guessed = !credit && !_drWord().match(markText).hasMatch();
        }
        if (amount == 0) {
            result.skipped.append(lineNumber(current));
            continue;
        }
        if (guessed)
            ++result.guessedSigns;
        result.rows.append(BankRow{*date, narration.isEmpty() ? kNoNarration : narration, QString(), amount, balance});
        if (balance)
            running = balance;
    }
    if (result.rows.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<StatementParseResult> parseStatementPositional(const QList<QList<PositionedWord>> &pages)
{
    PosState state;
    for (const QList<PositionedWord> &page : pages)
        _extractPositionalTxns(page, state);

    StatementParseResult result;
    for (const PosTxn &txn : state.txns) {
        const std::optional<QDate> date = parseDateFlexible(txn.date, true);
        if (!date)
            continue;
        const std::optional<double> debit = txn.debit.isEmpty() ? std::nullopt : parseAmount(txn.debit);
        const std::optional<double> credit = txn.credit.isEmpty() ? std::nullopt : parseAmount(txn.credit);
        const std::optional<double> balance = txn.balance.isEmpty() ? std::nullopt : parseAmount(txn.balance);
        // Withdrawal over deposit when a line has both (the table reading prefers the deposit).
        double amount = 0;
        if (debit && *debit != 0)
            amount = -std::abs(*debit);
        else if (credit && *credit != 0)
            amount = std::abs(*credit);
        else
            continue;
        QStringList pieces;
        for (const QStringList &piece : txn.narrationPieces)
            pieces.append(piece.join(u' '));
        const QString narration = _joinPieces(pieces);
        result.rows.append(
            BankRow{*date, narration.isEmpty() ? kNoNarration : narration, _reference(txn.reference), amount, balance});
    }
    if (result.rows.isEmpty())
        return std::nullopt;
    return result;
}

int balanceChainScore(const StatementParseResult &result)
{
    int score = 0;
    std::optional<double> last;
    for (const BankRow &row : result.rows) {
        if (!row.balance || *row.balance == 0)
            continue;
        if (last && std::abs(*last + row.amount - *row.balance) <= kChainTolerance)
            ++score;
        last = row.balance;
    }
    return score;
}

int statementRichness(const StatementParseResult &result)
{
    int richness = 0;
    for (const BankRow &row : result.rows)
        richness += (row.narration != kNoNarration ? 1 : 0) + (row.reference.isEmpty() ? 0 : 1);
    return richness;
}

std::optional<StatementParseResult> chooseStatementReading(const PdfStatementReadings &readings)
{
    // Each candidate's standing, compared in order; a later candidate must stand strictly higher to win.
    using Standing = std::tuple<int, qsizetype, int, int>;
    const auto standingOf = [](const StatementParseResult &r) {
        return Standing{balanceChainScore(r), r.rows.size(), -r.guessedSigns, statementRichness(r)};
    };
    const std::optional<StatementParseResult> *best = nullptr;
    Standing bestStanding;
    for (const std::optional<StatementParseResult> *candidate :
         {&readings.plainText, &readings.positionedText, &readings.positional}) {
        if (!*candidate)
            continue;
        const Standing standing = standingOf(**candidate);
        if (!best || standing > bestStanding) {
            best = candidate;
            bestStanding = standing;
        }
    }
    return best ? *best : std::nullopt;
}

std::optional<StatementParseResult> parseStatementPdf(const QByteArray &bytes, const std::optional<QString> &plainText)
{
    PdfStatementReadings readings;
    readings.plainText = parseStatementText(plainText ? *plainText : extractPdfText(bytes));
    const QString positioned = extractPdfTextByPosition(bytes);
    if (!_isBlank(positioned))
        readings.positionedText = parseStatementText(positioned);
    readings.positional = parseStatementPositional(extractPdfWordsByPage(bytes));
    return chooseStatementReading(readings);
}
