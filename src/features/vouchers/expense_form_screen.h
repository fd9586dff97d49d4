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
class PageStack;

// An expense (money spent on anything that is not stock) or other income, new or edited: one amount to one
// head with an optional GST at a fixed rate, paid from (received into) a money account at once or left owed
// to (by) a party. Saving closes the form without a message; an edit asks for a reason first.
class ExpenseFormScreen : public MoneyFormPage
{
    Q_OBJECT
public:
    ExpenseFormScreen(CompanyContext &context, PageStack &pages, const QString &type, std::optional<int64_t> voucherId,
                      std::function<void()> close, MoneyFormDialogs dialogs = {}, QWidget *parent = nullptr);
    ~ExpenseFormScreen() override;

    bool isExpense() const;
    bool isReady() const override;
    GstSplit split() const;

    // The actions of the screen, public so that tests reach them the way the buttons do.
    void pickParty();
    void addHead();

signals:
    // After a new save or a saved edit, just before the form closes.
    void saved();

private:
    void buildForm();
    void load(std::optional<int64_t> chooseHead = std::nullopt);
    void loadForEdit();
    void refresh() override;
    void refreshSplit();
    ExpenseDraft draft() const;
    AmountField *amountField() const override;
    MoneyVoucherWrite write() override;

    PageStack &m_pages;
    struct Parts;
    std::unique_ptr<Parts> m;
};
