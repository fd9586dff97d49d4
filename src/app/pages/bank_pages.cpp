#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/bank/bank_import_screen.h"
#include "features/bank/bank_reconcile_screen.h"
#include "features/bank/bank_rules_screen.h"
#include "features/bank/bank_screen.h"
#include "features/bank/bank_statements_screen.h"

using pages::PageCloser;

// The bank pages that take an account are put on top directly with it.
namespace {

void openBankReconcile(Navigator &nav, const Account &account)
{
    PageCloser closer;
    BankReconcileScreen::Actions actions;
    actions.openRules = [&nav] { nav.open(route::BankRules{}); };
    actions.close = closer.action(nav);
    CompanyScope &scope = nav.scope();
    nav.push(closer.bind(new BankReconcileScreen(scope, account, actions)));
}

void openBankImport(Navigator &nav, const Account &account)
{
    PageCloser closer;
    BankImportScreen::Actions actions;
    actions.close = closer.action(nav);
    // After an import the reconcile screen takes this one's place.
    actions.openReconcile = [&nav, close = closer.action(nav)](const Account &imported) {
        close();
        openBankReconcile(nav, imported);
    };
    CompanyScope &scope = nav.scope();
    nav.push(closer.bind(new BankImportScreen(scope, account, actions)));
}

} // namespace

QWidget *buildPage(const route::Bank &, Navigator &nav)
{
    PageCloser closer;
    BankScreen::Actions actions;
    actions.openRules = [&nav] { nav.open(route::BankRules{}); };
    actions.openImport = [&nav](const Account &account) { openBankImport(nav, account); };
    actions.openReconcile = [&nav](const Account &account) { openBankReconcile(nav, account); };
    actions.openStatements = [&nav](const Account &account) {
        PageCloser pageCloser;
        CompanyScope &scope = nav.scope();
        nav.push(pageCloser.bind(new BankStatementsScreen(scope, account, pageCloser.action(nav))));
    };
    actions.addBankAccount = [&nav] {
        nav.open(route::AccountForm{.initialType = AccountType::asset, .asBankLedger = true});
    };
    actions.openAccounts = [&nav] { nav.open(route::Accounts{}); };
    actions.close = closer.action(nav);
    return closer.bind(new BankScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::BankRules &, Navigator &nav)
{
    PageCloser closer;
    BankRulesScreen::Actions actions;
    actions.openForm = [&nav](const std::optional<BankRule> &rule) {
        PageCloser formCloser;
        nav.push(formCloser.bind(new BankRuleFormScreen(nav.scope(), rule, formCloser.action(nav))));
    };
    actions.close = closer.action(nav);
    return closer.bind(new BankRulesScreen(nav.scope(), actions));
}
