#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/user_form_screen.h"
#include "features/auth/user_list_screen.h"

using pages::PageCloser;

QWidget *buildPage(const route::ChangePassword &, Navigator &nav)
{
    return pages::closingPage<ChangePasswordScreen>(nav, nav.scope());
}

// The list of users; a user's form (or a new one's) is put on top directly.
QWidget *buildPage(const route::Users &, Navigator &nav)
{
    PageCloser closer;
    const auto openForm = [&nav](const std::optional<AppUser> &user) {
        PageCloser formCloser;
        nav.push(formCloser.bind(new UserFormScreen(nav.scope(), user, formCloser.action(nav))));
    };
    return closer.bind(new UserListScreen(nav.scope(), openForm, closer.action(nav)));
}
