/*
 * Builds the accounting reports, registers and master lists as workbooks. A builder adds a sheet,
 * writes the title block where the report has one, then the header, the rows and the totals, and
 * returns the workbook by value. Statement totals are taken from the report, while the trial
 * balance and the registers add up their own as the rows are written. No state is kept between
 * calls. Cells have no column names, so each row must list its cells in the order of its header,
 * with an empty cell for every column it skips before its last value. The date and title helpers
 * also serve the GST workbooks, and the PDF statements use _period.
 */
#include "services/export/report_workbooks.h"

#include "core/accounting/paise.h"
#include "core/format/money.h"

#include <QLocale>

#include <cmath>

namespace {

// An amount cell that stays empty when the amount is exactly 0.
Cell _nz(double value, bool bold = false)
{
    // The comparison is exact and nothing is rounded first, so 0.004 still gets a number cell.
    return value == 0 ? Cell() : n(value, bold);
}

// An amount summed outside the paise (a balance added up by the database) written to the paisa, so no float
// drift reaches the workbook.
Cell _amount(double value)
{
    // Going through whole paise drops the drift: 1234.5600000001 becomes 123456 paise and is
    // written as 1234.56.
    return n(fromPaise(toPaise(value)));
}

// A quantity to its third decimal, as quantities are kept; none gives the empty cell.
Cell _quantity(std::optional<double> value)
{
    // 2.34567 becomes 2345.67, rounds to 2346 and is written as 2.346. A quantity that is set to 0
    // is written as 0; only an absent one leaves the cell empty.
    return value ? n(std::round(*value * 1000.0) / 1000.0) : Cell();
}

// An absent value and a stored empty text look the same in the sheet.
Cell _text(const std::optional<QString> &value)
{
    return t(value.value_or(QString()));
}

Sheet::Row _header(std::initializer_list<QString> texts)
{
    Sheet::Row row;
    row.reserve(texts.size());
    for (const QString &text : texts)
        row.push_back(t(text, true));
    return row;
}

void _plRows(Sheet &sheet, const std::vector<PlRow> &rows)
{
    for (const PlRow &row : rows)
        sheet.add({t(row.name), t(row.groupName), n(row.amount)});
}

// The empty middle cell stands under "Group" and keeps the amount in the third column, below the
// amounts written by _plRows.
void _totalRow(Sheet &sheet, const QString &label, double amount)
{
    sheet.add({t(label, true), Cell(), n(amount, true)});
}

// Decides the wording of the register's columns, while registerTitle picks its title. A new sales
// type has to be added to both, or its sheet would carry the purchase title or the supplier
// headings.
bool _isSalesSide(const QString &type)
{
    return type == QLatin1String("sale") || type == QLatin1String("sales_return");
}

} // namespace

QString _date(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("dd-MM-yyyy"));
}

QString _period(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
}

QString _range(const QDateTime &start, const QDateTime &end)
{
    // The end is the first day after the period, so one day is taken off for print: 5 Apr to 6 Apr
    // 2024 reads "5 Apr 2024 to 5 Apr 2024". Only the date parts count, so an end in the middle of
    // a day would leave that day out of the printed period.
    return _period(start.date()) + QStringLiteral(" to ") + _period(end.date().addDays(-1));
}

// A statement section: its heading over the group and amount columns, its rows and its total.
void _plSection(Sheet &sheet, const QString &heading, const std::vector<PlRow> &rows, const QString &totalLabel,
                double total)
{
    sheet.add(_header({heading, QStringLiteral("Group"), QStringLiteral("Amount")}));
    _plRows(sheet, rows);
    _totalRow(sheet, totalLabel, total);
}

void _title(Sheet &sheet, const QString &businessName, const QString &title, const QString &periodText)
{
    sheet.add({t(businessName, true)});
    sheet.add({t(title, true)});
    // An empty period still takes its row. Without it the block would be one row shorter and the
    // header would move up from row 5.
    sheet.add({periodText.isEmpty() ? Cell() : t(periodText)});
    sheet.addBlank();
}

Workbook ledgerWorkbook(const AccountLedger &ledger, const QString &businessName, const QDateTime &start,
                        const QDateTime &end, const std::optional<QString> &titleOverride)
{
    // The one name serves as the sheet's name and as part of the title. An override that is set
    // wins even when its text is empty; the fallback "Account" is reached only without an override
    // and without an account.
    const QString name = titleOverride ? *titleOverride
                         : ledger.account ? ledger.account->name
                                          : QStringLiteral("Account");
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(name, {12, 34, 18, 14, 14, 16});
    _title(sheet, businessName, QStringLiteral("Ledger \u2014 ") + name, _range(start, end));
    sheet.add(_header({"Date", "Particulars", "Reference", "Debit", "Credit", "Balance"}));
    // The opening, running and closing balances are the ledger's own figures; nothing is added up
    // here, so the sheet agrees with the report it was given.
    sheet.add({Cell(), t("Opening balance", true), Cell(), Cell(), Cell(), n(ledger.openingBalance, true)});
    // A debit or credit of 0 leaves its cell empty, so a one-sided entry shows a single figure.
    // The balance is written even when it is 0, because an account that comes out even is
    // information.
    for (const LedgerRow &row : ledger.rows)
        sheet.add({t(_date(row.date.date())), t(row.particulars), row.reference.isEmpty() ? Cell() : t(row.reference),
                   _nz(row.debit), _nz(row.credit), n(row.balance)});
    sheet.add({Cell(), t("Closing balance", true), Cell(), Cell(), Cell(), n(ledger.closingBalance, true)});
    return workbook;
}

Workbook trialBalanceWorkbook(const std::vector<TrialBalanceRow> &rows, const QDate &asAt, const QString &businessName,
                              bool grouped)
{
    const QString period = QStringLiteral("As at ") + _period(asAt);
    Workbook workbook;
    // Adding in paise keeps the totals exact: three rows of 0.10 make 30 paise, while the same sum
    // in doubles gives 0.30000000000000004.
    PaiseSum debit, credit;
    // The grouped form is complete in itself and returns from inside this branch. Its totals are
    // summed from the rolled-up rows, so they match the lines printed above them.
    if (grouped) {
        Sheet &sheet = workbook.addSheet(QStringLiteral("Trial Balance (Grouped)"), {34, 16, 16, 16});
        _title(sheet, businessName, QStringLiteral("Trial Balance \u2014 Grouped"), period);
        sheet.add(_header({"Group", "Type", "Debit", "Credit"}));
        for (const TrialBalanceGroupRow &row : rollUpTrialBalance(rows)) {
            sheet.add({t(row.groupName), t(accountTypeLabel(row.type)), _nz(row.debit), _nz(row.credit)});
            debit += row.debit;
            credit += row.credit;
        }
        sheet.add({t("Total", true), Cell(), n(debit.amount(), true), n(credit.amount(), true)});
        return workbook;
    }
    Sheet &sheet = workbook.addSheet(QStringLiteral("Trial Balance"), {10, 34, 14, 16, 16});
    _title(sheet, businessName, QStringLiteral("Trial Balance"), period);
    sheet.add(_header({"Code", "Account", "Type", "Debit", "Credit"}));
    for (const TrialBalanceRow &row : rows) {
        // Accounts without movement are left out, which cannot change the totals. An account with
        // 500 on both sides stays in, because each side is tested on its own.
        if (row.debit == 0 && row.credit == 0)
            continue;
        // Both sides are written as the row holds them: 7,733 debit and 5,000 credit fill both
        // columns. The flat PDF nets them to 2,733 debit, so the column totals of the two can
        // differ for the same rows.
        sheet.add({t(row.code), t(row.name), t(accountTypeLabel(row.type)), _nz(row.debit), _nz(row.credit)});
        debit += row.debit;
        credit += row.credit;
    }
    sheet.add({Cell(), t("Total", true), Cell(), n(debit.amount(), true), n(credit.amount(), true)});
    return workbook;
}

Workbook profitLossWorkbook(const ProfitAndLoss &pl, const QString &businessName, const QDateTime &start,
                            const QDateTime &end)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("Profit and Loss"), {34, 22, 18});
    _title(sheet, businessName, QStringLiteral("Profit & Loss"), _range(start, end));
    _plSection(sheet, QStringLiteral("INCOME"), pl.income, QStringLiteral("Total income"), pl.totalIncome);
    sheet.addBlank();
    _plSection(sheet, QStringLiteral("EXPENSES"), pl.expenses, QStringLiteral("Total expenses"), pl.totalExpenses);
    sheet.addBlank();
    sheet.add({t("Opening stock"), Cell(), n(pl.openingStock)});
    // The label tells the reader whether the closing stock was typed in or worked out, since the
    // stock figure feeds a result that can only be judged with that known.
    sheet.add({t(pl.closingStockOverridden ? "Closing stock (entered manually)" : "Closing stock (system figure)"),
               Cell(), n(pl.closingStock)});
    sheet.addBlank();
    _totalRow(sheet, QStringLiteral("Gross profit"), pl.grossProfit);
    _totalRow(sheet, QStringLiteral("Net profit"), pl.netProfit());
    sheet.add({t("Net margin %"), Cell(), n(r2(pl.netMarginPct()))});
    return workbook;
}

Workbook balanceSheetWorkbook(const BalanceSheet &bs, const QDate &asAt, const QString &businessName)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("Balance Sheet"), {34, 22, 18});
    _title(sheet, businessName, QStringLiteral("Balance Sheet"), QStringLiteral("As at ") + _period(asAt));
    _plSection(sheet, QStringLiteral("ASSETS"), bs.assets, QStringLiteral("Total assets"), bs.totalAssets);
    sheet.addBlank();
    _plSection(sheet, QStringLiteral("LIABILITIES"), bs.liabilities, QStringLiteral("Total liabilities"),
               bs.totalLiabilities);
    sheet.addBlank();
    // Equity is written out here instead of through _plSection, because each of its groups gets a
    // total of its own and the period's profit follows before the section's total.
    sheet.add(_header({"EQUITY", "Group", "Amount"}));
    for (const GroupedPlRows &group : groupPlRowsByGroup(bs.equity)) {
        _plRows(sheet, group.rows);
        _totalRow(sheet, QStringLiteral("Total ") + group.groupName, group.total);
    }
    sheet.add({t("Profit / (loss) for the period"), Cell(), n(bs.profit)});
    _totalRow(sheet, QStringLiteral("Total equity"), bs.totalEquity);
    sheet.addBlank();
    _totalRow(sheet, QStringLiteral("Total liabilities & equity"), bs.totalLiabilitiesAndEquity());
    const double difference = bs.difference();
    // A balanced sheet gets no extra row. The test is against exactly 0, so any other value from
    // difference() adds the warning.
    if (difference != 0) {
        sheet.addBlank();
        sheet.add({t("Difference \u2014 books do not balance", true), Cell(), n(difference)});
    }
    return workbook;
}

QString registerTitle(const QString &type)
{
    if (type == QLatin1String("sale"))
        return QStringLiteral("Sales Register");
    if (type == QLatin1String("sales_return"))
        return QStringLiteral("Sales Return Register");
    if (type == QLatin1String("purchase_return"))
        return QStringLiteral("Purchase Return Register");
    return QStringLiteral("Purchases Register");
}

Workbook salesRegisterWorkbook(const std::vector<RegisterRow> &rows, const QString &businessName,
                               const QDateTime &start, const QDateTime &end, const QString &type)
{
    // The side changes only the headings "Customer" or "Supplier" and "Received" or "Paid"; rows
    // and sums are handled alike for every type.
    const bool sales = _isSalesSide(type);
    const QString title = registerTitle(type);
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(title, {12, 14, 26, 18, 14, 12, 12, 12, 14, 12, 12});
    _title(sheet, businessName, title, _range(start, end));
    sheet.add(_header({"Date", "Invoice", sales ? "Customer" : "Supplier", "GSTIN", "Taxable", "CGST", "SGST",
                       "IGST", "Total", sales ? "Received" : "Paid", "Balance"}));
    PaiseSum taxable, cgst, sgst, igst, total, paid;
    for (const RegisterRow &row : rows) {
        // The balance is subtracted in whole paise: 1000.10 less 999.90 is 100010 - 99990 = 20
        // paise, written as 0.20 without float drift. A voucher paid beyond its total shows a
        // negative balance.
        sheet.add({t(_date(row.date.date())), t(row.reference), t(row.party), _text(row.gstin), n(row.taxable),
                   n(row.cgst), n(row.sgst), n(row.igst), n(row.total), n(row.paid),
                   n(fromPaise(toPaise(row.total) - toPaise(row.paid)))});
        taxable += row.taxable;
        cgst += row.cgst;
        sgst += row.sgst;
        igst += row.igst;
        total += row.total;
        paid += row.paid;
    }
    // The last cell subtracts the two sums in paise, as each row does, so it agrees with the
    // balance column above it.
    sheet.add({Cell(), Cell(), t("Total", true), Cell(), n(taxable.amount(), true), n(cgst.amount(), true),
               n(sgst.amount(), true), n(igst.amount(), true), n(total.amount(), true), n(paid.amount(), true),
               n(fromPaise(total.paise() - paid.paise()), true)});
    return workbook;
}

QString stockStatus(double stock, const std::optional<double> &minStock)
{
    // The negative test comes first, so a stock of -2 with a minimum of 5 reads "Negative" and not
    // "Low". With a minimum of 5, a stock of exactly 5 is already "Low"; without a minimum, a
    // stock of 0 is "OK".
    if (stock < 0)
        return QStringLiteral("Negative");
    if (minStock && stock <= *minStock)
        return QStringLiteral("Low");
    return QStringLiteral("OK");
}

Workbook mastersWorkbook(const std::vector<Item> &items, const std::vector<Party> &parties,
                         const PartyBalanceMap &balances, const std::vector<StockSummaryRow> &stock,
                         const std::vector<Unit> &units)
{
    Workbook workbook;
    Sheet &partySheet = workbook.addSheet(QStringLiteral("Parties"), {26, 14, 18, 10, 30, 12, 14});
    // With no title block, the headers of these four sheets stand in row 1.
    partySheet.add(_header({"Name", "Phone", "GSTIN", "State", "Address", "Type", "Balance"}));
    for (const Party &party : parties) {
        // A party without an entry is written with a balance of 0, not with an empty cell. The
        // balances go through _amount because they were added up outside the paise.
        const auto balance = balances.find(party.id);
        partySheet.add({t(party.name), _text(party.phone), _text(party.gstin), _text(party.stateCode),
                        _text(party.address), t(party.type),
                        _amount(balance == balances.end() ? 0.0 : balance->second)});
    }

    Sheet &itemSheet = workbook.addSheet(QStringLiteral("Items"), {26, 30, 10, 12, 10, 14, 14, 12});
    itemSheet.add(_header({"Name", "Description", "Unit", "HSN/SAC", "GST %", "Sale price", "Purchase price",
                           "Low stock at"}));
    for (const Item &item : items)
        itemSheet.add({t(item.name), _text(item.description), t(item.unit), _text(item.hsnCode), n(item.gstRate),
                       n(item.salePrice), n(item.purchasePrice), _quantity(item.minStock)});

    Sheet &stockSheet = workbook.addSheet(QStringLiteral("Stock"), {30, 10, 14, 14, 12});
    stockSheet.add(_header({"Item", "Unit", "In stock", "Low stock at", "Status"}));
    // The status is taken from the unrounded stock while the cells show three decimals: 5.0004
    // against a minimum of 5 is shown as 5 and still reads "OK".
    for (const StockSummaryRow &row : stock)
        stockSheet.add({t(row.name), t(row.unit), _quantity(row.stock), _quantity(row.minStock),
                        t(stockStatus(row.stock, row.minStock))});

    Sheet &unitSheet = workbook.addSheet(QStringLiteral("Units"), {10, 24, 24, 10});
    unitSheet.add(_header({"Code", "Name", "GST UQC", "Active"}));
    // Inactive units are listed too, marked "No", so the sheet holds every unit it was given.
    for (const Unit &unit : units)
        unitSheet.add({t(unit.code), t(unit.name), t(unit.uqc), t(unit.active ? "Yes" : "No")});
    return workbook;
}
