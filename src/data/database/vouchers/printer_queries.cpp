/*
 * Collects what a receipt ticket shows of one voucher, turns it into printer bytes, and keeps the
 * chosen printer in the settings. A ticket starts with the voucher row; its type then decides
 * whether item lines or an account name are read, and the result goes to thermalTicketBytes
 * together with the settings. The printer's address and name are two settings that are changed as
 * a pair. The QFuture forms run the executor forms through db.run on copies of their arguments.
 */
#include "data/database/vouchers/printer_queries_worker.h"

#include "core/invoice/numbering.h"
#include "core/vouchers/amount_paid.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

namespace {

const QString _macKey = QStringLiteral("thermal_printer_mac");
const QString _nameKey = QStringLiteral("thermal_printer_name");

// This one test decides both the printed number and the choice between lines and account name in
// readTicketVoucher, so a type added here changes both.
bool _isInvoiceType(const QString &type)
{
    return type == QLatin1String("sale") || type == QLatin1String("purchase") ||
           type == QLatin1String("sales_return") || type == QLatin1String("purchase_return");
}

// Keeps NULL apart from empty text, so a ticket can tell a value that was never set from one
// stored blank.
std::optional<QString> _optionalText(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

std::vector<TicketLine> _lines(sql::Executor &ex, int64_t voucherId)
{
    std::vector<TicketLine> lines;
    // The left joins keep a line whose item or variant is not found; an inner join would drop it
    // and the printed lines would no longer add up to the voucher's total. The column order here
    // is what the numbered reads below rely on.
    ex.forEachRow("SELECT l.\"qty\", l.\"rate\", l.\"line_total\", l.\"unit_code\", i.\"id\", i.\"name\", i.\"code\", "
                  "i.\"unit\", v.\"color\", v.\"size\" FROM \"voucher_lines\" l "
                  "LEFT JOIN \"items\" i ON i.\"id\" = l.\"item_id\" "
                  "LEFT JOIN \"item_variants\" v ON v.\"id\" = l.\"item_variant_id\" "
                  "WHERE l.\"voucher_id\" = ? ORDER BY l.\"id\"",
                  {voucherId}, [&](sql::Statement &st) {
                      TicketLine line;
                      line.qty = st.real(0);
                      line.rate = st.real(1);
                      line.lineTotal = st.real(2);
                      line.unitCode = _optionalText(st, 3);
                      // The item's id is tested, not its name, because a NULL id is what the left
                      // join gives when no item matched. The line then goes out without an item
                      // but with its amounts.
                      if (!st.isNull(4))
                          line.item = TicketItem{st.text(5), _optionalText(st, 6), st.text(7)};
                      line.colour = _optionalText(st, 8);
                      line.size = _optionalText(st, 9);
                      lines.push_back(std::move(line));
                  });
    return lines;
}

} // namespace

TicketVoucherMissingError::TicketVoucherMissingError()
    : std::runtime_error("This voucher is no longer in the books")
{
}

TicketVoucher readTicketVoucher(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                                int64_t voucherId)
{
    const std::optional<Voucher> voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        throw TicketVoucherMissingError();
    TicketVoucher t;
    t.type = voucher->type;
    t.number = voucher->number;
    // For the other types printedNumber stays as TicketVoucher starts it, and only the plain
    // number is filled in.
    if (_isInvoiceType(voucher->type))
        t.printedNumber = printedNumber(voucher->type, voucher->number, voucher->docNo, settings);
    t.date = voucher->date;
    t.subtotal = voucher->subtotal;
    t.taxAmount = voucher->taxAmount;
    t.roundOff = voucher->roundOff;
    t.total = voucher->total;
    t.amountPaid = amountPaidOf(*voucher);
    t.notes = voucher->notes;
    if (voucher->partyId) {
        // A party id that finds no row is not an error: the ticket is still built, just without a
        // party name.
        if (const std::optional<Party> party = db.parties().byId(ex, *voucher->partyId))
            t.partyName = party->name;
    }
    if (_isInvoiceType(voucher->type)) {
        // An invoice type never gets an account name here, even when its voucher carries an
        // account id.
        t.lines = _lines(ex, voucherId);
    } else if (voucher->accountId) {
        if (const std::optional<Account> account = accountById(ex, db, *voucher->accountId))
            t.accountName = account->name;
    }
    return t;
}

QByteArray buildThermalTicket(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                              int64_t voucherId, int paperWidth)
{
    return thermalTicketBytes(readTicketVoucher(ex, db, settings, voucherId), settings, paperWidth);
}

QFuture<QByteArray> buildThermalTicket(AppDatabase &db, const SettingsMap &settings, int64_t voucherId,
                                       int paperWidth)
{
    // Settings are copied into the job, so a change made on the caller's side after the call does
    // not reach this ticket.
    return db.run([&db, settings, voucherId, paperWidth](sql::Executor &ex) {
        return buildThermalTicket(ex, db, settings, voucherId, paperWidth);
    });
}

void rememberThermalPrinter(sql::Executor &ex, const AppDatabase &db, const QString &address, const QString &name)
{
    // One transaction keeps the pair matched: if saving the name fails, the new address is undone
    // too and is not left beside the previous printer's name.
    sql::transaction(ex, [&] {
        saveSetting(ex, db, _macKey, address);
        saveSetting(ex, db, _nameKey, name);
    });
}

void forgetThermalPrinter(sql::Executor &ex, const AppDatabase &db)
{
    sql::transaction(ex, [&] {
        deleteSetting(ex, db, _macKey);
        deleteSetting(ex, db, _nameKey);
    });
}

QFuture<void> rememberThermalPrinter(AppDatabase &db, const QString &address, const QString &name)
{
    return db.run([&db, address, name](sql::Executor &ex) { rememberThermalPrinter(ex, db, address, name); });
}

QFuture<void> forgetThermalPrinter(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { forgetThermalPrinter(ex, db); });
}
