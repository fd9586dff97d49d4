#pragma once

#include "core/gst/registration_type.h"
#include "core/settings/settings_map.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Typed readers over the settings map. Each gives its default for a missing, blank or malformed value and
// never fails, so a damaged setting can never stop a screen from opening.

// The seller's name on every paper and text of the company (invoices, receipts, statements, ledgers,
// tickets, messages, workbooks, backups): "business_name" trimmed, "My Business" when it is missing or blank,
// so a document never names no seller.
QString sellerName(const SettingsMap &settings);

int deadStockDaysFromSettings(const SettingsMap &settings);
std::array<int, 3> ageingBucketDaysFromSettings(const SettingsMap &settings);
QList<double> gstRateSlabsFromSettings(const SettingsMap &settings);
GstRegistrationType businessRegistrationType(const SettingsMap &settings);
CompositionCategory compositionCategoryFromSettings(const SettingsMap &settings);
double compositionRateFromSettings(const SettingsMap &settings);
QString compositionDisclaimerFromSettings(const SettingsMap &settings);
std::optional<QString> sellerStateCode(const SettingsMap &settings);

// The text stored under "gst_rate_slabs": unique rates, ascending, as a JSON array of reals.
QString encodeGstRateSlabs(const QList<double> &rates);
// The key of a manual closing-stock value for the period end `date` (a local date-time).
QString stockValueOverrideKey(const QDateTime &date);
