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

// The texts a party is sent on WhatsApp, gathered from the books and the company settings: the seller's name
// (sellerName), its phone and UPI id, each voucher's printed number
// (printedNumber) and the calling code ("country_code" trimmed, "91" when blank).

QString shareCallingCode(const SettingsMap &settings);
// Whether the phone makes a WhatsApp number with the company's calling code.
bool canReach(const SettingsMap &settings, const std::optional<QString> &phone);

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
