#include "features/vouchers/voucher_form_screen.h"
#include "features/common/screen_parts.h"
#include "features/common/when_done.h"
#include "features/vouchers/voucher_form_parts.h"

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
#include "features/common/labels.h"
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

QFrame *_card(QWidget *parent, const QString &name)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    return card;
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
    : QWidget(parent), m_context(context), m_pages(pages), m_close(std::move(close)), m(std::make_unique<Parts>())
{
    m->dialogs = std::move(dialogs);
    m->form = VoucherForm(type, context.clock().now());
    m->prefill = voucherId ? std::nullopt : std::move(prefill);
    setObjectName(QStringLiteral("voucherFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    if (voucherId)
        m->form.numberSeeded = true;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar((voucherId ? QStringLiteral("Edit ") : QStringLiteral("New ")) + m->form.title(), this,
                             QStringLiteral("formTitle"));
    bar->addBackButton([this] { leave(); });
    m->title = bar->titleLabel();
    layout->addWidget(bar);
    m->stack = new QStackedWidget(this);
    layout->addWidget(m->stack, 1);
    m->stack->addWidget(makeLoadingPage(m->stack));
    buildBody();
    if (!voucherId)
        m->stack->setCurrentIndex(1);

    AppDatabase &db = m_context.database();
    m->settingsWatch = watchSettings(db, this, [this](const SettingsMap &map) {
        m->settings = map;
        m->settingsLoaded = true;
        maybeSeedNumber();
        refresh();
    });
    m->seriesWatch = watchInvoiceSeries(db, this, [this](const std::vector<InvoiceSeries> &all) {
        std::vector<InvoiceSeries> mine;
        for (const InvoiceSeries &s : all)
            if (s.voucherType == m->form.type)
                mine.push_back(s);
        m->series = mine;
        {
            const QSignalBlocker block(m->seriesCombo);
            m->seriesCombo->clear();
            for (const InvoiceSeries &s : mine)
                m->seriesCombo->addItem(s.name + QStringLiteral(" (") + s.prefix + QStringLiteral(")"), s.id);
            if (m->form.seriesId)
                m->seriesCombo->setCurrentIndex(m->seriesCombo->findData(*m->form.seriesId));
        }
        maybeSeedNumber();
        refresh();
    });
    onResult(invoiceform::moneyAccounts(db), this, [this](const std::vector<Account> &accounts) {
        // An edit takes the accounts with the saved voucher.
        if (!m->form.isEdit())
            m->form.setMoneyAccounts(accounts);
        refresh(false, true);
    });
    if (voucherId)
        loadForEdit(*voucherId);
    else if (m->prefill)
        loadPrefill(*m->prefill);
    refresh(true, true);
    if (!voucherId && !m->prefill)
        m_edits.markClean();
}

VoucherFormScreen::~VoucherFormScreen()
{
    deleteChildrenFirst(this);
}

const VoucherForm &VoucherFormScreen::form() const
{
    return m->form;
}

const std::optional<PickedFile> &VoucherFormScreen::billFile() const
{
    return m->billFile;
}

QStringList VoucherFormScreen::enteredValues() const
{
    QStringList values{m->form.party ? QString::number(m->form.party->id) : QString()};
    for (const FormLine &line : m->form.lines)
        values << line.summary();
    for (const QLineEdit *field : {m->notesField, m->supplierField, m->paidField})
        values << (field ? field->text() : QString());
    return values;
}

void VoucherFormScreen::leave()
{
    m_edits.leave(this, [this] { m_close(); });
}

void VoucherFormScreen::buildBody()
{
    auto *scroll = new QScrollArea(m->stack);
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
    m->stack->addWidget(scroll);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    AppDatabase &db = m_context.database();

    // 2. The first-time hint.
    if (m->form.isSale())
        col->addWidget(new FirstTimeTip(db, QStringLiteral("new_sale"),
                                        QStringLiteral("Leave the customer blank for a quick cash sale. Enter what they "
                                                       "actually paid in \"Received\" — the rest becomes their balance."),
                                        Glyph::lightbulb, column));
    else if (m->form.isPurchase())
        col->addWidget(new FirstTimeTip(db, QStringLiteral("new_purchase"),
                                        QStringLiteral("Recording a purchase increases your stock and what you owe the "
                                                       "supplier."),
                                        Glyph::lightbulb, column));

    // 3. Party and date.
    auto *partyRow = new QHBoxLayout;
    m->partyButton = new QPushButton(column);
    m->partyButton->setObjectName(QStringLiteral("partyButton"));
    m->partyButton->setStyleSheet(QStringLiteral("text-align: left;"));
    setGlyphIcon(m->partyButton, Glyph::person, 20);
    m->partyButton->setAutoDefault(false);
    connect(m->partyButton, &QPushButton::clicked, this, &VoucherFormScreen::pickParty);
    partyRow->addWidget(m->partyButton, 1);
    m->dateButton = new QPushButton(column);
    m->dateButton->setObjectName(QStringLiteral("dateButton"));
    m->dateButton->setAutoDefault(false);
    connect(m->dateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickDate);
    partyRow->addWidget(m->dateButton);
    col->addLayout(partyRow);

    // 4. The source of a return, when known.
    m->sourceLine = wrappedLabel({}, column, "secondary", QStringLiteral("sourceLine"));
    col->addWidget(m->sourceLine);
    m->sourceButton = new QPushButton(column);
    m->sourceButton->setObjectName(QStringLiteral("sourceButton"));
    m->sourceButton->setStyleSheet(QStringLiteral("text-align: left;"));
    m->sourceButton->setAutoDefault(false);
    setGlyphIcon(m->sourceButton, Glyph::receipt, 20);
    connect(m->sourceButton, &QPushButton::clicked, this, &VoucherFormScreen::pickSourceInvoice);
    col->addWidget(m->sourceButton);

    // 5. What the source invoice still has due.
    m->outstandingLine = wrappedLabel({}, column, "secondary", QStringLiteral("outstandingLine"));
    col->addWidget(m->outstandingLine);

    // 6. Series.
    m->seriesRow = new QWidget(column);
    auto *seriesLayout = new QVBoxLayout(m->seriesRow);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    m->seriesLabel = wrappedLabel(m->form.title() + QStringLiteral(" series"), m->seriesRow);
    seriesLayout->addWidget(m->seriesLabel);
    m->seriesCombo = new QComboBox(m->seriesRow);
    m->seriesCombo->setObjectName(QStringLiteral("seriesCombo"));
    seriesLayout->addWidget(m->seriesCombo);
    connect(m->seriesCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m->form.seriesId = m->seriesCombo->itemData(index).toString();
        seedDocNo();
    });
    col->addWidget(m->seriesRow);

    // 7. The number.
    m->numberLabel = wrappedLabel(m->form.title() + QStringLiteral(" number"), column);
    col->addWidget(m->numberLabel);
    m->numberField = new QLineEdit(column);
    m->numberField->setObjectName(QStringLiteral("numberField"));
    m->numberField->setMaxLength(60);
    connect(m->numberField, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m->numberField->cursorPosition();
        m->numberField->setText(text.toUpper());
        m->numberField->setCursorPosition(at);
        m->form.docNo = m->numberField->text();
    });
    col->addWidget(m->numberField);
    m->numberHelp = wrappedLabel({}, column, "secondary", QStringLiteral("numberHelp"));
    col->addWidget(m->numberHelp);

    // 8. The supplier's bill number of a purchase.
    m->supplierRow = new QWidget(column);
    auto *supplierLayout = new QVBoxLayout(m->supplierRow);
    supplierLayout->setContentsMargins(0, 0, 0, 0);
    auto *billRow = new QHBoxLayout;
    auto *numberColumn = new QVBoxLayout;
    numberColumn->addWidget(wrappedLabel(QStringLiteral("Supplier's invoice no. *"), m->supplierRow));
    m->supplierField = new QLineEdit(m->supplierRow);
    m->supplierField->setObjectName(QStringLiteral("supplierInvoiceField"));
    m->supplierField->setMaxLength(60);
    connect(m->supplierField, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m->supplierField->cursorPosition();
        m->supplierField->setText(text.toUpper());
        m->supplierField->setCursorPosition(at);
        m->form.supplierInvoiceNo = m->supplierField->text();
    });
    numberColumn->addWidget(m->supplierField);
    numberColumn->addWidget(wrappedLabel(QStringLiteral("As printed on their bill"), m->supplierRow, "secondary"));
    billRow->addLayout(numberColumn, 3);
    m->billDateButton = new QPushButton(m->supplierRow);
    m->billDateButton->setObjectName(QStringLiteral("billDateButton"));
    m->billDateButton->setAutoDefault(false);
    setGlyphIcon(m->billDateButton, Glyph::calendar, 18);
    connect(m->billDateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickBillDate);
    billRow->addWidget(m->billDateButton, 2, Qt::AlignVCenter);
    supplierLayout->addLayout(billRow);
    m->uploadButton = new QPushButton(QStringLiteral("Upload supplier bill (PDF / Excel)"), m->supplierRow);
    m->uploadButton->setObjectName(QStringLiteral("uploadBillButton"));
    m->uploadButton->setAutoDefault(false);
    setGlyphIcon(m->uploadButton, Glyph::fileImport, 20);
    connect(m->uploadButton, &QPushButton::clicked, this, &VoucherFormScreen::captureBill);
    supplierLayout->addWidget(m->uploadButton, 0, Qt::AlignLeft);
    m->billCard = new ClickableCard([this] { captureBill(); }, m->supplierRow);
    m->billCard->setObjectName(QStringLiteral("billFileCard"));
    {
        const ColorScheme &scheme = currentColorScheme();
        m->billCard->setStyleSheet(QStringLiteral("QFrame#billFileCard { background: %1; border-radius: 10px; }")
                                       .arg(scheme.successContainer.name(QColor::HexArgb)));
    }
    auto *cardRow = new QHBoxLayout(m->billCard);
    m->billIcon = new QLabel(m->billCard);
    m->billIcon->setObjectName(QStringLiteral("billFileIcon"));
    cardRow->addWidget(m->billIcon);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m->billName = new QLabel(m->billCard);
    m->billName->setObjectName(QStringLiteral("billFileName"));
    m->billName->setTextFormat(Qt::PlainText);
    m->billName->setMinimumWidth(80);
    m->billName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardTexts->addWidget(m->billName);
    m->billSize = wrappedLabel({}, m->billCard, "secondary", QStringLiteral("billFileSize"));
    cardTexts->addWidget(m->billSize);
    cardRow->addLayout(cardTexts, 1);
    auto *removeBill = new QToolButton(m->billCard);
    removeBill->setObjectName(QStringLiteral("removeBillButton"));
    removeBill->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(removeBill, Glyph::close, 18, QPalette::ButtonText);
    connect(removeBill, &QToolButton::clicked, this, [this] {
        m->billFile.reset();
        refresh();
    });
    cardRow->addWidget(removeBill);
    supplierLayout->addWidget(m->billCard);
    col->addWidget(m->supplierRow);

    // 9. Issued as.
    m->issuedCard = _card(column, QStringLiteral("issuedAsCard"));
    auto *issued = new QVBoxLayout(m->issuedCard);
    m->issuedKind = wrappedLabel({}, m->issuedCard, "section", QStringLiteral("issuedAsKind"));
    m->issuedText = wrappedLabel({}, m->issuedCard, "secondary", QStringLiteral("issuedAsText"));
    issued->addWidget(m->issuedKind);
    issued->addWidget(m->issuedText);
    col->addWidget(m->issuedCard);

    // 10. The seller's state, or the supply.
    m->stateCard = new QFrame(column);
    m->stateCard->setObjectName(QStringLiteral("stateWarningCard"));
    m->stateCard->setProperty("alert", true);
    auto *stateLayout = new QHBoxLayout(m->stateCard);
    stateLayout->addWidget(makeGlyphLabel(Glyph::warning, currentColorScheme().error, 22, m->stateCard), 0,
                           Qt::AlignTop);
    auto *stateTexts = new QVBoxLayout;
    stateTexts->addWidget(wrappedLabel(QStringLiteral("Your state is not set"), m->stateCard, "error"));
    stateTexts->addWidget(
        wrappedLabel(QStringLiteral("Set it in Business Profile. Until then every bill is treated as a "
                                    "local sale (CGST+SGST)."),
                     m->stateCard));
    stateLayout->addLayout(stateTexts, 1);
    col->addWidget(m->stateCard);
    m->supplyLine = wrappedLabel({}, column, nullptr, QStringLiteral("supplyLine"));
    col->addWidget(m->supplyLine);

    // 11. Lines.
    auto *lines = new QWidget(column);
    m->linesLayout = new QVBoxLayout(lines);
    m->linesLayout->setContentsMargins(0, 0, 0, 0);
    m->linesLayout->setSpacing(6);
    col->addWidget(lines);

    // 12. The barcode field: a scanner types the code and presses Enter.
    col->addWidget(wrappedLabel(QStringLiteral("Scan barcode"), column));
    m->barcodeField = new QLineEdit(column);
    m->barcodeField->setObjectName(QStringLiteral("barcodeField"));
    m->barcodeField->addAction(glyphIcon(Glyph::tag, palette().color(QPalette::PlaceholderText), 18),
                               QLineEdit::LeadingPosition);
    connect(m->barcodeField, &QLineEdit::returnPressed, this, [this] {
        const QString code = m->barcodeField->text();
        m->barcodeField->clear();
        m->barcodeField->setFocus();
        addByBarcode(code);
    });
    col->addWidget(m->barcodeField);
    col->addWidget(wrappedLabel(QStringLiteral("A barcode reader types the code here and presses Enter by itself — no need "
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
    m->moneyBlock = new QWidget(column);
    m->moneyBlock->setObjectName(QStringLiteral("moneyBlock"));
    auto *money = new QVBoxLayout(m->moneyBlock);
    money->setContentsMargins(0, 0, 0, 0);
    money->setSpacing(10);
    m->totalsCard = _card(m->moneyBlock, QStringLiteral("totalsCard"));
    auto *totals = new QVBoxLayout(m->totalsCard);
    m->totalsGrid = new QGridLayout;
    totals->addLayout(m->totalsGrid);
    m->discountButton = new QPushButton(m->totalsCard);
    m->discountButton->setObjectName(QStringLiteral("discountButton"));
    m->discountButton->setProperty("flat", true);
    m->discountButton->setAutoDefault(false);
    setGlyphIcon(m->discountButton, Glyph::tag, 18);
    connect(m->discountButton, &QPushButton::clicked, this, &VoucherFormScreen::editDiscount);
    totals->addWidget(m->discountButton, 0, Qt::AlignRight);
    m->applyReturnButton = new QPushButton(m->totalsCard);
    m->applyReturnButton->setObjectName(QStringLiteral("applyReturnButton"));
    m->applyReturnButton->setProperty("flat", true);
    m->applyReturnButton->setAutoDefault(false);
    setGlyphIcon(m->applyReturnButton, Glyph::undo, 18);
    connect(m->applyReturnButton, &QPushButton::clicked, this, &VoucherFormScreen::pickAppliedReturn);
    totals->addWidget(m->applyReturnButton, 0, Qt::AlignRight);
    money->addWidget(m->totalsCard);

    m->modeRow = new QWidget(m->moneyBlock);
    auto *modes = new QHBoxLayout(m->modeRow);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    m->modes = new QButtonGroup(this);
    const std::pair<const char *, const char *> kModes[] = {
        {"Credit", "credit"}, {"Cash", "cash"}, {"Bank", "bank"}, {"Split", "combo"}};
    for (const auto &[text, value] : kModes) {
        auto *b = new QPushButton(QString::fromLatin1(text), m->modeRow);
        b->setObjectName(QStringLiteral("payMode_") + QString::fromLatin1(value));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setProperty("mode", QString::fromLatin1(value));
        m->modes->addButton(b);
        modes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, v = QString::fromLatin1(value)] { choosePayMode(v); });
    }
    modes->addStretch();
    money->addWidget(m->modeRow);

    m->comboCard = _card(m->moneyBlock, QStringLiteral("splitCard"));
    auto *combo = new QVBoxLayout(m->comboCard);
    m->comboHeading = wrappedLabel({}, m->comboCard, "section");
    combo->addWidget(m->comboHeading);
    auto *rows = new QWidget(m->comboCard);
    m->comboRowsLayout = new QVBoxLayout(rows);
    m->comboRowsLayout->setContentsMargins(0, 0, 0, 0);
    combo->addWidget(rows);
    m->addComboRow = new QPushButton(m->comboCard);
    m->addComboRow->setObjectName(QStringLiteral("addSplitRowButton"));
    m->addComboRow->setProperty("flat", true);
    m->addComboRow->setAutoDefault(false);
    setGlyphIcon(m->addComboRow, Glyph::add, 18);
    connect(m->addComboRow, &QPushButton::clicked, this, [this] {
        m->form.addComboRow();
        refresh(false, true);
    });
    combo->addWidget(m->addComboRow, 0, Qt::AlignLeft);
    auto *divider = new QFrame(m->comboCard);
    divider->setFrameShape(QFrame::HLine);
    combo->addWidget(divider);
    auto *coveredRow = new QGridLayout;
    coveredRow->addWidget(wrappedLabel(QStringLiteral("Covered"), m->comboCard), 0, 0);
    m->covered = wrappedLabel({}, m->comboCard, nullptr, QStringLiteral("splitCovered"));
    m->covered->setAlignment(Qt::AlignRight);
    coveredRow->addWidget(m->covered, 0, 1);
    m->onAccountLabel = wrappedLabel({}, m->comboCard);
    coveredRow->addWidget(m->onAccountLabel, 1, 0);
    m->onAccount = wrappedLabel({}, m->comboCard, nullptr, QStringLiteral("splitOnAccount"));
    m->onAccount->setAlignment(Qt::AlignRight);
    coveredRow->addWidget(m->onAccount, 1, 1);
    combo->addLayout(coveredRow);
    m->overNote = wrappedLabel(QStringLiteral("These lines add up to more than the invoice total."), m->comboCard,
                               "error", QStringLiteral("splitOverNote"));
    combo->addWidget(m->overNote);
    money->addWidget(m->comboCard);

    m->amountBlock = new QWidget(m->moneyBlock);
    auto *amount = new QVBoxLayout(m->amountBlock);
    amount->setContentsMargins(0, 0, 0, 0);
    m->paidLabel = wrappedLabel({}, m->amountBlock);
    amount->addWidget(m->paidLabel);
    m->paidField = new QLineEdit(m->amountBlock);
    m->paidField->setObjectName(QStringLiteral("paidField"));
    m->paidField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m->paidField, &QLineEdit::textEdited, this, [this](const QString &t) {
        m->form.paid = t;
        refresh();
    });
    amount->addWidget(m->paidField);
    m->paidHelp = wrappedLabel({}, m->amountBlock, "secondary", QStringLiteral("paidHelp"));
    amount->addWidget(m->paidHelp);
    m->accountLabel = wrappedLabel({}, m->amountBlock);
    amount->addWidget(m->accountLabel);
    m->accountCombo = new QComboBox(m->amountBlock);
    m->accountCombo->setObjectName(QStringLiteral("moneyAccountCombo"));
    connect(m->accountCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m->form.moneyAccountId = m->accountCombo->itemData(index).toLongLong();
    });
    amount->addWidget(m->accountCombo);
    money->addWidget(m->amountBlock);

    money->addWidget(wrappedLabel(QStringLiteral("Notes"), m->moneyBlock));
    m->notesField = new QLineEdit(m->moneyBlock);
    m->notesField->setObjectName(QStringLiteral("notesField"));
    connect(m->notesField, &QLineEdit::textEdited, this, [this](const QString &t) { m->form.notes = t; });
    money->addWidget(m->notesField);

    m->saveButton = new QPushButton(m->moneyBlock);
    m->saveButton->setObjectName(QStringLiteral("saveButton"));
    m->saveButton->setProperty("filled", true);
    m->saveButton->setAutoDefault(false);
    setGlyphIcon(m->saveButton, Glyph::check, 20, QPalette::HighlightedText);
    connect(m->saveButton, &QPushButton::clicked, this, &VoucherFormScreen::save);
    money->addWidget(m->saveButton);
    col->addWidget(m->moneyBlock);
    col->addStretch();
    m->barcodeField->setFocus();
}

// ----- loading -----

void VoucherFormScreen::loadForEdit(int64_t voucherId)
{
    onResult(
        invoiceform::loadSavedInvoice(m_context.database(), voucherId), this,
        [this](const std::optional<invoiceform::SavedInvoice> &saved) {
            if (!saved) {
                failed(QStringLiteral("That transaction no longer exists"));
                return;
            }
            m->form.applySaved(*saved);
            m->editLoaded = true;
            loadOutstanding();
            m->notesField->setText(m->form.notes);
            m->supplierField->setText(m->form.supplierInvoiceNo);
            m->paidField->setText(m->form.paid);
            m->stack->setCurrentIndex(1);
            refresh(true, true);
            m_edits.markClean();
        },
        [this](std::exception_ptr error) { failed(errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::loadPrefill(const VoucherPrefill &prefill)
{
    onResult(
        loadPrefillData(m_context.database(), prefill), this,
        [this, prefill](const PrefillData &loaded) {
            m->form.applyPrefill(prefill, loaded.party, loaded.items);
            m->notesField->setText(m->form.notes);
            refresh(true, true);
            m_edits.markClean();
            // Lines of items sold by size and colour come without them: the grid asks for each at once.
            askNextLineVariants();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::maybeSeedNumber()
{
    if (m->form.isEdit() || m->form.numberSeeded || !m->settingsLoaded || !m->series)
        return;
    m->form.numberSeeded = true;
    if (!m->series->empty()) {
        m->form.seriesId = m->series->front().id;
        const QSignalBlocker block(m->seriesCombo);
        m->seriesCombo->setCurrentIndex(0);
    }
    seedDocNo();
}

void VoucherFormScreen::seedDocNo()
{
    const InvoiceNumbering numbering = numberingFor(m->form.type, m->settings);
    onResult(
        invoiceform::proposedDocNo(m_context.database(), m->form.type, numbering, m->form.seriesId, m->form.date), this,
        [this](const QString &docNo) {
            m->form.docNo = docNo;
            m->numberField->setText(docNo);
        },
        [](std::exception_ptr) {
            // The number is only a preview; the save takes the real one.
        });
}

// ----- parties, dates, items -----

void VoucherFormScreen::pickParty()
{
    const QString kind = m->form.partyKind();
    onResult(
        invoiceform::partiesOfKind(m_context.database(), kind), this,
        [this, kind](const std::vector<Party> &parties) {
            SearchSheetOptions options;
            options.hint = QStringLiteral("Select party");
            for (const Party &p : parties) {
                options.labels << p.name;
                options.subtitles << p.phone.value_or(QString());
            }
            if (m->form.isSale())
                options.noneLabel = QStringLiteral("Cash Sale (no party)");
            options.newNoun = QStringLiteral("party");
            m->dialogs.search(this, options, [this, parties, kind](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    m->form.party = parties.at(size_t(chosen->index));
                } else if (std::holds_alternative<SearchNone>(answer)) {
                    m->form.party.reset();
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
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::partySaved(qint64 partyId)
{
    onResult(invoiceform::partyById(m_context.database(), partyId), this, [this](const std::optional<Party> &party) {
        if (!party)
            return;
        m->form.party = party;
        refresh();
    });
}

void VoucherFormScreen::pickDate()
{
    m->dialogs.pickDate(this, m->form.date.date(), [this](const QDate &day) {
        if (!day.isValid())
            return;
        m->form.date = QDateTime(day, QTime(0, 0));
        if (!m->form.isEdit() && numberingFor(m->form.type, m->settings).fyReset)
            seedDocNo();
        refresh();
    });
}

void VoucherFormScreen::pickItem()
{
    onResult(
        invoiceform::itemsByName(m_context.database()), this,
        [this](const std::vector<Item> &items) {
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
            options.subtitleOf = [shared, sell = m->form.sellSide()](int entry) {
                return itemPickerSubtitle(shared->at(size_t(entry)), sell);
            };
            options.newNoun = QStringLiteral("item");
            m->dialogs.search(this, options, [this, items](const SearchAnswer &answer) {
                if (const auto *chosen = std::get_if<SearchChosen>(&answer)) {
                    addItem(items.at(size_t(chosen->index)), false);
                } else if (const auto *add = std::get_if<SearchAddNew>(&answer)) {
                    QWidget *page = m_pages.open(route::ItemForm{.suggestedName = add->text});
                    if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                        connect(page, SIGNAL(saved(qint64)), this, SLOT(itemSaved(qint64)));
                }
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::itemSaved(qint64 itemId)
{
    onResult(invoiceform::itemById(m_context.database(), itemId), this, [this](const std::optional<Item> &item) {
        if (item)
            addItem(*item, false);
    });
}

void VoucherFormScreen::addItem(const Item &item, bool scanned)
{
    const LineAddition added = scanned ? m->form.addScannedItem(item) : m->form.addPickedItem(item);
    if (added == LineAddition::variantGrid) {
        pickVariantQuantities(item);
        return;
    }
    refresh(true);
    if (!scanned && added == LineAddition::added)
        editLine(int(m->form.lines.size()) - 1);
}

void VoucherFormScreen::addByBarcode(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return;
    AppDatabase &db = m_context.database();
    onResult(
        barcodeOwner(db, code), this,
        [this, code, &db](const std::optional<int64_t> &owner) {
            if (!owner) {
                showMessage(this, QStringLiteral("No item found for barcode \"") + code + QLatin1Char('"'), 4000);
                return;
            }
            onResult(invoiceform::itemById(db, *owner), this, [this](const std::optional<Item> &item) {
                if (item)
                    addItem(*item, true);
            });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void VoucherFormScreen::editLine(int index)
{
    if (index < 0 || index >= int(m->form.lines.size()))
        return;
    if (m->form.lines[size_t(index)].awaitsVariant()) {
        chooseLineVariants(index);
        return;
    }
    const FormLine line = m->form.lines[size_t(index)];
    QFuture<double> stock = line.itemVariantId ? itemVariantStock(m_context.database(), *line.itemVariantId)
                                               : itemStock(m_context.database(), line.item.id);
    const auto open = [this, index, line](double onHand) {
        m->dialogs.editLine(this, line, stockBadge(onHand, line.item.unit), m->form.sellSide(),
                            [this, index, id = line.item.id](const std::optional<LineEditor> &edited) {
                                // The line may have been removed meanwhile.
                                if (!edited || index >= int(m->form.lines.size()) ||
                                    m->form.lines[size_t(index)].item.id != id)
                                    return;
                                edited->applyTo(m->form.lines[size_t(index)]);
                                refresh(true);
                            });
    };
    onResult(stock, this, open, [open](std::exception_ptr) { open(0); });
}

void VoucherFormScreen::editDiscount()
{
    m->dialogs.discount(this, m->form.discountValue, m->form.discountIsPercent,
                        [this](const QString &text, bool percent) {
                            m->form.applyDiscount(text, percent);
                            refresh();
                        });
}

void VoucherFormScreen::choosePayMode(const QString &mode)
{
    const double total = m->form.compute(m->settings).grandTotal;
    m->form.choosePayMode(mode, total);
    m->paidField->setText(m->form.paid);
    refresh(false, true);
}

// ----- saving -----

void VoucherFormScreen::setSaving(bool saving)
{
    m->saving = saving;
    refresh();
}

void VoucherFormScreen::save()
{
    if (m->form.lines.empty() || m->saving)
        return;
    if (m->form.isEdit()) {
        saveEdit();
        return;
    }
    setSaving(true);
    const std::optional<AppUser> &user = m_context.currentUser().user();
    onResult(
        saveNewInvoice(m_context.database(), m->form, m->settings,
                       user ? std::optional<int64_t>(user->id) : std::nullopt),
        this, [this](const SaveOutcome &outcome) { saveEnded(outcome); },
        [this](std::exception_ptr error) { saveFailed(error); });
}

void VoucherFormScreen::saveEdit()
{
    const bool canEdit = m_context.currentUser().can(auth::Permission::editVoucher);
    setSaving(true);
    onResult(
        checkInvoiceEdit(m_context.database(), m->form, m->settings, canEdit), this,
        [this, canEdit](const std::optional<SaveRefusal> &refusal) {
            if (refusal) {
                setSaving(false);
                showMessage(this, refusal->text, refusal->durationMs);
                return;
            }
            const std::optional<QString> reason = m->dialogs.reason(this, editReasonPrompt());
            if (!reason) {
                setSaving(false);
                return;
            }
            AuditUser who;
            if (const auto &u = m_context.currentUser().user()) {
                who.id = u->id;
                who.name = u->displayName;
            }
            onResult(
                saveInvoiceEdit(m_context.database(), m->form, m->settings, canEdit, who, *reason), this,
                [this](const SaveOutcome &outcome) { saveEnded(outcome); },
                [this](std::exception_ptr error) { saveFailed(error); });
        },
        [this](std::exception_ptr error) { saveFailed(error); });
}

void VoucherFormScreen::saveEnded(const SaveOutcome &outcome)
{
    if (outcome.voucherId) {
        afterSave(*outcome.voucherId);
        return;
    }
    setSaving(false);
    if (outcome.refusal)
        showMessage(this, outcome.refusal->text, outcome.refusal->durationMs);
}

void VoucherFormScreen::saveFailed(std::exception_ptr error)
{
    setSaving(false);
    showMessage(this, errorText(FailedAction::save, error));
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
    auto *page = new QWidget(m->stack);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(text, page, "error", QStringLiteral("loadError")), 0, Qt::AlignCenter);
    m->stack->addWidget(page);
    m->stack->setCurrentWidget(page);
}

// ----- drawing the state -----

void VoucherFormScreen::refresh(bool lines, bool comboRows)
{
    if (m->updating)
        return;
    m->updating = true;
    const GstInvoiceResult result = m->form.compute(m->settings);
    const InvoiceNumbering numbering = numberingFor(m->form.type, m->settings);
    const bool editing = m->form.isEdit();

    m->partyButton->setText(escapeAmpersands(m->form.partyButtonText()));
    m->dateButton->setText(dmy(m->form.date));
    if (m->form.sourceLabel && editing)
        m->sourceLine->setText(QStringLiteral("Copied from ") + *m->form.sourceLabel);
    m->sourceLine->setVisible(m->form.isReturn() && editing && m->form.sourceLabel);
    m->sourceButton->setVisible(m->form.isReturn() && !editing);
    m->sourceButton->setText(escapeAmpersands(sourceButtonText(m->form)));
    const bool owing = m->form.isReturn() && m->form.sourceVoucherId && m->outstanding;
    m->outstandingLine->setVisible(owing);
    if (owing)
        m->outstandingLine->setText(outstandingLineText(*m->outstanding, result.grandTotal));
    m->seriesRow->setVisible(!editing && numbering.mode == NumberingMode::automatic && m->series &&
                             !m->series->empty());
    const bool typed = !editing && numbering.mode == NumberingMode::manual;
    m->numberField->setReadOnly(!typed);
    if (m->numberField->actions().isEmpty() || m->numberField->property("typedIcon").toBool() != typed) {
        for (QAction *a : m->numberField->actions())
            m->numberField->removeAction(a);
        m->numberField->addAction(
            glyphIcon(typed ? Glyph::rename : Glyph::lock, palette().color(QPalette::PlaceholderText), 18),
            QLineEdit::LeadingPosition);
        m->numberField->setProperty("typedIcon", typed);
    }
    m->numberField->setProperty("readOnlyLook", !typed);
    if (m->numberField->text() != m->form.docNo)
        m->numberField->setText(m->form.docNo);
    m->numberHelp->setText(m->form.numberHelp(numbering.mode));
    m->supplierRow->setVisible(m->form.isPurchase());
    refreshBillFields();
    const auto issued = m->form.issuedAsCard(m->settings);
    m->issuedCard->setVisible(issued.has_value() && m->settingsLoaded);
    if (issued) {
        m->issuedKind->setText(QStringLiteral("Issued as: ") + issued->first);
        m->issuedText->setText(issued->second);
    }
    const SupplyNotice notice = m->form.supplyNotice(m->settings);
    m->stateCard->setVisible(m->settingsLoaded && notice.kind == SupplyNotice::stateNotSet);
    m->supplyLine->setVisible(notice.kind == SupplyNotice::interState || notice.kind == SupplyNotice::intraState);
    m->supplyLine->setText(notice.text);
    m->supplyLine->setProperty("role", notice.kind == SupplyNotice::interState ? "warning" : "success");
    _repolish(m->supplyLine);

    if (lines)
        rebuildLines();
    const bool hasLines = !m->form.lines.empty();
    m->moneyBlock->setVisible(hasLines);
    refreshTotals(result);
    m->discountButton->setText(m->form.discountButtonText());
    m->applyReturnButton->setVisible(m->form.isSale() && m->form.party.has_value());
    m->applyReturnButton->setText(applyReturnButtonText(m->form));

    const bool party = m->form.party.has_value();
    m->modeRow->setVisible(party);
    for (QAbstractButton *b : m->modes->buttons()) {
        const bool chosen = b->property("mode").toString() == m->form.payMode;
        b->setChecked(chosen);
        b->setProperty("filled", chosen);
        _repolish(b);
    }
    const bool split = party && m->form.payMode == QLatin1String("combo");
    m->comboCard->setVisible(split);
    if (comboRows)
        rebuildComboRows();
    m->comboHeading->setText(m->form.sellSide() ? QStringLiteral("Received across") : QStringLiteral("Paid across"));
    const bool anyBank = !m->form.bankAccounts().empty();
    m->addComboRow->setText(anyBank ? QStringLiteral("Add another bank account") : QStringLiteral("Add another line"));
    const double covered = m->form.comboTotal();
    const double total = result.grandTotal;
    const bool over = covered > total;
    m->covered->setText(inr(covered));
    m->covered->setProperty("role", over ? "error" : QVariant());
    QFont bold = m->covered->font();
    bold.setBold(true);
    m->covered->setFont(bold);
    _repolish(m->covered);
    m->onAccountLabel->setText(m->form.sellSide() ? QStringLiteral("On customer's account")
                                                  : QStringLiteral("On supplier's account"));
    m->onAccount->setText(inr(std::max(0.0, std::min(total - covered, total))));
    m->overNote->setVisible(over);

    m->amountBlock->setVisible(m->form.showsAmountField());
    m->paidLabel->setText(m->form.amountLabel());
    m->paidHelp->setText(m->form.amountHelp());
    if (m->paidField->text() != m->form.paid)
        m->paidField->setText(m->form.paid);
    refreshAccounts();

    if (m->saving) {
        m->saveButton->setText(QStringLiteral("Saving..."));
        m->saveButton->setEnabled(false);
    } else {
        m->saveButton->setText(escapeAmpersands(m->form.saveCaption(total)));
        m->saveButton->setEnabled(true);
    }
    m->updating = false;
}

void VoucherFormScreen::refreshAccounts()
{
    const std::vector<Account> visible = m->form.visibleMoneyAccounts();
    m->accountLabel->setText(m->form.accountLabel());
    m->accountLabel->setVisible(!visible.empty());
    m->accountCombo->setVisible(!visible.empty());
    _fillAccounts(m->accountCombo, visible, m->form.moneyAccountId);
}

void VoucherFormScreen::refreshTotals(const GstInvoiceResult &result)
{
    while (QLayoutItem *item = m->totalsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool inter = m->form.supplyType(m->settings) == SupplyType::interState;
    const std::vector<TotalsRow> rows = m->form.totalsRows(result, inter, m->form.chargesTax(m->settings));
    int r = 0;
    for (const TotalsRow &row : rows) {
        if (row.label == QLatin1String("Total")) {
            auto *line = new QFrame(m->totalsCard);
            line->setFrameShape(QFrame::HLine);
            m->totalsGrid->addWidget(line, r++, 0, 1, 2);
        }
        auto *label = wrappedLabel(row.label, m->totalsCard);
        auto *amount = wrappedLabel(row.amount, m->totalsCard, nullptr, QStringLiteral("total_") + row.label);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            amount->setFont(f);
        }
        m->totalsGrid->addWidget(label, r, 0);
        m->totalsGrid->addWidget(amount, r, 1);
        ++r;
    }
}

void VoucherFormScreen::rebuildLines()
{
    while (QLayoutItem *item = m->linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < int(m->form.lines.size()); ++i) {
        const FormLine &line = m->form.lines[size_t(i)];
        auto *card = _card(nullptr, QStringLiteral("lineCard_%1").arg(i));
        auto *row = new QHBoxLayout(card);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = wrappedLabel(line.cardTitle(), card, nullptr, QStringLiteral("lineTitle_%1").arg(i));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        texts->addWidget(title);
        texts->addWidget(wrappedLabel(line.cardSubtitle(), card, "secondary", QStringLiteral("lineSubtitle_%1").arg(i)));
        if (line.awaitsVariant())
            texts->addWidget(wrappedLabel(QStringLiteral("Size and colour not chosen yet — click to choose"), card,
                                          "error", QStringLiteral("lineVariantNeeded_%1").arg(i)));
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
            m->form.removeLine(i);
            refresh(true);
        });
        row->addWidget(remove);
        card->setCursor(Qt::PointingHandCursor);
        card->installEventFilter(this);
        card->setProperty("lineIndex", i);
        m->linesLayout->addWidget(card);
    }
}

void VoucherFormScreen::rebuildComboRows()
{
    while (QLayoutItem *item = m->comboRowsLayout->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    const int count = int(m->form.comboRows.size());
    for (int i = 0; i < count; ++i) {
        auto *row = new QHBoxLayout;
        auto *account = new QComboBox(m->comboCard);
        account->setObjectName(QStringLiteral("splitAccount_%1").arg(i));
        account->setPlaceholderText(QStringLiteral("Account"));
        _fillAccounts(account, m->form.moneyAccounts, m->form.comboRows[size_t(i)].accountId);
        connect(account, &QComboBox::activated, this, [this, i, account](int index) {
            if (i < int(m->form.comboRows.size()) && index >= 0)
                m->form.comboRows[size_t(i)].accountId = account->itemData(index).toLongLong();
        });
        row->addWidget(account, 3);
        row->addWidget(wrappedLabel(QStringLiteral("₹"), m->comboCard));
        auto *amount = new QLineEdit(m->form.comboRows[size_t(i)].amount, m->comboCard);
        amount->setObjectName(QStringLiteral("splitAmount_%1").arg(i));
        amount->setPlaceholderText(QStringLiteral("Amount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(amount, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (i < int(m->form.comboRows.size()))
                m->form.comboRows[size_t(i)].amount = t;
            refresh();
        });
        row->addWidget(amount, 2);
        if (count > 1) {
            auto *remove = new QToolButton(m->comboCard);
            remove->setObjectName(QStringLiteral("splitRemove_%1").arg(i));
            remove->setToolTip(QStringLiteral("Remove"));
            setGlyphIcon(remove, Glyph::close, 18, QPalette::ButtonText);
            connect(remove, &QToolButton::clicked, this, [this, i] {
                m->form.removeComboRow(i);
                refresh(false, true);
            });
            row->addWidget(remove);
        }
        m->comboRowsLayout->addLayout(row);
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
