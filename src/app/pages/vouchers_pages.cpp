/*
 * Builds the voucher pages: the invoice, payment and expense forms, the edit history and the
 * daybook. The builders first bring the route's loose type text to a value the screen can use,
 * then construct the screen with the scope and, except for the edit history, a close action.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/vouchers/bill_capture_screen.h"
#include "features/vouchers/edit_history_screen.h"
#include "features/vouchers/expense_form_screen.h"
#include "features/vouchers/payment_form_screen.h"
#include "features/vouchers/transactions_screen.h"
#include "features/vouchers/voucher_form_screen.h"
#include "services/vouchers/voucher_form_model.h"

#include <memory>

using pages::PageCloser;

QWidget *buildPage(const route::VoucherForm &r, Navigator &nav)
{
    PageCloser closer;
    // The invoice form's dialogs with the window's bill capture, which reads a supplier's bill into a review
    // page over the form.
    VoucherFormDialogs dialogs;
    dialogs.billCapture = std::make_shared<FileBillCapture>(nav);
    // Only an empty type becomes "sale"; other text is passed on unchanged, unlike in the two
    // forms below.
    const QString type = r.type.isEmpty() ? QStringLiteral("sale") : r.type;
    // The prefill is copied out of the route, so the form does not depend on the route's lifetime.
    return closer.bind(new VoucherFormScreen(nav.scope(), nav, type, r.voucherId,
                                             r.prefill ? std::optional<VoucherPrefill>(*r.prefill) : std::nullopt,
                                             closer.action(nav), std::move(dialogs)));
}

QWidget *buildPage(const route::PaymentForm &r, Navigator &nav)
{
    // Anything but the exact text "payment_out", an empty type included, opens a payment_in form.
    const QString type =
        r.type == QLatin1String("payment_out") ? QStringLiteral("payment_out") : QStringLiteral("payment_in");
    return pages::closingPage<PaymentFormScreen>(nav, nav.scope(), type, r.voucherId);
}

QWidget *buildPage(const route::ExpenseForm &r, Navigator &nav)
{
    const QString type = r.type == QLatin1String("income") ? QStringLiteral("income") : QStringLiteral("expense");
    return pages::closingPage<ExpenseFormScreen>(nav, nav.scope(), nav, type, r.voucherId);
}

QWidget *buildPage(const route::EditHistory &r, Navigator &nav)
{
    return new EditHistoryScreen(nav.scope(), r.voucherId, nav);
}

QWidget *buildPage(const route::Daybook &r, Navigator &nav)
{
    // An absent type and an empty one both become nullopt, so the screen sees either no type or a
    // non-empty one.
    const std::optional<QString> type = r.type && !r.type->isEmpty() ? r.type : std::nullopt;
    return pages::closingPage<TransactionsScreen>(nav, nav.scope(), nav, type, r.range);
}
