#pragma once

#include <QWidget>

class BusyButton;
class QLabel;
class QLineEdit;

namespace auth {
class AuthService;
}

// Creates the company's first owner login while the company has none. On success the owner is signed
// in and remembered, and the window moves on by itself.
class FirstRunScreen : public QWidget
{
public:
    explicit FirstRunScreen(auth::AuthService &auth, QWidget *parent = nullptr);

private:
    void _create();

    auth::AuthService &m_auth;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_create = nullptr;
};
