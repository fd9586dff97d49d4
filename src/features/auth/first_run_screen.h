#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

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
    void setBusy(bool busy);

    auth::AuthService &m_auth;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_create = nullptr;
};
