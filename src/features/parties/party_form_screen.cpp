/*
 * Builds and runs the form that adds or edits a party. Starting values come from a row passed in,
 * from a row read by id, or from presets, and one step puts them into the fields and marks the
 * form ready. For a new party the state can come from the GSTIN or from the company's settings,
 * and a shared flag decides which of them may still fill it. Saving checks the name, GSTIN and
 * opening balance together, writes the party in the background, then emits the stored row and
 * closes.
 */
#include "features/parties/party_form_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/accounting/account_fields.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/gst/gstin.h"
#include "core/settings/settings_readers.h"
#include "data/database/store/settings_queries.h"
#include "data/database/parties/party_queries.h"
#include "features/common/future_failure.h"
#include "features/common/amount_field.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/message_bar.h"
#include "features/common/state_dropdown.h"
#include "features/common/text_fields.h"
#include "features/common/when_done.h"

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

// Trims the text and turns a blank into none, so an optional field is stored as missing and not as
// an empty string: "  " gives none, " 98 " gives "98".
std::optional<QString> _orNone(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// Returns the code, not the state's name; the name lookup only proves that the code is in the
// table. The rest of the GSTIN is not checked here, since save() leaves that to gstinProblem.
std::optional<QString> stateFromGstin(const QString &gstin)
{
    const auto code = stateCodeFromGstin(gstin);
    if (code && gstStateName(*code))
        return code;
    return std::nullopt;
}

struct PartyFormScreen::Parts
{
    AppDatabase &db;
    PartyFormInputs inputs;
    // Set only for a new party; when editing, it stays empty and the settings never touch the
    // state.
    sql::WatchHandle settingsWatch{};
    // Once true, the company's state is no longer filled in. A GSTIN that names a state sets it,
    // and so does the first arrival of the settings.
    bool companyStateFilled = false;
    // False until applyValues() has run; save() does nothing before that, so a form still waiting
    // for its row cannot be written.
    bool ready = false;
    QLineEdit *name{};
    FieldError *nameError{};
    QLineEdit *phone{};
    QButtonGroup *types{};
    QLineEdit *gstin{};
    QLabel *gstinCounter{};
    FieldError *gstinError{};
    StateDropdown *state{};
    QPlainTextEdit *address{};
    AmountField *opening{};
};

// The base class is initialised before m, so the title reads inputs before they are moved into
// Parts. buildForm() must come before the loader and applyValues(), which both use the widgets it
// creates.
PartyFormScreen::PartyFormScreen(CompanyContext &context, PartyFormInputs inputs, std::function<void()> close,
                                 QWidget *parent)
    : FormPage(inputs.party || inputs.partyId ? QStringLiteral("Edit Party") : QStringLiteral("Add Party"),
               std::move(close), parent, 620),
      m(new Parts{.db = context.database(), .inputs = std::move(inputs)})
{
    setObjectName(QStringLiteral("partyFormScreen"));
    buildForm();
    if (!m->inputs.party && m->inputs.partyId) {
        // Opened by id: the fields wait for the row.
        setLoader([this] {
            load(partyById(m->db, *m->inputs.partyId), [this](const std::optional<Party> &party) {
                // The row may have been deleted since the id was handed over; the user is told and
                // the form closes without becoming ready.
                if (!party) {
                    showMessage(this, QStringLiteral("This party no longer exists"));
                    finish();
                    return;
                }
                // Kept in inputs because save() takes the id from there; without it, a party
                // opened by id would be saved with no id, as a new one is.
                m->inputs.party = party;
                applyValues();
            });
        });
        // Runs the loader for the first time. The return skips the settings watch, so an existing
        // party without a state keeps none.
        retry();
        return;
    }
    applyValues();
    if (!m->inputs.party) {
        // A preset GSTIN names the state as a typed one would; otherwise the company's own state, once.
        if (m->inputs.presetGstin) {
            // Needed here because applyValues() fills the GSTIN with setText(), which does not
            // emit textEdited, so gstinEdited() never sees a preset.
            if (auto code = stateFromGstin(*m->inputs.presetGstin)) {
                m->state->setCode(code);
                m->companyStateFilled = true;
            }
        }
        m->settingsWatch =
            watchSettings(m->db, this, [this](const SettingsMap &settings) { settingsArrived(settings); });
    }
}

PartyFormScreen::~PartyFormScreen()
{
    // The children go while m still exists. Left to the base destructor, they would outlive m,
    // which the lambdas connected to them read.
    deleteChildrenFirst(this);
}

void PartyFormScreen::buildForm()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);

    column->addWidget(makeFieldCaption(QStringLiteral("Party name *"), form));
    m->name = makeTextField(form, QStringLiteral("nameField"), kNameMax);
    capitaliseWordsAsTyped(m->name);
    column->addWidget(m->name);
    m->nameError = new FieldError(m->name, column);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Phone"), form));
    m->phone = makeTextField(form, QStringLiteral("phoneField"), 40);
    // Only a hint for on-screen keyboards; no validator is set here, so other characters can still
    // be typed or pasted.
    m->phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m->phone);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Type"), form));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m->types = new QButtonGroup(this);
    m->types->setExclusive(true);
    for (const auto &[value, label] : kTypes) {
        auto *button = new QPushButton(QString::fromLatin1(label), form);
        button->setObjectName(QStringLiteral("type_") + QString::fromLatin1(value));
        button->setCheckable(true);
        // Keeps Enter from pressing a type button when the form is inside a dialog.
        button->setAutoDefault(false);
        // The stored value travels with the button: applyValues() finds the button by it and
        // type() reads it back, so the label can change freely.
        button->setProperty("typeValue", QString::fromLatin1(value));
        m->types->addButton(button);
        segments->addWidget(button, 1);
    }
    column->addLayout(segments);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("GSTIN"), form));
    m->gstin = makeTextField(form, QStringLiteral("gstinField"), kGstinLength);
    column->addWidget(m->gstin);
    auto *gstinNotes = new QHBoxLayout;
    gstinNotes->addWidget(makeFieldNote(QStringLiteral("15 characters, leave blank if unregistered"), form), 1);
    m->gstinCounter = makeFieldNote(QString(), form);
    m->gstinCounter->setObjectName(QStringLiteral("gstinCounter"));
    gstinNotes->addWidget(m->gstinCounter, 0, Qt::AlignRight);
    column->addLayout(gstinNotes);
    m->gstinError = new FieldError(m->gstin, column);
    // textChanged also fires for setText(), so the counter follows both typing and filled-in
    // values, while gstinEdited() hangs on textEdited and answers the user's typing alone.
    connect(m->gstin, &QLineEdit::textChanged, this, [this](const QString &text) {
        m->gstinCounter->setText(QString::number(text.size()) + QLatin1Char('/') + QString::number(kGstinLength));
    });
    connect(m->gstin, &QLineEdit::textEdited, this, &PartyFormScreen::gstinEdited);

    column->addSpacing(6);
    m->state = new StateDropdown(QStringLiteral("State"), QStringLiteral("Decides CGST+SGST vs IGST on invoices"),
                                 false, form);
    m->state->setObjectName(QStringLiteral("stateField"));
    column->addWidget(m->state);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Billing address"), form));
    m->address = new QPlainTextEdit(form);
    m->address->setObjectName(QStringLiteral("addressField"));
    // Tab moves on to the next field instead of putting a tab character into the address.
    m->address->setTabChangesFocus(true);
    // Twice the name field's preferred height plus 8 pixels: a hint of 30 gives 68.
    m->address->setFixedHeight(m->name->sizeHint().height() * 2 + 8);
    column->addWidget(m->address);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Opening balance"), form));
    m->opening = AmountField::make(AmountField::Kind::money, QStringLiteral("openingField"), form);
    m->opening->setMaxLength(24);
    column->addWidget(m->opening->row());
    column->addWidget(makeFieldNote(QStringLiteral("Positive = party owes you"), form));

    addSaveButton(QStringLiteral("Save Party"), false);
    setFirstField(m->name);
}

// Fills the fields from the party if there is one, otherwise from the presets, then opens the form
// for saving. The state of a new party is left alone here; the constructor and settingsArrived()
// set it.
void PartyFormScreen::applyValues()
{
    const std::optional<Party> &party = m->inputs.party;
    QString type = QStringLiteral("customer");
    if (party) {
        m->name->setText(party->name);
        m->phone->setText(party->phone.value_or(QString()));
        m->gstin->setText(party->gstin.value_or(QString()));
        m->state->setCode(party->stateCode);
        m->address->setPlainText(party->address.value_or(QString()));
        m->opening->setValue(party->openingBalance, true);
        type = party->type;
    } else {
        m->name->setText(m->inputs.presetName.value_or(QString()));
        m->gstin->setText(m->inputs.presetGstin.value_or(QString()).left(kGstinLength));
        if (m->inputs.presetType)
            type = *m->inputs.presetType;
    }
    bool checked = false;
    for (QAbstractButton *button : m->types->buttons())
        if (button->property("typeValue").toString() == type) {
            button->setChecked(true);
            checked = true;
        }
    // A type outside kTypes matches no button; the first one, "Customer", is then checked, so that
    // a choice is always visible. buildForm() has added three buttons, so first() has something to
    // return.
    if (!checked)
        m->types->buttons().first()->setChecked(true);
    // Setting an empty field to empty text emits no textChanged, so a blank new form would show no
    // counter; this writes "0/15".
    m->gstinCounter->setText(QString::number(m->gstin->text().size()) + QLatin1Char('/') +
                             QString::number(kGstinLength));
    m->ready = true;
    ready();
}

// Fills the company's state into a new party at most once. The flag goes up at the first call even
// if the state is already chosen, so later changes to the settings leave the form alone.
void PartyFormScreen::settingsArrived(const SettingsMap &settings)
{
    if (m->companyStateFilled)
        return;
    m->companyStateFilled = true;
    // The company's state is a starting value, not a change of the user's.
    const bool edited = edits().edited();
    if (!m->state->code())
        m->state->setCode(sellerStateCode(settings));
    if (!edited)
        edits().markClean();
}

// Upper-cases the typed GSTIN and lets a recognised state code replace the chosen state, even one
// picked by hand. Text that names no state leaves the state as it is.
void PartyFormScreen::gstinEdited(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper != text) {
        // setText() moves the cursor to the end, so its place is put back for typing in the
        // middle. It does not emit textEdited, so this method is not entered again.
        const int cursor = m->gstin->cursorPosition();
        m->gstin->setText(upper);
        m->gstin->setCursorPosition(cursor);
    }
    if (auto code = stateFromGstin(upper)) {
        m->state->setCode(code);
        m->companyStateFilled = true;
    }
}

std::optional<QString> PartyFormScreen::stateCode() const
{
    return m->state->code();
}

QString PartyFormScreen::type() const
{
    QAbstractButton *button = m->types->checkedButton();
    return button ? button->property("typeValue").toString() : QStringLiteral("customer");
}

// Runs every check before stopping, so all problems show at once, and writes only if none is
// found. The write is asynchronous, and the busy state turns away further calls meanwhile.
void PartyFormScreen::save()
{
    if (!m->ready || isBusy())
        return;
    // Messages of the previous attempt are removed first, so a corrected field does not keep its
    // old error.
    m->nameError->clear();
    m->gstinError->clear();
    m->opening->showMessage({});
    const QString name = cleanName(m->name->text());
    const QString gstin = m->gstin->text().trimmed();
    const std::optional<double> opening = m->opening->boundedValue(QStringLiteral("Opening balance"));
    QWidget *firstBad = nullptr;
    if (name.isEmpty()) {
        m->nameError->show(QStringLiteral("Name is required"));
        firstBad = m->name;
    }
    // Judged on the trimmed text, which is what is stored.
    if (const auto problem = gstin.isEmpty() ? std::nullopt : gstinProblem(gstin.toUpper())) {
        m->gstinError->show(*problem);
        // The checks run from the top of the form down, and an earlier bad field is kept: with
        // both name and GSTIN wrong, the name gets the focus.
        firstBad = firstBad ? firstBad : m->gstin;
    }
    if (!opening)
        firstBad = firstBad ? firstBad : m->opening;
    if (firstBad) {
        firstBad->setFocus();
        return;
    }

    PartiesChanges values;
    values.name = name;
    values.phone = _orNone(m->phone->text());
    values.gstin = gstin.isEmpty() ? std::nullopt : std::optional<QString>(gstin.toUpper());
    values.address = _orNone(m->address->toPlainText());
    values.stateCode = m->state->code();
    values.type = type();
    // opening holds a value here, because a missing one has set firstBad and returned above.
    values.openingBalance = *opening;

    setBusy(true);
    // A party passed in or loaded by id supplies its id; a new one supplies none.
    const std::optional<int64_t> id = m->inputs.party ? std::optional<int64_t>(m->inputs.party->id) : std::nullopt;
    whenDone(saveParty(m->db, values, id), this, [this](QFuture<Party> done) {
        if (const auto error = failureOf(done)) {
            saveFailed(error, {{QStringLiteral("name"), m->nameError}, {QStringLiteral("gstin"), m->gstinError}},
                       {{QStringLiteral("name"), QStringLiteral("Party name")},
                        {QStringLiteral("gstin"), QStringLiteral("GSTIN")}});
            return;
        }
        // The form stays busy from here on: it is closing.
        const Party party = done.result();
        // Both signals go out before finish() closes the form, so listeners have the stored party
        // by then.
        emit savedParty(party);
        emit saved(qint64(party.id));
        finish();
    });
}

bool PartyFormScreen::isReady() const { return m->ready; }
