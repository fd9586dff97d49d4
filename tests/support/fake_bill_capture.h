#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/platform/supplier_bill_capture.h"

#include <QFuture>

namespace testsupport {

// Answers every capture with the canned result (none: as if no file was chosen), counts the calls and keeps the
// context of the last one.
class FakeBillCapture : public SupplierBillCapture
{
public:
    QFuture<std::optional<BillCaptureResult>> capture(QWidget *, const BillReadContext &given) override
    {
        ++calls;
        context = given;
        return QtFuture::makeReadyFuture(result);
    }
    std::optional<BillCaptureResult> result;
    int calls = 0;
    BillReadContext context;
};

} // namespace testsupport
