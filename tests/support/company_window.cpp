/*
 * Builds a company window for tests on a temporary folder: the constructor creates the company,
 * opens its scope, signs a user in and lays a page stack over a message bar. The other methods act
 * on that scope and stack, so they rely on the constructor's order.
 */
#include "support/company_window.h"
#include "support/settle.h"

#include "data/database/store/app_database.h"
#include "data/tables/users_table.h"
#include "services/auth/current_user.h"

#include <QVBoxLayout>

namespace testsupport {

CompanyWindow::CompanyWindow(CompanyWindowSetup setup) : clock(setup.now)
{
    manager.ensureInitialized();
    company = manager.createCompany(setup.companyName);
    scope = std::make_unique<CompanyScope>(company,
                                           AppActions{.switchCompany = setup.switchCompany, .showCompanies = [] {},
                                                      .openingFailed = {}},
                                           CompanyPlatform{manager, launcher, clock, setup.printerLink ? &link : nullptr});
    // Without a stored user, userId keeps its initial 1 and no row is inserted.
    if (setup.storedUser)
        userId = db().runSync([&](sql::Executor &ex) {
            return db().users().insert(ex, UsersChanges::insert("asha", setup.displayName, "x"));
        });
    user.id = userId;
    user.username = QStringLiteral("asha");
    user.displayName = setup.displayName;
    // Goes after the id and names are filled in, because signIn sets only role and active before
    // handing the whole user to the scope.
    signIn(setup.role);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    bar = new MessageBar(&window);
    layout->addWidget(bar);
    navigator = std::make_unique<Navigator>(*scope, stack);
    if (setup.basePage)
        stack->addWidget(new QWidget);
    window.resize(setup.size);
    window.show();
}

CompanyWindow::~CompanyWindow()
{
    // Reads still running on the worker answer their pages from the worker's thread: let them end before the
    // pages go, so that no answer is on its way to a page being deleted.
    if (scope)
        settle(scope->database());
}

void CompanyWindow::deletePages()
{
    // Deleting a page also takes it out of the stack, so count() falls by one each pass and the
    // loop ends.
    while (stack->count() > 0)
        delete stack->widget(stack->count() - 1);
}

void CompanyWindow::breakTable(const char *table, bool broken)
{
    const QString name = QString::fromLatin1(table);
    const QString hidden = name + QStringLiteral("_hidden");
    db().runSync([&](sql::Executor &ex) {
        // With "parties", true renames parties to parties_hidden and false renames it back, so
        // calls for one table must alternate, starting with true.
        ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(broken ? name : hidden, broken ? hidden : name)
                       .toStdString());
    });
}

void CompanyWindow::signIn(const QString &role)
{
    user.role = role;
    user.active = true;
    scope->currentUser().set(user);
}

} // namespace testsupport
