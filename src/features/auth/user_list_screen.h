#pragma once

#include "data/sql/watch_hub.h"
#include "data/tables/users_table.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace auth {
class AuthService;
}

// "Users & Access": every login of the company with its role, state and last sign-in, kept current by
// watching the users table. Rows and "Add User" open the user form through `openForm`; the list is shown
// only while the signed-in user may manage users.
class UserListScreen : public QWidget
{
    Q_OBJECT
public:
    using OpenForm = std::function<void(const std::optional<AppUser> &user)>;

    UserListScreen(auth::AuthService &auth, OpenForm openForm, std::function<void()> close = {},
                   QWidget *parent = nullptr);
    ~UserListScreen() override;

private:
    void showUsers(const std::vector<AppUser> &users);
    void showFailure(const QString &text);
    void showCurrentPage();
    void rebuildRows();
    QWidget *makeRow(const AppUser &user, bool isSelf);
    bool allowed() const;

    auth::AuthService &m_auth;
    OpenForm m_openForm;
    sql::WatchHandle m_watch;
    std::vector<AppUser> m_users;
    bool m_loaded = false;
    QString m_failure;
    QPushButton *m_addButton = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingPage = nullptr;
    QLabel *m_failurePage = nullptr;
    QLabel *m_deniedPage = nullptr;
    QWidget *m_listPage = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
