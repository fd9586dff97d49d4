#include "features/vouchers/voucher_form_screen.h"

#include "core/auth/user_role.h"
#include "core/files/attachment_store.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "data/database/invoice_extras_queries.h"
#include "data/database/invoice_form_queries.h"
#include "data/database/item_barcode_queries.h"
#include "data/database/kpi_queries.h"
#include "data/database/series_queries.h"
#include "data/database/settings_queries.h"
#include "data/database/stock_queries.h"
#include "data/database/voucher_queries.h"
#include "features/common/clickable_card.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/routes.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"
#include "services/vouchers/invoice_extras.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int kColumnWidth = 720;

QLabel *_label(const QString &text, QWidget *parent, const char *role = nullptr, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role)
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QFrame *_card(QWidget *parent, const QString &name)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    return card;
}

QString _escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void _repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// Fills a combo box with accounts by name, keeping the id as data, and shows `chosen` when it is listed.
void _fillAccounts(QComboBox *combo, const std::vector<Account> &accounts, std::optional<int64_t> chosen)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Account &a : accounts)
        combo->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    combo->setCurrentIndex(chosen ? combo->findData(QVariant::fromValue<qlonglong>(*chosen)) : -1);
}

} // namespace

VoucherFormScreen::VoucherFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                                     std::optional<int64_t> voucherId, std::optional<VoucherPrefill> prefill,
                                     std::function<void()> close, VoucherFormDialogs dialogs, QWidget *parent)
    : QWidget(parent), m_context(context), m_pages(pages), m_close(std::move(close)), m_dialogs(std::move(dialogs)),
      m_form(type, context.clock().now()), m_prefill(voucherId ? std::nullopt : std::move(prefill))
{
    setObjectName(QStringLiteral("voucherFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    if (voucherId)
        m_form.numberSeeded = true;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar((voucherId ? QStringLiteral("Edit ") : QStringLiteral("New ")) + m_form.title(), this,
                             QStringLiteral("formTitle"));
    bar->addBackButton([this] { leave(); });
    m_title = bar->titleLabel();
    layout->addWidget(bar);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_stack->addWidget(makeLoadingPage(m_stack));
    buildBody();
    if (!voucherId)
        m_stack->setCurrentIndex(1);

    AppDatabase &db = m_context.database();
    m_settingsWatch = watchSettings(db, this, [this](const SettingsMap &map) {
        m_settings = map;
        m_settingsLoaded = true;
        maybeSeedNumber();
        refresh();
    });
    m_seriesWatch = watchInvoiceSeries(db, this, [this](const std::vector<InvoiceSeries> &all) {
        std::vector<InvoiceSeries> mine;
        for (const InvoiceSeries &s : all)
            if (s.voucherType == m_form.type)
                mine.push_back(s);
        m_series = mine;
        {
            const QSignalBlocker block(m_seriesCombo);
            m_seriesCombo->clear();
            for (const InvoiceSeries &s : mine)
                m_seriesCombo->addItem(s.name + QStringLiteral(" (") + s.prefix + QStringLiteral(")"), s.id);
            if (m_form.seriesId)
                m_seriesCombo->setCurrentIndex(m_seriesCombo->findData(*m_form.seriesId));
        }
        maybeSeedNumber();
        refresh();
    });
    invoiceform::moneyAccounts(db).then(this, [this](const std::vector<Account> &accounts) {
        // An edit takes the accounts with the saved voucher.
        if (!m_form.isEdit())
            m_form.setMoneyAccounts(accounts);
        refresh(false, true);
    });
    if (voucherId)
        loadForEdit(*voucherId);
    else if (m_prefill)
        loadPrefill(*m_prefill);
    refresh(true, true);
    if (!voucherId && !m_prefill)
        m_edits.markClean();
}

VoucherFormScreen::~VoucherFormScreen() = default;

QStringList VoucherFormScreen::enteredValues() const
{
    QStringList values{m_form.party ? QString::number(m_form.party->id) : QString()};
    for (const FormLine &line : m_form.lines)
        values << line.summary();
    for (const QLineEdit *field : {m_notesField, m_supplierField, m_paidField})
        values << (field ? field->text() : QString());
    return values;
}

void VoucherFormScreen::leave()
{
    m_edits.leave(this, [this] { m_close(); });
}

void VoucherFormScreen::buildBody()
{
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(scroll);
    auto *outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(16, 16, 16, 24);
    auto *column = new QWidget(outer);
    column->setMaximumWidth(kColumnWidth);
    outerRow->addStretch();
    outerRow->addWidget(column, 1);
    outerRow->addStretch();
    scroll->setWidget(outer);
    m_stack->addWidget(scroll);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    AppDatabase &db = m_context.database();

    // 2. The first-time hint.
    if (m_form.isSale())
        col->addWidget(new FirstTimeTip(db, QStringLiteral("new_sale"),
                                        QStringLiteral("Leave the customer blank for a quick cash sale. Enter what they "
                                                       "actually paid in \"Received\" — the rest becomes their balance."),
                                        Glyph::lightbulb, column));
    else if (m_form.isPurchase())
        col->addWidget(new FirstTimeTip(db, QStringLiteral("new_purchase"),
                                        QStringLiteral("Recording a purchase increases your stock and what you owe the "
                                                       "supplier."),
                                        Glyph::lightbulb, column));

    // 3. Party and date.
    auto *partyRow = new QHBoxLayout;
    m_partyButton = new QPushButton(column);
    m_partyButton->setObjectName(QStringLiteral("partyButton"));
    m_partyButton->setStyleSheet(QStringLiteral("text-align: left;"));
    setGlyphIcon(m_partyButton, Glyph::person, 20);
    m_partyButton->setAutoDefault(false);
    connect(m_partyButton, &QPushButton::clicked, this, &VoucherFormScreen::pickParty);
    partyRow->addWidget(m_partyButton, 1);
    m_dateButton = new QPushButton(column);
    m_dateButton->setObjectName(QStringLiteral("dateButton"));
    m_dateButton->setAutoDefault(false);
    connect(m_dateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickDate);
    partyRow->addWidget(m_dateButton);
    col->addLayout(partyRow);

    // 4. The source of a return, when known.
    m_sourceLine = _label({}, column, "secondary", QStringLiteral("sourceLine"));
    col->addWidget(m_sourceLine);
    m_sourceButton = new QPushButton(column);
    m_sourceButton->setObjectName(QStringLiteral("sourceButton"));
    m_sourceButton->setStyleSheet(QStringLiteral("text-align: left;"));
    m_sourceButton->setAutoDefault(false);
    setGlyphIcon(m_sourceButton, Glyph::receipt, 20);
    connect(m_sourceButton, &QPushButton::clicked, this, &VoucherFormScreen::pickSourceInvoice);
    col->addWidget(m_sourceButton);

    // 5. What the source invoice still has due.
    m_outstandingLine = _label({}, column, "secondary", QStringLiteral("outstandingLine"));
    col->addWidget(m_outstandingLine);

    // 6. Series.
    m_seriesRow = new QWidget(column);
    auto *seriesLayout = new QVBoxLayout(m_seriesRow);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    m_seriesLabel = _label(m_form.title() + QStringLiteral(" series"), m_seriesRow);
    seriesLayout->addWidget(m_seriesLabel);
    m_seriesCombo = new QComboBox(m_seriesRow);
    m_seriesCombo->setObjectName(QStringLiteral("seriesCombo"));
    seriesLayout->addWidget(m_seriesCombo);
    connect(m_seriesCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_form.seriesId = m_seriesCombo->itemData(index).toString();
        seedDocNo();
    });
    col->addWidget(m_seriesRow);

    // 7. The number.
    m_numberLabel = _label(m_form.title() + QStringLiteral(" number"), column);
    col->addWidget(m_numberLabel);
    m_numberField = new QLineEdit(column);
    m_numberField->setObjectName(QStringLiteral("numberField"));
    m_numberField->setMaxLength(60);
    connect(m_numberField, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_numberField->cursorPosition();
        m_numberField->setText(text.toUpper());
        m_numberField->setCursorPosition(at);
        m_form.docNo = m_numberField->text();
    });
    col->addWidget(m_numberField);
    m_numberHelp = _label({}, column, "secondary", QStringLiteral("numberHelp"));
    col->addWidget(m_numberHelp);

    // 8. The supplier's bill number of a purchase.
    m_supplierRow = new QWidget(column);
    auto *supplierLayout = new QVBoxLayout(m_supplierRow);
    supplierLayout->setContentsMargins(0, 0, 0, 0);
    auto *billRow = new QHBoxLayout;
    auto *numberColumn = new QVBoxLayout;
    numberColumn->addWidget(_label(QStringLiteral("Supplier's invoice no. *"), m_supplierRow));
    m_supplierField = new QLineEdit(m_supplierRow);
    m_supplierField->setObjectName(QStringLiteral("supplierInvoiceField"));
    m_supplierField->setMaxLength(60);
    connect(m_supplierField, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_supplierField->cursorPosition();
        m_supplierField->setText(text.toUpper());
        m_supplierField->setCursorPosition(at);
        m_form.supplierInvoiceNo = m_supplierField->text();
    });
    numberColumn->addWidget(m_supplierField);
    numberColumn->addWidget(_label(QStringLiteral("As printed on their bill"), m_supplierRow, "secondary"));
    billRow->addLayout(numberColumn, 3);
    m_billDateButton = new QPushButton(m_supplierRow);
    m_billDateButton->setObjectName(QStringLiteral("billDateButton"));
    m_billDateButton->setAutoDefault(false);
    setGlyphIcon(m_billDateButton, Glyph::calendar, 18);
    connect(m_billDateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickBillDate);
    billRow->addWidget(m_billDateButton, 2, Qt::AlignVCenter);
    supplierLayout->addLayout(billRow);
    m_uploadButton = new QPushButton(QStringLiteral("Upload supplier bill (PDF / Excel)"), m_supplierRow);
    m_uploadButton->setObjectName(QStringLiteral("uploadBillButton"));
    m_uploadButton->setAutoDefault(false);
    setGlyphIcon(m_uploadButton, Glyph::fileImport, 20);
    connect(m_uploadButton, &QPushButton::clicked, this, &VoucherFormScreen::captureBill);
    supplierLayout->addWidget(m_uploadButton, 0, Qt::AlignLeft);
    m_billCard = new ClickableCard([this] { captureBill(); }, m_supplierRow);
    m_billCard->setObjectName(QStringLiteral("billFileCard"));
    {
        const ColorScheme &scheme = currentColorScheme();
        m_billCard->setStyleSheet(QStringLiteral("QFrame#billFileCard { background: %1; border-radius: 10px; }")
                                      .arg(scheme.successContainer.name(QColor::HexArgb)));
    }
    auto *cardRow = new QHBoxLayout(m_billCard);
    m_billIcon = new QLabel(m_billCard);
    m_billIcon->setObjectName(QStringLiteral("billFileIcon"));
    cardRow->addWidget(m_billIcon);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m_billName = new QLabel(m_billCard);
    m_billName->setObjectName(QStringLiteral("billFileName"));
    m_billName->setTextFormat(Qt::PlainText);
    m_billName->setMinimumWidth(80);
    m_billName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardTexts->addWidget(m_billName);
    m_billSize = _label({}, m_billCard, "secondary", QStringLiteral("billFileSize"));
    cardTexts->addWidget(m_billSize);
    cardRow->addLayout(cardTexts, 1);
    auto *removeBill = new QToolButton(m_billCard);
    removeBill->setObjectName(QStringLiteral("removeBillButton"));
    removeBill->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(removeBill, Glyph::close, 18, QPalette::ButtonText);
    connect(removeBill, &QToolButton::clicked, this, [this] {
        m_billFile.reset();
        refresh();
    });
    cardRow->addWidget(removeBill);
    supplierLayout->addWidget(m_billCard);
    col->addWidget(m_supplierRow);

    // 9. Issued as.
    m_issuedCard = _card(column, QStringLiteral("issuedAsCard"));
    auto *issued = new QVBoxLayout(m_issuedCard);
    m_issuedKind = _label({}, m_issuedCard, "section", QStringLiteral("issuedAsKind"));
    m_issuedText = _label({}, m_issuedCard, "secondary", QStringLiteral("issuedAsText"));
    issued->addWidget(m_issuedKind);
    issued->addWidget(m_issuedText);
    col->addWidget(m_issuedCard);

    // 10. The seller's state, or the supply.
    m_stateCard = new QFrame(column);
    m_stateCard->setObjectName(QStringLiteral("stateWarningCard"));
    m_stateCard->setProperty("alert", true);
    auto *stateLayout = new QHBoxLayout(m_stateCard);
    stateLayout->addWidget(makeGlyphLabel(Glyph::warning, currentColorScheme().error, 22, m_stateCard), 0, Qt::AlignTop);
    auto *stateTexts = new QVBoxLayout;
    stateTexts->addWidget(_label(QStringLiteral("Your state is not set"), m_stateCard, "error"));
    stateTexts->addWidget(_label(QStringLiteral("Set it in Business Profile. Until then every bill is treated as a "
                                                "local sale (CGST+SGST)."),
                                 m_stateCard));
    stateLayout->addLayout(stateTexts, 1);
    col->addWidget(m_stateCard);
    m_supplyLine = _label({}, column, nullptr, QStringLiteral("supplyLine"));
    col->addWidget(m_supplyLine);

    // 11. Lines.
    auto *lines = new QWidget(column);
    m_linesLayout = new QVBoxLayout(lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(6);
    col->addWidget(lines);

    // 12. The barcode field: a scanner types the code and presses Enter.
    col->addWidget(_label(QStringLiteral("Scan barcode"), column));
    m_barcodeField = new QLineEdit(column);
    m_barcodeField->setObjectName(QStringLiteral("barcodeField"));
    m_barcodeField->addAction(glyphIcon(Glyph::tag, palette().color(QPalette::PlaceholderText), 18),
                              QLineEdit::LeadingPosition);
    connect(m_barcodeField, &QLineEdit::returnPressed, this, [this] {
        const QString code = m_barcodeField->text();
        m_barcodeField->clear();
        m_barcodeField->setFocus();
        addByBarcode(code);
    });
    col->addWidget(m_barcodeField);
    col->addWidget(_label(QStringLiteral("A barcode reader types the code here and presses Enter by itself — no need "
                                         "to click Add Item."),
                          column, "secondary"));

    // 13. Add Item.
    auto *addItem = new QPushButton(QStringLiteral("Add Item"), column);
    addItem->setObjectName(QStringLiteral("addItemButton"));
    addItem->setAutoDefault(false);
    setGlyphIcon(addItem, Glyph::add, 20);
    connect(addItem, &QPushButton::clicked, this, &VoucherFormScreen::pickItem);
    col->addWidget(addItem, 0, Qt::AlignLeft);

    // 14. Totals, payment and Save, while there are lines.
    m_moneyBlock = new QWidget(column);
    m_moneyBlock->setObjectName(QStringLiteral("moneyBlock"));
    auto *money = new QVBoxLayout(m_moneyBlock);
    money->setContentsMargins(0, 0, 0, 0);
    money->setSpacing(10);
    m_totalsCard = _card(m_moneyBlock, QStringLiteral("totalsCard"));
    auto *totals = new QVBoxLayout(m_totalsCard);
    m_totalsGrid = new QGridLayout;
    totals->addLayout(m_totalsGrid);
    m_discountButton = new QPushButton(m_totalsCard);
    m_discountButton->setObjectName(QStringLiteral("discountButton"));
    m_discountButton->setProperty("flat", true);
    m_discountButton->setAutoDefault(false);
    setGlyphIcon(m_discountButton, Glyph::tag, 18);
    connect(m_discountButton, &QPushButton::clicked, this, &VoucherFormScreen::editDiscount);
    totals->addWidget(m_discountButton, 0, Qt::AlignRight);
    m_applyReturnButton = new QPushButton(m_totalsCard);
    m_applyReturnButton->setObjectName(QStringLiteral("applyReturnButton"));
    m_applyReturnButton->setProperty("flat", true);
    m_applyReturnButton->setAutoDefault(false);
    setGlyphIcon(m_applyReturnButton, Glyph::undo, 18);
    connect(m_applyReturnButton, &QPushButton::clicked, this, &VoucherFormScreen::pickAppliedReturn);
    totals->addWidget(m_applyReturnButton, 0, Qt::AlignRight);
    money->addWidget(m_totalsCard);

    m_modeRow = new QWidget(m_moneyBlock);
    auto *modes = new QHBoxLayout(m_modeRow);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    m_modes = new QButtonGroup(this);
    const std::pair<const char *, const char *> kModes[] = {
        {"Credit", "credit"}, {"Cash", "cash"}, {"Bank", "bank"}, {"Split", "combo"}};
    for (const auto &[text, value] : kModes) {
        auto *b = new QPushButton(QString::fromLatin1(text), m_modeRow);
        b->setObjectName(QStringLiteral("payMode_") + QString::fromLatin1(value));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setProperty("mode", QString::fromLatin1(value));
        m_modes->addButton(b);
        modes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, v = QString::fromLatin1(value)] { choosePayMode(v); });
    }
    modes->addStretch();
    money->addWidget(m_modeRow);

    m_comboCard = _card(m_moneyBlock, QStringLiteral("splitCard"));
    auto *combo = new QVBoxLayout(m_comboCard);
    m_comboHeading = _label({}, m_comboCard, "section");
    combo->addWidget(m_comboHeading);
    auto *rows = new QWidget(m_comboCard);
    m_comboRowsLayout = new QVBoxLayout(rows);
    m_comboRowsLayout->setContentsMargins(0, 0, 0, 0);
    combo->addWidget(rows);
    m_addComboRow = new QPushButton(m_comboCard);
    m_addComboRow->setObjectName(QStringLiteral("addSplitRowButton"));
    m_addComboRow->setProperty("flat", true);
    m_addComboRow->setAutoDefault(false);
    setGlyphIcon(m_addComboRow, Glyph::add, 18);
    connect(m_addComboRow, &QPushButton::clicked, this, [this] {
        m_form.addComboRow();
        refresh(false, true);
    });
    combo->addWidget(m_addComboRow, 0, Qt::AlignLeft);
    auto *divider = new QFrame(m_comboCard);
    divider->setFrameShape(QFrame::HLine);
    combo->addWidget(divider);
    auto *coveredRow = new QGridLayout;
    coveredRow->addWidget(_label(QStringLiteral("Covered"), m_comboCard), 0, 0);
    m_covered = _label({}, m_comboCard, nullptr, QStringLiteral("splitCovered"));
    m_covered->setAlignment(Qt::AlignRight);
    coveredRow->addWidget(m_covered, 0, 1);
    m_onAccountLabel = _label({}, m_comboCard);
    coveredRow->addWidget(m_onAccountLabel, 1, 0);
    m_onAccount = _label({}, m_comboCard, nullptr, QStringLiteral("splitOnAccount"));
    m_onAccount->setAlignment(Qt::AlignRight);
    coveredRow->addWidget(m_onAccount, 1, 1);
    combo->addLayout(coveredRow);
    m_overNote = _label(QStringLiteral("These lines add up to more than the invoice total."), m_comboCard, "error",
                        QStringLiteral("splitOverNote"));
    combo->addWidget(m_overNote);
    money->addWidget(m_comboCard);

    m_amountBlock = new QWidget(m_moneyBlock);
    auto *amount = new QVBoxLayout(m_amountBlock);
    amount->setContentsMargins(0, 0, 0, 0);
    m_paidLabel = _label({}, m_amountBlock);
    amount->addWidget(m_paidLabel);
    m_paidField = new QLineEdit(m_amountBlock);
    m_paidField->setObjectName(QStringLiteral("paidField"));
    m_paidField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_paidField, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_form.paid = t;
        refresh();
    });
    amount->addWidget(m_paidField);
    m_paidHelp = _label({}, m_amountBlock, "secondary", QStringLiteral("paidHelp"));
    amount->addWidget(m_paidHelp);
    m_accountLabel = _label({}, m_amountBlock);
    amount->addWidget(m_accountLabel);
    m_accountCombo = new QComboBox(m_amountBlock);
    m_accountCombo->setObjectName(QStringLiteral("moneyAccountCombo"));
    connect(m_accountCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_form.moneyAccountId = m_accountCombo->itemData(index).toLongLong();
    });
    amount->addWidget(m_accountCombo);
    money->addWidget(m_amountBlock);

    money->addWidget(_label(QStringLiteral("Notes"), m_moneyBlock));
    m_notesField = new QLineEdit(m_moneyBlock);
    m_notesField->setObjectName(QStringLiteral("notesField"));
    connect(m_notesField, &QLineEdit::textEdited, this, [this](const QString &t) { m_form.notes = t; });
    money->addWidget(m_notesField);

    m_saveButton = new QPushButton(m_moneyBlock);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    m_saveButton->setAutoDefault(false);
    setGlyphIcon(m_saveButton, Glyph::check, 20, QPalette::HighlightedText);
    connect(m_saveButton, &QPushButton::clicked, this, &VoucherFormScreen::save);
    money->addWidget(m_saveButton);
    col->addWidget(m_moneyBlock);
    col->addStretch();
    m_barcodeField->setFocus();
}

// ----- loading -----

void VoucherFormScreen::loadForEdit(int64_t voucherId)
{
    invoiceform::loadSavedInvoice(m_context.database(), voucherId)
        .then(this,
              [this](const std::optional<invoiceform::SavedInvoice> &saved) {
                  if (!saved) {
                      failed(QStringLiteral("That transaction no longer exists"));
                      return;
                  }
                  m_form.applySaved(*saved);
                  m_editLoaded = true;
                  loadOutstanding();
                  m_notesField->setText(m_form.notes);
                  m_supplierField->setText(m_form.supplierInvoiceNo);
                  m_paidField->setText(m_form.paid);
                  m_stack->setCurrentIndex(1);
                  refresh(true, true);
                  m_edits.markClean();
              })
        .onFailed(this, [this](const std::exception &e) { failed(errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::loadPrefill(const VoucherPrefill &prefill)
{
    loadPrefillData(m_context.database(), prefill)
        .then(this,
              [this, prefill](const PrefillData &loaded) {
                  m_form.applyPrefill(prefill, loaded.party, loaded.items);
                  m_notesField->setText(m_form.notes);
                  refresh(true, true);
                  m_edits.markClean();
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::maybeSeedNumber()
{
    if (m_form.isEdit() || m_form.numberSeeded || !m_settingsLoaded || !m_series)
        return;
    m_form.numberSeeded = true;
    if (!m_series->empty()) {
        m_form.seriesId = m_series->front().id;
        const QSignalBlocker block(m_seriesCombo);
        m_seriesCombo->setCurrentIndex(0);
    }
    seedDocNo();
}

void VoucherFormScreen::seedDocNo()
{
    const InvoiceNumbering numbering = numberingFor(m_form.type, m_settings);
    invoiceform::proposedDocNo(m_context.database(), m_form.type, numbering, m_form.seriesId, m_form.date)
        .then(this,
              [this](const QString &docNo) {
                  m_form.docNo = docNo;
                  m_numberField->setText(docNo);
              })
        .onFailed(this, [](const std::exception &) {
            // The number is only a preview; the save takes the real one.
        });
}

// ----- parties, dates, items -----

void VoucherFormScreen::pickParty()
{
    const QString kind = m_form.partyKind();
    invoiceform::partiesOfKind(m_context.database(), kind)
        .then(this, [this, kind](const std::vector<Party> &parties) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select party");
            for (const Party &p : parties) {
                options.labels << p.name;
                options.subtitles << p.phone.value_or(QString());
            }
            if (m_form.isSale())
                options.noneLabel = QStringLiteral("Cash Sale (no party)");
            options.newNoun = QStringLiteral("party");
            m_dialogs.search(this, options, [this, parties, kind](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    m_form.party = parties.at(size_t(chosen->index));
                } else if (std::holds_alternative<SearchNone>(answer)) {
                    m_form.party.reset();
                } else if (const auto *add = std::get_if<SearchAddNew>(&answer)) {
                    QWidget *page = m_pages.open(route::PartyForm{.presetName = add->text, .presetType = kind});
                    if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                        connect(page, SIGNAL(saved(qint64)), this, SLOT(partySaved(qint64)));
                    return;
                } else {
                    return;
                }
                refresh();
            });
        })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::partySaved(qint64 partyId)
{
    invoiceform::partyById(m_context.database(), partyId).then(this, [this](const std::optional<Party> &party) {
        if (!party)
            return;
        m_form.party = party;
        refresh();
    });
}

void VoucherFormScreen::pickDate()
{
    m_dialogs.pickDate(this, m_form.date.date(), [this](const QDate &day) {
        if (!day.isValid())
            return;
        m_form.date = QDateTime(day, QTime(0, 0));
        if (!m_form.isEdit() && numberingFor(m_form.type, m_settings).fyReset)
            seedDocNo();
        refresh();
    });
}

void VoucherFormScreen::pickItem()
{
    invoiceform::itemsByName(m_context.database())
        .then(this, [this](const std::vector<Item> &items) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select item");
            options.labels.reserve(qsizetype(items.size()));
            options.searchTexts.reserve(qsizetype(items.size()));
            for (const Item &item : items) {
                options.labels << item.name;
                options.searchTexts << item.code.value_or(QString());
            }
            // The second lines are written only for the rows drawn, so a long item list opens at once.
            auto shared = std::make_shared<const std::vector<Item>>(items);
            options.subtitleOf = [shared, sell = m_form.sellSide()](int entry) {
                return itemPickerSubtitle(shared->at(size_t(entry)), sell);
            };
            options.newNoun = QStringLiteral("item");
            m_dialogs.search(this, options, [this, items](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    addItem(items.at(size_t(chosen->index)), false);
                } else if (const auto *add = std::get_if<SearchAddNew>(&answer)) {
                    QWidget *page = m_pages.open(route::ItemForm{.suggestedName = add->text});
                    if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                        connect(page, SIGNAL(saved(qint64)), this, SLOT(itemSaved(qint64)));
                }
            });
        })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::itemSaved(qint64 itemId)
{
    invoiceform::itemById(m_context.database(), itemId).then(this, [this](const std::optional<Item> &item) {
        if (item)
            addItem(*item, false);
    });
}

void VoucherFormScreen::addItem(const Item &item, bool scanned)
{
    const LineAddition added = scanned ? m_form.addScannedItem(item) : m_form.addPickedItem(item);
    if (added == LineAddition::variantGrid) {
        pickVariantQuantities(item);
        return;
    }
    refresh(true);
    if (!scanned && added == LineAddition::added)
        editLine(int(m_form.lines.size()) - 1);
}

void VoucherFormScreen::addByBarcode(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return;
    AppDatabase &db = m_context.database();
    barcodeOwner(db, code)
        .then(this,
              [this, code, &db](const std::optional<int64_t> &owner) {
                  if (!owner) {
                      showMessage(this, QStringLiteral("No item found for barcode \"") + code + QLatin1Char('"'), 4000);
                      return;
                  }
                  invoiceform::itemById(db, *owner).then(this, [this](const std::optional<Item> &item) {
                      if (item)
                          addItem(*item, true);
                  });
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::editLine(int index)
{
    if (index < 0 || index >= int(m_form.lines.size()))
        return;
    const FormLine line = m_form.lines[size_t(index)];
    QFuture<double> stock = line.itemVariantId ? itemVariantStock(m_context.database(), *line.itemVariantId)
                                               : itemStock(m_context.database(), line.item.id);
    const auto open = [this, index, line](double onHand) {
        m_dialogs.editLine(this, line, stockBadge(onHand, line.item.unit), m_form.sellSide(),
                           [this, index, id = line.item.id](const std::optional<LineEditor> &edited) {
                               // The line may have been removed meanwhile.
                               if (!edited || index >= int(m_form.lines.size()) || m_form.lines[size_t(index)].item.id != id)
                                   return;
                               edited->applyTo(m_form.lines[size_t(index)]);
                               refresh(true);
                           });
    };
    stock.then(this, open).onFailed(this, [open](const std::exception &) { open(0); });
}

void VoucherFormScreen::editDiscount()
{
    m_dialogs.discount(this, m_form.discountValue, m_form.discountIsPercent, [this](const QString &text, bool percent) {
        m_form.applyDiscount(text, percent);
        refresh();
    });
}

void VoucherFormScreen::choosePayMode(const QString &mode)
{
    const double total = m_form.compute(m_settings).grandTotal;
    m_form.choosePayMode(mode, total);
    m_paidField->setText(m_form.paid);
    refresh(false, true);
}

// ----- saving -----

void VoucherFormScreen::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void VoucherFormScreen::save()
{
    if (m_form.lines.empty() || m_saving)
        return;
    if (m_form.isEdit()) {
        saveEdit();
        return;
    }
    setSaving(true);
    const std::optional<AppUser> &user = m_context.currentUser().user();
    saveNewInvoice(m_context.database(), m_form, m_settings, user ? std::optional<int64_t>(user->id) : std::nullopt)
        .then(this,
              [this](const SaveOutcome &outcome) {
                  if (outcome.voucherId) {
                      afterSave(*outcome.voucherId);
                      return;
                  }
                  setSaving(false);
                  if (outcome.refusal)
                      showMessage(this, outcome.refusal->text, outcome.refusal->durationMs);
              })
        .onFailed(this, [this](const std::exception &e) {
            setSaving(false);
            showMessage(this, errorText(FailedAction::save, e));
        });
}

void VoucherFormScreen::saveEdit()
{
    const bool canEdit = m_context.currentUser().can(auth::Permission::editVoucher);
    setSaving(true);
    checkInvoiceEdit(m_context.database(), m_form, m_settings, canEdit)
        .then(this,
              [this, canEdit](const std::optional<SaveRefusal> &refusal) {
                  if (refusal) {
                      setSaving(false);
                      showMessage(this, refusal->text, refusal->durationMs);
                      return;
                  }
                  const std::optional<QString> reason = m_dialogs.reason(this, editReasonPrompt());
                  if (!reason) {
                      setSaving(false);
                      return;
                  }
                  AuditUser who;
                  if (const auto &u = m_context.currentUser().user()) {
                      who.id = u->id;
                      who.name = u->displayName;
                  }
                  saveInvoiceEdit(m_context.database(), m_form, m_settings, canEdit, who, *reason)
                      .then(this,
                            [this](const SaveOutcome &outcome) {
                                if (outcome.voucherId) {
                                    afterSave(*outcome.voucherId);
                                    return;
                                }
                                setSaving(false);
                                if (outcome.refusal)
                                    showMessage(this, outcome.refusal->text, outcome.refusal->durationMs);
                            })
                      .onFailed(this, [this](const std::exception &e) {
                          setSaving(false);
                          showMessage(this, errorText(FailedAction::save, e));
                      });
              })
        .onFailed(this, [this](const std::exception &e) {
            setSaving(false);
            showMessage(this, errorText(FailedAction::save, e));
        });
}

void VoucherFormScreen::finish(int64_t voucherId)
{
    PageStack &pages = m_pages;
    // The form gives way to the preview; closing the preview returns to whoever opened the form.
    m_close();
    pages.open(route::InvoicePreview{voucherId});
}

void VoucherFormScreen::failed(const QString &text)
{
    auto *page = new QWidget(m_stack);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(_label(text, page, "error", QStringLiteral("loadError")), 0, Qt::AlignCenter);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}

// ----- drawing the state -----

void VoucherFormScreen::refresh(bool lines, bool comboRows)
{
    if (m_updating)
        return;
    m_updating = true;
    const GstInvoiceResult result = m_form.compute(m_settings);
    const InvoiceNumbering numbering = numberingFor(m_form.type, m_settings);
    const bool editing = m_form.isEdit();

    m_partyButton->setText(_escaped(m_form.partyButtonText()));
    m_dateButton->setText(dmy(m_form.date));
    if (m_form.sourceLabel && editing)
        m_sourceLine->setText(QStringLiteral("Copied from ") + *m_form.sourceLabel);
    m_sourceLine->setVisible(m_form.isReturn() && editing && m_form.sourceLabel);
    m_sourceButton->setVisible(m_form.isReturn() && !editing);
    m_sourceButton->setText(_escaped(sourceButtonText(m_form)));
    const bool owing = m_form.isReturn() && m_form.sourceVoucherId && m_outstanding;
    m_outstandingLine->setVisible(owing);
    if (owing)
        m_outstandingLine->setText(outstandingLineText(*m_outstanding, result.grandTotal));
    m_seriesRow->setVisible(!editing && numbering.mode == NumberingMode::automatic && m_series && !m_series->empty());
    const bool typed = !editing && numbering.mode == NumberingMode::manual;
    m_numberField->setReadOnly(!typed);
    if (m_numberField->actions().isEmpty() || m_numberField->property("typedIcon").toBool() != typed) {
        for (QAction *a : m_numberField->actions())
            m_numberField->removeAction(a);
        m_numberField->addAction(glyphIcon(typed ? Glyph::rename : Glyph::lock, palette().color(QPalette::PlaceholderText), 18),
                                 QLineEdit::LeadingPosition);
        m_numberField->setProperty("typedIcon", typed);
    }
    m_numberField->setProperty("readOnlyLook", !typed);
    if (m_numberField->text() != m_form.docNo)
        m_numberField->setText(m_form.docNo);
    m_numberHelp->setText(m_form.numberHelp(numbering.mode));
    m_supplierRow->setVisible(m_form.isPurchase());
    refreshBillFields();
    const auto issued = m_form.issuedAsCard(m_settings);
    m_issuedCard->setVisible(issued.has_value() && m_settingsLoaded);
    if (issued) {
        m_issuedKind->setText(QStringLiteral("Issued as: ") + issued->first);
        m_issuedText->setText(issued->second);
    }
    const SupplyNotice notice = m_form.supplyNotice(m_settings);
    m_stateCard->setVisible(m_settingsLoaded && notice.kind == SupplyNotice::stateNotSet);
    m_supplyLine->setVisible(notice.kind == SupplyNotice::interState || notice.kind == SupplyNotice::intraState);
    m_supplyLine->setText(notice.text);
    m_supplyLine->setProperty("role", notice.kind == SupplyNotice::interState ? "warning" : "success");
    _repolish(m_supplyLine);

    if (lines)
        rebuildLines();
    const bool hasLines = !m_form.lines.empty();
    m_moneyBlock->setVisible(hasLines);
    refreshTotals(result);
    m_discountButton->setText(m_form.discountButtonText());
    m_applyReturnButton->setVisible(m_form.isSale() && m_form.party.has_value());
    m_applyReturnButton->setText(applyReturnButtonText(m_form));

    const bool party = m_form.party.has_value();
    m_modeRow->setVisible(party);
    for (QAbstractButton *b : m_modes->buttons()) {
        const bool chosen = b->property("mode").toString() == m_form.payMode;
        b->setChecked(chosen);
        b->setProperty("filled", chosen);
        _repolish(b);
    }
    const bool split = party && m_form.payMode == QLatin1String("combo");
    m_comboCard->setVisible(split);
    if (comboRows)
        rebuildComboRows();
    m_comboHeading->setText(m_form.sellSide() ? QStringLiteral("Received across") : QStringLiteral("Paid across"));
    const bool anyBank = !m_form.bankAccounts().empty();
    m_addComboRow->setText(anyBank ? QStringLiteral("Add another bank account") : QStringLiteral("Add another line"));
    const double covered = m_form.comboTotal();
    const double total = result.grandTotal;
    const bool over = covered > total;
    m_covered->setText(inr(covered));
    m_covered->setProperty("role", over ? "error" : QVariant());
    QFont bold = m_covered->font();
    bold.setBold(true);
    m_covered->setFont(bold);
    _repolish(m_covered);
    m_onAccountLabel->setText(m_form.sellSide() ? QStringLiteral("On customer's account")
                                                : QStringLiteral("On supplier's account"));
    m_onAccount->setText(inr(std::max(0.0, std::min(total - covered, total))));
    m_overNote->setVisible(over);

    m_amountBlock->setVisible(m_form.showsAmountField());
    m_paidLabel->setText(m_form.amountLabel());
    m_paidHelp->setText(m_form.amountHelp());
    if (m_paidField->text() != m_form.paid)
        m_paidField->setText(m_form.paid);
    refreshAccounts();

    if (m_saving) {
        m_saveButton->setText(QStringLiteral("Saving..."));
        m_saveButton->setEnabled(false);
    } else {
        m_saveButton->setText(_escaped(m_form.saveCaption(total)));
        m_saveButton->setEnabled(true);
    }
    m_updating = false;
}

void VoucherFormScreen::refreshAccounts()
{
    const std::vector<Account> visible = m_form.visibleMoneyAccounts();
    m_accountLabel->setText(m_form.accountLabel());
    m_accountLabel->setVisible(!visible.empty());
    m_accountCombo->setVisible(!visible.empty());
    _fillAccounts(m_accountCombo, visible, m_form.moneyAccountId);
}

void VoucherFormScreen::refreshTotals(const GstInvoiceResult &result)
{
    while (QLayoutItem *item = m_totalsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool inter = m_form.supplyType(m_settings) == SupplyType::interState;
    const std::vector<TotalsRow> rows = m_form.totalsRows(result, inter, m_form.chargesTax(m_settings));
    int r = 0;
    for (const TotalsRow &row : rows) {
        if (row.label == QLatin1String("Total")) {
            auto *line = new QFrame(m_totalsCard);
            line->setFrameShape(QFrame::HLine);
            m_totalsGrid->addWidget(line, r++, 0, 1, 2);
        }
        auto *label = _label(row.label, m_totalsCard);
        auto *amount = _label(row.amount, m_totalsCard, nullptr, QStringLiteral("total_") + row.label);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            amount->setFont(f);
        }
        m_totalsGrid->addWidget(label, r, 0);
        m_totalsGrid->addWidget(amount, r, 1);
        ++r;
    }
}

void VoucherFormScreen::rebuildLines()
{
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < int(m_form.lines.size()); ++i) {
        const FormLine &line = m_form.lines[size_t(i)];
        auto *card = _card(nullptr, QStringLiteral("lineCard_%1").arg(i));
        auto *row = new QHBoxLayout(card);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = _label(line.cardTitle(), card, nullptr, QStringLiteral("lineTitle_%1").arg(i));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        texts->addWidget(title);
        texts->addWidget(_label(line.cardSubtitle(), card, "secondary", QStringLiteral("lineSubtitle_%1").arg(i)));
        if (line.description && !line.description->isEmpty()) {
            auto *d = new QLabel(card);
            d->setTextFormat(Qt::PlainText);
            d->setObjectName(QStringLiteral("lineDescription_%1").arg(i));
            d->setProperty("role", "secondary");
            QFont italic = d->font();
            italic.setItalic(true);
            italic.setPointSizeF(italic.pointSizeF() * 0.9);
            d->setFont(italic);
            d->setWordWrap(true);
            d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
            d->setText(*line.description);
            texts->addWidget(d);
        }
        row->addLayout(texts, 1);
        auto *edit = new QToolButton(card);
        edit->setObjectName(QStringLiteral("editLine_%1").arg(i));
        edit->setToolTip(QStringLiteral("Edit"));
        setGlyphIcon(edit, Glyph::rename, 20, QPalette::ButtonText);
        connect(edit, &QToolButton::clicked, this, [this, i] { editLine(i); });
        row->addWidget(edit);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteLine_%1").arg(i));
        remove->setToolTip(QStringLiteral("Delete"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::ButtonText);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_form.removeLine(i);
            refresh(true);
        });
        row->addWidget(remove);
        card->setCursor(Qt::PointingHandCursor);
        card->installEventFilter(this);
        card->setProperty("lineIndex", i);
        m_linesLayout->addWidget(card);
    }
}

void VoucherFormScreen::rebuildComboRows()
{
    while (QLayoutItem *item = m_comboRowsLayout->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    const int count = int(m_form.comboRows.size());
    for (int i = 0; i < count; ++i) {
        auto *row = new QHBoxLayout;
        auto *account = new QComboBox(m_comboCard);
        account->setObjectName(QStringLiteral("splitAccount_%1").arg(i));
        account->setPlaceholderText(QStringLiteral("Account"));
        _fillAccounts(account, m_form.moneyAccounts, m_form.comboRows[size_t(i)].accountId);
        connect(account, &QComboBox::activated, this, [this, i, account](int index) {
            if (i < int(m_form.comboRows.size()) && index >= 0)
                m_form.comboRows[size_t(i)].accountId = account->itemData(index).toLongLong();
        });
        row->addWidget(account, 3);
        row->addWidget(_label(QStringLiteral("₹"), m_comboCard));
        auto *amount = new QLineEdit(m_form.comboRows[size_t(i)].amount, m_comboCard);
        amount->setObjectName(QStringLiteral("splitAmount_%1").arg(i));
        amount->setPlaceholderText(QStringLiteral("Amount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(amount, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (i < int(m_form.comboRows.size()))
                m_form.comboRows[size_t(i)].amount = t;
            refresh();
        });
        row->addWidget(amount, 2);
        if (count > 1) {
            auto *remove = new QToolButton(m_comboCard);
            remove->setObjectName(QStringLiteral("splitRemove_%1").arg(i));
            remove->setToolTip(QStringLiteral("Remove"));
            setGlyphIcon(remove, Glyph::close, 18, QPalette::ButtonText);
            connect(remove, &QToolButton::clicked, this, [this, i] {
                m_form.removeComboRow(i);
                refresh(false, true);
            });
            row->addWidget(remove);
        }
        m_comboRowsLayout->addLayout(row);
    }
}

bool VoucherFormScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("lineIndex").isValid()) {
        editLine(watched->property("lineIndex").toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
