#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// A named counter with its own prefix, from which a voucher can take its document number instead of its
// type's own counter. The company keeps all series in one setting as a JSON list; the counter alone decides
// the next number, whatever the vouchers hold.
struct InvoiceSeries
{
    QString id;
    QString name;
    QString prefix;
    std::int64_t nextNumber = 1;
    bool active = true;
    QString voucherType = QStringLiteral("sale");

    QString format(std::int64_t number) const;

    // Keys in the stored order: id, name, prefix, nextNumber, active, voucherType.
    nlohmann::ordered_json toJson() const;
    // None when the object does not hold a series (no string id, or a value of the wrong kind).
    static std::optional<InvoiceSeries> fromJson(const nlohmann::ordered_json &object);

    InvoiceSeries copyWith(std::int64_t newNextNumber, const std::optional<QString> &newName = std::nullopt,
                           const std::optional<QString> &newPrefix = std::nullopt,
                           const std::optional<QString> &newVoucherType = std::nullopt) const;

    bool operator==(const InvoiceSeries &) const = default;
};

// An absent or blank text gives no series; so does any malformed element, which loses the whole list.
std::vector<InvoiceSeries> decodeInvoiceSeries(const std::optional<QString> &text);
QString encodeInvoiceSeries(const std::vector<InvoiceSeries> &list);

// The in-memory steps of the stored operations; the caller loads the list before and saves it after.

// Takes the next number of the first series with that id and advances its counter; none, and the list
// unchanged, when no series has the id or its counter cannot go higher.
std::optional<std::int64_t> allocateSeriesNumber(std::vector<InvoiceSeries> &list, const QString &id);

// Changes the series with that id, or appends a new active one whose id is `nowMicros` as decimal text
// (moved on to the next free value when a series already has it). Gives the id of the series written.
QString upsertSeries(std::vector<InvoiceSeries> &list, const std::optional<QString> &id, const QString &name,
                     std::int64_t nextNumber, const QString &prefix, const QString &voucherType,
                     std::int64_t nowMicros);

// Removes every series with that id.
void removeSeries(std::vector<InvoiceSeries> &list, const QString &id);
