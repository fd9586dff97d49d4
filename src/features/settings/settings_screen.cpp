#include "features/settings/settings_screen.h"

#include "core/format/format.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting_queries.h"
#include "data/database/app_database.h"
#include "data/database/numbering_queries.h"
#include "data/database/series_queries.h"
#include "data/database/settings_queries.h"
#include "features/common/busy_button.h"
#include "features/common/centred_column.h"
#include "features/common/clickable_card.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/scroll_follow.h"
#include "features/common/spinner.h"
#include "features/common/state_dropdown.h"
#include "features/common/text_fields.h"
#include "features/common/title_bar.h"

#include <QCheckBox>

#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kLogoLimit = 1024 * 1024;

QFrame *_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setProperty("role", "divider");
    return line;
}

void _repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    for (QWidget *child : w->findChildren<QWidget *>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
}

// A field with its caption above and an optional note below.
QWidget *_field(const QString &caption, QWidget *field, const QString &note, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(wrappedLabel(caption, box));
    column->addWidget(field);
    if (!note.isEmpty())
        column->addWidget(wrappedLabel(note, box, "secondary"));
    return box;
}

QLineEdit *_line(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPlainTextEdit *_lines(const QString &name, int lines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 18);
    return edit;
}

// A card chosen among several: a radio mark, a title and a line of description; the chosen one is tinted.
ClickableCard *_choiceCard(const QString &name, const QString &title, const QString &description,
                           std::function<void()> onClick, QRadioButton **radio, QWidget *parent)
{
    auto *card = new ClickableCard(std::move(onClick), parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    card->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The mark only shows the choice; the card takes the click.
    *radio = new QRadioButton(card);
    (*radio)->setObjectName(name + QStringLiteral("Radio"));
    (*radio)->setAutoExclusive(false);
    (*radio)->setFocusPolicy(Qt::NoFocus);
    (*radio)->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(*radio, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = wrappedLabel(title, card);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    texts->addWidget(heading);
    texts->addWidget(wrappedLabel(description, card, "secondary"));
    row->addLayout(texts, 1);
    return card;
}

// A choice card for each of `Choice::all()` ("<prefix><id>"), added to `body`; choosing one calls `choose`.
template <typename Choice, typename Choose>
void _addChoiceCards(const QString &prefix, Choose choose, QVBoxLayout *body, QList<ClickableCard *> &cards,
                     QList<QRadioButton *> &radios)
{
    QWidget *column = body->parentWidget();
    for (Choice choice : Choice::all()) {
        QRadioButton *radio = nullptr;
        cards.append(_choiceCard(
            prefix + choice.id(), choice.label(), choice.description(), [choose, choice] { choose(choice); }, &radio,
            column));
        radios.append(radio);
        body->addWidget(cards.last());
    }
}

void _mark(ClickableCard *card, QRadioButton *radio, bool chosen)
{
    card->setProperty("selected", chosen);
    radio->setChecked(chosen);
    _repolish(card);
}

// A line that opens something: a title, a subtitle and a chevron.
ClickableCard *_linkRow(const QString &name, const QString &title, const QString &subtitle, Glyph glyph,
                        std::function<void()> onClick, QWidget *parent, QLabel **subtitleLabel = nullptr,
                        QLabel **chevron = nullptr)
{
    auto *card = new ClickableCard(std::move(onClick), parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    card->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(glyphIcon(glyph, card->palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = wrappedLabel(title, card);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    texts->addWidget(heading);
    QLabel *sub = wrappedLabel(subtitle, card, "secondary", name + QStringLiteral("Subtitle"));
    texts->addWidget(sub);
    if (subtitleLabel)
        *subtitleLabel = sub;
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(card);
    arrow->setPixmap(
        glyphIcon(Glyph::chevronRight, card->palette().color(QPalette::PlaceholderText), 20).pixmap(20, 20));
    row->addWidget(arrow);
    if (chevron)
        *chevron = arrow;
    return card;
}

} // namespace

SettingsScreen::SettingsScreen(AppDatabase &db, const Clock &clock, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_clock(clock), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("settingsScreen"));
    if (!m_actions.chooseLogo)
        m_actions.chooseLogo = [](QWidget *from) { return chooseFile(from, QStringLiteral("logo image")); };
    if (!m_actions.pickDate)
        m_actions.pickDate = [](QWidget *from, const QDate &current) {
            return pickDay(from, current, QDate(2000, 1, 1), QDate(2100, 1, 1));
        };

    const CentredPage page =
        centredPage(this, QStringLiteral("Business Profile"), &m_actions.close, {720, 12, QMargins(16, 16, 16, 24)});
    QWidget *column = page.column;
    QVBoxLayout *body = page.body;
    page.scroll->setObjectName(QStringLiteral("profileScroll"));
    followFocus(page.scroll);

    // 1. Name
    m_name = _line(QStringLiteral("businessNameField"), column);
    capitaliseWordsAsTyped(m_name);
    body->addWidget(_field(QStringLiteral("Business name"), m_name, {}, column));
    body->addWidget(_divider(column));

    // 2-4. Registration
    body->addWidget(wrappedLabel(QStringLiteral("GST registration"), column, "heading"));
    body->addWidget(wrappedLabel(QStringLiteral("Decides what every sale invoice is titled and whether it carries tax. "
                                                "Purchases are never affected by this."),
                                 column, "secondary"));
    _addChoiceCards<GstRegistrationType>(
        QStringLiteral("registration_"), [this](GstRegistrationType type) { chooseType(type); }, body, m_typeCards,
        m_typeRadios);
    m_typeNotice = new QFrame(column);
    m_typeNotice->setObjectName(QStringLiteral("registrationNotice"));
    m_typeNotice->setProperty("banner", true);
    auto *noticeRow = new QHBoxLayout(m_typeNotice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto *noticeIcon = new QLabel(m_typeNotice);
    noticeIcon->setPixmap(glyphIcon(Glyph::info, currentColorScheme().onBanner, 20).pixmap(20, 20));
    noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
    m_typeNoticeText = wrappedLabel({}, m_typeNotice, nullptr, QStringLiteral("registrationNoticeText"));
    noticeRow->addWidget(m_typeNoticeText, 1);
    body->addWidget(m_typeNotice);

    // 5. Composition
    m_compositionBox = new QWidget(column);
    m_compositionBox->setObjectName(QStringLiteral("compositionBox"));
    auto *comp = new QVBoxLayout(m_compositionBox);
    comp->setContentsMargins(0, 0, 0, 0);
    comp->setSpacing(8);
    comp->addWidget(wrappedLabel(QStringLiteral("Composition scheme details"), m_compositionBox, "heading"));
    m_category = new QComboBox(m_compositionBox);
    m_category->setObjectName(QStringLiteral("compositionCategoryField"));
    for (CompositionCategory category : CompositionCategory::all())
        m_category->addItem(category.label(), category.id());
    comp->addWidget(_field(QStringLiteral("Composition category"), m_category, {}, m_compositionBox));
    m_rate = _line(QStringLiteral("compositionRateField"), m_compositionBox);
    comp->addWidget(_field(QStringLiteral("Composition tax rate (%)"), m_rate,
                           QStringLiteral("Pre-filled from the category above but always editable — check the "
                                          "current CBIC rate before saving."),
                           m_compositionBox));
    m_complianceLine = _lines(QStringLiteral("complianceLineField"), 3, m_compositionBox);
    comp->addWidget(_field(QStringLiteral("Bill of Supply compliance line"), m_complianceLine,
                           QStringLiteral("Printed on every sale under this scheme. Please review it and edit if your "
                                          "wording needs to change — an incorrect or outdated line here is a "
                                          "compliance risk for your business, not something this app can be held "
                                          "responsible for."),
                           m_compositionBox));
    connect(m_category, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_rate->setText(rateText(CompositionCategory::all().at(size_t(index)).defaultRate()));
    });
    body->addWidget(m_compositionBox);

    // 6. GST rates
    body->addWidget(_linkRow(
        QStringLiteral("gstRatesRow"), QStringLiteral("GST Rates"),
        QStringLiteral("The rates offered when setting an item's tax slab. Add or remove one here "
                       "if the government changes a rate."),
        Glyph::tag,
        [this] {
            if (m_actions.openRateSlabs)
                m_actions.openRateSlabs();
        },
        column));

    // 7-8. GSTIN and state
    m_gstinBox = new QWidget(column);
    auto *gstinColumn = new QVBoxLayout(m_gstinBox);
    gstinColumn->setContentsMargins(0, 0, 0, 0);
    gstinColumn->setSpacing(4);
    gstinColumn->addWidget(wrappedLabel(QStringLiteral("GSTIN"), m_gstinBox));
    m_gstin = _line(QStringLiteral("gstinField"), m_gstinBox);
    m_gstin->setMaxLength(15);
    gstinColumn->addWidget(m_gstin);
    m_gstinError = new FieldError(m_gstin, gstinColumn);
    m_gstinCounter = wrappedLabel(QStringLiteral("0/15"), m_gstinBox, "secondary", QStringLiteral("gstinCounter"));
    m_gstinCounter->setAlignment(Qt::AlignRight);
    gstinColumn->addWidget(m_gstinCounter);
    connect(m_gstin, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = m_gstin->cursorPosition();
        if (text != text.toUpper()) {
            m_gstin->setText(text.toUpper());
            m_gstin->setCursorPosition(cursor);
        }
    });
    connect(m_gstin, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_gstinCounter->setText(QStringLiteral("%1/15").arg(text.size()));
        const auto code = stateCodeFromGstin(text);
        if (code && gstStateName(*code)) {
            m_state->setCode(*code);
            m_stateWarning->setVisible(false);
        }
    });
    body->addWidget(m_gstinBox);
    m_state = new StateDropdown(QStringLiteral("State"), QString(), true, column);
    m_state->setObjectName(QStringLiteral("stateField"));
    body->addWidget(m_state);
    m_stateWarning =
        wrappedLabel(QStringLiteral("Until this is set, purchase bills cannot tell a local purchase from an "
                                    "inter-state one."),
                     column, "error", QStringLiteral("stateWarning"));
    QFont small = m_stateWarning->font();
    small.setPointSize(9);
    m_stateWarning->setFont(small);
    body->addWidget(m_stateWarning);
    connect(m_state, &StateDropdown::codeChosen, this, [this] { m_stateWarning->setVisible(!m_state->code()); });

    // 9. Address and phone
    m_address = _lines(QStringLiteral("addressField"), 2, column);
    body->addWidget(_field(QStringLiteral("Address"), m_address, {}, column));
    m_phone = _line(QStringLiteral("phoneField"), column);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    body->addWidget(_field(QStringLiteral("Phone"), m_phone, {}, column));
    body->addWidget(_divider(column));

    // 10. Logo
    body->addWidget(wrappedLabel(QStringLiteral("Logo"), column, "heading"));
    auto *logoCard = new QFrame(column);
    logoCard->setObjectName(QStringLiteral("logoCard"));
    logoCard->setProperty("card", true);
    auto *logoRow = new QHBoxLayout(logoCard);
    logoRow->setContentsMargins(12, 12, 12, 12);
    logoRow->setSpacing(16);
    m_logoBox = new QLabel(logoCard);
    m_logoBox->setObjectName(QStringLiteral("logoBox"));
    m_logoBox->setFixedSize(84, 84);
    m_logoBox->setAlignment(Qt::AlignCenter);
    m_logoBox->setProperty("card", true);
    m_logoBox->setStyleSheet(QStringLiteral("QLabel#logoBox { border: 1px solid palette(mid); border-radius: 8px; }"));
    logoRow->addWidget(m_logoBox, 0, Qt::AlignTop);
    auto *logoColumn = new QVBoxLayout;
    auto *logoNote =
        wrappedLabel(QStringLiteral("Printed at the top of every invoice, purchase bill and receipt. PNG or JPEG, "
                                    "under 1 MB. A wide image works best — it is placed beside your business "
                                    "name."),
                     logoCard, "secondary");
    logoNote->setFont(small);
    logoColumn->addWidget(logoNote);
    auto *logoButtons = new QHBoxLayout;
    m_uploadLogo = new QPushButton(QStringLiteral("Upload logo"), logoCard);
    m_uploadLogo->setObjectName(QStringLiteral("uploadLogoButton"));
    m_uploadLogo->setAutoDefault(false);
    setGlyphIcon(m_uploadLogo, Glyph::fileImport, 18);
    m_removeLogo = new QPushButton(QStringLiteral("Remove"), logoCard);
    m_removeLogo->setObjectName(QStringLiteral("removeLogoButton"));
    m_removeLogo->setProperty("flat", true);
    m_removeLogo->setAutoDefault(false);
    setGlyphIcon(m_removeLogo, Glyph::remove, 18);
    logoButtons->addWidget(m_uploadLogo);
    logoButtons->addWidget(m_removeLogo);
    logoButtons->addStretch();
    logoColumn->addLayout(logoButtons);
    logoRow->addLayout(logoColumn, 1);
    connect(m_uploadLogo, &QPushButton::clicked, this, &SettingsScreen::uploadLogo);
    connect(m_removeLogo, &QPushButton::clicked, this, &SettingsScreen::removeLogo);
    body->addWidget(logoCard);
    body->addWidget(_divider(column));

    // 11. Numbering
    body->addWidget(wrappedLabel(QStringLiteral("Invoice numbering"), column, "heading"));
    auto *numberRow = new QHBoxLayout;
    m_prefix = _line(QStringLiteral("prefixField"), column);
    m_start = _line(QStringLiteral("startNumberField"), column);
    m_start->setInputMethodHints(Qt::ImhDigitsOnly);
    numberRow->addWidget(_field(QStringLiteral("Prefix"), m_prefix, QStringLiteral("e.g. INV"), column), 1);
    numberRow->addWidget(
        _field(QStringLiteral("Start from"), m_start, QStringLiteral("First number of the series"), column), 1);
    body->addLayout(numberRow);
    connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int cursor = m_prefix->cursorPosition();
            m_prefix->setText(text.toUpper());
            m_prefix->setCursorPosition(cursor);
        }
    });
    connect(m_prefix, &QLineEdit::textChanged, this, &SettingsScreen::refreshPreview);
    connect(m_start, &QLineEdit::textChanged, this, &SettingsScreen::refreshPreview);
    m_manual = new QCheckBox(QStringLiteral("Type the number on each bill"), column);
    m_manual->setObjectName(QStringLiteral("manualNumberingSwitch"));
    m_manualNote = wrappedLabel({}, column, "secondary", QStringLiteral("manualNumberingNote"));
    m_reset = new QCheckBox(QStringLiteral("Restart numbering each financial year"), column);
    m_reset->setObjectName(QStringLiteral("restartNumberingSwitch"));
    m_resetNote = wrappedLabel({}, column, "secondary", QStringLiteral("restartNumberingNote"));
    body->addWidget(m_manual);
    body->addWidget(m_manualNote);
    body->addWidget(m_reset);
    body->addWidget(m_resetNote);
    const auto switchNotes = [this] {
        m_manualNote->setText(m_manual->isChecked()
                                  ? QStringLiteral("The sale screen lets you edit the invoice number. Letters are "
                                                   "allowed — GJ/26-27/105 works.")
                                  : QStringLiteral("The app numbers every bill for you. Turn this on to carry on a "
                                                   "series from a paper book or another package."));
        m_resetNote->setText(m_reset->isChecked()
                                 ? QStringLiteral("On 1 April the series goes back to the start number.")
                                 : QStringLiteral("Numbers keep climbing across years."));
    };
    switchNotes();
    connect(m_manual, &QCheckBox::toggled, this, [this, switchNotes] {
        switchNotes();
        refreshPreview();
    });
    connect(m_reset, &QCheckBox::toggled, this, [this, switchNotes] {
        switchNotes();
        refreshPreview();
    });
    m_previewCard = new QFrame(column);
    m_previewCard->setObjectName(QStringLiteral("nextBillCard"));
    m_previewCard->setProperty("card", true);
    auto *previewRow = new QHBoxLayout(m_previewCard);
    previewRow->setContentsMargins(12, 8, 12, 8);
    auto *receipt = new QLabel(m_previewCard);
    receipt->setPixmap(glyphIcon(Glyph::receipt, palette().color(QPalette::Highlight), 20).pixmap(20, 20));
    previewRow->addWidget(receipt);
    auto *previewTexts = new QVBoxLayout;
    previewTexts->setSpacing(0);
    m_previewTitle = wrappedLabel({}, m_previewCard, nullptr, QStringLiteral("nextBillText"));
    m_previewNote = wrappedLabel({}, m_previewCard, "secondary", QStringLiteral("nextBillNote"));
    previewTexts->addWidget(m_previewTitle);
    previewTexts->addWidget(m_previewNote);
    previewRow->addLayout(previewTexts, 1);
    m_previewCard->hide();
    body->addWidget(m_previewCard);
    body->addWidget(_linkRow(
        QStringLiteral("seriesRow"), QStringLiteral("Numbering Series"), QString(), Glyph::list,
        [this] {
            if (m_actions.openSeries)
                m_actions.openSeries();
        },
        column, &m_seriesNote));
    body->addWidget(_divider(column));

    // 12. Design
    body->addWidget(wrappedLabel(QStringLiteral("Invoice design"), column, "heading"));
    _addChoiceCards<InvoiceTemplate>(
        QStringLiteral("template_"), [this](InvoiceTemplate layoutChoice) { chooseTemplate(layoutChoice); }, body,
        m_templateCards, m_templateRadios);
    body->addWidget(_divider(column));

    // 13. Terms
    m_terms = _lines(QStringLiteral("termsField"), 3, column);
    body->addWidget(_field(QStringLiteral("Invoice terms & conditions"), m_terms,
                           QStringLiteral("Printed at the bottom of every invoice"), column));
    body->addWidget(_divider(column));

    // 14. Messages
    body->addWidget(wrappedLabel(QStringLiteral("WhatsApp messages"), column, "heading"));
    m_upi = _line(QStringLiteral("upiField"), column);
    m_upi->setPlaceholderText(QStringLiteral("yourname@okbank"));
    m_upi->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    body->addWidget(_field(
        QStringLiteral("Your UPI ID"), m_upi,
        QStringLiteral("Added to bills and payment reminders sent on WhatsApp, so customers can pay straight away"),
        column));
    auto *countryBox = new QWidget(column);
    auto *countryRow = new QHBoxLayout(countryBox);
    countryRow->setContentsMargins(0, 0, 0, 0);
    countryRow->addWidget(wrappedLabel(QStringLiteral("+"), countryBox));
    m_country = _line(QStringLiteral("countryCodeField"), countryBox);
    m_country->setInputMethodHints(Qt::ImhDigitsOnly);
    countryRow->addWidget(m_country, 1);
    body->addWidget(_field(QStringLiteral("Phone country code"), countryBox,
                           QStringLiteral("Added to 10-digit numbers when opening WhatsApp. 91 for India."), column));
    body->addWidget(_divider(column));

    // 15. Business health
    body->addWidget(wrappedLabel(QStringLiteral("Business Health"), column, "heading"));
    m_deadStock = _line(QStringLiteral("deadStockField"), column);
    body->addWidget(_field(QStringLiteral("Dead stock threshold (days)"), m_deadStock,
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
    for (int i = 0; i < 3; ++i) {
        m_ageing[i] = _line(QStringLiteral("ageing%1Field").arg(i + 1), column);
        ageingRow->addWidget(_field(captions[i], m_ageing[i], {}, column), 1);
    }
    body->addLayout(ageingRow);
    body->addWidget(_divider(column));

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
    m_openingButton = new QPushButton(column);
    m_openingButton->setObjectName(QStringLiteral("openingBalanceDateButton"));
    m_openingButton->setAutoDefault(false);
    setGlyphIcon(m_openingButton, Glyph::calendar, 18);
    m_clearOpening = new QToolButton(column);
    m_clearOpening->setObjectName(QStringLiteral("clearOpeningBalanceDateButton"));
    m_clearOpening->setToolTip(QStringLiteral("Clear"));
    m_clearOpening->setAccessibleName(QStringLiteral("Clear"));
    m_clearOpening->setAutoRaise(true);
    setGlyphIcon(m_clearOpening, Glyph::close, 18);
    openingRow->addWidget(m_openingButton);
    openingRow->addWidget(m_clearOpening);
    openingRow->addStretch();
    body->addLayout(openingRow);
    connect(m_openingButton, &QPushButton::clicked, this, [this] {
        const auto day = m_actions.pickDate(this, m_openingDate.value_or(m_clock.now().date()));
        if (day) {
            m_openingDate = *day;
            showOpeningDate();
        }
    });
    connect(m_clearOpening, &QToolButton::clicked, this, [this] {
        m_openingDate.reset();
        showOpeningDate();
    });

    // 17. Save
    m_saveButton = new BusyButton(QStringLiteral("Save Profile"), QStringLiteral("Saving…"), column);
    m_saveButton->setObjectName(QStringLiteral("saveProfileButton"));
    m_saveButton->setProperty("filled", true);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsScreen::save);
    body->addWidget(m_saveButton);
    body->addWidget(_divider(column));

    // 18-20. Rebuild, split, version
    m_rebuildRow = _linkRow(
        QStringLiteral("rebuildLedgerRow"), QStringLiteral("Rebuild ledger"),
        QStringLiteral("Re-posts every voucher into the accounts. Safe to run any time; nothing is "
                       "deleted."),
        Glyph::refresh, [this] { rebuild(); }, column, nullptr, &m_rebuildChevron);
    m_rebuildSpinner = new Spinner(18, m_rebuildRow);
    m_rebuildSpinner->setObjectName(QStringLiteral("rebuildSpinner"));
    m_rebuildSpinner->hide();
    m_rebuildRow->layout()->addWidget(m_rebuildSpinner);
    body->addWidget(m_rebuildRow);
    body->addWidget(_linkRow(
        QStringLiteral("splitYearRow"), QStringLiteral("Split financial year"),
        QStringLiteral("Start a new financial year as its own company book, with every balance "
                       "carried forward automatically."),
        Glyph::swap,
        [this] {
            if (m_actions.openSplit)
                m_actions.openSplit();
        },
        column));
    auto *version =
        wrappedLabel(QStringLiteral("App version 1.9.0"), column, "secondary", QStringLiteral("versionText"));
    version->setAlignment(Qt::AlignCenter);
    version->setFont(small);
    body->addWidget(version);

    // Enter saves from any single-line field.
    for (QLineEdit *edit : column->findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::returnPressed, this, &SettingsScreen::save);

    chooseType(GstRegistrationType::regular);
    chooseTemplate(InvoiceTemplate::classic);
    showOpeningDate();
    m_stateWarning->setVisible(true);
    refreshLogo();

    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        if (!m_loaded)
            load(settings);
    });
    m_seriesWatch = watchInvoiceSeries(m_db, this, [this](const std::vector<InvoiceSeries> &series) {
        m_seriesNote->setText(series.empty()
                                  ? QStringLiteral("Sale, Purchase, Sales Return and Purchase Return each bill under "
                                                   "their own single prefix by default. Add a series for a second "
                                                   "numbering line — retail, wholesale, another branch.")
                                  : QString::number(series.size()) + QStringLiteral(" series configured"));
    });
    m_name->setFocus();
}

SettingsScreen::~SettingsScreen()
{
    m_settingsWatch.cancel();
    m_seriesWatch.cancel();
}

void SettingsScreen::load(const SettingsMap &settings)
{
    m_loaded = true;
    const BusinessProfile p = profileFromSettings(settings);
    m_name->setText(p.businessName);
    chooseType(p.registrationType);
    m_gstin->setText(p.gstin);
    m_address->setPlainText(p.address);
    m_phone->setText(p.phone);
    m_prefix->setText(p.invoicePrefix);
    m_start->setText(p.startNumber);
    m_manual->setChecked(p.manualNumbering);
    m_reset->setChecked(p.restartEachYear);
    chooseTemplate(p.invoiceTemplate);
    m_terms->setPlainText(p.terms);
    m_upi->setText(p.upiId);
    m_country->setText(p.countryCode);
    m_openingDate = p.openingBalanceDate;
    showOpeningDate();
    m_state->setCode(p.stateCode);
    m_stateWarning->setVisible(!p.stateCode);
    m_category->setCurrentIndex(int(CompositionCategory::Value(p.compositionCategory)));
    m_rate->setText(p.compositionRate);
    m_complianceLine->setPlainText(p.complianceLine);
    m_deadStock->setText(p.deadStockDays);
    for (int i = 0; i < 3; ++i)
        m_ageing[i]->setText(p.ageingDays[size_t(i)]);
    refreshPreview();
}

BusinessProfile SettingsScreen::profileOnScreen() const
{
    BusinessProfile p;
    p.businessName = m_name->text();
    p.registrationType = m_type;
    p.compositionCategory = CompositionCategory::all().at(size_t(std::max(0, m_category->currentIndex())));
    p.compositionRate = m_rate->text();
    p.complianceLine = m_complianceLine->toPlainText();
    p.gstin = m_gstin->text();
    p.stateCode = m_state->code();
    p.address = m_address->toPlainText();
    p.phone = m_phone->text();
    p.invoicePrefix = m_prefix->text();
    p.startNumber = m_start->text();
    p.manualNumbering = m_manual->isChecked();
    p.restartEachYear = m_reset->isChecked();
    p.invoiceTemplate = m_template;
    p.terms = m_terms->toPlainText();
    p.upiId = m_upi->text();
    p.countryCode = m_country->text();
    p.deadStockDays = m_deadStock->text();
    for (int i = 0; i < 3; ++i)
        p.ageingDays[size_t(i)] = m_ageing[i]->text();
    p.openingBalanceDate = m_openingDate;
    return p;
}

void SettingsScreen::chooseType(GstRegistrationType type)
{
    m_type = type;
    if (type == GstRegistrationType::unregistered)
        m_gstin->clear();
    for (int i = 0; i < m_typeCards.size(); ++i)
        _mark(m_typeCards[i], m_typeRadios[i], i == int(GstRegistrationType::Value(type)));
    showTypeParts();
}

void SettingsScreen::showTypeParts()
{
    const bool composition = m_type == GstRegistrationType::composition;
    const bool unregistered = m_type == GstRegistrationType::unregistered;
    m_typeNotice->setVisible(composition || unregistered);
    m_typeNoticeText->setText(composition
                                  ? QStringLiteral("Every sale prints as a Bill of Supply — no GST is charged, "
                                                   "and the compliance line is added automatically.")
                                  : QStringLiteral("Every sale prints as a plain Bill — no GST, no GST columns."));
    m_compositionBox->setVisible(composition);
    m_gstinBox->setVisible(!unregistered);
    const QString note =
        unregistered ? QStringLiteral("Needed to work out tax on purchases from registered suppliers")
                     : QStringLiteral("Your state decides CGST+SGST vs IGST on purchases and, if Regular, on sales");
    const auto labels = m_state->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->objectName() == QLatin1String("stateNote"))
            label->setText(note);
    }
    if (!m_state->findChild<QLabel *>(QStringLiteral("stateNote"))) {
        auto *noteLabel = wrappedLabel(note, m_state, "secondary", QStringLiteral("stateNote"));
        m_state->layout()->addWidget(noteLabel);
    }
}

void SettingsScreen::chooseTemplate(InvoiceTemplate layoutChoice)
{
    m_template = layoutChoice;
    for (int i = 0; i < m_templateCards.size(); ++i)
        _mark(m_templateCards[i], m_templateRadios[i], i == int(InvoiceTemplate::Value(layoutChoice)));
}

void SettingsScreen::showOpeningDate()
{
    m_openingButton->setText(m_openingDate ? dmy(QDateTime(*m_openingDate, QTime(0, 0)))
                                           : QStringLiteral("Not set — using each account/party's own date"));
    m_clearOpening->setVisible(m_openingDate.has_value());
}

void SettingsScreen::refreshPreview()
{
    const InvoiceNumbering numbering = numberingOnScreen(profileOnScreen());
    const int token = ++m_previewToken;
    nextSaleNumber(m_db, numbering, m_clock.now())
        .then(this,
              [this, token, numbering](std::int64_t next) {
                  if (token != m_previewToken)
                      return;
                  m_previewTitle->setText(QStringLiteral("Next bill: ") + numbering.format(next));
                  m_previewNote->setText(
                      numbering.mode == NumberingMode::manual
                          ? QStringLiteral("Offered as the default; you can change it while billing.")
                          : QStringLiteral("Numbers already issued are never reused or renumbered."));
                  m_previewCard->show();
              })
        .onFailed(this, [](const std::exception &) {});
}

void SettingsScreen::refreshLogo()
{
    m_logoBox->setPixmap(QPixmap());
    readLogo(m_db)
        .then(this,
              [this](const std::optional<QByteArray> &bytes) {
                  m_hasLogo = bytes.has_value();
                  m_uploadLogo->setText(m_hasLogo ? QStringLiteral("Replace") : QStringLiteral("Upload logo"));
                  m_removeLogo->setVisible(m_hasLogo);
                  const QColor grey = palette().color(QPalette::PlaceholderText);
                  if (!bytes) {
                      m_logoBox->setPixmap(glyphIcon(Glyph::box, grey, 32).pixmap(32, 32));
                      return;
                  }
                  QPixmap logo;
                  if (!logo.loadFromData(*bytes))
                      m_logoBox->setPixmap(glyphIcon(Glyph::warning, grey, 32).pixmap(32, 32));
                  else
                      m_logoBox->setPixmap(logo.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
              })
        .onFailed(this, [this](const std::exception &) {
            m_logoBox->setPixmap(
                glyphIcon(Glyph::warning, palette().color(QPalette::PlaceholderText), 32).pixmap(32, 32));
        });
}

void SettingsScreen::save()
{
    if (m_saveButton->isBusy())
        return;
    const ProfileWrites writes = profileWrites(profileOnScreen());
    if (writes.refusal) {
        if (writes.gstinRefused) {
            m_gstinError->show(*writes.refusal);
            m_gstin->setFocus();
        }
        showMessage(this, *writes.refusal, 4000);
        return;
    }
    m_saveButton->setBusy(true);
    saveSettings(m_db, writes.writes)
        .then(this,
              [this] {
                  m_saveButton->setBusy(false);
                  showMessage(this, QStringLiteral("Profile saved"), 4000);
                  if (m_actions.close)
                      m_actions.close();
              })
        .onFailed(this, [this](const std::exception &error) {
            m_saveButton->setBusy(false);
            showMessage(this, errorText(FailedAction::save, error), 4000);
        });
}

void SettingsScreen::uploadLogo()
{
    const auto file = m_actions.chooseLogo(this);
    if (!file)
        return;
    if (!file->isImage()) {
        showMessage(this, QStringLiteral("Choose a PNG or JPEG image"), 4000);
        return;
    }
    if (file->size > kLogoLimit) {
        showMessage(
            this, QStringLiteral("That image is ") + file->sizeText() + QStringLiteral(". Please use one under 1 MB."),
            4000);
        return;
    }
    QFile input(file->path);
    if (!input.open(QIODevice::ReadOnly)) {
        showMessage(this, QStringLiteral("Could not save: the file could not be read"), 4000);
        return;
    }
    writeLogo(input.readAll(), QStringLiteral("Logo saved"));
}

void SettingsScreen::removeLogo()
{
    writeLogo(std::nullopt, QStringLiteral("Logo removed"));
}

void SettingsScreen::writeLogo(const std::optional<QByteArray> &bytes, const QString &done)
{
    saveLogo(m_db, bytes)
        .then(this,
              [this, done] {
                  refreshLogo();
                  showMessage(this, done, 4000);
              })
        .onFailed(this, [this](const std::exception &error) {
            showMessage(this, errorText(FailedAction::save, error), 4000);
        });
}

void SettingsScreen::rebuild()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    m_rebuildChevron->hide();
    m_rebuildSpinner->show();
    m_rebuildRow->setEnabled(false);
    const auto done = [this] {
        m_rebuilding = false;
        m_rebuildSpinner->hide();
        m_rebuildChevron->show();
        m_rebuildRow->setEnabled(true);
    };
    rebuildLedger(m_db)
        .then(this,
              [this, done] {
                  done();
                  showMessage(this, QStringLiteral("Ledger rebuilt"), 4000);
              })
        .onFailed(this, [this, done](const std::exception &error) {
            done();
            // The same sentence a failed save shows, under the rebuild's own prefix.
            const QString saveText = errorText(FailedAction::save, error);
            showMessage(this,
                        QStringLiteral("Could not rebuild: ") + saveText.mid(failurePrefix(FailedAction::save).size()),
                        4000);
        });
}

void SettingsScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
