#pragma once

#include "core/settings/settings_map.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;
class Clock;
struct Voucher;
namespace sql {
class Executor;
}

// The texts a party is sent on WhatsApp, gathered from the books and the company settings: the seller's name
// (sellerName), its phone and UPI id, each voucher's printed number
// (printedNumber) and the calling code ("country_code" trimmed, "91" when blank).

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

// The message that goes with an invoice: its lines with item names, the party's name (none without a party),
// the total, what was paid and the balance. The printed number uses the sale invoice prefix whatever the
// voucher's type. Throws InvoiceDocumentMissingError when the voucher is gone.
QString invoiceText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId);

[[nodiscard]] QFuture<QString> reminderText(AppDatabase &db, const SettingsMap &settings, int64_t partyId);
[[nodiscard]] QFuture<QString> statementText(AppDatabase &db, const SettingsMap &settings, int64_t partyId,
                                             const QDateTime &now);

// The texts a flow sends, read with the settings as they were when the flow started: screens make one from
// their company's context when a send begins and keep it for the whole flow.
class ShareService
{
public:
    ShareService(AppDatabase &db, SettingsMap settings, const Clock &clock)
        : m_db(db), m_settings(std::move(settings)), m_clock(clock)
    {
    }

    // The calling code every send of this company passes on: the one that judged the phone reachable.
    QString callingCode() const { return shareCallingCode(m_settings); }
    bool canReach(const std::optional<QString> &phone) const { return ::canReach(m_settings, phone); }
    // The number the voucher's invoice prints (printedNumber), which names the invoice sent.
    QString printedNumberOf(const Voucher &voucher) const;

    [[nodiscard]] QFuture<QString> invoiceText(int64_t voucherId) const;
    // The last 365 days up to the clock's now.
    [[nodiscard]] QFuture<QString> statementText(int64_t partyId) const;
    [[nodiscard]] QFuture<QString> reminderText(int64_t partyId) const;

private:
    AppDatabase &m_db;
    SettingsMap m_settings;
    const Clock &m_clock;
};
