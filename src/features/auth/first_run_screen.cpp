/*
 * Shows the form that creates the first owner account and reports what is wrong with the input
 * next to the field concerned. Enter in a field and the button both lead to _create(), which
 * checks what it can itself, then calls the auth service and sorts the answer. Refusals arrive as
 * text and go through showFieldMessage(), while failures arrive as exceptions and are matched by
 * field name. The create button's busy state is shared: it blocks a second attempt and also keeps
 * Escape from leaving while one is running.
 */
#include "features/auth/first_run_screen.h"
#include "features/common/screen_parts.h"

#include "core/auth/records.h"
#include "core/theme/app_theme.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/icons.h"
#include "features/common/when_done.h"
#include "services/auth/auth_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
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

struct FirstRunScreen::Parts
{
    // Held by reference, so the service must outlive the screen.
    auth::AuthService &auth;
    QLineEdit *name{};
    QLineEdit *userId{};
    QLineEdit *password{};
    QLineEdit *confirm{};
    FieldError *nameError{};
    FieldError *userIdError{};
    FieldError *passwordError{};
    FieldError *confirmError{};
    QLabel *error{};
    QLabel *bannerIcon{};
    BusyButton *create{};
    // May be empty; then the back button is hidden and Escape is passed on.
    std::function<void()> backToCompanies;
};

FirstRunScreen::FirstRunScreen(auth::AuthService &auth, std::function<void()> backToCompanies, QWidget *parent)
    : QWidget(parent), m(new Parts{.auth = auth, .backToCompanies = std::move(backToCompanies)})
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

    m->name = authui::makeField(this, QStringLiteral("nameField"), QStringLiteral("Your name"));
    // The field itself stops the typing at the limit, so a name that is too long cannot be
    // entered. The user ID below works the same way.
    m->name->setMaxLength(kUserDisplayNameMaxLength);
    m->userId = authui::makeField(this, QStringLiteral("userIdField"), QStringLiteral("User ID"));
    m->userId->setMaxLength(kUsernameMaxLength);
    m->password = authui::makeField(this, QStringLiteral("passwordField"), QStringLiteral("Password"), true);
    m->confirm = authui::makeField(this, QStringLiteral("confirmField"), QStringLiteral("Confirm password"), true);
    // One button shows and hides both password fields, so they can be compared by eye.
    QHBoxLayout *passwordRow = authui::withRevealButton(m->password, {m->confirm});
    m->error = authui::makeErrorLabel(this);

    auto *card = new QFrame(this);
    card->setProperty("banner", true);
    auto *cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->setSpacing(12);
    m->bannerIcon = makeGlyphLabel(Glyph::warning, currentColorScheme().onBanner, 22, card);
    cardLayout->addWidget(m->bannerIcon, 0, Qt::AlignTop);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    auto *cardTitle = new QLabel(QStringLiteral("Write this password down"), card);
    QFont bold = cardTitle->font();
    bold.setBold(true);
    cardTitle->setFont(bold);
    auto *cardText = new QLabel(QStringLiteral("The app works fully offline, so there is no \"forgot password\" email. "
                                               "Keep it somewhere safe."),
                                card);
    cardText->setWordWrap(true);
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(cardText);
    cardLayout->addLayout(cardTexts, 1);

    m->create = new BusyButton(QStringLiteral("Create Owner Account"), QStringLiteral("Creating…"), this);
    m->create->setObjectName(QStringLiteral("createOwnerButton"));
    m->create->setProperty("filled", true);
    m->create->setDefault(true);

    auto *back = new QPushButton(QStringLiteral("Back to companies"), this);
    back->setObjectName(QStringLiteral("backToCompaniesButton"));
    back->setProperty("flat", true);
    setGlyphIcon(back, Glyph::back, 18);
    back->setAutoDefault(false);
    back->setVisible(bool(m->backToCompanies));

    auto *columnHost = new QWidget(this);
    columnHost->setMaximumWidth(420);
    columnHost->setMinimumWidth(300);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(heading);
    column->addWidget(lead);
    column->addSpacing(12);
    column->addWidget(m->name);
    m->nameError = new FieldError(m->name, column);
    // The 60 here and the 40 in the user ID's help line are written out by hand. They do not
    // follow the length constants used above, so a change to those has to be made here as well.
    column->addWidget(_help(QStringLiteral("Shown in the app, e.g. Kavrun (up to 60 characters)"), this));
    column->addWidget(m->userId);
    m->userIdError = new FieldError(m->userId, column);
    column->addWidget(_help(QStringLiteral("3 to 40 letters, numbers, dots, underscores or dashes; no spaces"), this));
    column->addLayout(passwordRow);
    m->passwordError = new FieldError(m->password, column);
    column->addWidget(_help(QStringLiteral("At least 4 characters"), this));
    column->addWidget(m->confirm);
    m->confirmError = new FieldError(m->confirm, column);
    column->addWidget(m->error);
    column->addWidget(card);
    column->addWidget(m->create);
    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    auto *centre = new QVBoxLayout;
    centre->addStretch();
    centre->addWidget(columnHost);
    centre->addStretch();
    outer->addLayout(centre, 1);
    outer->addStretch();

    for (QLineEdit *field : {m->name, m->userId, m->password, m->confirm})
        connect(field, &QLineEdit::returnPressed, this, [this] { _create(); });
    connect(m->create, &QPushButton::clicked, this, [this] { _create(); });
    connect(back, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test, although the button is hidden in
        // that case.
        if (m->backToCompanies)
            m->backToCompanies();
    });
    // Giving focus to the screen as a whole now lands in the name field.
    setFocusProxy(m->name);
    m->name->setFocus();
}

FirstRunScreen::~FirstRunScreen()
{
    // The children go while m still exists, since the handlers connected to them read it.
    deleteChildrenFirst(this);
}

void FirstRunScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves only when there is somewhere to go back to and no account is being created;
    // otherwise it is treated like any other key.
    if (event->key() == Qt::Key_Escape && m->backToCompanies && !m->create->isBusy()) {
        m->backToCompanies();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FirstRunScreen::changeEvent(QEvent *event)
{
    // The icon's colour is fixed in its pixmap, so it has to be drawn again when the style or
    // palette changes. The null test covers an event that arrives before the constructor has made
    // the icon.
    if (m->bannerIcon && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
        m->bannerIcon->setPixmap(glyphIcon(Glyph::warning, currentColorScheme().onBanner, 22).pixmap(22, 22));
    QWidget::changeEvent(event);
}

// The service words its refusals by field; each goes under the field it is about.
void FirstRunScreen::showFieldMessage(const QString &message)
{
    // Each case that names a field sets both pointers together, and the lines after the switch use
    // them without a test. A new MessageField value needs its own case here, or both would still
    // be null.
    FieldError *target = nullptr;
    QLineEdit *field = nullptr;
    switch (authui::fieldOfMessage(message)) {
    case authui::MessageField::userId:
        target = m->userIdError;
        field = m->userId;
        break;
    case authui::MessageField::password:
        target = m->passwordError;
        field = m->password;
        break;
    case authui::MessageField::name:
        target = m->nameError;
        field = m->name;
        break;
    case authui::MessageField::none:
        // A refusal that fits no field goes to the general label, and the return skips the focus
        // step as there is no field to move to.
        authui::showError(m->error, message);
        return;
    }
    target->show(message);
    field->setFocus();
}

void FirstRunScreen::_create()
{
    // Enter can call this again while a creation is running, so the test is needed here and not
    // just on the button.
    if (m->create->isBusy())
        return;
    // Earlier complaints are removed before the checks, so that what shows afterwards belongs to
    // this attempt alone.
    for (FieldError *error : {m->nameError, m->userIdError, m->passwordError, m->confirmError})
        error->clear();
    authui::showError(m->error, {});
    // A name of spaces only counts as empty, and the trimmed name is what gets sent. The passwords
    // are compared and sent exactly as typed, spaces included.
    if (m->name->text().trimmed().isEmpty()) {
        m->nameError->show(QStringLiteral("Name: required"));
        m->name->setFocus();
        return;
    }
    if (m->password->text() != m->confirm->text()) {
        m->confirmError->show(QStringLiteral("Passwords do not match"));
        m->confirm->setFocus();
        return;
    }
    m->create->setBusy(true);
    // The handler receives the finished future itself, so one place can tell a failure, a refusal
    // and a success apart.
    whenDone(
        m->auth.createFirstOwner(m->name->text().trimmed(), m->password->text(), m->userId->text()), this,
        [this](QFuture<auth::AuthMessage> done) {
            // Done before any branch, because several of them return early and the form must be
            // usable again after each.
            m->create->setBusy(false);
            // Looked at before result(), which would throw the stored exception again.
            if (const auto error = failureOf(done)) {
                // Pairs the record's field names with the captions used in the messages. Only the
                // first message is shown: one about username goes under the user ID, and one about
                // displayName under the name. When no field is named, the general label gets the
                // text.
                const auto fields = fieldMessages(error, {{QStringLiteral("displayName"), QStringLiteral("Name")},
                                                          {QStringLiteral("username"), QStringLiteral("User ID")}});
                if (!fields.isEmpty()) {
                    (fields.first().field == QLatin1String("username") ? m->userIdError : m->nameError)
                        ->show(fields.first().text);
                    return;
                }
                authui::showError(m->error, errorText(FailedAction::save, error));
                return;
            }
            // A set message is a refusal by the service. An empty one means the owner was created,
            // and this method then has nothing more to do.
            if (const auto message = done.result())
                showFieldMessage(*message);
        });
}
