#pragma once

// The stored rows of bills of materials, production and job work: each record as read and its change set as written.

#include "core/platform/change_value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A manufacturing recipe: what one run consumes (`bom_lines`) and makes (`bom_outputs`), with typical
// costs of a run. `output_item_id` and `output_qty` repeat the first output.
struct BillOfMaterial {
    int64_t id = 0;
    QString name;
    int64_t outputItemId = 0;
    double outputQty = 0.0;
    std::optional<QString> notes;
    double defaultLabourCost = 0.0;
    double defaultOverheadCost = 0.0;
    bool active = false;
    QDateTime createdAt;

    bool operator==(const BillOfMaterial &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BillOfMaterialsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> name;
    sql::Value<int64_t> outputItemId;
    sql::Value<double> outputQty;
    sql::Value<std::optional<QString>> notes;
    sql::Value<double> defaultLabourCost;
    sql::Value<double> defaultOverheadCost;
    sql::Value<bool> active;
    sql::Value<QDateTime> createdAt;

    static BillOfMaterialsChanges insert(QString name, int64_t outputItemId, BillOfMaterialsChanges rest = {})
    {
        rest.name = std::move(name);
        rest.outputItemId = outputItemId;
        return rest;
    }
    bool operator==(const BillOfMaterialsChanges &) const = default;
    std::string toString() const;
};

// One component of a recipe: the item and the quantity one run consumes.
struct BomLine {
    int64_t id = 0;
    int64_t bomId = 0;
    int64_t itemId = 0;
    double qty = 0.0;

    bool operator==(const BomLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BomLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> bomId;
    sql::Value<int64_t> itemId;
    sql::Value<double> qty;

    static BomLinesChanges insert(int64_t bomId, int64_t itemId, double qty, BomLinesChanges rest = {})
    {
        rest.bomId = bomId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const BomLinesChanges &) const = default;
    std::string toString() const;
};

// One output of a recipe: the item and the quantity one run makes. The lowest id is the first output.
struct BomOutput {
    int64_t id = 0;
    int64_t bomId = 0;
    int64_t itemId = 0;
    double qty = 0.0;

    bool operator==(const BomOutput &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BomOutputsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> bomId;
    sql::Value<int64_t> itemId;
    sql::Value<double> qty;

    static BomOutputsChanges insert(int64_t bomId, int64_t itemId, double qty, BomOutputsChanges rest = {})
    {
        rest.bomId = bomId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const BomOutputsChanges &) const = default;
    std::string toString() const;
};

// One item a production run consumed ("input") or made ("output"), with its quantity and unit cost; for an item
// with sizes and colours, the one variant whose stock it moved (none on lines written before runs had variants).
struct ProductionLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t itemId = 0;
    QString role;
    double qty = 0.0;
    double unitCost = 0.0;
    std::optional<int64_t> itemVariantId;

    bool operator==(const ProductionLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ProductionLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> itemId;
    sql::Value<QString> role;
    sql::Value<double> qty;
    sql::Value<double> unitCost;
    sql::Value<std::optional<int64_t>> itemVariantId;

    static ProductionLinesChanges insert(int64_t voucherId, int64_t itemId, QString role, double qty,
                                           ProductionLinesChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.itemId = itemId;
        rest.role = std::move(role);
        rest.qty = qty;
        return rest;
    }
    bool operator==(const ProductionLinesChanges &) const = default;
    std::string toString() const;
};

// A job-work challan: material sent out to a job worker ("sent") or a customer's material received
// for processing ("received"), numbered separately in each direction.
struct JobWorkChallan {
    int64_t id = 0;
    QString direction;
    int64_t partyId = 0;
    int64_t number = 0;
    std::optional<QString> docNo;
    QDateTime date;
    std::optional<QString> purpose;
    std::optional<QDateTime> expectedReturnDate;
    QString status;
    std::optional<QDateTime> cancelledAt;
    std::optional<QString> cancelReason;
    std::optional<QString> notes;
    QDateTime createdAt;

    bool operator==(const JobWorkChallan &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkChallansChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> direction;
    sql::Value<int64_t> partyId;
    sql::Value<int64_t> number;
    sql::Value<std::optional<QString>> docNo;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<QString>> purpose;
    sql::Value<std::optional<QDateTime>> expectedReturnDate;
    sql::Value<QString> status;
    sql::Value<std::optional<QDateTime>> cancelledAt;
    sql::Value<std::optional<QString>> cancelReason;
    sql::Value<std::optional<QString>> notes;
    sql::Value<QDateTime> createdAt;

    static JobWorkChallansChanges insert(QString direction, int64_t partyId, int64_t number, QDateTime date,
                                           JobWorkChallansChanges rest = {})
    {
        rest.direction = std::move(direction);
        rest.partyId = partyId;
        rest.number = number;
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JobWorkChallansChanges &) const = default;
    std::string toString() const;
};

// One item that moved on a job-work challan, with its quantity, unit and declared rate.
struct JobWorkChallanLine {
    int64_t id = 0;
    int64_t challanId = 0;
    int64_t itemId = 0;
    std::optional<QString> description;
    double qty = 0.0;
    QString unit;
    double rate = 0.0;

    bool operator==(const JobWorkChallanLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkChallanLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> challanId;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> description;
    sql::Value<double> qty;
    sql::Value<QString> unit;
    sql::Value<double> rate;

    static JobWorkChallanLinesChanges insert(int64_t challanId, int64_t itemId, double qty,
                                               JobWorkChallanLinesChanges rest = {})
    {
        rest.challanId = challanId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const JobWorkChallanLinesChanges &) const = default;
    std::string toString() const;
};

// One occasion on which material came back against a job-work challan.
struct JobWorkReturn {
    int64_t id = 0;
    int64_t challanId = 0;
    QDateTime date;
    std::optional<QString> notes;
    QDateTime createdAt;

    bool operator==(const JobWorkReturn &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkReturnsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> challanId;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<QString>> notes;
    sql::Value<QDateTime> createdAt;

    static JobWorkReturnsChanges insert(int64_t challanId, QDateTime date, JobWorkReturnsChanges rest = {})
    {
        rest.challanId = challanId;
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JobWorkReturnsChanges &) const = default;
    std::string toString() const;
};

// What came back of one challan line in one return: the processed quantity and the scrap.
struct JobWorkReturnLine {
    int64_t id = 0;
    int64_t returnId = 0;
    int64_t challanLineId = 0;
    double qtyReturned = 0.0;
    double scrapQty = 0.0;
    std::optional<QString> notes;

    bool operator==(const JobWorkReturnLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkReturnLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> returnId;
    sql::Value<int64_t> challanLineId;
    sql::Value<double> qtyReturned;
    sql::Value<double> scrapQty;
    sql::Value<std::optional<QString>> notes;

    static JobWorkReturnLinesChanges insert(int64_t returnId, int64_t challanLineId, double qtyReturned,
                                              JobWorkReturnLinesChanges rest = {})
    {
        rest.returnId = returnId;
        rest.challanLineId = challanLineId;
        rest.qtyReturned = qtyReturned;
        return rest;
    }
    bool operator==(const JobWorkReturnLinesChanges &) const = default;
    std::string toString() const;
};
