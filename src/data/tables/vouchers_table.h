#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One voucher or document of the books: a posting voucher (sale, purchase, returns, payments, expense,
// income, production) or a non-posting document (quotation, orders, challans, goods received notes).
// Deleting one takes its lines, journal entry, payments, credits, attachments, audit and production rows.
struct Voucher {
    int64_t id = 0;
    QString type;
    int64_t number = 0;
    std::optional<QString> docNo;
    std::optional<int64_t> partyId;
    QDateTime date;
    double subtotal = 0.0;
    double discount = 0.0;
    std::optional<QString> discountType;
    double discountValue = 0.0;
    double taxAmount = 0.0;
    double roundOff = 0.0;
    double total = 0.0;
    double amountPaid = 0.0;
    std::optional<QString> notes;
    QDateTime createdAt;
    std::optional<int64_t> createdBy;
    std::optional<int64_t> accountId;
    std::optional<int64_t> paymentAccountId;
    std::optional<QString> supplierInvoiceNo;
    std::optional<QDateTime> supplierInvoiceDate;
    QString status;
    std::optional<QDateTime> cancelledAt;
    std::optional<int64_t> cancelledBy;
    std::optional<QString> cancelReason;
    double labourCost = 0.0;
    double overheadCost = 0.0;
    std::optional<int64_t> bomId;
    std::optional<int64_t> sourceVoucherId;

    bool operator==(const Voucher &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VouchersChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> type;
    sql::Value<int64_t> number;
    sql::Value<std::optional<QString>> docNo;
    sql::Value<std::optional<int64_t>> partyId;
    sql::Value<QDateTime> date;
    sql::Value<double> subtotal;
    sql::Value<double> discount;
    sql::Value<std::optional<QString>> discountType;
    sql::Value<double> discountValue;
    sql::Value<double> taxAmount;
    sql::Value<double> roundOff;
    sql::Value<double> total;
    sql::Value<double> amountPaid;
    sql::Value<std::optional<QString>> notes;
    sql::Value<QDateTime> createdAt;
    sql::Value<std::optional<int64_t>> createdBy;
    sql::Value<std::optional<int64_t>> accountId;
    sql::Value<std::optional<int64_t>> paymentAccountId;
    sql::Value<std::optional<QString>> supplierInvoiceNo;
    sql::Value<std::optional<QDateTime>> supplierInvoiceDate;
    sql::Value<QString> status;
    sql::Value<std::optional<QDateTime>> cancelledAt;
    sql::Value<std::optional<int64_t>> cancelledBy;
    sql::Value<std::optional<QString>> cancelReason;
    sql::Value<double> labourCost;
    sql::Value<double> overheadCost;
    sql::Value<std::optional<int64_t>> bomId;
    sql::Value<std::optional<int64_t>> sourceVoucherId;

    static VouchersChanges insert(QString type, int64_t number, QDateTime date, double total,
                                    VouchersChanges rest = {})
    {
        rest.type = std::move(type);
        rest.number = number;
        rest.date = std::move(date);
        rest.total = total;
        return rest;
    }
    bool operator==(const VouchersChanges &) const = default;
    std::string toString() const;
};

class VouchersTable : public sql::Table<Voucher, VouchersChanges>
{
public:
    explicit VouchersTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Voucher, VouchersChanges> &description();
};
