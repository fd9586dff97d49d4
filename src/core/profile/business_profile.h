#pragma once

#include "core/gst/registration_type.h"
#include "core/invoice/invoice_template.h"
#include "core/invoice/numbering.h"
#include "core/settings/settings_map.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

// The business profile as its screen edits it: every value as the user sees it (numbers as typed text), read
// once from the settings and turned back into the settings it stores.
struct BusinessProfile
{
    QString businessName;
    GstRegistrationType registrationType;
    CompositionCategory compositionCategory;
    QString compositionRate;
    QString complianceLine;
    QString gstin;
    std::optional<QString> stateCode;
    QString address;
    QString phone;
    QString invoicePrefix;
    QString startNumber;
    bool manualNumbering = false;
    bool restartEachYear = false;
    InvoiceTemplate invoiceTemplate;
    QString terms;
    QString upiId;
    QString countryCode;
    QString deadStockDays;
    std::array<QString, 3> ageingDays;
    std::optional<QDate> openingBalanceDate;

    bool operator==(const BusinessProfile &) const = default;
};

BusinessProfile profileFromSettings(const SettingsMap &settings);

// The sale numbering the fields describe: an empty prefix is "INV", a start that is no whole number is 1.
InvoiceNumbering numberingOnScreen(const BusinessProfile &profile);

struct ProfileWrites
{
    // The sentence that refuses the save; nothing is written then.
    std::optional<QString> refusal;
    // The refusal is about the GSTIN, so it belongs under that field.
    bool gstinRefused = false;
    // Key and value, in the order they are written.
    QList<QPair<QString, QString>> writes;
};
ProfileWrites profileWrites(const BusinessProfile &profile);

// A rate as the composition field shows it: a whole number without decimals (1, 0), else its shortest
// decimal form (0.5).
QString rateText(double rate);
// A number in its shortest decimal form that always carries a decimal point (1.0, 0.0, 0.5).
QString decimalText(double value);
// The trimmed text as a whole number, or none.
std::optional<qint64> wholeNumber(const QString &text);
