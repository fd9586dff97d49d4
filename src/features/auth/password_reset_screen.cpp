/*
 * Walks a locked-out user through three pages in a stacked widget: asking for a code, entering the
 * key that answers it, and choosing a new password. Each move forward happens in the continuation
 * of a database call, so a failed call leaves the user on the same page with a message. The code,
 * the accounts offered and the chosen account are kept in the shared parts, where a later step
 * picks up what an earlier one stored. The last step chains three calls in a fixed order: change
 * the password, complete the reset, sign in.
 */
#include "features/auth/password_reset_screen.h"
#include "features/common/screen_parts.h"

#include "core/auth/password.h"
#include "core/theme/app_theme.h"
#include "data/database/auth/auth_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/centred_column.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/scroll_follow.h"
#include "features/common/when_done.h"
#include "services/auth/auth_service.h"

#include <QScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A step of the reset: its page and the column its parts stand in.
struct StepPage
{
    // Created without a parent; the constructor's addWidget() call hands it to the stack, which
    // then owns it.
    QWidget *page;
    QVBoxLayout *column;
};

StepPage _stepPage(const QString &objectName)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return {page, column};
}

// The line under a step's fields that says what is wrong with them.
QLabel *_addErrorLine(const StepPage &step, const QString &objectName)
{
    // Parented to the page, so it is deleted together with its step.
    QLabel *error = authui::makeErrorLabel(step.page);
    error->setObjectName(objectName);
    step.column->addWidget(error);
    step.column->addSpacing(8);
    return error;
}

// The step's action, at the foot of its column.
BusyButton *_addActionButton(const StepPage &step, const QString &text, const QString &busyText,
                             const QString &objectName)
{
    auto *button = new BusyButton(text, busyText, step.page);
    button->setObjectName(objectName);
    button->setProperty("filled", true);
    step.column->addWidget(button);
    // The stretch takes up the space left below the button, so this has to be the last thing added
    // to a step. Anything added later would land at the bottom of the page.
    step.column->addStretch();
    return button;
}

void _setDemiBold(QLabel *label)
{
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
}

QLabel *_paragraph(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Shows the text literally; by default QLabel would guess whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QWidget *_staffCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setProperty("card", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // The icon keeps its own width at the top, while the texts get stretch 1 and wrap in the
    // remaining space.
    row->addWidget(makeGlyphLabel(Glyph::info, parent->palette().color(QPalette::Highlight), 22, card), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Staff accounts are easier"), card);
    _setDemiBold(title);
    texts->addWidget(title);
    texts->addWidget(authui::makeSecondaryLabel(
        QStringLiteral("If you are not the owner, just ask the owner to set a new password for you in Users & Access."),
        card));
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// State shared by the steps. The widget pointers are filled while the constructor builds the
// pages, the account data only once a key has been accepted.
struct PasswordResetScreen::Parts
{
    auth::AuthService &auth;
    auth::ResetConfig config;
    // Written only by goTo(), which keeps it equal to the page on show.
    Step step = Step::intro;
    // Empty until a request has been recorded. The typed key is later checked against this value,
    // not against one read back from the database.
    QString code{};
    std::vector<AppUser> candidates{};
    // Set from the first candidate when the key is accepted and replaced by choose(). It is a
    // copy, so it does not depend on the candidates vector staying in place.
    std::optional<AppUser> chosen{};
    QStackedWidget *steps{};
    // Stays null when there is no reset secret, because the intro page then ends without a button.
    BusyButton *requestButton{};
    QLabel *codeLabel{};
    QLineEdit *keyField{};
    QLabel *keyError{};
    BusyButton *verifyButton{};
    QVBoxLayout *candidateBox{};
    QLineEdit *newPassword{};
    QLineEdit *confirm{};
    QLabel *passwordError{};
    BusyButton *setButton{};
};

// The callback is copied into the base class rather than moved, since the same argument list also
// tests it with bool(close) and the order in which arguments are evaluated is not fixed.
PasswordResetScreen::PasswordResetScreen(auth::AuthService &auth, auth::ResetConfig config, std::function<void()> close,
                                         QWidget *parent)
    : Page(QStringLiteral("Reset Owner Password"), close, parent, bool(close)),
      m(new Parts{.auth = auth, .config = std::move(config)})
{
    setObjectName(QStringLiteral("passwordResetScreen"));
    const CentredColumn centred = centredContent(this, {520, 0, QMargins(24, 20, 24, 24)});
    followFocus(centred.scroll);
    m->steps = new QStackedWidget(centred.column);
    // The pages must be added in the order of the Step enum, because goTo() uses the enum value as
    // the index: intro is 0, awaitingKey 1 and setPassword 2.
    m->steps->addWidget(_introStep());
    m->steps->addWidget(_keyStep());
    m->steps->addWidget(_passwordStep());
    centred.body->addWidget(m->steps);
    setContent(centred.scroll);
    showContent();
    // Comes after the three pages are built, as goTo() needs the stack to be filled.
    goTo(Step::intro);
}

PasswordResetScreen::~PasswordResetScreen()
{
    // Deletes the child widgets while m is still there for their lambdas; m itself is destroyed
    // right after this body.
    deleteChildrenFirst(this);
}

void PasswordResetScreen::goTo(Step step)
{
    m->step = step;
    // The page is switched before the focus is set, so the focus goes to a field that is already
    // on show.
    m->steps->setCurrentIndex(static_cast<int>(step));
    if (step == Step::awaitingKey)
        m->keyField->setFocus();
    else if (step == Step::setPassword)
        m->newPassword->setFocus();
}

QWidget *PasswordResetScreen::_introStep()
{
    const StepPage step = _stepPage(QStringLiteral("introStep"));
    const auto &[page, column] = step;
    column->addWidget(makeGlyphLabel(Glyph::lockReset, palette().color(QPalette::Highlight), 56, page), 0,
                      Qt::AlignHCenter);
    auto *heading = authui::makeHeading(QStringLiteral("Locked out of the owner account?"), page);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(4);
    column->addWidget(_paragraph(
        QStringLiteral("This app keeps everything on your own computer, so there is no password reset by email."),
        page));
    // Without a secret the page ends here. The button made further down is the only way to
    // _requestCode(), so the screen then stays on the intro step.
    if (!m->config.secret) {
        auto *unavailable = _paragraph(QStringLiteral("Password reset is not set up on this computer."), page);
        unavailable->setObjectName(QStringLiteral("resetUnavailableLabel"));
        _setDemiBold(unavailable);
        column->addWidget(unavailable);
        column->addSpacing(8);
        column->addWidget(_staffCard(page));
        column->addStretch();
        return page;
    }
    column->addWidget(_paragraph(QStringLiteral("Instead, click below to get a Reset Code. Send that code to us on "
                                                "WhatsApp and we will send back a Reset Key that lets you choose a "
                                                "new password on this computer."),
                                 page));
    column->addSpacing(8);
    column->addWidget(_staffCard(page));
    column->addSpacing(12);
    m->requestButton = _addActionButton(step, QStringLiteral("Get my Reset Code"), QStringLiteral("Please wait…"),
                                        QStringLiteral("requestCodeButton"));
    connect(m->requestButton, &QPushButton::clicked, this, [this] { _requestCode(); });
    return page;
}

QWidget *PasswordResetScreen::_keyStep()
{
    const StepPage step = _stepPage(QStringLiteral("keyStep"));
    const auto &[page, column] = step;
    column->addWidget(authui::makeHeading(QStringLiteral("Send us this Reset Code"), page));

    auto *card = new QFrame(page);
    card->setProperty("card", true);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(18, 14, 10, 14);
    // Blank for now; _requestCode() fills it just before this step is shown.
    m->codeLabel = new QLabel(card);
    m->codeLabel->setObjectName(QStringLiteral("resetCodeLabel"));
    m->codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont codeFont = m->codeLabel->font();
    // Relative to the inherited size, so 10 pt becomes 18 pt. The absolute letter spacing adds 3
    // pixels between characters whatever the size.
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.8);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    m->codeLabel->setFont(codeFont);
    auto *copy = new QToolButton(card);
    copy->setObjectName(QStringLiteral("copyCodeButton"));
    copy->setToolTip(QStringLiteral("Copy"));
    copy->setIcon(glyphIcon(Glyph::copy, palette().color(QPalette::Highlight)));
    copy->setIconSize(QSize(22, 22));
    cardRow->addWidget(m->codeLabel, 1);
    cardRow->addWidget(copy);
    column->addWidget(card);
    connect(copy, &QToolButton::clicked, this, [this] { copyCode(); });
    column->addWidget(authui::makeSecondaryLabel(
        QStringLiteral("This code works for 48 hours. Asking for a new code cancels the old one."), page));

    m->keyField = authui::makeField(page, QStringLiteral("resetKeyField"), QStringLiteral("RST-XXXX-XXXX-XXXX"));
    authui::addLabelledField(column, QStringLiteral("Reset key"), m->keyField);
    m->keyError = _addErrorLine(step, QStringLiteral("keyErrorLabel"));
    m->verifyButton = _addActionButton(step, QStringLiteral("Verify Key"), QStringLiteral("Checking…"),
                                       QStringLiteral("verifyKeyButton"));
    // Return reaches _verifyKey() without passing through the button, which is why that method
    // tests the busy state itself.
    connect(m->keyField, &QLineEdit::returnPressed, this, [this] { _verifyKey(); });
    connect(m->verifyButton, &QPushButton::clicked, this, [this] { _verifyKey(); });
    return page;
}

QWidget *PasswordResetScreen::_passwordStep()
{
    const StepPage step = _stepPage(QStringLiteral("passwordStep"));
    const auto &[page, column] = step;
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    headingRow->addWidget(makeGlyphLabel(Glyph::checkCircle, currentColorScheme().success, 28, page));
    headingRow->addWidget(authui::makeHeading(QStringLiteral("Key accepted"), page), 1);
    column->addLayout(headingRow);
    // Left empty while the page is built, since the accounts are not known before a key is
    // accepted. showCandidates() fills it, and its place in the column keeps the accounts above
    // the password fields.
    m->candidateBox = new QVBoxLayout;
    m->candidateBox->setSpacing(8);
    column->addLayout(m->candidateBox);

    m->newPassword = authui::makeField(page, QStringLiteral("newPasswordField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("New password"), m->newPassword);
    m->confirm = authui::makeField(page, QStringLiteral("confirmField"), {}, true);
    authui::addLabelledField(column, QStringLiteral("Confirm new password"), m->confirm);
    m->passwordError = _addErrorLine(step, QStringLiteral("passwordErrorLabel"));
    // The doubled ampersand shows as a single one; a lone ampersand would be taken as a keyboard
    // shortcut marker.
    m->setButton = _addActionButton(step, QStringLiteral("Set Password && Sign In"), QStringLiteral("Signing in…"),
                                    QStringLiteral("setPasswordButton"));
    connect(m->confirm, &QLineEdit::returnPressed, this, [this] { _setPassword(); });
    connect(m->setButton, &QPushButton::clicked, this, [this] { _setPassword(); });
    return page;
}

// Fills the box above the password fields from m->candidates and marks the card that matches
// m->chosen, so both must be set before the call, as keyChecked() does.
void PasswordResetScreen::showCandidates()
{
    clearLayoutItems(m->candidateBox, WidgetDeletion::later);
    QWidget *page = m->newPassword->parentWidget();
    // A single account needs no choice: keyChecked() has already chosen it, and the label only
    // names it.
    if (m->candidates.size() == 1) {
        auto *target = new QLabel(QStringLiteral("Setting a new password for \"") + m->candidates.front().username +
                                      QStringLiteral("\"."),
                                  page);
        target->setObjectName(QStringLiteral("resetTargetLabel"));
        target->setWordWrap(true);
        m->candidateBox->addWidget(target);
        return;
    }
    auto *heading = new QLabel(QStringLiteral("Which account?"), page);
    _setDemiBold(heading);
    m->candidateBox->addWidget(heading);
    for (const AppUser &user : m->candidates) {
        // The object name is built from the username, and choose() finds the card again by the
        // same prefix and name. Change both places together.
        auto *card = new authui::ChoiceCard(QStringLiteral("accountCard_") + user.username, user.displayName,
                                            user.username, page);
        card->setChosen(m->chosen && m->chosen->id == user.id);
        m->candidateBox->addWidget(card);
        // Connected after the initial mark is set, so that building the list does not call
        // choose(). The user is captured by value because the loop variable refers into
        // m->candidates. Switching a radio off also emits toggled, which is ignored here.
        connect(card->radio(), &QRadioButton::toggled, this, [this, user](bool on) {
            if (on)
                choose(user);
        });
    }
}

void PasswordResetScreen::choose(const AppUser &user)
{
    m->chosen = user;
    // Goes over every item so that the new card is marked and the others are unmarked. The box
    // also holds the "Which account?" heading, which the cast turns into null and skips.
    for (int i = 0; i < m->candidateBox->count(); ++i) {
        if (auto *card = dynamic_cast<authui::ChoiceCard *>(m->candidateBox->itemAt(i)->widget()))
            card->setChosen(card->objectName() == QStringLiteral("accountCard_") + user.username);
    }
}

void PasswordResetScreen::copyCode()
{
    // Takes the stored code rather than the label's text, so the clipboard does not depend on how
    // the code is displayed.
    QApplication::clipboard()->setText(m->code);
    showMessage(this, QStringLiteral("Reset code copied"));
}

void PasswordResetScreen::_requestCode()
{
    // The secret is tested first because requestButton is null without one.
    if (!m->config.secret || m->requestButton->isBusy())
        return;
    m->requestButton->setBusy(true);
    // The same nonce goes into the database record and into the code. The code is shown only after
    // the record is saved, since keyChecked() later needs the time of the request.
    const QString nonce = auth::generateResetNonce();
    onResult(
        auth::recordResetRequest(m->auth.database(), nonce, m->auth.now()), this,
        [this, nonce] {
            m->requestButton->setBusy(false);
            m->code = auth::resetCode(m->config.installationId, nonce);
            m->codeLabel->setText(m->code);
            goTo(Step::awaitingKey);
        },
        [this](std::exception_ptr error) {
            // The step does not change on failure, so the user can press the button again, which
            // draws a new nonce.
            m->requestButton->setBusy(false);
            showMessage(this, errorText(FailedAction::save, error));
        });
}

void PasswordResetScreen::_verifyKey()
{
    if (m->verifyButton->isBusy())
        return;
    m->verifyButton->setBusy(true);
    authui::showError(m->keyError, {});
    // Only the stored request and the accounts are read here. The key field itself is read in
    // keyChecked(), when the answer arrives.
    onResult(
        auth::readResetState(m->auth.database()), this, [this](const auth::ResetState &read) { keyChecked(read); },
        [this](std::exception_ptr error) {
            m->verifyButton->setBusy(false);
            authui::showError(m->keyError, errorText(FailedAction::checkKey, error));
        });
}

// Decides on the typed key in three stages: the request must exist and be fresh, the key must fit
// the code, and there must be an account to reset. The first stage that fails gives the message
// and leaves the user on the key step, so an expired code is reported even when the key is also
// wrong.
void PasswordResetScreen::keyChecked(const auth::ResetState &read)
{
    m->verifyButton->setBusy(false);
    if (!read.requestedAt || !auth::isResetCodeFresh(*read.requestedAt, m->auth.now())) {
        authui::showError(m->keyError, QStringLiteral("This reset code has expired — get a new one"));
        return;
    }
    // Testing the optional first guards the dereference that follows it.
    if (!m->config.secret || !auth::isValidResetKey(*m->config.secret, m->code, m->keyField->text())) {
        authui::showError(m->keyError, QStringLiteral("Invalid key — check and try again"));
        return;
    }
    if (read.candidates.empty()) {
        authui::showError(m->keyError, QStringLiteral("No account found on this device"));
        return;
    }
    m->candidates = read.candidates;
    // front() needs a non-empty list, which the check above ensures. The first account is
    // therefore preselected even when there are several.
    m->chosen = m->candidates.front();
    // Called before the step changes, so the page appears with its accounts already in place.
    showCandidates();
    goTo(Step::setPassword);
}

void PasswordResetScreen::_setPassword()
{
    if (!m->chosen || m->setButton->isBusy())
        return;
    const QString password = m->newPassword->text();
    // The comparison comes before the password rules: "abc" and "abd" give the mismatch message,
    // whatever the rules say about their length.
    if (password != m->confirm->text()) {
        authui::showError(m->passwordError, QStringLiteral("Passwords do not match"));
        return;
    }
    if (const auto message = auth::validatePassword(password)) {
        authui::showError(m->passwordError, *message);
        return;
    }
    m->setButton->setBusy(true);
    authui::showError(m->passwordError, {});
    // The account and the password are copied into the whole chain, so picking another card or
    // typing while the calls run cannot mix two accounts or passwords.
    const AppUser chosen = *m->chosen;
    const auto failed = [this](std::exception_ptr error) { failSetPassword(errorText(FailedAction::save, error)); };
    // A refusal arrives as a message in a normal result, while an exception goes to the failed
    // handler. Only a result without a message leads on to completing the reset.
    onResult(
        m->auth.changePassword(QString(), password, chosen, false), this,
        [this, chosen, password](const auth::AuthMessage &message) {
            if (message)
                failSetPassword(*message);
            else
                completeAndSignIn(chosen, password);
        },
        failed);
}

// Second half of _setPassword(), run once the password has been changed. It records the completed
// reset and then signs in with the new password. Nothing here undoes an earlier call when a later
// one fails; pressing the button again starts over with the password change.
void PasswordResetScreen::completeAndSignIn(const AppUser &chosen, const QString &password)
{
    // Books without any owner get one: the login whose password the reset sets.
    const bool anyOwner = std::any_of(m->candidates.begin(), m->candidates.end(), [](const AppUser &user) {
        return auth::roleFromName(user.role) == auth::UserRole::owner;
    });
    // With two candidates of which neither is an owner, the chosen one becomes owner. If either is
    // an owner already, no role is changed, even when the other one was chosen.
    const bool makeOwner = !anyOwner && auth::roleFromName(chosen.role) != auth::UserRole::owner;
    onResult(
        auth::completeReset(m->auth.database(), chosen.id, makeOwner), this,
        [this, chosen, password] {
            // Nested in the success handler, so signing in waits until the reset is completed. The
            // last argument is the one LoginScreen fills from its check box, so this login is kept
            // on the device.
            onResult(
                m->auth.signIn(chosen.username, password, true), this,
                [this](const auth::LoginResult &result) {
                    if (result.failure)
                        return failSetPassword(authui::loginFailureText(*result.failure));
                    // The button is released before finish(), which stays last because the screen
                    // may be closed by it.
                    m->setButton->setBusy(false);
                    finish();
                },
                [this](std::exception_ptr error) { failSetPassword(errorText(FailedAction::signIn, error)); });
        },
        [this](std::exception_ptr error) { failSetPassword(errorText(FailedAction::save, error)); });
}

// Shared ending for failures once the calls have started: it frees the button for another try and
// shows the reason. The checks in _setPassword() show their messages directly, as the button is
// not busy yet at that point.
void PasswordResetScreen::failSetPassword(const QString &text)
{
    m->setButton->setBusy(false);
    authui::showError(m->passwordError, text);
}

PasswordResetScreen::Step PasswordResetScreen::step() const { return m->step; }
