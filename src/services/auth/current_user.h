#pragma once

#include "core/auth/records.h"
#include "core/auth/user_role.h"

#include <QObject>

#include <optional>

namespace auth {

// The user signed in to this window's company, or nobody; one per opened company. Screens read it and
// watch changed() to show or enable guarded controls; only the authentication service sets it.
class CurrentUser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<AppUser> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    // The signed-in user's role; the role with fewest rights when nobody is signed in.
    UserRole role() const { return m_user ? roleFromName(m_user->role) : UserRole::viewer; }
    bool can(Permission right) const { return RolePermissions::can(role(), right); }

    void set(std::optional<AppUser> user);

signals:
    void changed();

private:
    std::optional<AppUser> m_user;
};

} // namespace auth
