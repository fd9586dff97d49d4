#pragma once

#include "core/import/bill_capture_result.h"
#include "core/platform/supplier_bill_capture.h"

#include <QFuture>

namespace testsupport {

// Answers every capture with the canned result (none: as if no file was chosen) and counts the calls.
class FakeBillCapture : public SupplierBillCapture
{
public:
    QFuture<std::optional<BillCaptureResult>> capture(QWidget *) override
    {
        ++calls;
        return QtFuture::makeReadyFuture(result);
    }
    std::optional<BillCaptureResult> result;
    int calls = 0;
};

} // namespace testsupport
