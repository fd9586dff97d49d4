#include "core/import/bank_statement_parser.h"

#include "core/format/money.h"
#include "core/import/bank_statement_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/table_reader.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

// Statement lines from a sheet's rows with a layout: each row's date, signed amount (deposit over withdrawal,
// else one amount column signed by its own mark or its indicator), narration, reference and balance; the
// rows that look like transactions but do not read are listed by number. And the duplicate key of a line.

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
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' +
           QString::number(date.day()) + u'~' + QString::number(rounded, 'f', 2) + u'~' + narrationKey;
}

StatementParseResult parseRows(const QList<QStringList> &rows, const BankColumnMap &layout)
{
    StatementParseResult result;
    const qsizetype start = std::max<qsizetype>(0, qsizetype(layout.headerRow) + 1);
    for (qsizetype r = start; r < rows.size(); ++r) {
        checkImportCancelled();
        const QStringList &row = rows[r];
        if (std::all_of(row.begin(), row.end(), [](const QString &c) { return stmt::isBlank(c); }))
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
        const QString *written = &amountText; // the cell the amount was read from
        if (layout.debit >= 0 || layout.credit >= 0) {
            const std::optional<double> credit = parseAmount(creditText);
            const std::optional<double> debit = parseAmount(debitText);
            if (credit && *credit != 0) {
                amount = std::abs(*credit);
                written = &creditText;
            } else if (debit && *debit != 0) {
                amount = -std::abs(*debit);
                written = &debitText;
            }
        }
        if (!amount) {
            amount = parseAmount(amountText);
            if (amount) {
                // One amount column: its own Dr/Cr suffix, else the indicator beside it, gives the sign.
                stmt::Mark mark = stmt::suffixMark(amountText);
                if (mark == stmt::Mark::None)
                    mark = stmt::markOf(_cell(row, layout.drCr));
                amount = stmt::signedBy(*amount, mark);
            }
        }
        if (!amount || *amount == 0) {
            result.skipped.append(number);
            continue;
        }
        if (!isImportableAmount(*amount)) {
            result.skipped.append(number);
            result.rowErrors.append({number, amountTooLargeText(*written)});
            continue;
        }

        const QString balanceText = _cell(row, layout.balance);
        std::optional<double> balance = parseAmount(balanceText);
        if (balance) {
            stmt::Mark mark = stmt::suffixMark(balanceText);
            if (mark == stmt::Mark::None)
                mark = stmt::markOf(_cell(row, layout.balanceDrCr));
            balance = stmt::signedBy(*balance, mark);
        }
        result.rows.append(BankRow{*date, stmt::narrationText(stmt::cellNarration(_cell(row, layout.narration))),
                                   stmt::referenceText(_cell(row, layout.reference)), *amount,
                                   stmt::importableBalance(balance)});
    }
    return result;
}
