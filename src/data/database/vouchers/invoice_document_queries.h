#pragma once

#include "core/invoice/invoice_document.h"
#include "core/settings/settings_map.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

class AppDatabase;

// The voucher, or the party it names, is gone: there is nothing to print.
class InvoiceDocumentMissingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[nodiscard]] QFuture<InvoiceBill> loadInvoiceBill(AppDatabase &db, const SettingsMap &settings, int64_t voucherId);
