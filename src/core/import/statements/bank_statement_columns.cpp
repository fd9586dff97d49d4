#include "core/import/statements/bank_statement_parser.h"

#include "core/import/statements/bank_statement_tokens.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

// The column layout of a statement sheet: its stored form (JSON and header signature), the header row found
// among the first rows by the names banks give their columns, or, without one, a layout inferred from the first
// row that holds a date and a number; Dr/Cr indicator columns given to the amount or balance beside them.

namespace {

// Rows looked at for a header row, and for a first transaction when there is none.
constexpr int kDetectionWindow = 40;

// The kinds in the order a heading cell is tested (stmt::Heading).
enum Kind { kDate, kNarration, kReference, kIndicator, kDebit, kCredit, kBalance, kAmount, kKindCount };
static_assert(kKindCount == stmt::kHeadingCount);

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
            if (!stmt::namesHeading(stmt::Heading(kind), cell))
                continue;
            if (kind == kIndicator) {
                indicators.append(col);
                break;
            }
            if (kind == kDate && columns[kDate] >= 0) {
                // A second date column: the one named as the transaction date wins over a value date.
                const int rank = stmt::dateHeadingRank(cell);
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
                dateRank = stmt::dateHeadingRank(cell);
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
        if (std::all_of(row.begin(), row.end(), [](const QString &c) { return stmt::isBlank(c); }))
            continue;
        ++looked;
        if (row.size() > seen.size())
            seen.resize(row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (stmt::isBlank(row[c]))
                continue;
            const stmt::Mark mark = stmt::markOf(row[c]);
            Seen &s = seen[c];
            if (mark == stmt::Mark::None)
                s.other = true;
            (mark == stmt::Mark::Dr ? s.dr : s.cr) |= mark != stmt::Mark::None;
            s.word |= mark != stmt::Mark::None && trimmedImportText(row[c]).size() >= 2;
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

// Whether a Dr/Cr column that stands nearer the balance than the amount marks the lines' amounts all the same (a
// "Dr / Cr" column after the balance that names each line's direction): the balance chain holds on more lines with
// the amounts signed by it than with the balances signed by it, in either order the file lists its lines.
bool _marksAmounts(const QList<QStringList> &rows, const BankColumnMap &layout, int column)
{
    const auto cell = [](const QStringList &row, int c) { return c >= 0 && c < row.size() ? row[c] : QString(); };
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.006; };
    int amountFits = 0;
    int balanceFits = 0;
    std::optional<double> balanceAbove;       // with the amounts marked
    std::optional<double> amountAbove;        // signed by the mark
    std::optional<double> markedBalanceAbove; // with the balances marked
    const qsizetype end = std::min<qsizetype>(rows.size(), std::max(0, layout.headerRow + 1) + 200);
    for (qsizetype r = std::max(0, layout.headerRow + 1); r < end; ++r) {
        const QString balanceText = cell(rows[r], layout.balance);
        const std::optional<double> amount = parseAmount(cell(rows[r], layout.amount));
        const std::optional<double> balance = parseAmount(balanceText);
        const stmt::Mark mark = stmt::markOf(cell(rows[r], column));
        if (!amount || !balance || mark == stmt::Mark::None)
            continue;
        const double ownBalance = stmt::signedBy(*balance, stmt::suffixMark(balanceText));
        const double signedAmount = stmt::signedBy(*amount, mark);
        if (balanceAbove &&
            (same(*balanceAbove + signedAmount, ownBalance) || same(ownBalance + *amountAbove, *balanceAbove)))
            ++amountFits;
        const double markedBalance = stmt::signedBy(*balance, mark);
        if (markedBalanceAbove && same(std::abs(markedBalance - *markedBalanceAbove), std::abs(*amount)))
            ++balanceFits;
        balanceAbove = ownBalance;
        amountAbove = signedAmount;
        markedBalanceAbove = markedBalance;
    }
    return amountFits > balanceFits;
}

// Gives the layout its Dr/Cr indicator columns: those the header names, and debit, credit or unnamed
// columns that hold nothing but marks. Each signs the amount or balance column nearest on its left (on its
// right when none is left of it): a bank with one amount column writes "Dr"/"Cr" beside it, and often a
// second indicator beside the balance. One that stands nearest the balance signs the amount instead where the
// balance chain says so (_marksAmounts).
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
        if (target == layout.balance && layout.amount >= 0 && layout.drCr < 0 && _marksAmounts(rows, layout, col))
            target = layout.amount;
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
        if (layout.narration >= 0 && stmt::markOf(row[layout.narration]) != stmt::Mark::None) {
            layout.narration = -1;
            qsizetype best = 0;
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (c == dateCol || numbers.contains(int(c)) || stmt::markOf(row[c]) != stmt::Mark::None)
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

} // namespace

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
        const QString letters = stmt::letters(cell);
        if (!letters.isEmpty())
            kept.append(letters);
    }
    return kept.join(u'|');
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
