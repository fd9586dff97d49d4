#pragma once

#include "core/invoice/invoice_template.h"
#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QFuture>

#include <cstdint>

class AppDatabase;

// The invoice PDF of a saved sale, purchase or return, in the layout the settings choose under
// "invoice_template" (classic when missing or not recognised). The bill is read on the database's worker,
// then drawn on a pool thread; the future fails with InvoiceDocumentMissingError when the voucher or its
// party is gone. The orientation is read by the size-wise layout only.
[[nodiscard]] QFuture<QByteArray> buildInvoicePdf(AppDatabase &db, const SettingsMap &settings, int64_t voucherId,
                                                  InvoicePageOrientation orientation);
