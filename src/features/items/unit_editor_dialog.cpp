/*
 * Builds a form for one unit, checks it and writes it through upsertUnit, with the id of the
 * existing unit or with none for a new one. The constructor lays out the fields and fills them.
 * save() validates, marks the Save button busy and starts the write, whose outcome arrives later
 * through onResult. Success records the code, emits saved() and closes; failure goes to
 * showFailure(), which places the message beside the field concerned and in the message bar. The
 * form's state lives in Parts, and the foot with Cancel and Save is a free function that other
 * dialogs can use.
 */
#include "features/items/unit_editor_dialog.h"
#include "features/common/screen_parts.h"

#include "core/inventory/uqc_codes.h"
#include "data/database/items/unit_queries.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both limits count the characters typed, before save() trims and upper-cases them, so they do not
// bound what is written: ten "ß" fit the code field and become twenty letters.
constexpr int kCodeMax = 10;
constexpr int kNameMax = 40;

QLabel *_small(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", role);
    return label;
}

// A field with its help line beneath it; the field's message line (FieldError) goes into the returned layout.
QVBoxLayout *_fieldBlock(QBoxLayout *outer, const QString &title, QWidget *field, QLabel *help)
{
    // Created without a parent: adding it to `outer` below gives it one. The field moves too, from
    // the dialog into this block, when it enters the inner layout.
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto *caption = new QLabel(title, block);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    if (help)
        layout->addWidget(help);
    outer->addWidget(block);
    return layout;
}

} // namespace

QString manageItemsRefusal()
{
    return QStringLiteral("Only an owner or a cashier can change items and units");
}

// The database and the user are held by reference, so both must outlive the dialog. The field
// pointers are null until the constructor body has run; the widgets belong to their Qt parents,
// not to this struct.
struct UnitEditorDialog::Parts
{
    AppDatabase &db;
    const auth::CurrentUser &user;
    std::optional<Unit> existing;
    // Empty until a save succeeds.
    QString savedCode{};
    QLineEdit *code{};
    QLineEdit *name{};
    QComboBox *uqc{};
    FieldError *codeError{};
    FieldError *nameError{};
    BusyButton *save{};
};

// `existing` is moved into Parts here, so the body reads m->existing and must not touch the
// parameter.
UnitEditorDialog::UnitEditorDialog(AppDatabase &db, const auth::CurrentUser &user, std::optional<Unit> existing,
                                   QWidget *parent)
    : QDialog(parent), m(new Parts{.db = db, .user = user, .existing = std::move(existing)})
{
    setObjectName(QStringLiteral("unitEditorDialog"));
    setWindowTitle(m->existing ? QStringLiteral("Edit unit") : QStringLiteral("New unit"));
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("role", "heading");
    layout->addWidget(title);

    m->code = new QLineEdit(this);
    m->code->setObjectName(QStringLiteral("codeField"));
    m->code->setPlaceholderText(QStringLiteral("PCS, KG, BOX"));
    m->code->setMaxLength(kCodeMax);
    m->codeError = new FieldError(
        m->code, _fieldBlock(layout, QStringLiteral("Short code *"), m->code,
                             _small(QStringLiteral("Prints on the invoice"), QStringLiteral("secondary"), this)));

    m->name = new QLineEdit(this);
    m->name->setObjectName(QStringLiteral("nameField"));
    m->name->setPlaceholderText(QStringLiteral("Pieces"));
    m->name->setMaxLength(kNameMax);
    m->nameError = new FieldError(m->name, _fieldBlock(layout, QStringLiteral("Full name *"), m->name, nullptr));

    m->uqc = new QComboBox(this);
    m->uqc->setObjectName(QStringLiteral("uqcField"));
    m->uqc->addItems(uqcCodes());
    // The box is sized for 16 characters whatever its entries hold, so a long unit name cannot
    // widen the dialog; the popup list cuts such a name with an ellipsis.
    m->uqc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m->uqc->setMinimumContentsLength(16);
    if (auto *list = qobject_cast<QListView *>(m->uqc->view()))
        list->setTextElideMode(Qt::ElideRight);
    auto *uqcHelp = _small(QStringLiteral("Used in the GSTR-1 HSN summary"), QStringLiteral("secondary"), this);
    // Caps the wrapped help at two lines of text plus 2 pixels: with a line spacing of 15 that is
    // 32.
    uqcHelp->setMaximumHeight(uqcHelp->fontMetrics().lineSpacing() * 2 + 2);
    _fieldBlock(layout, QStringLiteral("GST unit code (UQC)"), m->uqc, uqcHelp);

    // Starting choice for a new unit, and for a stored one whose UQC is empty; saving the latter
    // then writes this default.
    QString uqc = QString::fromLatin1(kDefaultUqc);
    if (m->existing) {
        m->code->setText(m->existing->code);
        m->name->setText(m->existing->name);
        if (!m->existing->uqc.isEmpty())
            uqc = m->existing->uqc;
    }
    // A stored code that is not in the list is still shown, so saving does not change it unasked.
    if (m->uqc->findText(uqc) < 0)
        m->uqc->addItem(uqc);
    // The box is not editable, so this only selects an entry that exists, which is why a missing
    // code is appended first.
    m->uqc->setCurrentText(uqc);

    m->save = addSaveCancelRow(this, layout);
    m->save->setDefault(true);
    connect(m->save, &QPushButton::clicked, this, &UnitEditorDialog::save);
    m->code->setFocus();
}

// Members are destroyed after this body and QObject's own child deletion comes later still, so the
// children have to go here, while m can still be reached from their signals.
UnitEditorDialog::~UnitEditorDialog()
{
    deleteChildrenFirst(this);
}

void UnitEditorDialog::notify(const QString &text)
{
    showMessage(parentWidget() ? parentWidget() : this, text);
}

// The permission is asked at each press rather than once on opening, so a right withdrawn while
// the dialog is open counts. Old field messages are cleared first, or a corrected field would keep
// its complaint.
void UnitEditorDialog::save()
{
    // Stops a second press from starting another write while the first is under way.
    if (m->save->isBusy())
        return;
    m->codeError->clear();
    m->nameError->clear();
    if (!m->user.can(auth::Permission::manageItems)) {
        notify(manageItemsRefusal());
        return;
    }
    const QString code = m->code->text().trimmed().toUpper();
    const QString name = m->name->text().trimmed();
    bool valid = true;
    if (code.isEmpty()) {
        m->codeError->show(QStringLiteral("Short code: required"));
        valid = false;
    }
    if (name.isEmpty()) {
        m->nameError->show(QStringLiteral("Full name: required"));
        valid = false;
    }
    // Both fields may carry a message; the cursor goes to the upper one, so with code and name
    // empty it lands in the code.
    if (!valid) {
        (code.isEmpty() ? m->code : m->name)->setFocus();
        return;
    }

    UnitsChanges changes = UnitsChanges::insert(code, name);
    changes.uqc = m->uqc->currentText().isEmpty() ? QString::fromLatin1(kDefaultUqc) : m->uqc->currentText();
    // Saving from the editor always switches the unit on; the sort order is left as it is (100 when new).
    changes.active = true;
    // Set before the write starts; both callbacks below clear it again, without which a refused
    // save could not be retried.
    m->save->setBusy(true);
    onResult(
        upsertUnit(m->db, changes, m->existing ? std::optional<int64_t>(m->existing->id) : std::nullopt), this,
        [this, code](int64_t) {
            m->save->setBusy(false);
            // Stored before the signal, so a slot on saved() already finds it in savedCode();
            // closing comes last.
            m->savedCode = code;
            emit saved(code);
            accept();
        },
        [this, code](std::exception_ptr error) {
            m->save->setBusy(false);
            showFailure(error, code);
        });
}

// `code` is the value that was sent, handed over by save() instead of being read again from the
// field, so the message names what was really refused.
void UnitEditorDialog::showFailure(std::exception_ptr error, const QString &code)
{
    if (isDuplicateUnitCode(error)) {
        const QString text = QStringLiteral("Unit ") + code + QStringLiteral(" already exists");
        m->codeError->show(text);
        m->code->setFocus();
        notify(text);
        return;
    }
    // Field rules of the table (the fields stop at the column's length, but upper-casing can lengthen a code:
    // "ß" becomes "SS") go under their field; anything else is said in the message bar.
    const QList<FieldMessage> fields = fieldMessages(error, {{QStringLiteral("code"), QStringLiteral("Short code")},
                                                             {QStringLiteral("name"), QStringLiteral("Full name")}});
    // Only "code" and "name" are asked for above, so whatever is not the code belongs to the name.
    for (const FieldMessage &message : fields) {
        FieldError *beside = message.field == QLatin1String("code") ? m->codeError : m->nameError;
        beside->show(message.text);
        beside->field()->setFocus();
    }
    notify(fields.isEmpty() ? errorText(FailedAction::save, error)
                            : failurePrefix(FailedAction::save) + fields.first().text);
}

// open() returns at once, so the outcome reaches the caller only through `onSaved`. The returned
// pointer must not be used once the dialog has closed and deleted itself.
UnitEditorDialog *showUnitEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                 std::optional<Unit> existing, std::function<void(const QString &code)> onSaved)
{
    auto *dialog = new UnitEditorDialog(db, user, std::move(existing), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty function is not connected, since calling one throws std::bad_function_call.
    if (onSaved)
        QObject::connect(dialog, &UnitEditorDialog::saved, dialog, std::move(onSaved));
    dialog->open();
    return dialog;
}

BusyButton *addSaveCancelRow(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    // A push button in a dialog is auto-default otherwise and would take over the default role
    // from Save when it gets the focus.
    cancel->setAutoDefault(false);
    auto *save = new BusyButton(QStringLiteral("Save"), QStringLiteral("Saving…"), dialog);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setProperty("filled", true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return save;
}

const QString &UnitEditorDialog::savedCode() const { return m->savedCode; }
