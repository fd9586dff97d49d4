#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/platform/supplier_bill_capture.h"

#include <QString>

// The bill capture that only attaches: asks for the bill file, refuses an old .xls file, and answers with
// the file alone so the purchase is entered by hand with the bill attached.
class AttachOnlyBillCapture : public SupplierBillCapture
{
public:
    static QString legacyXlsText();
    QFuture<std::optional<BillCaptureResult>> capture(QWidget *parent, const BillReadContext &context) override;
};
