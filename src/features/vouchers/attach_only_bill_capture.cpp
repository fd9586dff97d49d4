/*
 * Answers a bill request with the picked file alone. The picker has finished before capture()
 * returns, so its futures are already complete, and an empty optional means no bill was taken.
 */
#include "features/vouchers/attach_only_bill_capture.h"

#include "features/common/file_pickers.h"
#include "features/common/message_bar.h"

#include <QFuture>

QString AttachOnlyBillCapture::legacyXlsText()
{
    return QStringLiteral("The old .xls format cannot be read. Save it as .xlsx or .csv and try again.");
}

QFuture<std::optional<BillCaptureResult>> AttachOnlyBillCapture::capture(QWidget *parent, const BillReadContext &)
{
    const std::optional<PickedFile> file = chooseFile(parent, QStringLiteral("supplier bill"));
    if (!file)
        return QtFuture::makeReadyFuture(std::optional<BillCaptureResult>());
    // Refused only after picking; the caller gets the same empty answer as for a cancel.
    if (file->isLegacyXls()) {
        showMessage(parent, legacyXlsText(), 5000);
        return QtFuture::makeReadyFuture(std::optional<BillCaptureResult>());
    }
    return QtFuture::makeReadyFuture(std::optional<BillCaptureResult>(BillCaptureResult::attachOnly(*file)));
}
