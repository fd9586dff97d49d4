/*
 * Shows the business profile as one long form, fills it once from the stored settings and writes
 * it back when saved. The constructor builds the sections from top to bottom, sets starting
 * choices and then watches the settings; the first delivery goes to load(). Parts holds the
 * widgets and the values that no input widget stores, such as the registration type, the template
 * and the opening date. profileOnScreen() gathers all of this for both the next-number preview and
 * save(), so both work from the same unsaved state. The logo and the ledger rebuild act at once
 * and do not wait for Save.
 */
#include "features/settings/settings_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "data/database/posting/posting_queries.h"
#include "data/database/store/settings_queries.h"
#include "data/database/vouchers/numbering_queries.h"
#include "data/database/vouchers/series_queries.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/file_pickers.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/latest_read.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/state_dropdown.h"
#include "features/common/text_fields.h"
#include "features/common/when_done.h"
#include "features/settings/logo_field.h"
#include "features/settings/profile_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace profileui;

// Everything the screen keeps between calls. The widget pointers stay null until the matching
// build method has run, and the widgets themselves are owned by their Qt parents, not by this
// struct. `db` and `clock` are references, so what they refer to must outlive the screen.
struct SettingsScreen::Parts
{
    AppDatabase &db;
    const Clock &clock;
    Actions actions;
    sql::WatchHandle settingsWatch{};
    sql::WatchHandle seriesWatch{};
    // Turned on by load(). Until then save() refuses to run and settings deliveries are still
    // accepted; afterwards deliveries are ignored.
    bool loaded = false;
    // True from the start of a ledger rebuild until it succeeds or fails; rebuild() returns at
    // once while it is set.
    bool rebuilding = false;
    // The one reader behind the next-number preview, shared by all calls of refreshPreview(),
    // since typing can start a new read before the last one has answered.
    LatestRead preview{};
    // The chosen type and template are kept as values because the cards only display them.
    // profileOnScreen() reads these fields, not the radio marks, so they must be changed through
    // chooseType() and chooseTemplate(), which keep both in step.
    GstRegistrationType type{};
    InvoiceTemplate templateChoice{};
    std::optional<QDate> openingDate{};
    QLineEdit *name{};
    // Runs parallel to `typeRadios`: the same index is the same choice. The template lists further
    // down work the same way.
    QList<ClickableCard *> typeCards{};
    QList<QRadioButton *> typeRadios{};
    QFrame *typeNotice{};
    QLabel *typeNoticeText{};
    QWidget *compositionBox{};
    QComboBox *category{};
    QLineEdit *rate{};
    QPlainTextEdit *complianceLine{};
    QWidget *gstinBox{};
    QLineEdit *gstin{};
    FieldError *gstinError{};
    QLabel *gstinCounter{};
    StateDropdown *state{};
    QLabel *stateWarning{};
    QPlainTextEdit *address{};
    QLineEdit *phone{};
    LogoField *logo{};
    QLineEdit *prefix{};
    QLineEdit *start{};
    QCheckBox *manual{};
    QLabel *manualNote{};
    QCheckBox *reset{};
    QLabel *resetNote{};
    QFrame *previewCard{};
    QLabel *previewTitle{};
    QLabel *previewNote{};
    QLabel *seriesNote{};
    QList<ClickableCard *> templateCards{};
    QList<QRadioButton *> templateRadios{};
    QPlainTextEdit *terms{};
    QLineEdit *upi{};
    QLineEdit *country{};
    QLineEdit *deadStock{};
    QPushButton *openingButton{};
    QToolButton *clearOpening{};
    ClickableCard *rebuildRow{};
    QLabel *rebuildChevron{};
    Spinner *rebuildSpinner{};
    QLineEdit *ageing[3]{};
};

// The base class is initialised before Parts, so `actions.close` is read while `actions` is still
// whole; only after that is the struct moved into Parts.
SettingsScreen::SettingsScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : FormPage(QStringLiteral("Business Profile"), actions.close, parent, 720),
      m(new Parts{.db = context.database(), .clock = context.clock(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("settingsScreen"));
    // The default has to be in place before buildLogo() runs, because that method hands the
    // chooser to LogoField when it creates it. `pickDate`, in contrast, is looked up at each
    // click.
    if (!m->actions.chooseLogo)
        m->actions.chooseLogo = [](QWidget *from) { return chooseFile(from, QStringLiteral("logo image")); };
    if (!m->actions.pickDate)
        m->actions.pickDate = [](QWidget *from, const QDate &current) {
            return pickDay(from, current, QDate(2000, 1, 1), QDate(2100, 1, 1));
        };

    column()->setSpacing(12);
    // Each build method appends to the same column, so the order of these calls is the order on
    // the page. All of them must run before the starting choices below: chooseType(), for example,
    // touches the cards, the GSTIN field, the composition box and the state field, which come from
    // two different build methods.
    buildRegistration();
    buildTaxAndContact();
    buildLogo();
    buildNumbering();
    buildInvoiceAndMessages();
    buildThresholds();
    buildFooter();

    chooseType(GstRegistrationType::regular);
    chooseTemplate(InvoiceTemplate::classic);
    showOpeningDate();
    m->stateWarning->setVisible(true);
    // What leaving asks about: the fields, and the opening date, which only a button's text shows.
    edits().setValues([this] {
        return formValues(form()) << (m->openingDate ? m->openingDate->toString(Qt::ISODate) : QString());
    });

    // The same function serves as the page's loader and as the first load, so it has to cope with
    // being called more than once.
    setLoader([this] { watchProfile(); });
    watchProfile();
    // Started after buildNumbering(), which creates the label written here. Only the count is
    // used: an empty list gives the explanation, and three series give "3 series configured".
    m->seriesWatch = watchInvoiceSeries(m->db, this, [this](const std::vector<InvoiceSeries> &series) {
        m->seriesNote->setText(series.empty()
                                   ? QStringLiteral("Sale, Purchase, Sales Return and Purchase Return each bill under "
                                                    "their own single prefix by default. Add a series for a second "
                                                    "numbering line — retail, wholesale, another branch.")
                                   : QString::number(series.size()) + QStringLiteral(" series configured"));
    });
    // The page shows its spinner until the stored profile is in: a form shown empty before that would save
    // blanks over every stored value on Enter.
    setFirstField(m->name);
}

// Starts or restarts the watch on the stored settings. Only the first successful delivery fills
// the form; a later one is dropped, because load() would overwrite whatever the user has typed
// since.
void SettingsScreen::watchProfile()
{
    // Ends the earlier watch first, so a repeated call does not leave two watches delivering to
    // the same form.
    m->settingsWatch.cancel();
    m->settingsWatch = watchSettings(
        m->db, this,
        [this](const SettingsMap &settings) {
            if (!m->loaded)
                load(settings);
        },
        [this](std::exception_ptr error) {
            // Once the fields are filled they are the user's: a later failed refresh changes nothing on screen.
            if (!m->loaded)
                loadFailed(error);
        });
}

void SettingsScreen::buildRegistration()
{
    QWidget *column = form();
    // The local `column` widget hides the method of the same name, hence the explicit `this->`.
    // The widget serves as parent for new inputs, the layout receives them.
    QVBoxLayout *body = this->column();
    // 1. Name
    m->name = line(QStringLiteral("businessNameField"), column);
    capitaliseWordsAsTyped(m->name);
    body->addWidget(field(QStringLiteral("Business name"), m->name, {}, column));
    body->addWidget(sectionDivider(column));

    // 2-4. Registration
    body->addWidget(wrappedLabel(QStringLiteral("GST registration"), column, "heading"));
    body->addWidget(wrappedLabel(QStringLiteral("Decides what every sale invoice is titled and whether it carries tax. "
                                                "Purchases are never affected by this."),
                                 column, "secondary"));
    // Cards are appended in the order of GstRegistrationType::all(), and chooseType() finds the
    // chosen one by comparing its index with the enum value. The order of all() and the enum
    // values must therefore agree.
    addChoiceCards<GstRegistrationType>(
        QStringLiteral("registration_"), [this](GstRegistrationType type) { chooseType(type); }, body, m->typeCards,
        m->typeRadios);
    m->typeNotice = new QFrame(column);
    m->typeNotice->setObjectName(QStringLiteral("registrationNotice"));
    m->typeNotice->setProperty("banner", true);
    auto *noticeRow = new QHBoxLayout(m->typeNotice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto *noticeIcon = new QLabel(m->typeNotice);
    noticeIcon->setPixmap(glyphIcon(Glyph::info, currentColorScheme().onBanner, 20).pixmap(20, 20));
    noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
    m->typeNoticeText = wrappedLabel({}, m->typeNotice, nullptr, QStringLiteral("registrationNoticeText"));
    noticeRow->addWidget(m->typeNoticeText, 1);
    body->addWidget(m->typeNotice);

    // 5. Composition
    m->compositionBox = new QWidget(column);
    m->compositionBox->setObjectName(QStringLiteral("compositionBox"));
    auto *comp = new QVBoxLayout(m->compositionBox);
    comp->setContentsMargins(0, 0, 0, 0);
    comp->setSpacing(8);
    comp->addWidget(wrappedLabel(QStringLiteral("Composition scheme details"), m->compositionBox, "heading"));
    m->category = new QComboBox(m->compositionBox);
    m->category->setObjectName(QStringLiteral("compositionCategoryField"));
    // Items follow the order of CompositionCategory::all(), so a combo index is also an index into
    // all(). The rate pre-fill below, load() and profileOnScreen() all depend on this; sorting the
    // items or adding a "please choose" entry would shift them all.
    for (CompositionCategory category : CompositionCategory::all())
        m->category->addItem(category.label(), category.id());
    comp->addWidget(field(QStringLiteral("Composition category"), m->category, {}, m->compositionBox));
    m->rate = line(QStringLiteral("compositionRateField"), m->compositionBox);
    comp->addWidget(field(QStringLiteral("Composition tax rate (%)"), m->rate,
                           QStringLiteral("Pre-filled from the category above but always editable — check the "
                                          "current CBIC rate before saving."),
                           m->compositionBox));
    m->complianceLine = lines(QStringLiteral("complianceLineField"), 3, m->compositionBox);
    comp->addWidget(field(QStringLiteral("Bill of Supply compliance line"), m->complianceLine,
                           QStringLiteral("Printed on every sale under this scheme. Please review it and edit if your "
                                          "wording needs to change — an incorrect or outdated line here is a "
                                          "compliance risk for your business, not something this app can be held "
                                          "responsible for."),
                           m->compositionBox));
    // `activated` fires only when the user picks an item, not when load() sets the index, so a
    // stored custom rate is not replaced by the category's default while the form is being filled.
    // Picking a category does replace whatever stands in the rate field.
    connect(m->category, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m->rate->setText(rateText(CompositionCategory::all().at(size_t(index)).defaultRate()));
    });
    body->addWidget(m->compositionBox);
}

void SettingsScreen::buildTaxAndContact()
{
    QWidget *column = form();
    QVBoxLayout *body = this->column();
    // 6. GST rates
    body->addWidget(linkRow(
        QStringLiteral("gstRatesRow"), QStringLiteral("GST Rates"),
        QStringLiteral("The rates offered when setting an item's tax slab. Add or remove one here "
                       "if the government changes a rate."),
        Glyph::tag,
        [this] {
            // Tested at the click, since the owner of the screen may leave this action unset; the
            // row then does nothing. The series and split rows do the same.
            if (m->actions.openRateSlabs)
                m->actions.openRateSlabs();
        },
        column));

    // 7-8. GSTIN and state
    m->gstinBox = new QWidget(column);
    auto *gstinColumn = new QVBoxLayout(m->gstinBox);
    gstinColumn->setContentsMargins(0, 0, 0, 0);
    gstinColumn->setSpacing(4);
    gstinColumn->addWidget(wrappedLabel(QStringLiteral("GSTIN"), m->gstinBox));
    m->gstin = line(QStringLiteral("gstinField"), m->gstinBox);
    // The limit of 15 is also written into the counter's starting text and into its update below;
    // the three must change together.
    m->gstin->setMaxLength(15);
    gstinColumn->addWidget(m->gstin);
    m->gstinError = new FieldError(m->gstin, gstinColumn);
    m->gstinCounter = wrappedLabel(QStringLiteral("0/15"), m->gstinBox, "secondary", QStringLiteral("gstinCounter"));
    m->gstinCounter->setAlignment(Qt::AlignRight);
    gstinColumn->addWidget(m->gstinCounter);
    // Turns typed letters into capitals. setText() emits `textChanged` but not `textEdited`, so
    // this handler does not call itself. It also moves the cursor to the end, which is why the
    // position is taken first and put back: an "a" typed at the start of "BC" leaves the cursor
    // after "A", not after "C".
    connect(m->gstin, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = m->gstin->cursorPosition();
        if (text != text.toUpper()) {
            m->gstin->setText(text.toUpper());
            m->gstin->setCursorPosition(cursor);
        }
    });
    // Listens to `textChanged`, so it also runs when load() fills the field and when chooseType()
    // clears it, and the counter stays right in both cases.
    connect(m->gstin, &QLineEdit::textChanged, this, [this](const QString &text) {
        m->gstinCounter->setText(QStringLiteral("%1/15").arg(text.size()));
        const auto code = stateCodeFromGstin(text);
        // The state follows the GSTIN only when the text yields a code that names a known state.
        // Otherwise the state already chosen is left alone, so a half-typed or cleared GSTIN does
        // not wipe it.
        if (code && gstStateName(*code)) {
            m->state->setCode(*code);
            m->stateWarning->setVisible(false);
        }
    });
    body->addWidget(m->gstinBox);
    m->state = new StateDropdown(QStringLiteral("State"), QString(), true, column);
    m->state->setObjectName(QStringLiteral("stateField"));
    body->addWidget(m->state);
    m->stateWarning =
        wrappedLabel(QStringLiteral("Until this is set, purchase bills cannot tell a local purchase from an "
                                    "inter-state one."),
                     column, "error", QStringLiteral("stateWarning"));
    m->stateWarning->setFont(smallPrint(m->stateWarning));
    body->addWidget(m->stateWarning);
    // Covers a choice made in the dropdown. The GSTIN handler above and load() set the warning
    // themselves when they set the state.
    connect(m->state, &StateDropdown::codeChosen, this, [this] { m->stateWarning->setVisible(!m->state->code()); });

    // 9. Address and phone
    m->address = lines(QStringLiteral("addressField"), 2, column);
    body->addWidget(field(QStringLiteral("Address"), m->address, {}, column));
    m->phone = line(QStringLiteral("phoneField"), column);
    m->phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    body->addWidget(field(QStringLiteral("Phone"), m->phone, {}, column));
    body->addWidget(sectionDivider(column));
}

void SettingsScreen::buildLogo()
{
    column()->addWidget(wrappedLabel(QStringLiteral("Logo"), form(), "heading"));
    // The logo field gets the database and reads and writes the logo on its own. Nothing about the
    // logo appears in load() or profileOnScreen().
    m->logo = new LogoField(m->db, m->actions.chooseLogo, form());
    column()->addWidget(m->logo);
    column()->addWidget(sectionDivider(form()));
}

void SettingsScreen::buildNumbering()
{
    QWidget *column = form();
    QVBoxLayout *body = this->column();
    // 11. Numbering
    body->addWidget(wrappedLabel(QStringLiteral("Invoice numbering"), column, "heading"));
    auto *numberRow = new QHBoxLayout;
    m->prefix = line(QStringLiteral("prefixField"), column);
    m->start = line(QStringLiteral("startNumberField"), column);
    // The hint only shapes on-screen keyboards and does not filter what a physical keyboard types,
    // so the start number is carried on as plain text.
    m->start->setInputMethodHints(Qt::ImhDigitsOnly);
    numberRow->addWidget(field(QStringLiteral("Prefix"), m->prefix, QStringLiteral("e.g. INV"), column), 1);
    numberRow->addWidget(
        field(QStringLiteral("Start from"), m->start, QStringLiteral("First number of the series"), column), 1);
    body->addLayout(numberRow);
    connect(m->prefix, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int cursor = m->prefix->cursorPosition();
            m->prefix->setText(text.toUpper());
            m->prefix->setCursorPosition(cursor);
        }
    });
    // Uses `textChanged` so that values set by load() refresh the preview as well as typed ones.
    connect(m->prefix, &QLineEdit::textChanged, this, &SettingsScreen::refreshPreview);
    connect(m->start, &QLineEdit::textChanged, this, &SettingsScreen::refreshPreview);
    m->manual = new QCheckBox(QStringLiteral("Type the number on each bill"), column);
    m->manual->setObjectName(QStringLiteral("manualNumberingSwitch"));
    m->manualNote = wrappedLabel({}, column, "secondary", QStringLiteral("manualNumberingNote"));
    m->reset = new QCheckBox(QStringLiteral("Restart numbering each financial year"), column);
    m->reset->setObjectName(QStringLiteral("restartNumberingSwitch"));
    m->resetNote = wrappedLabel({}, column, "secondary", QStringLiteral("restartNumberingNote"));
    body->addWidget(m->manual);
    body->addWidget(m->manualNote);
    body->addWidget(m->reset);
    body->addWidget(m->resetNote);
    // Writes both notes from the current state of the two boxes. It is called once right away
    // because `toggled` fires only on a change, and the notes would otherwise stay empty until the
    // user clicked a box. The connections below keep their own copy, as this local is gone by the
    // time they run.
    const auto switchNotes = [this] {
        m->manualNote->setText(m->manual->isChecked()
                                   ? QStringLiteral("The sale screen lets you edit the invoice number. Letters are "
                                                    "allowed — GJ/26-27/105 works.")
                                   : QStringLiteral("The app numbers every bill for you. Turn this on to carry on a "
                                                    "series from a paper book or another package."));
        m->resetNote->setText(m->reset->isChecked()
                                  ? QStringLiteral("On 1 April the series goes back to the start number.")
                                  : QStringLiteral("Numbers keep climbing across years."));
    };
    switchNotes();
    for (QCheckBox *box : {m->manual, m->reset}) {
        connect(box, &QCheckBox::toggled, this, [this, switchNotes] {
            switchNotes();
            refreshPreview();
        });
    }
    m->previewCard = new QFrame(column);
    m->previewCard->setObjectName(QStringLiteral("nextBillCard"));
    m->previewCard->setProperty("card", true);
    auto *previewRow = new QHBoxLayout(m->previewCard);
    previewRow->setContentsMargins(12, 8, 12, 8);
    auto *receipt = new QLabel(m->previewCard);
    receipt->setPixmap(glyphIcon(Glyph::receipt, palette().color(QPalette::Highlight), 20).pixmap(20, 20));
    previewRow->addWidget(receipt);
    auto *previewTexts = new QVBoxLayout;
    previewTexts->setSpacing(0);
    m->previewTitle = wrappedLabel({}, m->previewCard, nullptr, QStringLiteral("nextBillText"));
    m->previewNote = wrappedLabel({}, m->previewCard, "secondary", QStringLiteral("nextBillNote"));
    previewTexts->addWidget(m->previewTitle);
    previewTexts->addWidget(m->previewNote);
    previewRow->addLayout(previewTexts, 1);
    // Stays hidden until refreshPreview() has a first number to show. If that read fails, the card
    // simply does not appear.
    m->previewCard->hide();
    body->addWidget(m->previewCard);
    // The subtitle starts empty and its label is handed back in `seriesNote`; the series watch
    // started in the constructor fills it.
    body->addWidget(linkRow(
        QStringLiteral("seriesRow"), QStringLiteral("Numbering Series"), QString(), Glyph::list,
        [this] {
            if (m->actions.openSeries)
                m->actions.openSeries();
        },
        column, &m->seriesNote));
    body->addWidget(sectionDivider(column));
}

void SettingsScreen::buildInvoiceAndMessages()
{
    QWidget *column = form();
    QVBoxLayout *body = this->column();
    // 12. Design
    body->addWidget(wrappedLabel(QStringLiteral("Invoice design"), column, "heading"));
    addChoiceCards<InvoiceTemplate>(
        QStringLiteral("template_"), [this](InvoiceTemplate layoutChoice) { chooseTemplate(layoutChoice); }, body,
        m->templateCards, m->templateRadios);
    body->addWidget(sectionDivider(column));

    // 13. Terms
    m->terms = lines(QStringLiteral("termsField"), 3, column);
    body->addWidget(field(QStringLiteral("Invoice terms & conditions"), m->terms,
                           QStringLiteral("Printed at the bottom of every invoice"), column));
    body->addWidget(sectionDivider(column));

    // 14. Messages
    body->addWidget(wrappedLabel(QStringLiteral("WhatsApp messages"), column, "heading"));
    m->upi = line(QStringLiteral("upiField"), column);
    m->upi->setPlaceholderText(QStringLiteral("yourname@okbank"));
    m->upi->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    body->addWidget(field(
        QStringLiteral("Your UPI ID"), m->upi,
        QStringLiteral("Added to bills and payment reminders sent on WhatsApp, so customers can pay straight away"),
        column));
    // The plus sign is a separate label in front of the field, so it is not part of the value: for
    // India the field holds "91", and that is what profileOnScreen() reads.
    auto *countryBox = new QWidget(column);
    auto *countryRow = new QHBoxLayout(countryBox);
    countryRow->setContentsMargins(0, 0, 0, 0);
    countryRow->addWidget(wrappedLabel(QStringLiteral("+"), countryBox));
    m->country = line(QStringLiteral("countryCodeField"), countryBox);
    m->country->setInputMethodHints(Qt::ImhDigitsOnly);
    countryRow->addWidget(m->country, 1);
    body->addWidget(field(QStringLiteral("Phone country code"), countryBox,
                           QStringLiteral("Added to 10-digit numbers when opening WhatsApp. 91 for India."), column));
    body->addWidget(sectionDivider(column));
}

void SettingsScreen::buildThresholds()
{
    QWidget *column = form();
    QVBoxLayout *body = this->column();
    // 15. Business health
    body->addWidget(wrappedLabel(QStringLiteral("Business Health"), column, "heading"));
    m->deadStock = line(QStringLiteral("deadStockField"), column);
    body->addWidget(field(QStringLiteral("Dead stock threshold (days)"), m->deadStock,
                           QStringLiteral("An item with no sale in this many days is flagged as slow-moving / dead "
                                          "stock on the Business Health screen. Default 90."),
                           column));
    body->addWidget(wrappedLabel(QStringLiteral("Ageing schedule buckets"), column));
    body->addWidget(
        wrappedLabel(QStringLiteral("The day boundaries used by Reports -> Ageing and the dashboard's Receivables "
                                    "Ageing chart -- e.g. 30/60/90 gives buckets of 0-30, 31-60, 61-90 and 90+ "
                                    "days. Each must be larger than the one before it. Default 30/60/90."),
                     column, "secondary"));
    auto *ageingRow = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("1st (days)"), QStringLiteral("2nd (days)"),
                                 QStringLiteral("3rd (days)")};
    // The object names count from 1 and the array from 0: `ageing[0]` is "ageing1Field" with the
    // caption "1st (days)". load() and profileOnScreen() use the same positions, so index 0 stays
    // the first boundary throughout.
    for (int i = 0; i < 3; ++i) {
        m->ageing[i] = line(QStringLiteral("ageing%1Field").arg(i + 1), column);
        ageingRow->addWidget(field(captions[i], m->ageing[i], {}, column), 1);
    }
    body->addLayout(ageingRow);
    body->addWidget(sectionDivider(column));

    // 16. Opening balance date
    body->addWidget(wrappedLabel(QStringLiteral("Opening balance date"), column, "heading"));
    body->addWidget(wrappedLabel(
        QStringLiteral("Every account and party's opening balance is normally dated the moment it was added — right if "
                       "you set it up before entering any transactions, wrong if you added it later and back-filled "
                       "older history (it then lands out of order, or outside a report's date range, and looks like "
                       "it was never entered at all). Set this once — typically the first day of your financial year "
                       "— and every opening balance uses it instead. Run Rebuild Ledger below afterwards to re-date "
                       "opening entries already posted."),
        column, "secondary"));
    auto *openingRow = new QHBoxLayout;
    m->openingButton = new QPushButton(column);
    m->openingButton->setObjectName(QStringLiteral("openingBalanceDateButton"));
    m->openingButton->setAutoDefault(false);
    setGlyphIcon(m->openingButton, Glyph::calendar, 18);
    m->clearOpening = iconButton(QStringLiteral("clearOpeningBalanceDateButton"), QStringLiteral("Clear"), column);
    setGlyphIcon(m->clearOpening, Glyph::close, 18);
    openingRow->addWidget(m->openingButton);
    openingRow->addWidget(m->clearOpening);
    openingRow->addStretch();
    body->addLayout(openingRow);
    // The picker opens on the date already set, or on today when there is none. A cancelled pick
    // returns nothing and leaves the date alone. The new date is held in Parts only and reaches
    // the database with the next save.
    connect(m->openingButton, &QPushButton::clicked, this, [this] {
        const auto day = m->actions.pickDate(this, m->openingDate.value_or(m->clock.now().date()));
        if (day) {
            m->openingDate = *day;
            showOpeningDate();
        }
    });
    connect(m->clearOpening, &QToolButton::clicked, this, [this] {
        m->openingDate.reset();
        showOpeningDate();
    });
}

void SettingsScreen::buildFooter()
{
    QWidget *column = form();
    QVBoxLayout *body = this->column();
    // 17. Save
    addSaveButton(QStringLiteral("Save Profile"), false);
    body->addWidget(sectionDivider(column));

    // 18-20. Rebuild, split, version
    m->rebuildRow = linkRow(
        QStringLiteral("rebuildLedgerRow"), QStringLiteral("Rebuild ledger"),
        QStringLiteral("Re-posts every voucher into the accounts. Safe to run any time; nothing is "
                       "deleted."),
        Glyph::refresh, [this] { rebuild(); }, column, nullptr, &m->rebuildChevron);
    m->rebuildSpinner = new Spinner(18, m->rebuildRow);
    m->rebuildSpinner->setObjectName(QStringLiteral("rebuildSpinner"));
    m->rebuildSpinner->hide();
    // linkRow() puts the arrow last in the card's layout, so a spinner appended now takes the
    // arrow's place when one is hidden and the other shown.
    m->rebuildRow->layout()->addWidget(m->rebuildSpinner);
    body->addWidget(m->rebuildRow);
    body->addWidget(linkRow(
        QStringLiteral("splitYearRow"), QStringLiteral("Split financial year"),
        QStringLiteral("Start a new financial year as its own company book, with every balance "
                       "carried forward automatically."),
        Glyph::swap,
        [this] {
            if (m->actions.openSplit)
                m->actions.openSplit();
        },
        column));
    auto *version =
        wrappedLabel(QStringLiteral("App version 1.9.0"), column, "secondary", QStringLiteral("versionText"));
    version->setAlignment(Qt::AlignCenter);
    version->setFont(smallPrint(version));
    body->addWidget(version);
}

// Both watches are cancelled first because their callbacks write to widgets that are about to go.
// The children are then deleted here, while Parts still exists: members are destroyed before the
// QWidget base deletes its children, so a child left to the base could run a handler that reaches
// into Parts after it is gone.
SettingsScreen::~SettingsScreen()
{
    m->settingsWatch.cancel();
    m->seriesWatch.cancel();
    deleteChildrenFirst(this);
}

// Copies the stored profile into the form. Setting a field here fires the same `textChanged` and
// `toggled` handlers as typing does, so the order of several lines matters.
void SettingsScreen::load(const SettingsMap &settings)
{
    m->loaded = true;
    const BusinessProfile p = profileFromSettings(settings);
    m->name->setText(p.businessName);
    // Comes before the GSTIN is filled, because choosing "unregistered" clears that field and
    // would otherwise erase the value just loaded.
    chooseType(p.registrationType);
    m->gstin->setText(p.gstin);
    m->address->setPlainText(p.address);
    m->phone->setText(p.phone);
    m->prefix->setText(p.invoicePrefix);
    m->start->setText(p.startNumber);
    m->manual->setChecked(p.manualNumbering);
    m->reset->setChecked(p.restartEachYear);
    chooseTemplate(p.invoiceTemplate);
    m->terms->setPlainText(p.terms);
    m->upi->setText(p.upiId);
    m->country->setText(p.countryCode);
    m->openingDate = p.openingBalanceDate;
    showOpeningDate();
    // Must come after the GSTIN is set: its handler may have picked a state from the number, and
    // the stored state has to win when the two differ.
    m->state->setCode(p.stateCode);
    m->stateWarning->setVisible(!p.stateCode);
    // Setting the index from code does not trigger the rate pre-fill. The enum value is used
    // directly as the index, which relies on the items standing in enum order.
    m->category->setCurrentIndex(int(CompositionCategory::Value(p.compositionCategory)));
    m->rate->setText(p.compositionRate);
    m->complianceLine->setPlainText(p.complianceLine);
    m->deadStock->setText(p.deadStockDays);
    for (int i = 0; i < 3; ++i)
        m->ageing[i]->setText(p.ageingDays[size_t(i)]);
    // Needed even though the fields above refresh the preview when they change: if the stored
    // prefix, start number and switches equal what the empty form already had, no signal fires and
    // the card would stay hidden.
    refreshPreview();
    // Left until last, so that the page is declared ready only with all its fields filled.
    ready();
}

// The counterpart of load(): a field added to the profile needs a line in both. Texts are taken
// exactly as typed, with no trimming or checking; save() leaves that judgement to profileWrites().
BusinessProfile SettingsScreen::profileOnScreen() const
{
    BusinessProfile p;
    p.businessName = m->name->text();
    p.registrationType = m->type;
    // A combo box with nothing selected has index -1, which as a size_t would be far out of range
    // for at(). It is raised to 0, so the first category is used.
    p.compositionCategory = CompositionCategory::all().at(size_t(std::max(0, m->category->currentIndex())));
    p.compositionRate = m->rate->text();
    p.complianceLine = m->complianceLine->toPlainText();
    p.gstin = m->gstin->text();
    p.stateCode = m->state->code();
    p.address = m->address->toPlainText();
    p.phone = m->phone->text();
    p.invoicePrefix = m->prefix->text();
    p.startNumber = m->start->text();
    p.manualNumbering = m->manual->isChecked();
    p.restartEachYear = m->reset->isChecked();
    p.invoiceTemplate = m->templateChoice;
    p.terms = m->terms->toPlainText();
    p.upiId = m->upi->text();
    p.countryCode = m->country->text();
    p.deadStockDays = m->deadStock->text();
    for (int i = 0; i < 3; ++i)
        p.ageingDays[size_t(i)] = m->ageing[i]->text();
    p.openingBalanceDate = m->openingDate;
    return p;
}

// Sets the type, marks its card and adjusts the sections that depend on it. Used for the starting
// choice, for the stored one and for clicks on the cards.
void SettingsScreen::chooseType(GstRegistrationType type)
{
    m->type = type;
    // Clears the field and not just the view of it, so a save does not carry a hidden GSTIN along.
    // Going back to another type leaves the field empty.
    if (type == GstRegistrationType::unregistered)
        m->gstin->clear();
    // Goes through all the cards, because the radios are not auto-exclusive and the earlier choice
    // has to be unmarked here. If the type's enum value is 1, card 1 gets true and the others
    // false.
    for (int i = 0; i < m->typeCards.size(); ++i)
        mark(m->typeCards[i], m->typeRadios[i], i == int(GstRegistrationType::Value(type)));
    showTypeParts();
}

// Shows the parts that fit the current type. Regular: no notice, no composition box, GSTIN shown.
// Composition: notice, composition box and GSTIN. Unregistered: the notice alone, with the GSTIN
// hidden.
void SettingsScreen::showTypeParts()
{
    const bool composition = m->type == GstRegistrationType::composition;
    const bool unregistered = m->type == GstRegistrationType::unregistered;
    m->typeNotice->setVisible(composition || unregistered);
    // For a regular business this sets the plain Bill text too, but the notice is hidden then, so
    // it is not seen.
    m->typeNoticeText->setText(composition
                                   ? QStringLiteral("Every sale prints as a Bill of Supply — no GST is charged, "
                                                    "and the compliance line is added automatically.")
                                   : QStringLiteral("Every sale prints as a plain Bill — no GST, no GST columns."));
    m->compositionBox->setVisible(composition);
    m->gstinBox->setVisible(!unregistered);
    const QString note =
        unregistered ? QStringLiteral("Needed to work out tax on purchases from registered suppliers")
                     : QStringLiteral("Your state decides CGST+SGST vs IGST on purchases and, if Regular, on sales");
    const auto labels = m->state->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->objectName() == QLatin1String("stateNote"))
            label->setText(note);
    }
    // The note is created on the first call, which comes from the constructor, and placed inside
    // the state field. Later calls find it by its object name above and only change the text, so
    // notes do not pile up with each change of type.
    if (!m->state->findChild<QLabel *>(QStringLiteral("stateNote"))) {
        auto *noteLabel = wrappedLabel(note, m->state, "secondary", QStringLiteral("stateNote"));
        m->state->layout()->addWidget(noteLabel);
    }
}

void SettingsScreen::chooseTemplate(InvoiceTemplate layoutChoice)
{
    // The value is what gets saved; the loop below only brings the cards into line with it.
    m->templateChoice = layoutChoice;
    for (int i = 0; i < m->templateCards.size(); ++i)
        mark(m->templateCards[i], m->templateRadios[i], i == int(InvoiceTemplate::Value(layoutChoice)));
}

void SettingsScreen::showOpeningDate()
{
    // The formatter takes a date with a time, so midnight is added just for display; the stored
    // value stays a plain date.
    m->openingButton->setText(m->openingDate ? dmy(QDateTime(*m->openingDate, QTime(0, 0)))
                                             : QStringLiteral("Not set — using each account/party's own date"));
    m->clearOpening->setVisible(m->openingDate.has_value());
}

// Works out the next bill number from the fields as they stand, saved or not, so the user sees the
// effect of a new prefix or start number before saving.
void SettingsScreen::refreshPreview()
{
    const InvoiceNumbering numbering = numberingOnScreen(profileOnScreen());
    m->preview.start(
        nextSaleNumber(m->db, numbering, m->clock.now()), this,
        [this, numbering](std::int64_t next) {
            // `numbering` was captured when the read began, so the number is formatted with the
            // same prefix and settings it was looked up with, even if the fields have changed
            // since.
            m->previewTitle->setText(QStringLiteral("Next bill: ") + numbering.format(next));
            m->previewNote->setText(numbering.mode == NumberingMode::manual
                                        ? QStringLiteral("Offered as the default; you can change it while billing.")
                                        : QStringLiteral("Numbers already issued are never reused or renumbered."));
            m->previewCard->show();
        },
        [](std::exception_ptr) {
            // Only a hint of the next number: the card keeps what it showed, and the save and the bills read
            // the numbering themselves.
        });
}

void SettingsScreen::save()
{
    // A second press while a save is running is ignored, and so is a save before load() has filled
    // the form, which would write blanks over the stored profile.
    if (isBusy() || !m->loaded)
        return;
    const ProfileWrites writes = profileWrites(profileOnScreen());
    // Nothing has been written at this point and the page is not yet busy, so the user can correct
    // the form and try again. A refusal about the GSTIN is also shown at its field, which takes
    // the focus; other refusals appear only in the message.
    if (writes.refusal) {
        if (writes.gstinRefused) {
            m->gstinError->show(*writes.refusal);
            m->gstin->setFocus();
        }
        showMessage(this, *writes.refusal, 4000);
        return;
    }
    setBusy(true);
    onResult(
        saveSettings(m->db, writes.writes), this,
        [this] {
            // Ends the busy state and shows the message before finish(), which comes last because
            // it ends the work on this page.
            setBusy(false);
            showMessage(this, QStringLiteral("Profile saved"), 4000);
            finish();
        },
        [this](std::exception_ptr error) { saveFailed(error); });
}

// Re-posts the ledger from the stored data. Unsaved changes on this page, such as a new opening
// balance date, play no part until they have been saved.
void SettingsScreen::rebuild()
{
    if (m->rebuilding)
        return;
    m->rebuilding = true;
    m->rebuildChevron->hide();
    m->rebuildSpinner->show();
    m->rebuildRow->setEnabled(false);
    // Undoes the four changes made above and is shared by success and failure, so the row becomes
    // usable again either way. Each callback holds its own copy, since it may run after this
    // method has returned.
    const auto done = [this] {
        m->rebuilding = false;
        m->rebuildSpinner->hide();
        m->rebuildChevron->show();
        m->rebuildRow->setEnabled(true);
    };
    onResult(
        rebuildLedger(m->db), this,
        [this, done] {
            done();
            showMessage(this, QStringLiteral("Ledger rebuilt"), 4000);
        },
        [this, done](std::exception_ptr error) {
            done();
            // The same sentence a failed save shows, under the rebuild's own prefix.
            const QString saveText = errorText(FailedAction::save, error);
            // Cuts the save prefix off by its length and puts the rebuild's own in front. With a
            // prefix of "Could not save: " (16 characters), "Could not save: disk full" becomes
            // "Could not rebuild: disk full". This relies on errorText() starting with exactly
            // what failurePrefix() returns.
            showMessage(this,
                        QStringLiteral("Could not rebuild: ") + saveText.mid(failurePrefix(FailedAction::save).size()),
                        4000);
        });
}

// Passes straight on to the logo field, which stores the picked image at once; no press of Save is
// needed, and leaving without saving does not undo it.
void SettingsScreen::uploadLogo()
{
    m->logo->upload();
}

void SettingsScreen::removeLogo()
{
    m->logo->remove();
}

bool SettingsScreen::isLoaded() const { return m->loaded; }
