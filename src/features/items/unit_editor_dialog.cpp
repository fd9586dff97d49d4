#include "features/items/unit_editor_dialog.h"

#include "services/auth/current_user.h"
#include "core/inventory/uqc_codes.h"
#include "data/database/app_database.h"
#include "data/database/unit_queries.h"
#include "features/common/busy_button.h"
#include "features/common/message_bar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCodeMax = 10;
constexpr int kNameMax = 40;

QLabel *_small(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", role);
    return label;
}

// A field with its help line and its error line beneath it.
QWidget *_fieldBlock(const QString &title, QWidget *field, QLabel *help, QLabel *error, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto *caption = new QLabel(title, block);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    if (help)
        layout->addWidget(help);
    if (error)
        layout->addWidget(error);
    return block;
}

// The readable part of an unexpected failure: the first line, never the statement that failed.
QString _failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QString manageItemsRefusal()
{
    return QStringLiteral("Only an owner or a cashier can change items and units");
}

UnitEditorDialog::UnitEditorDialog(AppDatabase &db, const auth::CurrentUser &user, std::optional<Unit> existing,
                                   QWidget *parent)
    : QDialog(parent), m_db(db), m_user(user), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("unitEditorDialog"));
    setWindowTitle(m_existing ? QStringLiteral("Edit unit") : QStringLiteral("New unit"));
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("role", "heading");
    layout->addWidget(title);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setPlaceholderText(QStringLiteral("PCS, KG, BOX"));
    m_code->setMaxLength(kCodeMax);
    m_codeError = _small(QString(), QStringLiteral("error"), this);
    m_codeError->setObjectName(QStringLiteral("codeError"));
    m_codeError->hide();
    layout->addWidget(_fieldBlock(QStringLiteral("Short code *"), m_code,
                                  _small(QStringLiteral("Prints on the invoice"), QStringLiteral("secondary"), this),
                                  m_codeError, this));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Pieces"));
    m_name->setMaxLength(kNameMax);
    m_nameError = _small(QString(), QStringLiteral("error"), this);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    m_nameError->hide();
    layout->addWidget(_fieldBlock(QStringLiteral("Full name *"), m_name, nullptr, m_nameError, this));

    m_uqc = new QComboBox(this);
    m_uqc->setObjectName(QStringLiteral("uqcField"));
    m_uqc->addItems(uqcCodes());
    m_uqc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_uqc->setMinimumContentsLength(16);
    if (auto *list = qobject_cast<QListView *>(m_uqc->view()))
        list->setTextElideMode(Qt::ElideRight);
    auto *uqcHelp = _small(QStringLiteral("Used in the GSTR-1 HSN summary"), QStringLiteral("secondary"), this);
    uqcHelp->setMaximumHeight(uqcHelp->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(_fieldBlock(QStringLiteral("GST unit code (UQC)"), m_uqc, uqcHelp, nullptr, this));

    QString uqc = QString::fromLatin1(kDefaultUqc);
    if (m_existing) {
        m_code->setText(m_existing->code);
        m_name->setText(m_existing->name);
        if (!m_existing->uqc.isEmpty())
            uqc = m_existing->uqc;
    }
    // A stored code that is not in the list is still shown, so saving does not change it unasked.
    if (m_uqc->findText(uqc) < 0)
        m_uqc->addItem(uqc);
    m_uqc->setCurrentText(uqc);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    cancel->setAutoDefault(false);
    m_save = new BusyButton(QStringLiteral("Save"), QStringLiteral("Saving…"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("filled", true);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &UnitEditorDialog::save);
    m_code->setFocus();
}

void UnitEditorDialog::notify(const QString &text)
{
    showMessage(parentWidget() ? parentWidget() : this, text);
}

void UnitEditorDialog::save()
{
    if (m_save->isBusy())
        return;
    m_codeError->hide();
    m_nameError->hide();
    if (!m_user.can(auth::Permission::manageItems)) {
        notify(manageItemsRefusal());
        return;
    }
    const QString code = m_code->text().trimmed().toUpper();
    const QString name = m_name->text().trimmed();
    bool valid = true;
    if (code.isEmpty()) {
        m_codeError->setText(QStringLiteral("Required"));
        m_codeError->show();
        valid = false;
    }
    if (name.isEmpty()) {
        m_nameError->setText(QStringLiteral("Required"));
        m_nameError->show();
        valid = false;
    }
    if (!valid) {
        (code.isEmpty() ? m_code : m_name)->setFocus();
        return;
    }

    UnitsCompanion changes = UnitsCompanion::insert(code, name);
    changes.uqc = m_uqc->currentText().isEmpty() ? QString::fromLatin1(kDefaultUqc) : m_uqc->currentText();
    // Saving from the editor always switches the unit on; the sort order is left as it is (100 when new).
    changes.active = true;
    m_save->setBusy(true);
    upsertUnit(m_db, changes, m_existing ? std::optional<int64_t>(m_existing->id) : std::nullopt)
        .then(this,
              [this, code](int64_t) {
                  m_save->setBusy(false);
                  m_savedCode = code;
                  emit saved(code);
                  accept();
              })
        .onFailed(this, [this, code] {
            // Runs inside Qt's catch-all, so the failure is the current exception.
            m_save->setBusy(false);
            showFailure(std::current_exception(), code);
        });
}

void UnitEditorDialog::showFailure(std::exception_ptr error, const QString &code)
{
    if (isDuplicateUnitCode(error)) {
        const QString text = QStringLiteral("Unit ") + code + QStringLiteral(" already exists");
        m_codeError->setText(text);
        m_codeError->show();
        m_code->setFocus();
        notify(text);
        return;
    }
    QString reason;
    QLabel *beside = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const sql::InvalidDataError &) {
        // The fields stop at the column's length, but upper-casing can lengthen a code ("ß" becomes "SS").
        if (code.size() > kCodeMax) {
            reason = QStringLiteral("Short code: %1 characters at most").arg(kCodeMax);
            beside = m_codeError;
        } else {
            reason = QStringLiteral("Full name: %1 characters at most").arg(kNameMax);
            beside = m_nameError;
        }
    } catch (...) {
        reason = _failureText(error);
    }
    if (beside) {
        beside->setText(reason);
        beside->show();
    }
    notify(QStringLiteral("Could not save: ") + reason);
}

UnitEditorDialog *showUnitEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                 std::optional<Unit> existing, std::function<void(const QString &code)> onSaved)
{
    auto *dialog = new UnitEditorDialog(db, user, std::move(existing), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (onSaved)
        QObject::connect(dialog, &UnitEditorDialog::saved, dialog, std::move(onSaved));
    dialog->open();
    return dialog;
}
