/*
 * Builds the banking pages and links them by route. The bank screen is the hub, leading to rules,
 * import, reconciliation, statements and the account pages, and the account picked there travels
 * inside the route to the next screen. An import hands over to reconciliation, which can reach the
 * rules as well.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/accounts/new_ledger_dialog.h"
#include "features/bank/bank_import_screen.h"
#include "features/bank/bank_reconcile_screen.h"
#include "features/bank/bank_rules_screen.h"
#include "features/bank/bank_screen.h"
#include "features/bank/bank_statements_screen.h"

QWidget *buildPage(const route::Bank &, Navigator &nav)
{
    BankScreen::Actions actions;
    actions.openRules = [&nav] { nav.open(route::BankRules{}); };
    actions.openImport = [&nav](const Account &account) { nav.open(route::BankImport{account}); };
    actions.openReconcile = [&nav](const Account &account) { nav.open(route::BankReconcile{account}); };
    actions.openStatements = [&nav](const Account &account) { nav.open(route::BankStatements{account}); };
    actions.addBankAccount = [&nav] {
        nav.open(route::AccountForm{.initialType = AccountType::asset, .asBankLedger = true});
    };
    actions.openAccounts = [&nav] { nav.open(route::Accounts{}); };
    return pages::actionsPage<BankScreen>(nav, std::move(actions), nav.scope());
}

QWidget *buildPage(const route::BankImport &page, Navigator &nav)
{
    pages::PageCloser closer;
    BankImportScreen::Actions actions;
    // Must be set before openReconcile, whose lambda copies the close action at the moment it is
    // created.
    actions.close = closer.action(nav);
    // After an import the reconcile screen takes this one's place.
    actions.openReconcile = [&nav, close = actions.close](const Account &imported) {
        // Closing a page also closes everything above it, so this has to come before the open; the
        // other way round, the new reconcile page would be closed too.
        close();
        nav.open(route::BankReconcile{imported});
    };
    return closer.bind(new BankImportScreen(nav.scope(), page.account, std::move(actions)));
}

QWidget *buildPage(const route::BankReconcile &page, Navigator &nav)
{
    BankReconcileScreen::Actions actions;
    actions.openRules = [&nav] { nav.open(route::BankRules{}); };
    // A new ledger is asked for in a dialog over the given widget, not on a page of its own, so
    // the reconcile page stays on top of the stack.
    actions.newLedger = [&nav](QWidget *over, std::function<void(const Account &)> saved) {
        openNewLedgerDialog(nav.scope(), over, std::move(saved));
    };
    return pages::actionsPage<BankReconcileScreen>(nav, std::move(actions), nav.scope(), page.account);
}

QWidget *buildPage(const route::BankStatements &page, Navigator &nav)
{
    return pages::closingPage<BankStatementsScreen>(nav, nav.scope(), page.account);
}

QWidget *buildPage(const route::BankRules &, Navigator &nav)
{
    BankRulesScreen::Actions actions;
    actions.openForm = [&nav](const std::optional<BankRule> &rule) {
        // Holds a copy of the rule, or null when there is none; the form's builder maps null back
        // to nullopt.
        nav.open(route::BankRuleForm{rule ? std::make_shared<const BankRule>(*rule) : nullptr});
    };
    return pages::actionsPage<BankRulesScreen>(nav, std::move(actions), nav.scope());
}

QWidget *buildPage(const route::BankRuleForm &page, Navigator &nav)
{
    return pages::closingPage<BankRuleFormScreen>(
        nav, nav.scope(), page.rule ? std::optional<BankRule>(*page.rule) : std::nullopt);
}
