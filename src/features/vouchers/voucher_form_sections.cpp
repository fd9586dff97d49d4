// The invoice form laid out, section by section from the top, and its state drawn: texts, visibility, the
// totals, the lines and the Split rows.
#include "features/vouchers/voucher_form_screen.h"
#include "features/vouchers/voucher_form_line_list.h"
#include "features/vouchers/voucher_form_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/busy_button.h"
#include "features/common/clickable_card.h"
#include "features/common/company_context.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/segment_button.h"
#include "services/vouchers/invoice_extras.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The "card" property is there for style rules to select on. It is set before the card is first
// shown, so unlike the properties that refresh() changes later it needs no _repolish().
QFrame *_formCard(QWidget *parent, const QString &name)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    return card;
}

// Qt does not look at property selectors again when a dynamic property changes on a widget already
// styled. Taking the style off and putting it back makes a new "role" or "filled" value show.
void _repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// A flat button of the form with its glyph, which never takes Enter from the fields.
QPushButton *_formButton(const QString &text, const QString &name, Glyph glyph, QWidget *parent, bool flat = false)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    if (flat)
        button->setProperty("flat", true);
    setGlyphIcon(button, glyph, flat ? 18 : 20);
    return button;
}

// Typed text shown in capitals as it is typed, the cursor kept in place.
void _upperCaseAsTyped(QLineEdit *field, std::function<void(const QString &)> typed)
{
    // textEdited comes only from the user's own typing, not from setText(), so writing the
    // capitals back here does not call this handler again. The field is also the connection's
    // context, so the handler goes when the field does.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, typed = std::move(typed)](const QString &text) {
        const int at = field->cursorPosition();
        field->setText(text.toUpper());
        // setText() leaves the cursor at the end. Typing b between A and C gives "AbC" with the
        // cursor at 2; the text becomes "ABC" and the cursor returns to 2, so the next letter
        // lands before the C.
        field->setCursorPosition(at);
        // The callback gets what the field now holds, not the signal's `text`, which still has the
        // letters as typed.
        typed(field->text());
    });
}

// Fills a combo box with accounts by name, keeping the id as data, and shows `chosen` when it is listed.
void _fillAccounts(QComboBox *combo, const std::vector<Account> &accounts, std::optional<int64_t> chosen)
{
    // clear() and addItem() can change the current index, and the blocker keeps those changes from
    // reaching handlers as if the user had chosen an account.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Account &a : accounts)
        combo->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    // Filling an empty combo box can make its first item current by itself, so the index is set in
    // every case. findData() gives -1 for an id that is not listed, which shows no choice, the
    // same as when `chosen` is empty. The id is wrapped as qlonglong on both sides so that the
    // stored and sought values compare alike.
    combo->setCurrentIndex(chosen ? combo->findData(QVariant::fromValue<qlonglong>(*chosen)) : -1);
}

} // namespace

// ----- the sections -----

void VoucherFormScreen::buildPartyAndDate()
{
    // The local `column` is the widget that becomes the parent of new controls, and it hides the
    // method of the same name. The layout they are added to therefore has to be reached as
    // this->column().
    QWidget *column = FormPage::form();
    AppDatabase &db = m_context.database();
    if (m->form.isSale())
        this->column()->addWidget(new FirstTimeTip(
            db, QStringLiteral("new_sale"),
            QStringLiteral("Leave the customer blank for a quick cash sale, received in full. With a customer, pick "
                           "Cash or Bank and enter what they actually paid in \"Received now\" — the rest becomes "
                           "their balance."),
            Glyph::lightbulb, column));
    else if (m->form.isPurchase())
        this->column()->addWidget(new FirstTimeTip(
            db, QStringLiteral("new_purchase"),
            QStringLiteral("Recording a purchase increases your stock and what you owe the supplier."), Glyph::lightbulb,
            column));

    // The party button takes all the spare width and the date button keeps its own. Both are made
    // without text, which refresh() fills in from the form.
    auto *partyRow = new QHBoxLayout;
    m->partyButton = _formButton(QString(), QStringLiteral("partyButton"), Glyph::person, column);
    m->partyButton->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(m->partyButton, &QPushButton::clicked, this, &VoucherFormScreen::pickParty);
    partyRow->addWidget(m->partyButton, 1);
    m->dateButton = new QPushButton(column);
    m->dateButton->setObjectName(QStringLiteral("dateButton"));
    m->dateButton->setAutoDefault(false);
    connect(m->dateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickDate);
    partyRow->addWidget(m->dateButton);
    this->column()->addLayout(partyRow);
    m->billDateNote = wrappedLabel({}, column, "warning", QStringLiteral("billDateNote"));
    m->billDateNote->hide();
    this->column()->addWidget(m->billDateNote);
}

// Builds the controls for every kind of numbering and for new and saved vouchers alike. refresh()
// then shows, hides or locks them, so a change of settings needs no rebuilding.
void VoucherFormScreen::buildNumber()
{
    QWidget *column = FormPage::form();
    QVBoxLayout *col = this->column();
    // The source of a return, when known, and what that invoice still has due.
    m->sourceLine = wrappedLabel({}, column, "secondary", QStringLiteral("sourceLine"));
    col->addWidget(m->sourceLine);
    m->sourceButton = _formButton(QString(), QStringLiteral("sourceButton"), Glyph::receipt, column);
    m->sourceButton->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(m->sourceButton, &QPushButton::clicked, this, &VoucherFormScreen::pickSourceInvoice);
    col->addWidget(m->sourceButton);
    m->outstandingLine = wrappedLabel({}, column, "secondary", QStringLiteral("outstandingLine"));
    col->addWidget(m->outstandingLine);

    // The label and the combo box share one widget so that refresh() can hide the series as a
    // whole.
    m->seriesRow = new QWidget(column);
    auto *seriesLayout = new QVBoxLayout(m->seriesRow);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    m->seriesLabel = wrappedLabel(m->form.title() + QStringLiteral(" series"), m->seriesRow);
    seriesLayout->addWidget(m->seriesLabel);
    m->seriesCombo = new QComboBox(m->seriesRow);
    m->seriesCombo->setObjectName(QStringLiteral("seriesCombo"));
    seriesLayout->addWidget(m->seriesCombo);
    // currentIndexChanged also fires when code changes the selection, so choosing a series in code
    // seeds a number just as a click does. The account combo boxes use activated instead, which
    // only the user sets off. Emptying the list reports index -1, which is passed over so the
    // chosen series stays.
    connect(m->seriesCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // The series is stored before seedDocNo() runs, so the number is worked out with the new
        // series already in the form.
        m->form.seriesId = m->seriesCombo->itemData(index).toString();
        seedDocNo();
    });
    col->addWidget(m->seriesRow);

    m->numberLabel = wrappedLabel(m->form.title() + QStringLiteral(" number"), column);
    col->addWidget(m->numberLabel);
    m->numberField = new QLineEdit(column);
    m->numberField->setObjectName(QStringLiteral("numberField"));
    m->numberField->setMaxLength(60);
    // A typed number goes straight to the form without a refresh(). The field already shows it,
    // and refresh() leaves the field alone while the two agree.
    _upperCaseAsTyped(m->numberField, [this](const QString &text) { m->form.docNo = text; });
    col->addWidget(m->numberField);
    m->numberHelp = wrappedLabel({}, column, "secondary", QStringLiteral("numberHelp"));
    col->addWidget(m->numberHelp);
}

// Built for every voucher type, since refresh() shows the whole row only on a purchase. The two
// guess rows, the upload button and the file card follow the bill's state through
// refreshBillFields().
void VoucherFormScreen::buildSupplierBill()
{
    m->supplierRow = new QWidget(FormPage::form());
    auto *supplierLayout = new QVBoxLayout(m->supplierRow);
    supplierLayout->setContentsMargins(0, 0, 0, 0);
    auto *billRow = new QHBoxLayout;
    auto *numberColumn = new QVBoxLayout;
    numberColumn->addWidget(wrappedLabel(QStringLiteral("Supplier's invoice no. *"), m->supplierRow));
    m->supplierField = new QLineEdit(m->supplierRow);
    m->supplierField->setObjectName(QStringLiteral("supplierInvoiceField"));
    m->supplierField->setMaxLength(60);
    _upperCaseAsTyped(m->supplierField, [this](const QString &text) { m->form.supplierInvoiceNo = text; });
    numberColumn->addWidget(m->supplierField);
    numberColumn->addWidget(wrappedLabel(QStringLiteral("As printed on their bill"), m->supplierRow, "secondary"));
    // A number or date the bill gave as a guess stays marked until it is changed or accepted.
    connect(m->supplierField, &QLineEdit::textEdited, this, [this] {
        m->invoiceNoGuess = false;
        refreshBillFields();
    });
    // Makes one warning row with its accept button. `flag` is kept as a pointer and written on a
    // later click, so it must point into Parts, which lives as long as the screen; the address of
    // a local variable would dangle by then.
    const auto guessRow = [this](const QString &text, const char *name, const char *accept, bool *flag) {
        auto *row = new QWidget(m->supplierRow);
        row->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(wrappedLabel(text, row, "warning"), 1);
        auto *ok = new QPushButton(QStringLiteral("It's right"), row);
        ok->setObjectName(QString::fromLatin1(accept));
        ok->setFlat(true);
        ok->setAutoDefault(false);
        // Accepting leaves the value as it is and only clears its flag; refreshBillFields() then
        // redraws the row from that flag.
        connect(ok, &QPushButton::clicked, this, [this, flag] {
            *flag = false;
            refreshBillFields();
        });
        layout->addWidget(ok, 0);
        row->hide();
        return row;
    };
    m->invoiceGuessRow = guessRow(QStringLiteral("Check this — the bill's number was read as a guess"),
                                  "supplierInvoiceGuess", "acceptInvoiceGuess", &m->invoiceNoGuess);
    numberColumn->addWidget(m->invoiceGuessRow);
    billRow->addLayout(numberColumn, 3);
    m->billDateButton = new QPushButton(m->supplierRow);
    m->billDateButton->setObjectName(QStringLiteral("billDateButton"));
    m->billDateButton->setAutoDefault(false);
    setGlyphIcon(m->billDateButton, Glyph::calendar, 18);
    connect(m->billDateButton, &QPushButton::clicked, this, &VoucherFormScreen::pickBillDate);
    billRow->addWidget(m->billDateButton, 2, Qt::AlignVCenter);
    supplierLayout->addLayout(billRow);
    m->dateGuessRow = guessRow(QStringLiteral("Check this — the bill's date was read as a guess"), "billDateGuess",
                               "acceptBillDateGuess", &m->billDateGuess);
    supplierLayout->addWidget(m->dateGuessRow);
    m->uploadButton = _formButton(QStringLiteral("Upload supplier bill (PDF / Excel)"), QStringLiteral("uploadBillButton"),
                                  Glyph::fileImport, m->supplierRow);
    connect(m->uploadButton, &QPushButton::clicked, this, &VoucherFormScreen::captureBill);
    supplierLayout->addWidget(m->uploadButton, 0, Qt::AlignLeft);

    // The bill read in: its file, attached when the purchase is saved; a click reads another.
    m->billCard = new ClickableCard([this] { captureBill(); }, m->supplierRow);
    m->billCard->setObjectName(QStringLiteral("billFileCard"));
    // A QLabel is a QFrame too, so a rule for plain QFrame would also paint the labels inside the
    // card. The object name limits the background to the card itself. HexArgb keeps the colour's
    // transparency, which the default name would drop.
    m->billCard->setStyleSheet(QStringLiteral("QFrame#billFileCard { background: %1; border-radius: 10px; }")
                                   .arg(currentColorScheme().successContainer.name(QColor::HexArgb)));
    auto *cardRow = new QHBoxLayout(m->billCard);
    m->billIcon = new QLabel(m->billCard);
    m->billIcon->setObjectName(QStringLiteral("billFileIcon"));
    cardRow->addWidget(m->billIcon);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m->billName = plainLabel(QStringLiteral("billFileName"), m->billCard);
    m->billName->setMinimumWidth(80);
    // With the Ignored policy a long file name does not ask for its full width, so it cannot push
    // the form wider than its page. The minimum of 80 keeps the name from shrinking to nothing.
    m->billName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardTexts->addWidget(m->billName);
    m->billSize = wrappedLabel({}, m->billCard, "secondary", QStringLiteral("billFileSize"));
    cardTexts->addWidget(m->billSize);
    cardRow->addLayout(cardTexts, 1);
    auto *removeBill = new QToolButton(m->billCard);
    removeBill->setObjectName(QStringLiteral("removeBillButton"));
    removeBill->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(removeBill, Glyph::close, 18, QPalette::ButtonText);
    // Only the file is let go here. The bill number, the date and the lines held by the form are
    // not touched by this handler.
    connect(removeBill, &QToolButton::clicked, this, [this] {
        m->billFile.reset();
        refresh();
    });
    cardRow->addWidget(removeBill);
    supplierLayout->addWidget(m->billCard);
    m->notABillNote = wrappedLabel({}, m->supplierRow, "warning", QStringLiteral("notABillNote"));
    m->notABillNote->hide();
    supplierLayout->addWidget(m->notABillNote);
    column()->addWidget(m->supplierRow);
}

// Builds the notices empty or with fixed text. refresh() decides which of them apply, and it holds
// the "Issued as" and state cards back until the settings are loaded.
void VoucherFormScreen::buildNotices()
{
    QWidget *column = FormPage::form();
    m->issuedCard = _formCard(column, QStringLiteral("issuedAsCard"));
    auto *issued = new QVBoxLayout(m->issuedCard);
    m->issuedKind = wrappedLabel({}, m->issuedCard, "section", QStringLiteral("issuedAsKind"));
    m->issuedText = wrappedLabel({}, m->issuedCard, "secondary", QStringLiteral("issuedAsText"));
    issued->addWidget(m->issuedKind);
    issued->addWidget(m->issuedText);
    this->column()->addWidget(m->issuedCard);

    // The seller's state, or the supply.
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
    this->column()->addWidget(m->stateCard);
    // The line gets its colour from a "role" that refresh() sets with its text, since the same
    // label serves supplies within the state and between states.
    m->supplyLine = wrappedLabel({}, column, nullptr, QStringLiteral("supplyLine"));
    this->column()->addWidget(m->supplyLine);
}

void VoucherFormScreen::buildLines()
{
    QWidget *column = FormPage::form();
    QVBoxLayout *col = this->column();
    // A long bill's lines being found and made, in the place they will take.
    m->billLinesCard = _formCard(column, QStringLiteral("billLinesCard"));
    auto *busy = new QVBoxLayout(m->billLinesCard);
    busy->setContentsMargins(16, 12, 16, 12);
    busy->setSpacing(8);
    m->billLinesText = wrappedLabel({}, m->billLinesCard, nullptr, QStringLiteral("billLinesText"));
    busy->addWidget(m->billLinesText);
    auto *busyRow = new QHBoxLayout;
    busyRow->setSpacing(12);
    auto *progress = new QProgressBar(m->billLinesCard);
    progress->setObjectName(QStringLiteral("busyIndicator"));
    // A range from 0 to 0 turns the bar into Qt's moving busy indicator, which fits work reported
    // without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    busyRow->addWidget(progress, 1);
    m->billLinesCancelButton = new QPushButton(QStringLiteral("Cancel"), m->billLinesCard);
    m->billLinesCancelButton->setObjectName(QStringLiteral("cancelBillLinesButton"));
    m->billLinesCancelButton->setAutoDefault(false);
    connect(m->billLinesCancelButton, &QPushButton::clicked, this, &VoucherFormScreen::cancelAddingBillLines);
    busyRow->addWidget(m->billLinesCancelButton);
    busy->addLayout(busyRow);
    m->billLinesCard->hide();
    col->addWidget(m->billLinesCard);

    // The model is given the form's own lines. Changing them does not redraw the list by itself:
    // whoever changes them calls refresh(true), which reaches reload() through rebuildLines().
    m->linesView = new InvoiceLinesView(new InvoiceLinesModel(m->form.lines, this), column);
    m->linesView->hide();
    connect(m->linesView, &InvoiceLinesView::editRequested, this, &VoucherFormScreen::editLine);
    connect(m->linesView, &InvoiceLinesView::removeRequested, this, &VoucherFormScreen::removeLine);
    col->addWidget(m->linesView);
    // A removed line comes back; in a text field Ctrl+Z is the field's own.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    // With this context the shortcut works only while the screen or a widget inside it has the
    // focus, so Ctrl+Z pressed elsewhere in the window does not bring a line back here.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, &VoucherFormScreen::undoRemoveLine);

    // A scanner types the code and presses Enter.
    col->addWidget(wrappedLabel(QStringLiteral("Scan barcode"), column));
    m->barcodeField = new QLineEdit(column);
    m->barcodeField->setObjectName(QStringLiteral("barcodeField"));
    m->barcodeField->addAction(glyphIcon(Glyph::tag, palette().color(QPalette::PlaceholderText), 18),
                               QLineEdit::LeadingPosition);
    // The code is copied before the field is cleared, and the field is empty and focused again
    // before the lookup starts, so the next scan does not run on from the last one. Enter on an
    // empty field passes on an empty code.
    connect(m->barcodeField, &QLineEdit::returnPressed, this, [this] {
        const QString code = m->barcodeField->text();
        m->barcodeField->clear();
        m->barcodeField->setFocus();
        addByBarcode(code);
    });
    col->addWidget(m->barcodeField);
    col->addWidget(wrappedLabel(QStringLiteral("A barcode reader types the code here and presses Enter by itself — no "
                                               "need to click Add Item."),
                                column, "secondary"));

    auto *addItem = _formButton(QStringLiteral("Add Item"), QStringLiteral("addItemButton"), Glyph::add, column);
    connect(addItem, &QPushButton::clicked, this, &VoucherFormScreen::pickItem);
    col->addWidget(addItem, 0, Qt::AlignLeft);
}

// Gathers all that makes sense only once there is something to charge for: totals, payment modes,
// split, amount and notes. refresh() hides the block as one while the form has no lines.
QWidget *VoucherFormScreen::buildMoneyBlock()
{
    m->moneyBlock = new QWidget(FormPage::form());
    m->moneyBlock->setObjectName(QStringLiteral("moneyBlock"));
    auto *money = new QVBoxLayout(m->moneyBlock);
    money->setContentsMargins(0, 0, 0, 0);
    money->setSpacing(10);
    money->addWidget(buildTotals(m->moneyBlock));

    m->modeRow = new QWidget(m->moneyBlock);
    auto *modes = new QHBoxLayout(m->modeRow);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    // The group keeps the mode buttons exclusive and gives refresh() one list to go through.
    m->modes = new QButtonGroup(this);
    // Each pair is the caption and the value the form stores. They are not the same word
    // throughout: "Split" is kept as "combo", which refresh() compares against to show the split
    // card.
    const std::pair<const char *, const char *> kModes[] = {
        {"Credit", "credit"}, {"Cash", "cash"}, {"Bank", "bank"}, {"Split", "combo"}};
    for (const auto &[text, value] : kModes) {
        auto *b = new SegmentButton(QString::fromLatin1(text), m->modeRow);
        b->setObjectName(QStringLiteral("payMode_") + QString::fromLatin1(value));
        b->setAutoDefault(false);
        // refresh() reads this property to find the button that matches form.payMode, so the value
        // must be spelled exactly as the form stores it.
        b->setProperty("mode", QString::fromLatin1(value));
        m->modes->addButton(b);
        modes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, v = QString::fromLatin1(value)] { choosePayMode(v); });
    }
    modes->addStretch();
    money->addWidget(m->modeRow);
    money->addWidget(buildSplit(m->moneyBlock));
    money->addWidget(buildAmount(m->moneyBlock));

    money->addWidget(wrappedLabel(QStringLiteral("Notes"), m->moneyBlock));
    m->notesField = new QLineEdit(m->moneyBlock);
    m->notesField->setObjectName(QStringLiteral("notesField"));
    // Notes affect nothing else that is drawn, so no refresh() follows. refresh() does not write
    // this field either, so code that changes form.notes has to set the text here itself.
    connect(m->notesField, &QLineEdit::textEdited, this, [this](const QString &t) { m->form.notes = t; });
    money->addWidget(m->notesField);
    return m->moneyBlock;
}

QWidget *VoucherFormScreen::buildTotals(QWidget *block)
{
    m->totalsCard = _formCard(block, QStringLiteral("totalsCard"));
    auto *totals = new QVBoxLayout(m->totalsCard);
    // The grid stays empty here. refreshTotals() fills it anew on each refresh, while the note and
    // the two buttons sit outside it and so survive the clearing.
    m->totalsGrid = new QGridLayout;
    totals->addLayout(m->totalsGrid);
    // Under the total: what the supplier's bill says, while it differs.
    m->billTotalNote = wrappedLabel({}, m->totalsCard, "warning", QStringLiteral("billTotalNote"));
    m->billTotalNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m->billTotalNote->hide();
    totals->addWidget(m->billTotalNote);
    m->discountButton = _formButton(QString(), QStringLiteral("discountButton"), Glyph::tag, m->totalsCard, true);
    connect(m->discountButton, &QPushButton::clicked, this, &VoucherFormScreen::editDiscount);
    totals->addWidget(m->discountButton, 0, Qt::AlignRight);
    m->applyReturnButton =
        _formButton(QString(), QStringLiteral("applyReturnButton"), Glyph::undo, m->totalsCard, true);
    connect(m->applyReturnButton, &QPushButton::clicked, this, &VoucherFormScreen::pickAppliedReturn);
    totals->addWidget(m->applyReturnButton, 0, Qt::AlignRight);
    return m->totalsCard;
}

QWidget *VoucherFormScreen::buildSplit(QWidget *block)
{
    m->comboCard = _formCard(block, QStringLiteral("splitCard"));
    auto *combo = new QVBoxLayout(m->comboCard);
    m->comboHeading = wrappedLabel({}, m->comboCard, "section");
    combo->addWidget(m->comboHeading);
    // The account rows get a layout of their own, so rebuildComboRows() can empty it without
    // touching the heading, the add button or the sums below.
    auto *rows = new QWidget(m->comboCard);
    m->comboRowsLayout = new QVBoxLayout(rows);
    m->comboRowsLayout->setContentsMargins(0, 0, 0, 0);
    combo->addWidget(rows);
    m->addComboRow = _formButton(QString(), QStringLiteral("addSplitRowButton"), Glyph::add, m->comboCard, true);
    // The rows must be rebuilt here, because a plain refresh() updates the sums but would not show
    // the new row.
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
    return m->comboCard;
}

QWidget *VoucherFormScreen::buildAmount(QWidget *block)
{
    m->amountBlock = new QWidget(block);
    auto *amount = new QVBoxLayout(m->amountBlock);
    amount->setContentsMargins(0, 0, 0, 0);
    m->paidLabel = wrappedLabel({}, m->amountBlock);
    amount->addWidget(m->paidLabel);
    m->paidField = new QLineEdit(m->amountBlock);
    m->paidField->setObjectName(QStringLiteral("paidField"));
    m->paidField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Each keystroke redraws the form, since the amount can change its captions and help. The
    // field keeps its cursor because refresh() writes the text back only when it differs from
    // form.paid.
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
    // activated fires only on the user's own choice, so refilling the list in refreshAccounts()
    // never overwrites the account held by the form.
    connect(m->accountCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m->form.moneyAccountId = m->accountCombo->itemData(index).toLongLong();
    });
    amount->addWidget(m->accountCombo);
    return m->amountBlock;
}

// ----- drawing the state -----

void VoucherFormScreen::refresh(bool lines, bool comboRows)
{
    // Setting a widget below can set off a handler that calls refresh() again, and the flag makes
    // that inner call return at once. The inner call's `lines` and `comboRows` requests are
    // dropped with it. Any new early return further down must clear the flag first, or the screen
    // stops redrawing.
    if (m->updating)
        return;
    m->updating = true;
    // The invoice is worked out once and the result handed to the totals, the bill notes, the
    // split sums and the save caption, so all of them show the same figures.
    const GstInvoiceResult result = m->form.compute(m->settings);
    const InvoiceNumbering numbering = numberingFor(m->form.type, m->settings);
    const bool editing = m->form.isEdit();

    m->partyButton->setText(escapeAmpersands(m->form.partyButtonText()));
    m->dateButton->setText(dmy(m->form.date));
    if (m->form.sourceLabel && editing)
        m->sourceLine->setText(QStringLiteral("Copied from ") + *m->form.sourceLabel);
    // A saved return shows where it was copied from as plain text, while a new one shows the
    // button that picks the source. Both depend on `editing`, so they are never visible together.
    m->sourceLine->setVisible(m->form.isReturn() && editing && m->form.sourceLabel);
    m->sourceButton->setVisible(m->form.isReturn() && !editing);
    m->sourceButton->setText(escapeAmpersands(sourceButtonText(m->form)));
    // The line needs both a source invoice and its outstanding amount; until that amount is there,
    // nothing is shown rather than a zero.
    const bool owing = m->form.isReturn() && m->form.sourceVoucherId && m->outstanding;
    m->outstandingLine->setVisible(owing);
    if (owing)
        m->outstandingLine->setText(outstandingLineText(*m->outstanding, result.grandTotal));
    // A series can be chosen only for a new voucher with automatic numbering, and only when there
    // is at least one series to list.
    m->seriesRow->setVisible(!editing && numbering.mode == NumberingMode::automatic && m->series &&
                             !m->series->empty());
    // The number can be typed only on a new voucher with manual numbering. A saved voucher's
    // number is locked even in manual mode.
    const bool typed = !editing && numbering.mode == NumberingMode::manual;
    m->numberField->setReadOnly(!typed);
    // The icon is swapped only when the state changes, not at each keystroke. The check for no
    // actions covers the first draw: the property is not set yet and reads as false, so a locked
    // field, where `typed` is also false, would otherwise look up to date and get no lock.
    if (m->numberField->actions().isEmpty() || m->numberField->property("typedIcon").toBool() != typed) {
        for (QAction *a : m->numberField->actions())
            m->numberField->removeAction(a);
        m->numberField->addAction(
            glyphIcon(typed ? Glyph::rename : Glyph::lock, palette().color(QPalette::PlaceholderText), 18),
            QLineEdit::LeadingPosition);
        m->numberField->setProperty("typedIcon", typed);
    }
    m->numberField->setProperty("readOnlyLook", !typed);
    // Writing the text only when it differs matters while the user types, because setText() would
    // send the cursor to the end.
    if (m->numberField->text() != m->form.docNo)
        m->numberField->setText(m->form.docNo);
    m->numberHelp->setText(m->form.numberHelp(numbering.mode));
    m->supplierRow->setVisible(m->form.isPurchase());
    refreshBillFields();
    const auto issued = m->form.issuedAsCard(m->settings);
    // The card waits for the loaded settings, so a document kind worked out from settings not yet
    // read does not flash up.
    m->issuedCard->setVisible(issued.has_value() && m->settingsLoaded);
    if (issued) {
        m->issuedKind->setText(QStringLiteral("Issued as: ") + issued->first);
        m->issuedText->setText(issued->second);
    }
    const SupplyNotice notice = m->form.supplyNotice(m->settings);
    // An unset state cannot be told from settings that have not arrived, so the warning waits for
    // them too.
    m->stateCard->setVisible(m->settingsLoaded && notice.kind == SupplyNotice::stateNotSet);
    m->supplyLine->setVisible(notice.kind == SupplyNotice::interState || notice.kind == SupplyNotice::intraState);
    m->supplyLine->setText(notice.text);
    // The colour follows the property only after _repolish(). Any kind other than interState gets
    // "success", which does no harm for the remaining kinds because the line is hidden for them.
    m->supplyLine->setProperty("role", notice.kind == SupplyNotice::interState ? "warning" : "success");
    _repolish(m->supplyLine);

    if (lines)
        rebuildLines();
    const bool hasLines = !m->form.lines.empty();
    m->moneyBlock->setVisible(hasLines);
    refreshTotals(result);
    refreshBillNotes(result);
    m->discountButton->setText(m->form.discountButtonText());
    m->applyReturnButton->setVisible(m->form.isSale() && m->form.party.has_value());
    m->applyReturnButton->setText(applyReturnButtonText(m->form));

    const bool party = m->form.party.has_value();
    m->modeRow->setVisible(party);
    for (QAbstractButton *b : m->modes->buttons()) {
        // The marked button is taken from form.payMode and not from the last click, so a mode set
        // by code shows as well.
        const bool chosen = b->property("mode").toString() == m->form.payMode;
        b->setChecked(chosen);
        b->setProperty("filled", chosen);
        _repolish(b);
    }
    // Without a party the split card stays hidden even if the form still holds "combo", as do the
    // mode buttons that would change it.
    const bool split = party && m->form.payMode == QLatin1String("combo");
    m->comboCard->setVisible(split);
    // Rebuilding replaces the very field an amount is being typed in, so it happens only on
    // request. Typing in a split amount calls refresh() without it.
    if (comboRows)
        rebuildComboRows();
    m->comboHeading->setText(m->form.sellSide() ? QStringLiteral("Received across") : QStringLiteral("Paid across"));
    const bool anyBank = !m->form.bankAccounts().empty();
    m->addComboRow->setText(anyBank ? QStringLiteral("Add another bank account") : QStringLiteral("Add another line"));
    const double covered = m->form.comboTotal();
    const double total = result.grandTotal;
    // Covering the total exactly is not too much; only a larger sum brings the error colour and
    // the note.
    const bool over = covered > total;
    m->covered->setText(inr(covered));
    // An empty QVariant removes the property, so the label falls back to its plain look once the
    // sum fits again.
    m->covered->setProperty("role", over ? "error" : QVariant());
    QFont bold = m->covered->font();
    bold.setBold(true);
    m->covered->setFont(bold);
    _repolish(m->covered);
    m->onAccountLabel->setText(m->form.sellSide() ? QStringLiteral("On customer's account")
                                                  : QStringLiteral("On supplier's account"));
    // What is left for the party's account is kept between zero and the total. With a total of
    // 1000, covering 600 leaves 400 and covering 1200 shows 0, while a covered sum of -50 would
    // give 1050 and is held at 1000.
    m->onAccount->setText(inr(std::max(0.0, std::min(total - covered, total))));
    m->overNote->setVisible(over);

    m->amountBlock->setVisible(m->form.showsAmountField());
    m->paidLabel->setText(m->form.amountLabel());
    m->paidHelp->setText(m->form.amountHelp());
    // As with the number, equal text is left alone, because this runs on each keystroke in the
    // same field.
    if (m->paidField->text() != m->form.paid)
        m->paidField->setText(m->form.paid);
    refreshAccounts();

    // Nothing can be saved without a line, so the button is not offered until there is one. Its
    // caption carries the total and so has to follow each change.
    m->saveButton->setVisible(hasLines);
    m->saveButton->setIdleText(escapeAmpersands(m->form.saveCaption(total)));
    m->updating = false;
}

void VoucherFormScreen::refreshAccounts()
{
    const std::vector<Account> visible = m->form.visibleMoneyAccounts();
    m->accountLabel->setText(m->form.accountLabel());
    m->accountLabel->setVisible(!visible.empty());
    m->accountCombo->setVisible(!visible.empty());
    // The list is refilled on every refresh, because the accounts on offer can change with the
    // form. If the form's account is not among them, the combo box shows no choice; the form's own
    // id is not changed here.
    _fillAccounts(m->accountCombo, visible, m->form.moneyAccountId);
}

// Removes the old labels and builds all rows again. Nothing in the grid takes typing, so this can
// run at each keystroke without disturbing the user.
void VoucherFormScreen::refreshTotals(const GstInvoiceResult &result)
{
    clearLayoutItems(m->totalsGrid);
    const bool inter = m->form.supplyType(m->settings) == SupplyType::interState;
    const std::vector<TotalsRow> rows = m->form.totalsRows(result, inter, m->form.chargesTax(m->settings));
    int r = 0;
    for (const TotalsRow &row : rows) {
        // The row is recognised by its text, so changing this label in totalsRows() loses the rule
        // above it. The rule takes a grid row of its own: if the total would come at row 3, the
        // rule goes there and the total moves to 4.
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

// An empty list is hidden altogether, so a new form shows no blank area above the barcode field.
void VoucherFormScreen::rebuildLines()
{
    m->linesView->reload();
    m->linesView->setVisible(!m->form.lines.empty());
}

void VoucherFormScreen::rebuildComboRows()
{
    clearLayoutItems(m->comboRowsLayout);
    const int count = int(m->form.comboRows.size());
    // Each row's handlers keep the row's index, not the row itself. Whenever rows are added or
    // removed all of them must be rebuilt, or a handler would write to its neighbour.
    for (int i = 0; i < count; ++i) {
        auto *row = new QHBoxLayout;
        auto *account = new QComboBox(m->comboCard);
        account->setObjectName(QStringLiteral("splitAccount_%1").arg(i));
        account->setPlaceholderText(QStringLiteral("Account"));
        // A split row offers every money account of the form, not the shorter list that
        // refreshAccounts() shows for a single payment.
        _fillAccounts(account, m->form.moneyAccounts, m->form.comboRows[size_t(i)].accountId);
        connect(account, &QComboBox::activated, this, [this, i, account](int index) {
            // The index is checked against the rows the form has now, so a signal from a row that
            // is already gone cannot write past the end. A negative index means that no account
            // was chosen.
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
            // The covered sum, the remainder and the excess note change with the amount, but the
            // rows stay as they are so the cursor is kept.
            refresh();
        });
        row->addWidget(amount, 2);
        // The last remaining row gets no remove button, so the user cannot bring the split down to
        // nothing.
        if (count > 1) {
            auto *remove = new QToolButton(m->comboCard);
            remove->setObjectName(QStringLiteral("splitRemove_%1").arg(i));
            remove->setToolTip(QStringLiteral("Remove"));
            setGlyphIcon(remove, Glyph::close, 18, QPalette::ButtonText);
            // Removing a row moves the later ones up: without row 0 of three, the old row 1
            // becomes row 0. The rebuild gives each handler its new index.
            connect(remove, &QToolButton::clicked, this, [this, i] {
                m->form.removeComboRow(i);
                refresh(false, true);
            });
            row->addWidget(remove);
        }
        m->comboRowsLayout->addLayout(row);
    }
}

// The list view must exist before the first resize arrives, so buildLines() has to have run by
// then.
void VoucherFormScreen::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    // A long purchase's lines scroll in their list, which leaves room for the rest of the form around it.
    m->linesView->setHeightLimit(height() * 3 / 5);
}

void VoucherFormScreen::keyPressEvent(QKeyEvent *event)
{
    // A line edit reports Enter through returnPressed and still lets the key travel on to its
    // parents. The code has been handled by then, so the key is accepted here and goes no further;
    // Enter from any other field goes on to FormPage. Key_Enter is the one on the number pad.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m->barcodeField->hasFocus()) {
        event->accept();
        return;
    }
    FormPage::keyPressEvent(event);
}
