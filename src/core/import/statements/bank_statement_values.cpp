#include "core/import/statements/bank_statement_parser.h"

#include "core/format/money.h"
#include "core/import/statements/bank_statement_lines.h"
#include "core/import/statements/bank_statement_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/table_reader.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

// Statement lines from a sheet's rows with a layout: each row's date, signed amount (deposit over withdrawal,
// else one amount column signed by its own mark, its indicator or its sign, else by the running balance's
// move), narration, reference and balance; the rows that look like transactions but do not read are listed by
// number, a line written twice is read once. And the duplicate key of a line.

namespace {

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
    static const QRegularExpression plainNumber = stmt::pattern("^\\d+(\\.\\d+)?$", false);
    if (!plainNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double serial = text.toDouble(&ok);
    return ok ? excelSerialToDate(serial) : std::nullopt;
}

} // namespace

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
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' + QString::number(date.day()) +
           u'~' + QString::number(rounded, 'f', 2) + u'~' + narrationKey;
}

namespace {

// An amount cell as parseAmount reads it; else a plain figure in a spreadsheet's exponent form ("1E+20", as a
// workbook stores a large number) or too long for any number, read for its size (infinite past a double) so
// that it is listed as too large rather than passed over. Nothing for any other text.
std::optional<double> _amountIn(const QString &text)
{
    if (const std::optional<double> value = parseAmount(text))
        return value;
    static const QRegularExpression plain = stmt::pattern("^([+-]?)(\\d[\\d,]*(\\.\\d+)?)([eE]([+-]?)\\d+)?$", false);
    const QRegularExpressionMatch m = plain.match(trimImportText(text));
    if (!m.hasMatch())
        return std::nullopt;
    QByteArray digits = (m.captured(2) + m.captured(4)).toLatin1();
    digits.replace(",", "");
    double value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (end != digits.constData() + digits.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        value = m.captured(5) == u"-" ? 0.0 : HUGE_VAL; // too small to hold is nothing; too large, infinite
    else if (error != std::errc())
        return std::nullopt;
    return m.captured(1) == u"-" ? -value : value;
}

// The label a row gives itself: its narration, else its date cell, else (without a narration column) the first
// text of the row that is no figure.
QString _rowLabel(const QStringList &row, const BankColumnMap &layout)
{
    const QString narration = _cell(row, layout.narration);
    if (!narration.isEmpty())
        return narration;
    const QString date = _cell(row, layout.date);
    if (!date.isEmpty() && !parseDateFlexible(date, layout.dayFirst))
        return date;
    if (layout.narration >= 0)
        return {};
    for (const QString &cell : row) {
        const QString text = trimImportText(cell);
        if (!text.isEmpty() && !_amountIn(text) && !parseDateFlexible(text, layout.dayFirst))
            return text;
    }
    return {};
}

// A row's balance, signed by its own Dr/Cr or the mark beside it; none where it holds none to import.
std::optional<double> _rowBalance(const QStringList &row, const QString &balanceText, const BankColumnMap &layout)
{
    std::optional<double> balance = _amountIn(balanceText);
    if (balance) {
        stmt::Mark mark = stmt::suffixMark(balanceText);
        if (mark == stmt::Mark::None)
            mark = stmt::markOf(_cell(row, layout.balanceDrCr));
        balance = stmt::importableBalance(stmt::signedBy(*balance, mark));
    }
    return balance;
}

// A row's amount, the cell it was read from, and how it is written as far as its direction goes.
struct RowAmount
{
    std::optional<double> amount;
    QString written;
    stmt::Written sign = stmt::Written::own;
};

// A dated row's amount: deposit over withdrawal when a row has both; else its one amount column, signed by its own
// Dr/Cr suffix, else the indicator beside it, else its own minus, brackets or plus; a bare figure takes its
// column's convention, else the balance's move (stmt::settleLines).
RowAmount _rowAmount(const QStringList &row, const BankColumnMap &layout)
{
    const QString debitText = _cell(row, layout.debit);
    const QString creditText = _cell(row, layout.credit);
    const QString amountText = _cell(row, layout.amount);
    if (layout.debit >= 0 || layout.credit >= 0) {
        const std::optional<double> credit = _amountIn(creditText);
        const std::optional<double> debit = _amountIn(debitText);
        if (credit && r2(*credit) != 0)
            return RowAmount{std::abs(*credit), creditText, stmt::Written::own};
        if (debit && r2(*debit) != 0)
            return RowAmount{-std::abs(*debit), debitText, stmt::Written::own};
    }
    const std::optional<double> amount = _amountIn(amountText);
    if (!amount)
        return RowAmount{std::nullopt, amountText, stmt::Written::own};
    stmt::Mark mark = stmt::suffixMark(amountText);
    if (mark == stmt::Mark::None)
        mark = stmt::markOf(_cell(row, layout.drCr));
    if (mark != stmt::Mark::None)
        return RowAmount{stmt::signedBy(*amount, mark), amountText,
                         mark == stmt::Mark::Dr ? stmt::Written::debitMark : stmt::Written::creditMark};
    if (*amount < 0)
        return RowAmount{*amount, amountText, stmt::Written::debitMark};
    const bool plus = amountText.startsWith(u'+');
    return RowAmount{std::abs(*amount), amountText, plus ? stmt::Written::creditMark : stmt::Written::bare};
}

// A row under a summary's heading, told a summary by its figures once the lines are read.
struct SummaryFigures
{
    int number = 0;
    QList<double> figures;
};

// Whether an undated row only goes on with the line above it: text in its narration or reference column and nowhere
// else, none of it a figure, a summary's words, a heading or a page's number.
bool _continues(const QStringList &row, const BankColumnMap &layout)
{
    static const QRegularExpression pageNumber =
        stmt::pattern("^page" BANK_WS "*\\d+(" BANK_WS "*(of|/)" BANK_WS "*\\d+)?$", true);
    if (layout.narration < 0 && layout.reference < 0)
        return false;
    bool text = false;
    for (int c = 0; c < int(row.size()); ++c) {
        const QString cell = trimImportText(row[c]);
        if (cell.isEmpty())
            continue;
        if ((c != layout.narration && c != layout.reference) || _amountIn(cell) ||
            stmt::summaryOf(cell) != stmt::Summary::none || pageNumber.match(cell).hasMatch())
            return false;
        text = true;
    }
    return text && !stmt::isHeading(row);
}

// The line above takes a row of text going on with it: its narration's text after its own, and its reference's.
void _continueLine(stmt::ChainLine &line, const QStringList &row, const BankColumnMap &layout)
{
    const QString narration = stmt::cellNarration(_cell(row, layout.narration));
    if (!narration.isEmpty()) {
        const QString before = line.row.narration;
        line.row.narration = stmt::narrationText(stmt::joinPieces({before, narration}));
    }
    const QString reference = _cell(row, layout.reference);
    if (!reference.isEmpty())
        line.row.reference = stmt::referenceText(stmt::joinPieces({line.row.reference, reference}));
    if (!line.repeat.isEmpty())
        line.repeat += u'~' + narration + u'~' + reference;
}


// A dated row's line: its amount (none where it has none, or nought), narration, reference and balance; where its
// words call it a summary, the words and its figures, for its figures to prove them.
std::optional<stmt::ChainLine> _lineOf(const QStringList &row, const BankColumnMap &layout, int number, const QDate &date,
                                       const std::optional<double> &balance, stmt::Summary worded, const QString &label)
{
    const RowAmount rowAmount = _rowAmount(row, layout);
    const std::optional<double> &amount = rowAmount.amount;
    if (!amount || r2(*amount) == 0)
        return std::nullopt;
    const QString debitText = _cell(row, layout.debit);
    const QString creditText = _cell(row, layout.credit);
    const QString amountText = _cell(row, layout.amount);
    stmt::ChainLine line;
    line.number = number;
    line.row = BankRow{date, stmt::narrationText(stmt::cellNarration(_cell(row, layout.narration))),
                       stmt::referenceText(_cell(row, layout.reference)),
                       isImportableAmount(*amount) ? r2(*amount) : *amount, balance};
    line.sign = rowAmount.sign;
    line.written = rowAmount.written;
    line.worded = worded;
    if (worded != stmt::Summary::none) {
        line.label = label;
        for (const QString &text : {debitText, creditText, amountText}) {
            if (const std::optional<double> figure = _amountIn(text))
                line.figures.append(*figure);
        }
    }
    // Without a balance two equal lines may well be two payments: only a line with its balance can repeat.
    if (balance && isImportableAmount(*amount))
        line.repeat = stmt::repeatKey(line.row.date, line.row.narration, line.row.reference,
                                      {debitText, creditText, amountText, _cell(row, layout.drCr),
                                       _cell(row, layout.balance), _cell(row, layout.balanceDrCr)});
    return line;
}
} // namespace

StatementParseResult parseRows(const QList<QStringList> &rows, const BankColumnMap &layout)
{
    StatementParseResult result;
    const qsizetype start = std::max<qsizetype>(0, qsizetype(layout.headerRow) + 1);

    QList<stmt::ChainLine> read;
    QList<SummaryFigures> summaries;  // the rows under a summary's own heading
    bool underSummaryHeading = false; // the row before heads a summary of the statement
    qsizetype continuing = -2;        // the row of the last line read, or of a row of text going on with it
    for (qsizetype r = start; r < rows.size(); ++r) {
        checkImportCancelled();
        const QStringList &row = rows[r];
        if (std::all_of(row.begin(), row.end(), [](const QString &c) { return stmt::isBlank(c); }))
            continue;
        const QString dateText = _cell(row, layout.date);
        std::optional<QDate> date = parseDateFlexible(dateText, layout.dayFirst);
        // A heading repeated part-way (a workbook converted from a PDF repeats it on every page) is a heading. Neither
        // it nor a summary's heading has a date.
        if (!date && stmt::isHeading(row)) {
            underSummaryHeading = false;
            continue;
        }
        const bool summaryFigures = underSummaryHeading;
        underSummaryHeading = !date && stmt::isSummaryHeading(row);
        if (underSummaryHeading)
            continue;
        const int number = int(std::min<qsizetype>(r + 1, INT_MAX));

        const QString balanceText = _cell(row, layout.balance);
        const std::optional<double> balance = _rowBalance(row, balanceText, layout);
        // The figures under a summary's own heading are told a summary by the lines they sum up, once those are
        // read, though a number in the date column would read as a day.
        if (summaryFigures && !date) {
            SummaryFigures figures{number, {}};
            for (const QString &cell : row) {
                if (const std::optional<double> value = _amountIn(cell))
                    figures.figures.append(*value);
            }
            summaries.append(figures);
            continue;
        }
        if (!date)
            date = _serialDate(dateText);

        // A row of text alone under a line goes on with its narration or reference.
        if (!date && continuing == r - 1 && _continues(row, layout)) {
            _continueLine(read.last(), row, layout);
            continuing = r;
            continue;
        }

        // Opening, closing and total rows without an amount are no lines, dated or not; an opening or closing
        // balance takes its place in the chain. A row without a date that carries only a balance lends it the same
        // way. A dated one with an amount is a line unless its figures prove its words (stmt::settleLines).
        const QString label = _rowLabel(row, layout);
        const stmt::Summary summary = stmt::summaryOf(label);
        const bool wordedLine = summary != stmt::Summary::none && date && _rowAmount(row, layout).amount &&
                                r2(*_rowAmount(row, layout).amount) != 0;
        if (summary != stmt::Summary::none && !wordedLine) {
            if (summary != stmt::Summary::total && balance) {
                stmt::ChainLine lender;
                lender.number = number;
                lender.row.date = date.value_or(QDate());
                lender.row.balance = balance;
                lender.summary = summary;
                read.append(lender);
            }
            continue;
        }
        const auto lendBalance = [&] {
            if (balance) {
                stmt::ChainLine lender;
                lender.number = number;
                lender.row.balance = balance;
                lender.summary = stmt::Summary::opening;
                read.append(lender);
            }
        };

        const QString debitText = _cell(row, layout.debit);
        const QString creditText = _cell(row, layout.credit);
        const QString amountText = _cell(row, layout.amount);
        if (!date) {
            if (_amountIn(debitText) || _amountIn(creditText) || _amountIn(amountText))
                result.skipped.append(number);
            lendBalance();
            continue;
        }

        std::optional<stmt::ChainLine> line =
            _lineOf(row, layout, number, *date, balance, wordedLine ? summary : stmt::Summary::none, label);
        if (!line) {
            result.skipped.append(number);
            continue;
        }
        read.append(std::move(*line));
        continuing = r;
    }
    stmt::settleLines(read, result);
    // A summary's figures that sum up the lines are no line and nothing unread; others could not be read.
    for (const SummaryFigures &summary : summaries) {
        if (stmt::sumsUpTheLines(summary.figures, result))
            result.summaryRows.append(summary.number);
        else if (!summary.figures.isEmpty())
            result.skipped.append(summary.number);
    }
    std::sort(result.skipped.begin(), result.skipped.end());
    std::sort(result.summaryRows.begin(), result.summaryRows.end());
    return result;
}
