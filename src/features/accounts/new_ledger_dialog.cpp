/*
 * Puts the account form in a dialog of its own and passes the account it saves to the caller.
 */
#include "features/accounts/new_ledger_dialog.h"

#include "features/accounts/account_form_screen.h"
#include "features/common/company_context.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

void openNewLedgerDialog(CompanyContext &context, QWidget *over, std::function<void(const Account &)> saved)
{
    auto *dialog = new QDialog(over);
    dialog->setObjectName(QStringLiteral("newLedgerDialog"));
    dialog->setWindowTitle(QStringLiteral("New ledger"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(640, 640);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form may ask to close after the dialog, which is deleted on closing, has gone.
    QPointer<QDialog> guard(dialog);
    auto *form = new AccountFormScreen(context, AccountFormInputs{}, [guard] {
        if (guard)
            guard->close();
    });
    layout->addWidget(form);
    // With `over` as the context, nothing is called once that widget is destroyed.
    QObject::connect(form, &AccountFormScreen::saved, over, std::move(saved));
    dialog->open();
}
