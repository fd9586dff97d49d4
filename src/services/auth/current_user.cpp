/*
 * Replaces the signed-in user and signals only real changes.
 */
#include "services/auth/current_user.h"

namespace auth {

void CurrentUser::set(std::optional<AppUser> user)
{
    if (user == m_user)
        return;
    m_user = std::move(user);
    // Emitted after the assignment, so slots read the new user.
    emit changed();
}

} // namespace auth
