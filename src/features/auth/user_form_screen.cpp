#include "features/auth/user_form_screen.h"

#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/dialogs.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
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

QString _deleteFailure(const QString &error)
{
    // Vouchers and audit rows keep naming the user, so the database refuses the delete.
    if (error.contains(QLatin1String("FOREIGN KEY")))
        return QStringLiteral("This login is named on vouchers or in the audit trail, so it cannot be deleted. "
                              "Turn off \"Account active\" instead.");
    return QStringLiteral("Could not delete: ") + error;
}

} // namespace

UserFormScreen::UserFormScreen(auth::AuthService &auth, std::optional<AppUser> user, std::function<void()> close,
                               QWidget *parent)
    : QWidget(parent), m_auth(auth), m_user(std::move(user)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("userFormScreen"));
    const bool editing = m_user.has_value();
    m_role = editing ? auth::roleFromName(m_user->role) : auth::UserRole::cashier;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        authui::makeTitleBar(editing ? QStringLiteral("Edit User") : QStringLiteral("Add User"), this, [this] {
            if (m_close)
                m_close();
        }));

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_name = authui::makeField(form, QStringLiteral("nameField"), {});
    authui::addLabelledField(column, QStringLiteral("Name"), m_name);
    m_userId = authui::makeField(form, QStringLiteral("userIdField"), {});
    if (editing) {
        m_name->setText(m_user->displayName);
        m_userId->setText(m_user->username);
        m_userId->setReadOnly(true);
        m_userId->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    }
    authui::addLabelledField(column, QStringLiteral("User ID"), m_userId,
                             editing ? QStringLiteral("User ID cannot be changed")
                                     : QStringLiteral("Letters and numbers, no spaces"));
    m_password = authui::makeField(form, QStringLiteral("passwordField"), {}, true);
    authui::addLabelledField(column, editing ? QStringLiteral("New password") : QStringLiteral("Password"), m_password,
                             editing ? QStringLiteral("Leave blank to keep the current password") : QString());
    m_error = authui::makeErrorLabel(form);
    column->addWidget(m_error);

    column->addSpacing(14);
    auto *roleHeading = new QLabel(QStringLiteral("Role"), form);
    QFont bold = roleHeading->font();
    bold.setWeight(QFont::DemiBold);
    roleHeading->setFont(bold);
    column->addWidget(roleHeading);
    for (const auth::UserRole role : auth::kAllRoles) {
        auto *card = new authui::ChoiceCard(QStringLiteral("roleCard_") + auth::roleName(role), auth::roleLabel(role),
                                            auth::roleDescription(role), form);
        m_roleCards.emplace_back(role, card);
        column->addWidget(card);
        connect(card->radio(), &QRadioButton::toggled, this, [this, role](bool on) {
            if (on)
                chooseRole(role);
        });
    }
    chooseRole(m_role);

    if (editing) {
        column->addSpacing(10);
        auto *divider = new QFrame(form);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::Mid).name()));
        column->addWidget(divider);
        column->addSpacing(6);
        m_active = new QCheckBox(QStringLiteral("Account active"), form);
        m_active->setObjectName(QStringLiteral("activeSwitch"));
        m_active->setChecked(m_user->active);
        column->addWidget(m_active);
        column->addWidget(
            authui::makeSecondaryLabel(QStringLiteral("Turn off to block sign-in without deleting the history"), form));
    }

    column->addSpacing(16);
    const QString saveText = editing ? QStringLiteral("Save Changes") : QStringLiteral("Create User");
    m_saveButton = new BusyButton(saveText, QStringLiteral("Saving…"), form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    column->addWidget(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });

    if (editing) {
        column->addSpacing(8);
        const QColor red = authui::errorColor(this);
        m_deleteButton = new QPushButton(glyphIcon(Glyph::remove, red, 18), QStringLiteral("Delete this user"), form);
        m_deleteButton->setObjectName(QStringLiteral("deleteUserButton"));
        m_deleteButton->setProperty("flat", true);
        m_deleteButton->setStyleSheet(QStringLiteral("color: %1;").arg(red.name()));
        column->addWidget(m_deleteButton, 0, Qt::AlignLeft);
        connect(m_deleteButton, &QPushButton::clicked, this, [this] { _delete(); });
    }
    column->addStretch();

    layout->addWidget(authui::makeCentredColumn(form, this), 1);
    connect(m_password, &QLineEdit::returnPressed, this, [this] { _save(); });
    m_name->setFocus();
}

void UserFormScreen::chooseRole(auth::UserRole role)
{
    m_role = role;
    for (const auto &[cardRole, card] : m_roleCards)
        card->setChosen(cardRole == role);
}

void UserFormScreen::setBusy(bool busy)
{
    m_saveButton->setBusy(busy);
    if (m_deleteButton)
        m_deleteButton->setEnabled(!busy);
}

bool UserFormScreen::mayManageUsers()
{
    if (m_auth.currentUser().can(auth::Permission::manageUsers))
        return true;
    authui::showError(m_error, kDenied);
    return false;
}

void UserFormScreen::afterStep(QFuture<auth::AuthMessage> step, std::function<void()> next)
{
    step.then(this, [this, next = std::move(next)](QFuture<auth::AuthMessage> done) {
        if (const auto error = authui::failureOf(done)) {
            setBusy(false);
            authui::showError(m_error, QStringLiteral("Could not save: ") + authui::failureText(error));
            return;
        }
        if (const auto message = done.result()) {
            setBusy(false);
            authui::showError(m_error, *message);
            return;
        }
        next();
    });
}

void UserFormScreen::finish()
{
    if (m_close)
        m_close();
}

void UserFormScreen::_save()
{
    if (m_saveButton->isBusy() || !mayManageUsers())
        return;
    setBusy(true);
    authui::showError(m_error, {});
    if (!m_user) {
        afterStep(m_auth.createUser(m_name->text(), m_password->text(), m_role, m_userId->text()),
                  [this] { finish(); });
        return;
    }
    saveEdit(*m_user);
}

// The steps are separate writes in this order, and the first refusal stops the rest: a refused change
// of role still keeps the new name, a refused password comes after name, role and active flag are saved.
void UserFormScreen::saveEdit(const AppUser &user)
{
    const QString typedName = m_name->text().trimmed();
    const QString displayName = typedName.isEmpty() ? user.displayName : typedName;
    const bool active = m_active->isChecked();
    const QString password = m_password->text();
    afterStep(m_auth.updateProfile(user, displayName, m_role), [this, user, active, password] {
        afterStep(m_auth.setActive(user, active), [this, user, password] {
            if (password.isEmpty()) {
                finish();
                return;
            }
            afterStep(m_auth.changePassword(QString(), password, user, false), [this] { finish(); });
        });
    });
}

void UserFormScreen::_delete()
{
    if (!m_user || m_saveButton->isBusy() || !mayManageUsers())
        return;
    const QString text = QStringLiteral("Remove the login \"") + m_user->username +
                         QStringLiteral("\"? Invoices they created stay in the books.");
    if (!confirm(this, QStringLiteral("Delete user?"), text, QStringLiteral("Delete")))
        return;
    setBusy(true);
    m_auth.deleteUser(*m_user).then(this, [this](QFuture<auth::AuthMessage> done) {
        setBusy(false);
        if (const auto error = authui::failureOf(done)) {
            showMessage(this, _deleteFailure(authui::failureText(error)));
            return;
        }
        if (const auto message = done.result()) {
            showMessage(this, *message);
            return;
        }
        finish();
    });
}
