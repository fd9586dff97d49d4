#include "features/auth/first_run_screen.h"

#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "services/auth/auth_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *_help(const QString &text, QWidget *parent)
{
    return authui::makeSecondaryLabel(text, parent);
}

} // namespace

FirstRunScreen::FirstRunScreen(auth::AuthService &auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    setObjectName(QStringLiteral("firstRunScreen"));
    auto *heading = new QLabel(QStringLiteral("Set up your owner login"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *lead =
        new QLabel(QStringLiteral("This account has full access. You can add staff logins later from Settings."), this);
    lead->setWordWrap(true);

    m_name = authui::makeField(this, QStringLiteral("nameField"), QStringLiteral("Your name"));
    m_userId = authui::makeField(this, QStringLiteral("userIdField"), QStringLiteral("User ID"));
    m_password = authui::makeField(this, QStringLiteral("passwordField"), QStringLiteral("Password"), true);
    m_confirm = authui::makeField(this, QStringLiteral("confirmField"), QStringLiteral("Confirm password"), true);
    auto *reveal = authui::addRevealButton(m_password, {m_confirm});
    m_error = authui::makeErrorLabel(this);

    auto *card = new QFrame(this);
    card->setProperty("card", true);
    auto *cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(authui::makeIconLabel(authui::AuthGlyph::warning, QColor(0xb2, 0x6a, 0x00), 22, card), 0,
                          Qt::AlignTop);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    auto *cardTitle = new QLabel(QStringLiteral("Write this password down"), card);
    cardTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *cardText = new QLabel(QStringLiteral("The app works fully offline, so there is no \"forgot password\" email. "
                                               "Keep it somewhere safe."),
                                card);
    cardText->setWordWrap(true);
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(cardText);
    cardLayout->addLayout(cardTexts, 1);

    m_create = new BusyButton(QStringLiteral("Create Owner Account"), QStringLiteral("Creating…"), this);
    m_create->setObjectName(QStringLiteral("createOwnerButton"));
    m_create->setProperty("filled", true);
    m_create->setDefault(true);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(reveal);
    auto *columnHost = new QWidget(this);
    columnHost->setFixedWidth(420);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading);
    column->addWidget(lead);
    column->addSpacing(12);
    column->addWidget(m_name);
    column->addWidget(_help(QStringLiteral("Shown in the app, e.g. Kavrun"), this));
    column->addWidget(m_userId);
    column->addWidget(_help(QStringLiteral("Letters and numbers, no spaces"), this));
    column->addLayout(passwordRow);
    column->addWidget(m_confirm);
    column->addWidget(m_error);
    column->addWidget(card);
    column->addWidget(m_create);
    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    auto *centre = new QVBoxLayout;
    centre->addStretch();
    centre->addWidget(columnHost);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();

    connect(m_confirm, &QLineEdit::returnPressed, this, [this] { _create(); });
    connect(m_create, &QPushButton::clicked, this, [this] { _create(); });
}

void FirstRunScreen::_create()
{
    if (m_password->text() != m_confirm->text()) {
        authui::showError(m_error, QStringLiteral("Passwords do not match"));
        return;
    }
    m_create->setBusy(true);
    authui::showError(m_error, {});
    m_auth.createFirstOwner(m_name->text(), m_password->text(), m_userId->text())
        .then(this, [this](QFuture<auth::AuthMessage> done) {
            m_create->setBusy(false);
            if (const auto error = authui::failureOf(done)) {
                authui::showError(m_error, QStringLiteral("Could not save: ") + authui::failureText(error));
                return;
            }
            authui::showError(m_error, done.result().value_or(QString()));
        });
}
