/*
 * Plain value types that pair each stored row with a change set for writing it. A row struct uses
 * std::optional for a field that may be empty; its change struct wraps the same fields in
 * sql::Value, so that a field can be left out of a write as well as set. The insert() helpers take
 * the main columns as arguments and lay them over a `rest` that carries the others.
 */
#pragma once

// The stored rows of vouchers, their lines, payments, credits and attachments: each record as read and its change set as written.

#include "core/platform/change_value.h"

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
    // A text key such as "sale". amountPaidOf and voucherLabel compare it literally, so a
    // respelled key changes what counts as paid and how the ledgers name the voucher.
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
    // The amount as stored. Read it through amountPaidOf, since a sale with no partyId counts as
    // paid in its whole total even when this holds 0.
    double amountPaid = 0.0;
    std::optional<QString> notes;
    QDateTime createdAt;
    std::optional<int64_t> createdBy;
    std::optional<int64_t> accountId;
    std::optional<int64_t> paymentAccountId;
    std::optional<QString> supplierInvoiceNo;
    std::optional<QDateTime> supplierInvoiceDate;
    QString status;
    // The three cancellation fields are optional one by one, and nothing in this struct ties them
    // to status; whoever writes them has to keep them in step.
    std::optional<QDateTime> cancelledAt;
    std::optional<int64_t> cancelledBy;
    std::optional<QString> cancelReason;
    double labourCost = 0.0;
    double overheadCost = 0.0;
    std::optional<int64_t> bomId;
    std::optional<int64_t> sourceVoucherId;

    // Compares each field, the id and createdAt included, so two vouchers alike in all but their
    // id are not equal. A new field joins this by itself, while toString() and hash() have bodies
    // of their own to be kept in step.
    bool operator==(const Voucher &) const = default;
    std::string toString() const;
    size_t hash() const;
};

// A partial write of a voucher row. Where the inner type is optional there are three states: not
// given, given as none, and given with a value, so clearing the notes is not the same as leaving
// them alone.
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

    // Starts a new row from the four columns named as arguments. They are assigned last, so they
    // win over the same fields in `rest`: a total of 100 passed here replaces a total of 90 set
    // there.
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

// One item line of a voucher that carries goods, with its quantity, rate, discount and tax.
struct VoucherLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t itemId = 0;
    std::optional<QString> description;
    double qty = 0.0;
    double rate = 0.0;
    // A percentage from 0 to 100, as lineValueProblem accepts it, not a fraction.
    double discountPct = 0.0;
    double gstRate = 0.0;
    double taxableValue = 0.0;
    // A line carries CGST with SGST for a supply within one state, or IGST for one between states;
    // the return code in source_charge.cpp tells the kind of supply by which of the three is not
    // 0.
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
    double lineTotal = 0.0;
    // The unit fields are optional one by one, so a reader has to test each before using it.
    std::optional<QString> unitCode;
    std::optional<double> unitFactor;
    std::optional<double> baseQty;
    // Names one of the item's own variants when the item is sold by size and colour, and is none
    // on any other line; otherwise the item's stock and its grid would not add up to the same
    // figure.
    std::optional<int64_t> itemVariantId;

    bool operator==(const VoucherLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> description;
    sql::Value<double> qty;
    sql::Value<double> rate;
    sql::Value<double> discountPct;
    sql::Value<double> gstRate;
    sql::Value<double> taxableValue;
    sql::Value<double> cgst;
    sql::Value<double> sgst;
    sql::Value<double> igst;
    sql::Value<double> lineTotal;
    sql::Value<std::optional<QString>> unitCode;
    sql::Value<std::optional<double>> unitFactor;
    sql::Value<std::optional<double>> baseQty;
    sql::Value<std::optional<int64_t>> itemVariantId;

    // The two ids and the four doubles are told apart by position alone, so callers must keep this
    // order. Taxes, the discount percentage and the unit fields come in through `rest`.
    static VoucherLinesChanges insert(int64_t voucherId, int64_t itemId, double qty, double rate, double taxableValue,
                                        double lineTotal, VoucherLinesChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.itemId = itemId;
        rest.qty = qty;
        rest.rate = rate;
        rest.taxableValue = taxableValue;
        rest.lineTotal = lineTotal;
        return rest;
    }
    bool operator==(const VoucherLinesChanges &) const = default;
    std::string toString() const;
};

// One part of a voucher's split payment: the money account it went through and its amount.
struct VoucherPaymentLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t accountId = 0;
    double amount = 0.0;
    int64_t sortOrder = 0;

    bool operator==(const VoucherPaymentLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherPaymentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> accountId;
    sql::Value<double> amount;
    sql::Value<int64_t> sortOrder;

    // sortOrder is not an argument; a caller to whom the order of the parts matters sets it in
    // `rest`.
    static VoucherPaymentsChanges insert(int64_t voucherId, int64_t accountId, double amount,
                                           VoucherPaymentsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.accountId = accountId;
        rest.amount = amount;
        return rest;
    }
    bool operator==(const VoucherPaymentsChanges &) const = default;
    std::string toString() const;
};

// Part of a sales return's value used as credit against one sale; a sale takes the credit of at most
// one return.
struct VoucherCreditAdjustment {
    int64_t id = 0;
    int64_t saleVoucherId = 0;
    int64_t returnVoucherId = 0;
    double amount = 0.0;
    QDateTime createdAt;

    bool operator==(const VoucherCreditAdjustment &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct VoucherCreditAdjustmentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> saleVoucherId;
    sql::Value<int64_t> returnVoucherId;
    sql::Value<double> amount;
    sql::Value<QDateTime> createdAt;

    // The sale comes first, then the return. Both are int64_t, so the compiler accepts them the
    // wrong way round.
    static VoucherCreditAdjustmentsChanges insert(int64_t saleVoucherId, int64_t returnVoucherId, double amount,
                                                    VoucherCreditAdjustmentsChanges rest = {})
    {
        rest.saleVoucherId = saleVoucherId;
        rest.returnVoucherId = returnVoucherId;
        rest.amount = amount;
        return rest;
    }
    bool operator==(const VoucherCreditAdjustmentsChanges &) const = default;
    std::string toString() const;
};

// A file attached to a voucher. The file itself is a copy in the company's attachments folder;
// the row names it.
struct Attachment {
    int64_t id = 0;
    int64_t voucherId = 0;
    QString originalName;
    // Held beside originalName, so the copy need not be called what the attached file was.
    QString storedName;
    QString mimeType;
    int64_t sizeBytes = 0;
    QDateTime createdAt;

    bool operator==(const Attachment &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct AttachmentsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<QString> originalName;
    sql::Value<QString> storedName;
    sql::Value<QString> mimeType;
    sql::Value<int64_t> sizeBytes;
    sql::Value<QDateTime> createdAt;

    // The type, size and creation time are set through `rest`, and a field not set there stays
    // absent from the change set.
    static AttachmentsChanges insert(int64_t voucherId, QString originalName, QString storedName,
                                       AttachmentsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.originalName = std::move(originalName);
        rest.storedName = std::move(storedName);
        return rest;
    }
    bool operator==(const AttachmentsChanges &) const = default;
    std::string toString() const;
};
