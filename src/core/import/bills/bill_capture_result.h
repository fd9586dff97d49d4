#pragma once

#include "core/files/picked_file.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What a document read as a bill is (supplier_bill_parser.h).
enum class BillKind;

// One item line of a supplier's bill as read: the description, quantity, unit (empty when the bill gives
// none), the rate per unit before tax (as printed, or brought to the price before tax where the bill's rate
// includes it), the discount the bill takes off it in percent (its discount columns, one after another, or a
// discount row under the table spread over the lines) and the GST rate in percent. The line's value before tax
// is quantity × rate less the discount. Goods the bill gives free are a line of their own at a rate of 0.
struct CapturedLine
{
    QString description;
    double qty = 0;
    QString unit;
    double rate = 0;
    double gstRate = 0;
    // The GST rate is not the line's own: the bill charges one rate on all of it and the line took that rate, or the
    // bill's tax by rate gave each line its rate.
    bool gstRateFromBill = false;
    // Its figures check (quantity × rate, less any discount, gives its amount within rounding): offered ticked.
    // A line whose figures do not check is offered unticked and marked for checking.
    bool figuresAgree = true;
    double discountPercent = 0;
    // The line's GST rate was not read: the bill gives no rate for it and none for the whole bill. It is 0 and
    // the line is offered unticked.
    bool gstRateUnknown = false;

    bool operator==(const CapturedLine &) const = default;
};

// What the bill reader hands to the purchase form: the chosen file and the values the user kept. When the
// user attaches the file only, every field but the file is none and there are no lines.
struct BillCaptureResult
{
    PickedFile file;
    std::optional<QString> invoiceNo{};   // trimmed, none when blank
    std::optional<QDateTime> billDate{};
    std::optional<QString> gstin{};
    std::optional<QString> supplierName{};
    std::vector<CapturedLine> lines{};     // in the bill's order
    std::optional<double> total{};         // the bill's total as the user kept it, none when not kept
    // The number and the date as the review marked them "check this" (read as a guess) and the user left them: the
    // purchase form keeps them marked until the user changes or accepts them.
    bool invoiceNoGuess = false;
    bool billDateGuess = false;
    // What the values were read from when it is not a bill (a credit note, a proforma invoice…): the purchase form
    // says so and asks before it saves a purchase of it. None for a bill.
    std::optional<BillKind> notABill{};

    // A result carrying only the file.
    static BillCaptureResult attachOnly(PickedFile file)
    {
        BillCaptureResult r;
        r.file = std::move(file);
        return r;
    }
    bool operator==(const BillCaptureResult &) const = default;
};
