#include "features/auth/login_screen.h"

#include "core/auth/auth_service.h"
#include "features/auth/auth_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString _failureMessage(auth::LoginFailure failure)
{
    switch (failure) {
    case auth::LoginFailure::unknownUser:
        return QStringLiteral("No account with that user ID");
    case auth::LoginFailure::wrongPassword:
        return QStringLiteral("Wrong password");
    case auth::LoginFailure::disabled:
        break;
    }
    return QStringLiteral("This account has been disabled. Ask the owner to re-enable it.");
}

} // namespace

LoginScreen::LoginScreen(auth::AuthService &auth, std::function<void()> openPasswordReset, QWidget *parent)
    : QWidget(parent), m_auth(auth)
{
    setObjectName(QStringLiteral("loginScreen"));
    m_heading = new QLabel(QStringLiteral("Varnelo"), this);
    m_heading->setObjectName(QStringLiteral("headingLabel"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);

    m_userId = authui::makeField(this, QStringLiteral("userIdField"), QStringLiteral("User ID"));
    m_password = authui::makeField(this, QStringLiteral("passwordField"), QStringLiteral("Password"), true);
    auto *reveal = authui::addRevealButton(m_password);
    m_error = authui::makeErrorLabel(this);
    m_keepSignedIn = new QCheckBox(QStringLiteral("Keep me signed in\nOn this device, for 30 days"), this);
    m_keepSignedIn->setObjectName(QStringLiteral("keepSignedInCheck"));
    m_keepSignedIn->setChecked(true);
    m_signIn = new QPushButton(QStringLiteral("Sign In"), this);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);
    auto *forgot = new QPushButton(QStringLiteral("Forgotten your password?"), this);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(reveal);
    auto *column = new QVBoxLayout;
    column->addWidget(m_heading);
    column->addSpacing(16);
    column->addWidget(m_userId);
    column->addLayout(passwordRow);
    column->addWidget(m_error);
    column->addWidget(m_keepSignedIn);
    column->addWidget(m_signIn);
    column->addWidget(forgot);
    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    auto *centre = new QVBoxLayout;
    centre->addStretch();
    centre->addLayout(column);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();

    connect(m_userId, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { _signIn(); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { _signIn(); });
    connect(forgot, &QPushButton::clicked, this, [open = std::move(openPasswordReset)] {
        if (open)
            open();
    });
    m_userId->setFocus();
}

void LoginScreen::setBusinessName(const std::optional<QString> &name)
{
    m_heading->setText(name ? *name : QStringLiteral("Varnelo"));
}

void LoginScreen::setBusy(bool busy)
{
    m_signIn->setEnabled(!busy);
    m_signIn->setText(busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign In"));
}

void LoginScreen::_signIn()
{
    setBusy(true);
    authui::showError(m_error, {});
    m_auth.signIn(m_userId->text(), m_password->text(), m_keepSignedIn->isChecked())
        .then(this, [this](QFuture<auth::LoginResult> done) {
            setBusy(false);
            if (const auto error = authui::failureOf(done)) {
                authui::showError(m_error, QStringLiteral("Could not sign in: ") + authui::failureText(error));
                return;
            }
            const auth::LoginResult result = done.result();
            if (result.failure)
                authui::showError(m_error, _failureMessage(*result.failure));
        });
}
