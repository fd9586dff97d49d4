/*
 * Shows a sign-in form and, on demand, a password reset page, both held in one stacked widget.
 * Return in the password field or a click on the button sends the typed values to the auth
 * service, and the answer arrives later in a continuation that frees the button and puts a failure
 * under the fields. The form page lives as long as the screen, while the reset page is built when
 * opened and discarded when closed.
 */
#include "features/auth/login_screen.h"
#include "features/common/screen_parts.h"

#include "features/auth/auth_widgets.h"
#include "features/auth/password_reset_screen.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/when_done.h"
#include "services/auth/auth_service.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

struct LoginScreen::Parts
{
    // Held by reference and handed on to the reset page, so the service must outlive both screens.
    auth::AuthService &auth;
    // May be empty, in which case openPasswordReset() falls back to a default ResetConfig.
    ResetConfigLoader loadResetConfig;
    QStackedWidget *pages{};
    QWidget *signInPage{};
    // Null while no reset page is open. Opening and closing both test it, so it has to be cleared
    // whenever the page goes.
    QWidget *resetPage{};
    QLabel *heading{};
    QLineEdit *userId{};
    QLineEdit *password{};
    QCheckBox *keepSignedIn{};
    QLabel *error{};
    BusyButton *signIn{};
};

LoginScreen::LoginScreen(auth::AuthService &auth, ResetConfigLoader loadResetConfig, QWidget *parent)
    : QWidget(parent), m(new Parts{.auth = auth, .loadResetConfig = std::move(loadResetConfig)})
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m->pages = new QStackedWidget(this);
    root->addWidget(m->pages);
    m->signInPage = new QWidget(m->pages);
    m->pages->addWidget(m->signInPage);
    QWidget *page = m->signInPage;

    m->heading = new QLabel(QStringLiteral("Varnelo"), page);
    m->heading->setObjectName(QStringLiteral("headingLabel"));
    m->heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = m->heading->font();
    // Scales from the inherited font, so a 10 pt base gives a 16 pt heading.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    m->heading->setFont(headingFont);

    m->userId = authui::makeField(page, QStringLiteral("userIdField"), QStringLiteral("User ID"));
    m->password = authui::makeField(page, QStringLiteral("passwordField"), QStringLiteral("Password"), true);
    QHBoxLayout *passwordRow = authui::withRevealButton(m->password);
    m->error = authui::makeErrorLabel(page);
    m->keepSignedIn = new QCheckBox(QStringLiteral("Keep me signed in\nOn this device, for 30 days"), page);
    m->keepSignedIn->setObjectName(QStringLiteral("keepSignedInCheck"));
    m->keepSignedIn->setChecked(true);
    m->signIn = new BusyButton(QStringLiteral("Sign In"), QStringLiteral("Signing in…"), page);
    m->signIn->setObjectName(QStringLiteral("signInButton"));
    m->signIn->setProperty("filled", true);
    m->signIn->setDefault(true);
    auto *forgot = new QPushButton(QStringLiteral("Forgotten your password?"), page);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);
    forgot->setProperty("flat", true);

    auto *column = new QVBoxLayout;
    column->addWidget(m->heading);
    column->addSpacing(16);
    column->addWidget(m->userId);
    column->addLayout(passwordRow);
    column->addWidget(m->error);
    column->addWidget(m->keepSignedIn);
    column->addWidget(m->signIn);
    column->addWidget(forgot);
    auto *outer = new QHBoxLayout(page);
    // Equal stretches on both sides, here and in the vertical layout below, keep the column in the
    // middle at any window size.
    outer->addStretch();
    auto *centre = new QVBoxLayout;
    centre->addStretch();
    centre->addLayout(column);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();

    connect(m->userId, &QLineEdit::returnPressed, this, [this] { m->password->setFocus(); });
    connect(m->password, &QLineEdit::returnPressed, this, [this] { _signIn(); });
    connect(m->signIn, &QPushButton::clicked, this, [this] { _signIn(); });
    connect(forgot, &QPushButton::clicked, this, [this] { openPasswordReset(); });
    m->userId->setFocus();
}

LoginScreen::~LoginScreen()
{
    // Runs while m still exists. Left to QWidget's own destructor, the children would go only
    // after m, which the connected lambdas use.
    deleteChildrenFirst(this);
}

void LoginScreen::setBusinessName(const std::optional<QString> &name)
{
    // An empty optional brings the fallback heading back.
    m->heading->setText(name ? *name : QStringLiteral("Varnelo"));
}

void LoginScreen::openPasswordReset()
{
    // A second request while the page is open keeps that page and whatever progress it has made.
    if (m->resetPage)
        return;
    auth::ResetConfig config = m->loadResetConfig ? m->loadResetConfig() : auth::ResetConfig{};
    m->resetPage = new PasswordResetScreen(
        m->auth, std::move(config), [this] { closePasswordReset(); }, m->pages);
    m->pages->addWidget(m->resetPage);
    m->pages->setCurrentWidget(m->resetPage);
}

void LoginScreen::closePasswordReset()
{
    if (!m->resetPage)
        return;
    // The reset page may be closing from inside one of its own continuations.
    m->pages->removeWidget(m->resetPage);
    // Removing a page from the stack does not delete it, so the deletion is scheduled separately.
    // Clearing the pointer lets the next opening build a new page with newly loaded settings.
    m->resetPage->deleteLater();
    m->resetPage = nullptr;
    m->pages->setCurrentWidget(m->signInPage);
}

void LoginScreen::_signIn()
{
    m->signIn->setBusy(true);
    authui::showError(m->error, {});
    // The field texts and the check box are read now, so edits made while the attempt runs do not
    // change it.
    whenDone(m->auth.signIn(m->userId->text(), m->password->text(), m->keepSignedIn->isChecked()), this,
             [this](QFuture<auth::LoginResult> done) {
                 m->signIn->setBusy(false);
                 // An exception is dealt with before result() is called, because result() would
                 // throw it again. A refused login is no exception: it arrives as a normal result
                 // with failure set.
                 if (const auto error = failureOf(done)) {
                     authui::showError(m->error, errorText(FailedAction::signIn, error));
                     return;
                 }
                 const auth::LoginResult result = done.result();
                 if (result.failure)
                     authui::showError(m->error, authui::loginFailureText(*result.failure));
             });
}
