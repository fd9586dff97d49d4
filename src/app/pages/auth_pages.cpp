/*
 * Builds the password page, the user list and the user form; the list opens the form with one user
 * or with none.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/user_form_screen.h"
#include "features/auth/user_list_screen.h"

QWidget *buildPage(const route::ChangePassword &, Navigator &nav)
{
    return pages::closingPage<ChangePasswordScreen>(nav, nav.scope());
}

QWidget *buildPage(const route::Users &, Navigator &nav)
{
    const auto openForm = [&nav](const std::optional<AppUser> &user) {
        // The route carries a shared copy of the user. Null stands for no user, and the form's
        // builder turns it back into nullopt.
        nav.open(route::UserForm{user ? std::make_shared<const AppUser>(*user) : nullptr});
    };
    return pages::closingPage<UserListScreen>(nav, nav.scope(), openForm);
}

QWidget *buildPage(const route::UserForm &page, Navigator &nav)
{
    return pages::closingPage<UserFormScreen>(nav, nav.scope(),
                                              page.user ? std::optional<AppUser>(*page.user) : std::nullopt);
}
