#include "features/parties/party_form_screen.h"

#include "core/accounting/account_fields.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/gst/gstin.h"
#include "core/settings/settings_readers.h"
#include "data/database/party_queries.h"
#include "data/database/settings_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/message_bar.h"
#include "features/common/state_dropdown.h"
#include "features/common/text_fields.h"
#include "features/common/title_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kNameMax = 120;
constexpr int kGstinLength = 15;
const char *const kTypes[][2] = {{"customer", "Customer"}, {"supplier", "Supplier"}, {"both", "Both"}};

QLabel *_caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

QLabel *_note(const QString &text, QWidget *parent)
{
    auto *label = authui::makeSecondaryLabel(text, parent);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    label->setWordWrap(true);
    return label;
}

QLineEdit *_field(QWidget *parent, const QString &objectName, int maxLength = 0)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

std::optional<QString> _orNone(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

std::optional<QString> stateFromGstin(const QString &gstin)
{
    const auto code = stateCodeFromGstin(gstin);
    if (code && gstStateName(*code))
        return code;
    return std::nullopt;
}

PartyFormScreen::PartyFormScreen(AppDatabase &db, PartyFormInputs inputs, std::function<void()> close,
                                 QWidget *parent)
    : QWidget(parent), m_db(db), m_inputs(std::move(inputs)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("partyFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    buildForm();
    if (!m_inputs.party && m_inputs.partyId) {
        // Opened by id: the fields wait for the row.
        setEnabled(false);
        partyById(m_db, *m_inputs.partyId).then(this, [this](QFuture<std::optional<Party>> done) {
            std::optional<Party> party;
            if (!authui::failureOf(done))
                party = done.result();
            if (!party) {
                showMessage(this, QStringLiteral("This party no longer exists"));
                finish();
                return;
            }
            m_inputs.party = std::move(party);
            applyValues();
            setEnabled(true);
            m_name->setFocus();
        });
        return;
    }
    applyValues();
    if (!m_inputs.party) {
        // A preset GSTIN names the state as a typed one would; otherwise the company's own state, once.
        if (m_inputs.presetGstin) {
            if (auto code = stateFromGstin(*m_inputs.presetGstin)) {
                m_state->setCode(code);
                m_companyStateFilled = true;
            }
        }
        m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { settingsArrived(settings); });
    }
}

void PartyFormScreen::buildForm()
{
    const std::optional<Party> &party = m_inputs.party;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool editing = party || m_inputs.partyId;
    auto *bar = new TitleBar(editing ? QStringLiteral("Edit Party") : QStringLiteral("Add Party"), this);
    bar->addBackButton([this] { leave(); });
    layout->addWidget(bar);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    column->addWidget(_caption(QStringLiteral("Party name *"), form));
    m_name = _field(form, QStringLiteral("nameField"), kNameMax);
    capitaliseWordsAsTyped(m_name);
    column->addWidget(m_name);
    m_nameError = new FieldError(m_name, column);

    column->addSpacing(6);
    column->addWidget(_caption(QStringLiteral("Phone"), form));
    m_phone = _field(form, QStringLiteral("phoneField"), 40);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);

    column->addSpacing(6);
    column->addWidget(_caption(QStringLiteral("Type"), form));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_types = new QButtonGroup(this);
    m_types->setExclusive(true);
    for (const auto &[value, label] : kTypes) {
        auto *button = new QPushButton(QString::fromLatin1(label), form);
        button->setObjectName(QStringLiteral("type_") + QString::fromLatin1(value));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setProperty("typeValue", QString::fromLatin1(value));
        m_types->addButton(button);
        segments->addWidget(button, 1);
    }
    column->addLayout(segments);

    column->addSpacing(6);
    column->addWidget(_caption(QStringLiteral("GSTIN"), form));
    m_gstin = _field(form, QStringLiteral("gstinField"), kGstinLength);
    column->addWidget(m_gstin);
    auto *gstinNotes = new QHBoxLayout;
    gstinNotes->addWidget(_note(QStringLiteral("15 characters, leave blank if unregistered"), form), 1);
    m_gstinCounter = _note(QString(), form);
    m_gstinCounter->setObjectName(QStringLiteral("gstinCounter"));
    gstinNotes->addWidget(m_gstinCounter, 0, Qt::AlignRight);
    column->addLayout(gstinNotes);
    m_gstinError = new FieldError(m_gstin, column);
    connect(m_gstin, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_gstinCounter->setText(QString::number(text.size()) + QLatin1Char('/') + QString::number(kGstinLength));
    });
    connect(m_gstin, &QLineEdit::textEdited, this, &PartyFormScreen::gstinEdited);

    column->addSpacing(6);
    m_state = new StateDropdown(QStringLiteral("State"), QStringLiteral("Decides CGST+SGST vs IGST on invoices"), false,
                                form);
    m_state->setObjectName(QStringLiteral("stateField"));
    column->addWidget(m_state);

    column->addSpacing(6);
    column->addWidget(_caption(QStringLiteral("Billing address"), form));
    m_address = new QPlainTextEdit(form);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(m_name->sizeHint().height() * 2 + 8);
    column->addWidget(m_address);

    column->addSpacing(6);
    column->addWidget(_caption(QStringLiteral("Opening balance"), form));
    m_opening = AmountField::make(AmountField::Kind::money, QStringLiteral("openingField"), form);
    m_opening->setMaxLength(24);
    column->addWidget(m_opening->row());
    column->addWidget(_note(QStringLiteral("Positive = party owes you"), form));

    column->addSpacing(16);
    m_saveButton = new BusyButton(QStringLiteral("Save Party"), QStringLiteral("Saving\u2026"), form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    m_saveButton->setAutoDefault(false);
    column->addWidget(m_saveButton);
    column->addStretch();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(authui::makeCentredColumn(form, this, 620), 1);
}

void PartyFormScreen::applyValues()
{
    const std::optional<Party> &party = m_inputs.party;
    QString type = QStringLiteral("customer");
    if (party) {
        m_name->setText(party->name);
        m_phone->setText(party->phone.value_or(QString()));
        m_gstin->setText(party->gstin.value_or(QString()));
        m_state->setCode(party->stateCode);
        m_address->setPlainText(party->address.value_or(QString()));
        m_opening->setValue(party->openingBalance, true);
        type = party->type;
    } else {
        m_name->setText(m_inputs.presetName.value_or(QString()));
        m_gstin->setText(m_inputs.presetGstin.value_or(QString()).left(kGstinLength));
        if (m_inputs.presetType)
            type = *m_inputs.presetType;
    }
    bool checked = false;
    for (QAbstractButton *button : m_types->buttons())
        if (button->property("typeValue").toString() == type) {
            button->setChecked(true);
            checked = true;
        }
    if (!checked)
        m_types->buttons().first()->setChecked(true);
    m_gstinCounter->setText(QString::number(m_gstin->text().size()) + QLatin1Char('/') + QString::number(kGstinLength));
    m_ready = true;
    m_edits.markClean();
    m_name->setFocus();
}

void PartyFormScreen::settingsArrived(const SettingsMap &settings)
{
    if (m_companyStateFilled)
        return;
    m_companyStateFilled = true;
    // The company's state is a starting value, not a change of the user's.
    const bool edited = m_edits.edited();
    if (!m_state->code())
        m_state->setCode(sellerStateCode(settings));
    if (!edited)
        m_edits.markClean();
}

void PartyFormScreen::gstinEdited(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper != text) {
        const int cursor = m_gstin->cursorPosition();
        m_gstin->setText(upper);
        m_gstin->setCursorPosition(cursor);
    }
    if (auto code = stateFromGstin(upper)) {
        m_state->setCode(code);
        m_companyStateFilled = true;
    }
}

std::optional<QString> PartyFormScreen::stateCode() const
{
    return m_state->code();
}

QString PartyFormScreen::type() const
{
    QAbstractButton *button = m_types->checkedButton();
    return button ? button->property("typeValue").toString() : QStringLiteral("customer");
}

void PartyFormScreen::save()
{
    if (!m_ready || m_saveButton->isBusy())
        return;
    m_nameError->clear();
    m_gstinError->clear();
    m_opening->showMessage({});
    const QString name = cleanName(m_name->text());
    const QString gstin = m_gstin->text().trimmed();
    const typedtext::Reading opening = m_opening->reading();
    QWidget *firstBad = nullptr;
    if (name.isEmpty()) {
        m_nameError->show(QStringLiteral("Name is required"));
        firstBad = m_name;
    }
    // Judged on the trimmed text, which is what is stored.
    if (const auto problem = gstin.isEmpty() ? std::nullopt : gstinProblem(gstin.toUpper())) {
        m_gstinError->show(*problem);
        firstBad = firstBad ? firstBad : m_gstin;
    }
    if (!opening.ok()) {
        m_opening->showMessage(opening.message);
        firstBad = firstBad ? firstBad : m_opening;
    } else if (std::fabs(opening.value) > kMaxAmount) {
        m_opening->showMessage(QStringLiteral("Opening balance: %1 at most").arg(QString::fromUtf8(kMaxAmountText)));
        firstBad = firstBad ? firstBad : m_opening;
    }
    if (firstBad) {
        firstBad->setFocus();
        return;
    }

    PartiesChanges values;
    values.name = name;
    values.phone = _orNone(m_phone->text());
    values.gstin = gstin.isEmpty() ? std::nullopt : std::optional<QString>(gstin.toUpper());
    values.address = _orNone(m_address->toPlainText());
    values.stateCode = m_state->code();
    values.type = type();
    values.openingBalance = opening.value;

    m_saveButton->setBusy(true);
    const std::optional<int64_t> id = m_inputs.party ? std::optional<int64_t>(m_inputs.party->id) : std::nullopt;
    saveParty(m_db, values, id).then(this, [this](QFuture<Party> done) {
        m_saveButton->setBusy(false);
        if (const auto error = authui::failureOf(done)) {
            const QList<FieldMessage> fields = fieldMessages(
                error, {{QStringLiteral("name"), QStringLiteral("Party name")}, {QStringLiteral("gstin"), QStringLiteral("GSTIN")}});
            for (const FieldMessage &message : fields) {
                FieldError *beside = message.field == QLatin1String("gstin") ? m_gstinError : m_nameError;
                beside->show(message.text);
                beside->field()->setFocus();
            }
            showMessage(this, fields.isEmpty() ? errorText(FailedAction::save, error)
                                               : failurePrefix(FailedAction::save) + fields.first().text);
            return;
        }
        const Party party = done.result();
        // The form stays busy from here on: it is closing.
        m_saveButton->setBusy(true);
        emit savedParty(party);
        emit saved(qint64(party.id));
        finish();
    });
}

void PartyFormScreen::finish()
{
    if (m_close)
        m_close();
}

void PartyFormScreen::leave()
{
    if (m_saveButton->isBusy())
        return;
    m_edits.leave(this, [this] { finish(); });
}

void PartyFormScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}
