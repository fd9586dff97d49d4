#pragma once

#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "core/vouchers/records.h"
#include "features/common/form_page.h"
#include "features/vouchers/money_form_parts.h"
#include "services/vouchers/money_forms.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;

// Payment In (money received) and Payment Out (money paid), from or to a party or a ledger account that is
// not a party, new or edited. A payment names no invoice: it moves the party's balance by its amount. A new
// save closes the form with "Receipt #n saved — ₹…" (or "Payment #n…"); an edit asks for a reason first.
class PaymentFormScreen : public MoneyFormPage
{
    Q_OBJECT
public:
    PaymentFormScreen(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                      std::function<void()> close, MoneyFormDialogs dialogs = {}, QWidget *parent = nullptr);
    ~PaymentFormScreen() override;

    bool isIn() const;

    // The actions of the screen, public so that tests reach them the way the buttons do.
    void pickParty();
    void pickAccount();

private:
    void buildForm();
    void load();
    void loadMoneyAccounts();
    void loadOtherAccounts(std::function<void()> then = {});
    void loadForEdit();
    void setParty(const std::optional<Party> &party, std::optional<double> balance);
    void setAccount(const std::optional<Account> &account);
    void refresh() override;
    PaymentDraft draft() const;
    AmountField *amountField() const override;
    MoneyVoucherWrite write() override;

    struct Parts;
    std::unique_ptr<Parts> m;
};
