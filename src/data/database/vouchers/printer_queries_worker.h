#pragma once

#include "data/database/vouchers/printer_queries.h"

// The executor forms of printer_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// What a receipt-printer ticket prints of one voucher: the voucher, its party's name, for the invoice types
// its lines with their items (one joined query, in the order the lines were written), for the other types
// the name of its account. Throws TicketVoucherMissingError when no voucher has the id.
TicketVoucher readTicketVoucher(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                                int64_t voucherId);

// The ticket's bytes for a voucher on paper of `paperWidth` millimetres (80, else 58). Throws
// TicketVoucherMissingError or TicketEncodingError; there is no partial ticket.
QByteArray buildThermalTicket(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                              int64_t voucherId, int paperWidth);

// The shop's receipt printer, kept in the settings "thermal_printer_mac" and "thermal_printer_name": both keys
// are written, or both removed, in one transaction.
void rememberThermalPrinter(sql::Executor &ex, const AppDatabase &db, const QString &address, const QString &name);
void forgetThermalPrinter(sql::Executor &ex, const AppDatabase &db);
