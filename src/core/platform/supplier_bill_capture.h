#pragma once

#include <QFuture>

#include <optional>

class QWidget;
// The answer's type is in core/import/bill_capture_result.h.
struct BillCaptureResult;

// Reads a supplier's bill for the purchase form: asks for the file, shows what was read and answers with the
// values the user kept, or with nothing when no file was chosen, the file was refused or the review was left
// without a choice. A file that cannot be read still answers with the file. The form's tests use a fake.
class SupplierBillCapture
{
public:
    virtual ~SupplierBillCapture() = default;
    [[nodiscard]] virtual QFuture<std::optional<BillCaptureResult>> capture(QWidget *parent) = 0;
};
