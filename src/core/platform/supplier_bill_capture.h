#pragma once

#include <QFuture>

#include <optional>

class QWidget;
// The answer's type is in core/import/bills/bill_capture_result.h, the context's in core/import/bills/supplier_bill_parser.h.
struct BillCaptureResult;
struct BillReadContext;

// Reads a supplier's bill for the purchase form: asks for the file, shows what was read and answers with the
// values the user kept, or with nothing when no file was chosen, the file was refused or the review was left
// without a choice. A file that cannot be read still answers with the file. `context` is what the reader is told
// besides the bill (the company's own GSTIN). The form's tests use a fake.
class SupplierBillCapture
{
public:
    virtual ~SupplierBillCapture() = default;
    [[nodiscard]] virtual QFuture<std::optional<BillCaptureResult>> capture(QWidget *parent,
                                                                            const BillReadContext &context) = 0;
};
