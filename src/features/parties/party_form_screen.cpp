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
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/message_bar.h"
#include "features/common/state_dropdown.h"
#include "features/common/text_fields.h"

#include <QButtonGroup>
#include <QHBoxLayout>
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
    : FormPage(inputs.party || inputs.partyId ? QStringLiteral("Edit Party") : QStringLiteral("Add Party"),
               std::move(close), parent, 620),
      m_db(db), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("partyFormScreen"));
    buildForm();
    if (!m_inputs.party && m_inputs.partyId) {
        // Opened by id: the fields wait for the row.
        setLoader([this] {
            load(partyById(m_db, *m_inputs.partyId), [this](const std::optional<Party> &party) {
                if (!party) {
                    showMessage(this, QStringLiteral("This party no longer exists"));
                    finish();
                    return;
                }
                m_inputs.party = party;
                applyValues();
            });
        });
        retry();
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
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);

    column->addWidget(makeFieldCaption(QStringLiteral("Party name *"), form));
    m_name = makeTextField(form, QStringLiteral("nameField"), kNameMax);
    capitaliseWordsAsTyped(m_name);
    column->addWidget(m_name);
    m_nameError = new FieldError(m_name, column);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Phone"), form));
    m_phone = makeTextField(form, QStringLiteral("phoneField"), 40);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Type"), form));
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
    column->addWidget(makeFieldCaption(QStringLiteral("GSTIN"), form));
    m_gstin = makeTextField(form, QStringLiteral("gstinField"), kGstinLength);
    column->addWidget(m_gstin);
    auto *gstinNotes = new QHBoxLayout;
    gstinNotes->addWidget(makeFieldNote(QStringLiteral("15 characters, leave blank if unregistered"), form), 1);
    m_gstinCounter = makeFieldNote(QString(), form);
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
    column->addWidget(makeFieldCaption(QStringLiteral("Billing address"), form));
    m_address = new QPlainTextEdit(form);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setTabChangesFocus(true);
    m_address->setFixedHeight(m_name->sizeHint().height() * 2 + 8);
    column->addWidget(m_address);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Opening balance"), form));
    m_opening = AmountField::make(AmountField::Kind::money, QStringLiteral("openingField"), form);
    m_opening->setMaxLength(24);
    column->addWidget(m_opening->row());
    column->addWidget(makeFieldNote(QStringLiteral("Positive = party owes you"), form));

    addSaveButton(QStringLiteral("Save Party"), false);
    setFirstField(m_name);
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
    ready();
}

void PartyFormScreen::settingsArrived(const SettingsMap &settings)
{
    if (m_companyStateFilled)
        return;
    m_companyStateFilled = true;
    // The company's state is a starting value, not a change of the user's.
    const bool edited = edits().edited();
    if (!m_state->code())
        m_state->setCode(sellerStateCode(settings));
    if (!edited)
        edits().markClean();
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
    if (!m_ready || isBusy())
        return;
    m_nameError->clear();
    m_gstinError->clear();
    m_opening->showMessage({});
    const QString name = cleanName(m_name->text());
    const QString gstin = m_gstin->text().trimmed();
    const std::optional<double> opening = m_opening->boundedValue(QStringLiteral("Opening balance"));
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
    if (!opening)
        firstBad = firstBad ? firstBad : m_opening;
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
    values.openingBalance = *opening;

    setBusy(true);
    const std::optional<int64_t> id = m_inputs.party ? std::optional<int64_t>(m_inputs.party->id) : std::nullopt;
    saveParty(m_db, values, id).then(this, [this](QFuture<Party> done) {
        if (const auto error = authui::failureOf(done)) {
            saveFailed(error, {{QStringLiteral("name"), m_nameError}, {QStringLiteral("gstin"), m_gstinError}},
                       {{QStringLiteral("name"), QStringLiteral("Party name")}, {QStringLiteral("gstin"), QStringLiteral("GSTIN")}});
            return;
        }
        // The form stays busy from here on: it is closing.
        const Party party = done.result();
        emit savedParty(party);
        emit saved(qint64(party.id));
        finish();
    });
}
