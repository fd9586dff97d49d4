#pragma once

#include "core/settings/settings_map.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;
namespace sql {
class Executor;
}

// The texts a party is sent on WhatsApp, gathered from the books and the company settings: the business name
// ("business_name" trimmed, "My Business" when blank), its phone and UPI id, the invoice prefix ("INV" when
// blank) and the calling code ("country_code" trimmed, "91" when blank).

QString shareCallingCode(const SettingsMap &settings);
// Whether the phone makes a WhatsApp number with the company's calling code.
bool canReach(const SettingsMap &settings, const std::optional<QString> &phone);

// "Dear <party>," … the party's balance as the amount pending and its unpaid sales, oldest first, with their
// dates, printed numbers and dues. "Customer" stands for a party that does not exist.
QString reminderText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId);
// The party's vouchers of every type and status dated from 365 days before `now` up to `now`, oldest first,
// closed by the party's balance.
QString statementText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId,
                      const QDateTime &now);

[[nodiscard]] QFuture<QString> reminderText(AppDatabase &db, const SettingsMap &settings, int64_t partyId);
[[nodiscard]] QFuture<QString> statementText(AppDatabase &db, const SettingsMap &settings, int64_t partyId,
                                             const QDateTime &now);
