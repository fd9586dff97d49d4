#pragma once

#include <QWidget>

#include <functional>

class BusyButton;
class FieldError;
class QLabel;
class QLineEdit;

namespace auth {
class AuthService;
}

// Creates the company's first owner login while the company has none. On success the owner is signed
// in and remembered, and the window moves on by itself. "Back to companies" (or Esc) leaves a company
// that was opened by mistake without creating anyone.
class FirstRunScreen : public QWidget
{
    Q_OBJECT
public:
    FirstRunScreen(auth::AuthService &auth, std::function<void()> backToCompanies, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Redraws the banner's icon in the new theme's colour.
    void changeEvent(QEvent *event) override;

private:
    void _create();
    void showFieldMessage(const QString &message);

    auth::AuthService &m_auth;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    FieldError *m_nameError = nullptr;
    FieldError *m_userIdError = nullptr;
    FieldError *m_passwordError = nullptr;
    FieldError *m_confirmError = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_bannerIcon = nullptr;
    BusyButton *m_create = nullptr;
    std::function<void()> m_backToCompanies;
};
