#include "features/auth/login_screen.h"

#include "features/auth/auth_widgets.h"
#include "features/auth/password_reset_screen.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "services/auth/auth_service.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

LoginScreen::LoginScreen(auth::AuthService &auth, ResetConfigLoader loadResetConfig, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_loadResetConfig(std::move(loadResetConfig))
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);
    m_signInPage = new QWidget(m_pages);
    m_pages->addWidget(m_signInPage);
    QWidget *page = m_signInPage;

    m_heading = new QLabel(QStringLiteral("Varnelo"), page);
    m_heading->setObjectName(QStringLiteral("headingLabel"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);

    m_userId = authui::makeField(page, QStringLiteral("userIdField"), QStringLiteral("User ID"));
    m_password = authui::makeField(page, QStringLiteral("passwordField"), QStringLiteral("Password"), true);
    auto *reveal = authui::addRevealButton(m_password);
    m_error = authui::makeErrorLabel(page);
    m_keepSignedIn = new QCheckBox(QStringLiteral("Keep me signed in\nOn this device, for 30 days"), page);
    m_keepSignedIn->setObjectName(QStringLiteral("keepSignedInCheck"));
    m_keepSignedIn->setChecked(true);
    m_signIn = new BusyButton(QStringLiteral("Sign In"), QStringLiteral("Signing in…"), page);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setProperty("filled", true);
    m_signIn->setDefault(true);
    auto *forgot = new QPushButton(QStringLiteral("Forgotten your password?"), page);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);
    forgot->setProperty("flat", true);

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
    auto *outer = new QHBoxLayout(page);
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
    connect(forgot, &QPushButton::clicked, this, [this] { openPasswordReset(); });
    m_userId->setFocus();
}

void LoginScreen::setBusinessName(const std::optional<QString> &name)
{
    m_heading->setText(name ? *name : QStringLiteral("Varnelo"));
}

void LoginScreen::openPasswordReset()
{
    if (m_resetPage)
        return;
    auth::ResetConfig config = m_loadResetConfig ? m_loadResetConfig() : auth::ResetConfig{};
    m_resetPage = new PasswordResetScreen(
        m_auth, std::move(config), [this] { closePasswordReset(); }, m_pages);
    m_pages->addWidget(m_resetPage);
    m_pages->setCurrentWidget(m_resetPage);
}

void LoginScreen::closePasswordReset()
{
    if (!m_resetPage)
        return;
    // The reset page may be closing from inside one of its own continuations.
    m_pages->removeWidget(m_resetPage);
    m_resetPage->deleteLater();
    m_resetPage = nullptr;
    m_pages->setCurrentWidget(m_signInPage);
}

void LoginScreen::_signIn()
{
    m_signIn->setBusy(true);
    authui::showError(m_error, {});
    m_auth.signIn(m_userId->text(), m_password->text(), m_keepSignedIn->isChecked())
        .then(this, [this](QFuture<auth::LoginResult> done) {
            m_signIn->setBusy(false);
            if (const auto error = authui::failureOf(done)) {
                authui::showError(m_error, errorText(FailedAction::signIn, error));
                return;
            }
            const auth::LoginResult result = done.result();
            if (result.failure)
                authui::showError(m_error, authui::loginFailureText(*result.failure));
        });
}
