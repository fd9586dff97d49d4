#pragma once

#include "services/share/party_messages.h"

// The executor forms of party_messages.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// "Dear <party>," … the party's balance as the amount pending and its unpaid sales, oldest first, with their
// dates, printed numbers and dues. "Customer" stands for a party that does not exist.
QString reminderText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId);
// The party's vouchers of every type and status dated from 365 days before `now` up to `now`, oldest first,
// closed by the party's balance.
QString statementText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId,
                      const QDateTime &now);

// The message that goes with an invoice: its lines with item names, the party's name (none without a party),
// the total, what was paid and the balance. The printed number uses the sale invoice prefix whatever the
// voucher's type. Throws InvoiceDocumentMissingError when the voucher is gone.
QString invoiceText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId);
