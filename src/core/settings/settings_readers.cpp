/*
 * Reads typed values out of the text settings. Readers that parse numbers or lists fall back to a
 * default when the text is missing or unusable, so their callers always get a value;
 * sellerStateCode is the one reader that can answer none. Nothing is cached, so each call reflects
 * the map it is given. The last two functions work the other way and build text: the stored form
 * of the rate slabs and the key of a stock value override.
 */
#include "core/settings/settings_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// None means the key is missing; a stored empty text comes back as an empty string, which the
// readers handle on their own.
std::optional<QString> _value(const SettingsMap &settings, const char *key)
{
    const auto it = settings.constFind(QLatin1String(key));
    if (it == settings.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<nlohmann::json> _jsonArray(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // The last argument turns exceptions off, so malformed JSON gives a discarded value that the
    // next line tests for.
    const auto parsed = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    return parsed;
}

const QList<double> &_defaultSlabs()
{
    static const QList<double> slabs{0, 5, 12, 18, 28};
    return slabs;
}

QList<double> _uniqueSorted(const QList<double> &rates)
{
    QList<double> out;
    for (double rate : rates) {
        // Compares exactly, so 18, 5, 18 becomes 5, 18 after the sort, while rates that differ by
        // the smallest fraction both stay.
        if (!out.contains(rate))
            out.append(rate);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

QString sellerName(const SettingsMap &settings)
{
    const QString name = _value(settings, "business_name").value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("My Business") : name;
}

int deadStockDaysFromSettings(const SettingsMap &settings)
{
    const auto text = _value(settings, "dead_stock_days");
    if (!text)
        return 90;
    bool ok = false;
    // Decimals and numbers too large for an int give 90, as a missing setting does.
    const int days = text->trimmed().toInt(&ok, 10);
    return ok ? days : 90;
}

std::array<int, 3> ageingBucketDaysFromSettings(const SettingsMap &settings)
{
    constexpr std::array<int, 3> fallback{30, 60, 90};
    const auto array = _jsonArray(_value(settings, "ageing_bucket_days"));
    if (!array || array->size() != 3)
        return fallback;
    std::vector<long long> days;
    for (const auto &element : *array) {
        // A skipped element leaves the list short, and the size test after the loop then rejects
        // it: [30, "60", 90] ends with two numbers and gives the defaults.
        if (!element.is_number())
            continue;
        const double value = element.get<double>();
        // The bound keeps both the rounding and the later casts to int within range.
        if (!std::isfinite(value) || std::fabs(value) > 1e9)
            return fallback;
        days.push_back(std::llround(value));
    }
    // The order is tested after rounding, so 30.2, 30.4 and 90 become 30, 30 and 90 and are
    // rejected.
    if (days.size() != 3 || !(0 < days[0] && days[0] < days[1] && days[1] < days[2]))
        return fallback;
    return {int(days[0]), int(days[1]), int(days[2])};
}

QList<double> gstRateSlabsFromSettings(const SettingsMap &settings)
{
    const auto array = _jsonArray(_value(settings, "gst_rate_slabs"));
    if (!array || array->empty())
        return _defaultSlabs();
    QList<double> rates;
    for (const auto &element : *array) {
        if (element.is_number())
            rates.append(element.get<double>());
    }
    // Elements that are not numbers were dropped above; if nothing is left, the default slabs are
    // used.
    rates = _uniqueSorted(rates);
    return rates.isEmpty() ? _defaultSlabs() : rates;
}

GstRegistrationType businessRegistrationType(const SettingsMap &settings)
{
    return GstRegistrationType::fromId(_value(settings, "gst_registration_type"));
}

CompositionCategory compositionCategoryFromSettings(const SettingsMap &settings)
{
    return CompositionCategory::fromId(_value(settings, "composition_category"));
}

double compositionRateFromSettings(const SettingsMap &settings)
{
    if (const auto text = _value(settings, "composition_rate")) {
        bool ok = false;
        const double rate = text->trimmed().toDouble(&ok);
        if (ok && std::isfinite(rate))
            return rate;
    }
    return compositionCategoryFromSettings(settings).defaultRate();
}

QString compositionDisclaimerFromSettings(const SettingsMap &settings)
{
    const QString text = _value(settings, "composition_disclaimer").value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("Composition taxable person, not eligible to collect tax on supplies") : text;
}

std::optional<QString> sellerStateCode(const SettingsMap &settings)
{
    const QString stateCode = _value(settings, "state_code").value_or(QString()).trimmed();
    if (!stateCode.isEmpty())
        return stateCode;
    const QString gstin = _value(settings, "gstin").value_or(QString()).trimmed();
    // Both of the first two characters must be plain digits: "27ABC" gives "27", while "2" or
    // "AB27" gives none. The code is not compared with a list of states.
    if (gstin.size() >= 2 && gstin.at(0) >= QLatin1Char('0') && gstin.at(0) <= QLatin1Char('9') &&
        gstin.at(1) >= QLatin1Char('0') && gstin.at(1) <= QLatin1Char('9'))
        return gstin.left(2);
    return std::nullopt;
}

QString encodeGstRateSlabs(const QList<double> &rates)
{
    // Rates 18, 5 and 18 are encoded as "[5.0,18.0]", an array gstRateSlabsFromSettings can read.
    // An empty list gives "[]", which that reader answers with the default slabs.
    QStringList parts;
    for (double rate : _uniqueSorted(rates)) {
        QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        parts.append(text);
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString stockValueOverrideKey(const QDateTime &date)
{
    // The key goes down to the millisecond, so a lookup must use the very same date and time as
    // the save; another time on the same day makes another key.
    return QStringLiteral("stock_value_override_") + date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
