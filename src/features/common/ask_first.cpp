/*
 * Returns at once, so the answer arrives later through the accepted signal and the returned
 * pointer holds only until the dialog closes.
 */
#include "features/common/ask_first.h"

#include "features/common/dialogs.h"

ConfirmDialog *askFirst(QWidget *parent, const QString &objectName, const QString &title, const QString &text,
                        const QString &confirmText, bool destructive, std::function<void()> confirmed)
{
    auto *dialog = new ConfirmDialog(title, text, confirmText, destructive, parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With `parent` as context, the callback is dropped once `parent` is destroyed.
    QObject::connect(dialog, &QDialog::accepted, parent, std::move(confirmed));
    dialog->open();
    return dialog;
}
