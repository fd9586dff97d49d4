/*
 * Converts the list of numbering series between its JSON text and memory, and changes it there.
 * decodeInvoiceSeries parses the text and builds each entry with fromJson; encodeInvoiceSeries
 * goes back through toJson. In between, allocating, upserting and removing work on the caller's
 * vector in place, so a change lasts only once the caller has encoded and stored the list. Reading
 * is strict about kinds but lenient about gaps: members other than the id may be absent or null
 * and then keep their defaults.
 */
#include "core/invoice/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// The value must already be known to be a string, since get throws on another kind; both callers
// check first.
QString _text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

std::string _utf8(const QString &text)
{
    return text.toStdString();
}

// An optional string member: absent or null keeps the default, another kind fails the read.
bool _readText(const Json &object, const char *key, QString &out)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    out = _text(*found);
    return true;
}

// Any JSON number, cut to its integer part; one that does not fit a 64-bit integer fails the read.
bool _readWholeNumber(const Json &value, std::int64_t &out)
{
    // The library counts unsigned values as integers too, so the second test leaves only signed
    // ones. Its parser stores non-negative whole numbers as unsigned, so an ordinary counter such
    // as 12 takes the next branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        // A larger value would turn negative in the cast below.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(number);
        return true;
    }
    if (value.is_number_float()) {
        // Cuts towards zero: 7.9 gives 7 and -7.9 gives -7.
        const double number = std::trunc(value.get<double>());
        // 2^63 is exact as a double; everything in [-2^63, 2^63) converts without overflow.
        constexpr double limit = 9223372036854775808.0;
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well. Converting a double outside the range would be undefined behaviour.
        if (!(number >= -limit && number < limit))
            return false;
        out = static_cast<std::int64_t>(number);
        return true;
    }
    return false;
}

} // namespace

QString InvoiceSeries::format(std::int64_t number) const
{
    // The number comes from the caller, not from nextNumber, which allocation has already moved
    // past the number taken.
    return prefix.isEmpty() ? QString::number(number) : prefix + QLatin1Char('-') + QString::number(number);
}

nlohmann::ordered_json InvoiceSeries::toJson() const
{
    // The ordered JSON type keeps members as inserted, so the order of these assignments is the
    // order in the stored text.
    Json object = Json::object();
    object["id"] = _utf8(id);
    object["name"] = _utf8(name);
    object["prefix"] = _utf8(prefix);
    object["nextNumber"] = nextNumber;
    object["active"] = active;
    object["voucherType"] = _utf8(voucherType);
    return object;
}

std::optional<InvoiceSeries> InvoiceSeries::fromJson(const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = object.find("id");
    if (id == object.end() || !id->is_string())
        return std::nullopt;

    InvoiceSeries series;
    series.id = _text(*id);
    if (!_readText(object, "name", series.name) || !_readText(object, "prefix", series.prefix) ||
        !_readText(object, "voucherType", series.voucherType))
        return std::nullopt;

    const auto nextNumber = object.find("nextNumber");
    // A missing or null counter stays at 1, while one of the wrong kind, such as the string "12",
    // rejects the series.
    if (nextNumber != object.end() && !nextNumber->is_null() && !_readWholeNumber(*nextNumber, series.nextNumber))
        return std::nullopt;

    const auto active = object.find("active");
    if (active != object.end() && !active->is_null()) {
        if (!active->is_boolean())
            return std::nullopt;
        series.active = active->get<bool>();
    }
    return series;
}

InvoiceSeries InvoiceSeries::copyWith(std::int64_t newNextNumber, const std::optional<QString> &newName,
                                      const std::optional<QString> &newPrefix,
                                      const std::optional<QString> &newVoucherType) const
{
    // The id and the active flag carry over unchanged. An absent argument keeps the old text,
    // whereas an empty string replaces it.
    InvoiceSeries copy = *this;
    copy.nextNumber = newNextNumber;
    if (newName)
        copy.name = *newName;
    if (newPrefix)
        copy.prefix = *newPrefix;
    if (newVoucherType)
        copy.voucherType = *newVoucherType;
    return copy;
}

std::vector<InvoiceSeries> decodeInvoiceSeries(const std::optional<QString> &text)
{
    if (!text)
        return {};
    const QByteArray utf8 = text->trimmed().toUtf8();
    if (utf8.isEmpty())
        return {};
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value,
    // which the next check catches.
    const Json parsed = Json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};

    std::vector<InvoiceSeries> list;
    list.reserve(parsed.size());
    for (const Json &element : parsed) {
        std::optional<InvoiceSeries> series = InvoiceSeries::fromJson(element);
        if (!series)
            return {};
        list.push_back(std::move(*series));
    }
    return list;
}

QString encodeInvoiceSeries(const std::vector<InvoiceSeries> &list)
{
    Json array = Json::array();
    for (const InvoiceSeries &series : list)
        array.push_back(series.toJson());
    // Writes compact text and leaves non-ASCII letters unescaped. The replace handler substitutes
    // invalid UTF-8, where the default handler would throw.
    return QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<std::int64_t> allocateSeriesNumber(std::vector<InvoiceSeries> &list, const QString &id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const InvoiceSeries &s) { return s.id == id; });
    // The maximum itself is never handed out, because the counter could not move past it; the last
    // number a series gives is one below.
    if (found == list.end() || found->nextNumber == std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    // Read before the counter moves: a series at 12 gives 12 and is left at 13.
    const std::int64_t number = found->nextNumber;
    *found = found->copyWith(number + 1);
    return number;
}

QString upsertSeries(std::vector<InvoiceSeries> &list, const std::optional<QString> &id, const QString &name,
                     std::int64_t nextNumber, const QString &prefix, const QString &voucherType, std::int64_t nowMicros)
{
    const auto hasId = [&](const QString &wanted) {
        return std::any_of(list.begin(), list.end(), [&](const InvoiceSeries &s) { return s.id == wanted; });
    };
    // An id that matches no series falls through to the append below and gets a fresh id, so the
    // caller must go on with the returned id, not the one it passed. An update keeps the series'
    // place in the list and its active flag.
    if (id) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const InvoiceSeries &s) { return s.id == *id; });
        if (found != list.end()) {
            *found = found->copyWith(nextNumber, name, prefix, voucherType);
            return *id;
        }
    }

    // Two series added within one microsecond, or after the clock went back, must still differ in id.
    std::int64_t idNumber = nowMicros;
    // With "1000" and "1001" taken and a clock value of 1000, the new id is "1002".
    while (hasId(QString::number(idNumber)))
        ++idNumber;

    InvoiceSeries series;
    series.id = QString::number(idNumber);
    series.name = name;
    series.prefix = prefix;
    series.nextNumber = nextNumber;
    series.voucherType = voucherType;
    list.push_back(series);
    return series.id;
}

void removeSeries(std::vector<InvoiceSeries> &list, const QString &id)
{
    // Allocating and updating touch only the first match. Removal must take duplicates too, or one
    // left behind would answer to the same id.
    std::erase_if(list, [&](const InvoiceSeries &s) { return s.id == id; });
}
