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
namespace sql {
class Executor;
}

// The voucher, or the party it names, is gone: there is nothing to print.
class InvoiceDocumentMissingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Everything one invoice prints, read afresh: the voucher, its party, its lines in one joined read with their
// items and variants, the logo, and (only when a line has a size) the items' size orders in one read.
// Throws InvoiceDocumentMissingError when the voucher or its party row is gone. Writes nothing.
InvoiceBill loadInvoiceBill(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId);

[[nodiscard]] QFuture<InvoiceBill> loadInvoiceBill(AppDatabase &db, const SettingsMap &settings, int64_t voucherId);

// The smallest sort order of each size name among the sizes of the given items.
QHash<QString, int> sizeOrdersForItems(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &itemIds);
