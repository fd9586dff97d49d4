#pragma once

#include "core/printing/thermal_ticket.h"
#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class AppDatabase;

// A ticket asked for a voucher that is not in the books (deleted meanwhile).
class TicketVoucherMissingError : public std::runtime_error
{
public:
    TicketVoucherMissingError();
};

[[nodiscard]] QFuture<QByteArray> buildThermalTicket(AppDatabase &db, const SettingsMap &settings, int64_t voucherId,
                                                     int paperWidth);

[[nodiscard]] QFuture<void> rememberThermalPrinter(AppDatabase &db, const QString &address, const QString &name);
[[nodiscard]] QFuture<void> forgetThermalPrinter(AppDatabase &db);
