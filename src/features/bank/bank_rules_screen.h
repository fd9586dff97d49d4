#pragma once

#include "core/platform/watch_handle.h"
#include "data/database/bank/bank_queries.h"
#include "features/bank/bank_list_page.h"
#include "features/common/form_page.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;

// "Bank matching rules": every rule of the company, active or not, in the order they are tried; a click
// edits a rule, the delete button removes it after asking. A failed read says why, with Retry.
class BankRulesScreen : public BankListPage
{
    Q_OBJECT
public:
    struct Actions
    {
        // A rule to edit, or none for a new one.
        std::function<void(const std::optional<BankRule> &)> openForm;
        std::function<void()> close;
    };

    BankRulesScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~BankRulesScreen() override;

    // "{target} · {direction}[ · posts automatically]".
    static QString subtitle(const BankRuleRow &row);

private:
    void watch();
    void showRules(const std::vector<BankRuleRow> &rows);
    void _delete(const BankRule &rule);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "New rule" / "Edit rule": the text to look for, the direction, the party or the account it gives a line,
// whether it posts without asking and whether it is active. The priority is kept as stored (100 for a new
// rule). Saving closes the form; the form waits for its lists of parties and accounts.
class BankRuleFormScreen : public FormPage
{
    Q_OBJECT
public:
    static constexpr int kPatternMaxLength = 120;

    BankRuleFormScreen(CompanyContext &context, std::optional<BankRule> rule, std::function<void()> close = {},
                       QWidget *parent = nullptr);
    ~BankRuleFormScreen() override;

    bool isLoaded() const;
    std::optional<int64_t> partyId() const;
    std::optional<int64_t> accountId() const;
    QString direction() const;
    void submit() override { _save(); }

signals:
    void saved(int64_t ruleId);
    void loaded();

private:
    void buildForm();
    void loadAccounts();
    void fillParties();
    void fillAccounts();
    void updateTexts();
    void _save();

    struct Parts;
    std::unique_ptr<Parts> m;
};
