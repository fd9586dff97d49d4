/*
 * Builds the form that adds a login or edits and deletes an existing one, and turns its fields
 * into calls on the authentication service. Whether Parts holds a user record decides the mode,
 * and the active box and delete button exist in edit mode alone. A save checks the busy state and
 * the permission, clears old messages, marks the form busy and passes the service's future to
 * afterStep, which starts the next step or reports the message and frees the form. Deleting first
 * consults the watched user list, then asks for confirmation, then calls the service.
 */
#include "features/auth/user_form_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/theme/app_theme.h"
#include "data/database/auth/user_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kDenied = QStringLiteral("Only an owner can manage users.");

// Words a delete that ended in an exception; a refusal the service returns as a message is shown
// by _delete as it stands.
QString _deleteFailure(std::exception_ptr error)
{
    // Vouchers and audit rows keep naming the user, so the database refuses the delete.
    if (isStillReferenced(error))
        return QStringLiteral("This login is named on vouchers or in the audit trail, so it cannot be deleted. "
                              "Turn off \"Account active\" instead.");
    return errorText(FailedAction::remove, error);
}

// The service's last-owner rule, read from the watched list so a delete it would refuse is refused before
// the confirmation: an owner is the last one when no other owner row exists, or when it is active and no
// other owner is.
bool _isLastOwner(const std::vector<AppUser> &users, const AppUser &target)
{
    if (auth::roleFromName(target.role) != auth::UserRole::owner)
        return false;
    int owners = 0;
    bool otherActive = false;
    for (const AppUser &user : users) {
        if (auth::roleFromName(user.role) != auth::UserRole::owner)
            continue;
        ++owners;
        // With owner A active and owner B disabled, asking about A leaves otherActive false, so A
        // is the last owner; asking about B finds A, so B is not.
        if (user.id != target.id && user.active)
            otherActive = true;
    }
    // Zero can occur too, because the target is the record the form was opened with while the list
    // is live; the delete is then refused as for one owner.
    if (owners <= 1)
        return true;
    return target.active && !otherActive;
}

const QHash<QString, QString> &_captions()
{
    static const QHash<QString, QString> captions{{QStringLiteral("displayName"), QStringLiteral("Name")},
                                                  {QStringLiteral("username"), QStringLiteral("User ID")},
                                                  {QStringLiteral("passwordHash"), QStringLiteral("Password")}};
    return captions;
}

} // namespace

struct UserFormScreen::Parts
{
    auth::AuthService &auth;
    // Empty while adding. When set, it stays the record the form was opened with; the watch
    // refreshes `users`, not this.
    std::optional<AppUser> user;
    auth::UserRole role = auth::UserRole::cashier;
    QLineEdit *name{};
    QLineEdit *userId{};
    QLineEdit *password{};
    FieldError *nameError{};
    FieldError *userIdError{};
    FieldError *passwordError{};
    QLabel *error{};
    // The logins as watched, for refusing the last owner's delete at once; none when they could not be read.
    std::optional<std::vector<AppUser>> users{};
    sql::WatchHandle watch{};
    std::vector<std::pair<auth::UserRole, authui::ChoiceCard *>> roleCards{};
    // Null while adding, so code that reads it must run in edit mode, as saveEdit does.
    QCheckBox *active{};
    QPushButton *deleteButton{};
};

// The base is initialised before m, so the title can still test `user` before it is moved into
// Parts.
UserFormScreen::UserFormScreen(CompanyContext &context, std::optional<AppUser> user, std::function<void()> close,
                               QWidget *parent)
    : FormPage(user ? QStringLiteral("Edit User") : QStringLiteral("Add User"), std::move(close), parent),
      m(new Parts{.auth = context.auth(), .user = std::move(user)})
{
    setObjectName(QStringLiteral("userFormScreen"));
    // Has to be set before buildForm, because addRoleCards marks the starting card from it.
    m->role = m->user ? auth::roleFromName(m->user->role) : auth::UserRole::cashier;
    buildForm();
    // A new login cannot be deleted, so the list is watched in edit mode alone. When a read fails
    // the list is dropped, and _delete then skips its early check and leaves the decision to the
    // service.
    if (m->user)
        m->watch = watchUsers(
            m->auth.database(), this, [this](const std::vector<AppUser> &users) { m->users = users; },
            [this](std::exception_ptr) { m->users.reset(); });
    ready();
}

UserFormScreen::~UserFormScreen()
{
    deleteChildrenFirst(this);
}

void UserFormScreen::buildForm()
{
    const bool editing = m->user.has_value();
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);

    m->name = authui::makeField(form, QStringLiteral("nameField"), {});
    m->name->setMaxLength(kUserDisplayNameMaxLength);
    authui::addLabelledField(column, QStringLiteral("Name"), m->name);
    m->nameError = new FieldError(m->name, column);
    m->userId = authui::makeField(form, QStringLiteral("userIdField"), {});
    m->userId->setMaxLength(kUsernameMaxLength);
    if (editing) {
        m->name->setText(m->user->displayName);
        m->userId->setText(m->user->username);
        // The ID stays visible but cannot be typed over, and saveEdit does not send the field's
        // text.
        m->userId->setReadOnly(true);
        m->userId->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    }
    authui::addLabelledField(column, QStringLiteral("User ID"), m->userId);
    m->userIdError = new FieldError(m->userId, column);
    column->addWidget(authui::makeSecondaryLabel(
        editing ? QStringLiteral("User ID cannot be changed")
                : QStringLiteral("3 to 40 letters, numbers, dots, underscores or dashes; no spaces"),
        form));
    m->password = authui::makeField(form, QStringLiteral("passwordField"), {}, true);
    authui::addLabelledField(column, editing ? QStringLiteral("New password") : QStringLiteral("Password"),
                             m->password);
    m->passwordError = new FieldError(m->password, column);
    // These words are guidance: the form makes no length check of its own and shows the service's
    // refusal instead.
    column->addWidget(authui::makeSecondaryLabel(editing ? QStringLiteral("Leave blank to keep the current password")
                                                         : QStringLiteral("At least 4 characters"),
                                                 form));
    m->error = authui::makeErrorLabel(form);
    column->addWidget(m->error);
    addRoleCards();

    if (editing) {
        column->addSpacing(10);
        auto *divider = new QFrame(form);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        column->addWidget(divider);
        column->addSpacing(6);
        m->active = new QCheckBox(QStringLiteral("Account active"), form);
        m->active->setObjectName(QStringLiteral("activeSwitch"));
        m->active->setChecked(m->user->active);
        column->addWidget(m->active);
        column->addWidget(
            authui::makeSecondaryLabel(QStringLiteral("Turn off to block sign-in without deleting the history"), form));
    }

    addSaveButton(editing ? QStringLiteral("Save Changes") : QStringLiteral("Create User"), false);
    if (editing) {
        m->deleteButton = new QPushButton(glyphIcon(Glyph::remove, currentColorScheme().error, 18),
                                          QStringLiteral("Delete this user"), form);
        m->deleteButton->setObjectName(QStringLiteral("deleteUserButton"));
        m->deleteButton->setProperty("flat", true);
        m->deleteButton->setProperty("danger", true);
        // In a dialog, Enter can press an auto-default button, and a delete must not start that
        // way.
        m->deleteButton->setAutoDefault(false);
        // Under the save button, before the stretch that ends the column.
        column->insertSpacing(column->count() - 1, 8);
        // The spacer just inserted raised the count, so the index is worked out again. With ten
        // items the spacer goes to 9, the count becomes 11, and the button goes to 10, leaving the
        // stretch last at 11.
        column->insertWidget(column->count() - 1, m->deleteButton, 0, Qt::AlignLeft);
        connect(m->deleteButton, &QPushButton::clicked, this, [this] { _delete(); });
    }
    setFirstField(m->name);
}

void UserFormScreen::addRoleCards()
{
    QVBoxLayout *column = this->column();
    column->addSpacing(14);
    auto *roleHeading = new QLabel(QStringLiteral("Role"), form());
    QFont bold = roleHeading->font();
    bold.setWeight(QFont::DemiBold);
    roleHeading->setFont(bold);
    column->addWidget(roleHeading);
    for (const auth::UserRole role : auth::kAllRoles) {
        auto *card = new authui::ChoiceCard(QStringLiteral("roleCard_") + auth::roleName(role), auth::roleLabel(role),
                                            auth::roleDescription(role), form());
        m->roleCards.emplace_back(role, card);
        column->addWidget(card);
        // Toggled also fires for the button being switched off; that signal is ignored so it
        // cannot put back the role just left.
        connect(card->radio(), &QRadioButton::toggled, this, [this, role](bool on) {
            if (on)
                chooseRole(role);
        });
    }
    chooseRole(m->role);
}

// Keeps the choice exclusive: the role is stored first, then each card is told whether it is the
// chosen one.
void UserFormScreen::chooseRole(auth::UserRole role)
{
    m->role = role;
    for (const auto &[cardRole, card] : m->roleCards)
        card->setChosen(cardRole == role);
}

void UserFormScreen::setSaving(bool saving)
{
    setBusy(saving);
    if (m->deleteButton)
        m->deleteButton->setEnabled(!saving);
}

// Asked again on each save and delete rather than once on opening, since the signed-in user's
// rights may change while the form is open.
bool UserFormScreen::mayManageUsers()
{
    if (m->auth.currentUser().can(auth::Permission::manageUsers))
        return true;
    authui::showError(m->error, kDenied);
    return false;
}

// An empty AuthMessage means the step succeeded, a filled one is the service's refusal, and an
// exception is a failure to carry the step out. The last two end the chain, because `next` is then
// not called.
void UserFormScreen::afterStep(QFuture<auth::AuthMessage> step, std::function<void()> next)
{
    onResult(
        step, this,
        [this, next = std::move(next)](const auth::AuthMessage &message) {
            if (!message) {
                // The form stays busy here, so no second save or delete can slip in between two
                // steps.
                next();
                return;
            }
            setSaving(false);
            switch (authui::fieldOfMessage(*message)) {
            case authui::MessageField::userId:
                showFieldMessage(QStringLiteral("username"), *message);
                break;
            case authui::MessageField::password:
                showFieldMessage(QStringLiteral("passwordHash"), *message);
                break;
            case authui::MessageField::name:
                showFieldMessage(QStringLiteral("displayName"), *message);
                break;
            case authui::MessageField::none:
                authui::showError(m->error, *message);
                break;
            }
        },
        [this](std::exception_ptr error) {
            setSaving(false);
            const auto fields = fieldMessages(error, _captions());
            if (!fields.isEmpty())
                showFieldMessage(fields.first().field, fields.first().text);
            else
                authui::showError(m->error, errorText(FailedAction::save, error));
        });
}

void UserFormScreen::showFieldMessage(const QString &field, const QString &text)
{
    if (field == QLatin1String("username")) {
        m->userIdError->show(text);
        m->userId->setFocus();
    } else if (field == QLatin1String("passwordHash")) {
        m->passwordError->show(text);
        m->password->setFocus();
    } else if (field == QLatin1String("displayName")) {
        m->nameError->show(text);
        m->name->setFocus();
    } else {
        authui::showError(m->error, text);
    }
}

void UserFormScreen::_save()
{
    // The busy test comes first, so a repeated submit during a save is dropped without a word;
    // mayManageUsers shows its own message.
    if (isBusy() || !mayManageUsers())
        return;
    authui::showError(m->error, {});
    for (FieldError *error : {m->nameError, m->userIdError, m->passwordError})
        error->clear();
    setSaving(true);
    if (!m->user) {
        // The arguments run name, password, role, user ID; three are strings, so a swapped pair
        // would still compile.
        afterStep(m->auth.createUser(m->name->text(), m->password->text(), m->role, m->userId->text()),
                  [this] { finish(); });
        return;
    }
    saveEdit(*m->user);
}

// The steps are separate writes in this order, and the first refusal stops the rest: a refused change
// of role still keeps the new name, a refused password comes after name, role and active flag are saved.
void UserFormScreen::saveEdit(const AppUser &user)
{
    const QString typedName = m->name->text().trimmed();
    // A name of spaces alone trims to nothing, and the stored name is then kept instead of being
    // sent as blank.
    const QString displayName = typedName.isEmpty() ? user.displayName : typedName;
    const bool active = m->active->isChecked();
    // Taken as typed, spaces included. The form is read before the first step and the values are
    // copied into the callbacks, so later steps save what stood there when Save was pressed.
    const QString password = m->password->text();
    afterStep(m->auth.updateProfile(user, displayName, m->role), [this, user, active, password] {
        afterStep(m->auth.setActive(user, active), [this, user, password] {
            if (password.isEmpty()) {
                finish();
                return;
            }
            afterStep(m->auth.changePassword(QString(), password, user, false), [this] { finish(); });
        });
    });
}

void UserFormScreen::_delete()
{
    if (!m->user || isBusy() || !mayManageUsers())
        return;
    // Said at once instead of after a confirmation the service would refuse anyway.
    if (m->users && _isLastOwner(*m->users, *m->user)) {
        showMessage(this, QStringLiteral("You cannot delete the only owner account"));
        return;
    }
    const QString text = QStringLiteral("Remove the login \"") + m->user->username +
                         QStringLiteral("\"? Invoices they created stay in the books.");
    if (!confirm(this, QStringLiteral("Delete user?"), text, QStringLiteral("Delete")))
        return;
    setSaving(true);
    onResult(
        m->auth.deleteUser(*m->user), this,
        [this](const auth::AuthMessage &message) {
            // Both outcomes free the form first. The text appears as a message over the page and
            // not beside a field, because a refused delete concerns no single input.
            setSaving(false);
            if (message)
                showMessage(this, *message);
            else
                finish();
        },
        [this](std::exception_ptr error) {
            setSaving(false);
            showMessage(this, _deleteFailure(error));
        });
}
