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

} // namespace

StatementParseResult parseRows(const QList<QStringList> &rows, const BankColumnMap &layout)
{
    StatementParseResult result;
    const qsizetype start = std::max<qsizetype>(0, qsizetype(layout.headerRow) + 1);

    QList<stmt::ChainLine> read;
    QList<SummaryFigures> summaries;  // the rows under a summary's own heading
    bool underSummaryHeading = false; // the row before heads a summary of the statement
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

        // Opening, closing and total rows are no lines, dated or not; an opening or closing balance takes its
        // place in the chain. A row without a date that carries only a balance lends it the same way.
        const stmt::Summary summary = stmt::summaryOf(_rowLabel(row, layout));
        if (summary != stmt::Summary::none) {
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

        const RowAmount rowAmount = _rowAmount(row, layout);
        const std::optional<double> &amount = rowAmount.amount;
        if (!amount || r2(*amount) == 0) {
            result.skipped.append(number);
            continue;
        }

        stmt::ChainLine line;
        line.number = number;
        line.row = BankRow{*date, stmt::narrationText(stmt::cellNarration(_cell(row, layout.narration))),
                           stmt::referenceText(_cell(row, layout.reference)),
                           isImportableAmount(*amount) ? r2(*amount) : *amount, balance};
        line.sign = rowAmount.sign;
        line.written = rowAmount.written;
        // Without a balance two equal lines may well be two payments: only a line with its balance can repeat.
        if (balance && isImportableAmount(*amount))
            line.repeat = stmt::repeatKey(line.row.date, line.row.narration, line.row.reference,
                                          {debitText, creditText, amountText, _cell(row, layout.drCr), balanceText,
                                           _cell(row, layout.balanceDrCr)});
        read.append(std::move(line));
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
    return result;
}
