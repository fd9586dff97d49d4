/*
 * Builds the page that adds or edits one ledger account and saves it. The constructor settles
 * type, group and locks from the inputs, buildForm creates and fills the widgets, and the database
 * lookups start after that, with results that arrive later through whenDone. The state sits in
 * `m`; the group is kept there as an id and a label, not in a widget, so label changes go through
 * setGroupLabel. A late answer is compared with the current type or group id and dropped if the
 * user has moved on. submit checks the fields, saves, and emits `saved` before it finishes the
 * form.
 */
#include "features/accounts/account_form_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/accounting/account_fields.h"
#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "data/database/accounting/account_queries.h"
#include "features/accounts/group_picker_sheet.h"
#include "features/common/future_failure.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/text_fields.h"
#include "features/common/when_done.h"

#include <QEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kNameMax = 80;
constexpr int kCodeMax = 12;
constexpr AccountType kTypes[] = {AccountType::asset, AccountType::liability, AccountType::equity, AccountType::income,
                                  AccountType::expense};
// Group text for a bank ledger that has no group yet. It is text alone: groupId stays empty, so
// the chart files such an account under a heading with this text, not under a group record.
const QString kBankAccounts = QStringLiteral("Bank Accounts");

} // namespace

const QStringList &AccountFormScreen::commonBanks()
{
    static const QStringList banks{
        QStringLiteral("State Bank of India"),     QStringLiteral("HDFC Bank"),
        QStringLiteral("ICICI Bank"),              QStringLiteral("Axis Bank"),
        QStringLiteral("Federal Bank"),            QStringLiteral("Punjab National Bank"),
        QStringLiteral("Bank of Baroda"),          QStringLiteral("Canara Bank"),
        QStringLiteral("Union Bank of India"),     QStringLiteral("Kotak Mahindra Bank"),
        QStringLiteral("IndusInd Bank"),           QStringLiteral("IDFC FIRST Bank"),
        QStringLiteral("Yes Bank"),                QStringLiteral("Indian Bank"),
        QStringLiteral("Indian Overseas Bank"),    QStringLiteral("Central Bank of India"),
        QStringLiteral("UCO Bank"),                QStringLiteral("Bank of India"),
        QStringLiteral("Bank of Maharashtra"),     QStringLiteral("Punjab & Sind Bank"),
        QStringLiteral("South Indian Bank"),       QStringLiteral("Karnataka Bank"),
        QStringLiteral("City Union Bank"),         QStringLiteral("DCB Bank"),
        QStringLiteral("RBL Bank"),                QStringLiteral("Karur Vysya Bank"),
        QStringLiteral("Tamilnad Mercantile Bank"), QStringLiteral("IDBI Bank"),
        QStringLiteral("AU Small Finance Bank"),   QStringLiteral("Equitas Small Finance Bank"),
        QStringLiteral("Paytm Payments Bank"),
    };
    return banks;
}

struct AccountFormScreen::Parts
{
    AppDatabase &db;
    AccountFormInputs inputs;
    AccountType type = AccountType::expense;
    // Id and label are set separately: the id changes at once, while the label for it comes later
    // from groupPath. A label without an id is allowed and is saved as plain group text.
    std::optional<int64_t> groupId{};
    QString groupLabel{};
    // Set once _suggestCode has filled the code field. While it is false, a code that is not empty
    // is left as it is.
    bool codeSuggested = false;
    // True for a built-in account and for a new one opened with a given type. It disables the type
    // box and makes setType return without effect.
    bool typeLocked = false;
    bool isCash = false;
    QLineEdit *name{};
    FieldError *nameError{};
    QComboBox *typeBox{};
    QWidget *bankSwitchRow{};
    QCheckBox *bankSwitch{};
    QFrame *bankCard{};
    QLineEdit *bankName{};
    QLineEdit *bankAccountNo{};
    QLineEdit *ifsc{};
    QLineEdit *code{};
    FieldError *codeError{};
    QToolButton *groupButton{};
    QLabel *groupText{};
    QLabel *groupNote{};
    AmountField *opening{};
    QLabel *openingNote{};
    QCheckBox *active{};
};

AccountFormScreen::AccountFormScreen(CompanyContext &context, AccountFormInputs inputs, std::function<void()> close,
                                     QWidget *parent)
    : FormPage(inputs.account ? QStringLiteral("Edit Account") : QStringLiteral("New Account"), std::move(close),
               parent, 620),
      m(new Parts{.db = context.database(), .inputs = std::move(inputs)})
{
    setObjectName(QStringLiteral("accountFormScreen"));
    // The base class reads inputs.account for the title before `m` takes the inputs over, because
    // bases are initialised before members. By now the parameter has been moved from, so the body
    // reads m->inputs.
    const std::optional<Account> &account = m->inputs.account;
    m->isCash = account && account->systemKey == QLatin1String(SystemKey::cash);
    m->typeLocked = (account && account->systemKey) || (!account && m->inputs.initialType);
    if (account) {
        m->type = accountTypeFrom(account->type);
        m->groupId = account->groupId;
        m->groupLabel = account->groupName.value_or(QString());
    } else {
        m->type = m->inputs.initialType.value_or(AccountType::expense);
        // A request for a bank ledger wins over a given group: the id is dropped and the Bank
        // Accounts text takes its place. Otherwise the label starts empty and the lookup below
        // fills it from the id.
        m->groupId = m->inputs.asBankLedger ? std::nullopt : m->inputs.initialGroupId;
        m->groupLabel = m->inputs.asBankLedger ? kBankAccounts : QString();
    }
    buildForm();

    // The full path replaces the stored group name once it is read. If another group has been
    // picked by then, groupId differs from `asked` and the answer is dropped; after a failure the
    // label stays as it was.
    if (m->groupId) {
        whenDone(groupPath(m->db, *m->groupId), this, [this, asked = *m->groupId](QFuture<QString> done) {
            if (failureOf(done) || m->groupId != asked)
                return;
            setGroupLabel(done.result());
        });
    }
    ready();
    if (!account)
        _suggestCode();
}

AccountFormScreen::~AccountFormScreen()
{
    // Runs while `m` still exists. Left to the QObject destructor, the children would be deleted
    // after `m` was freed, although their handlers read it.
    deleteChildrenFirst(this);
}

// Creates the widgets from top to bottom, connects them, and loads the values last. Loading can
// fire the switch handler, which touches the group button, the notes and the bank card, so these
// must exist by then.
void AccountFormScreen::buildForm()
{
    const std::optional<Account> &account = m->inputs.account;
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);

    if (account && account->systemKey) {
        auto *card = new QFrame(form);
        card->setObjectName(QStringLiteral("builtInCard"));
        card->setProperty("card", true);
        card->setProperty("selected", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setPixmap(glyphIcon(Glyph::lock, palette().color(QPalette::Highlight), 22).pixmap(22, 22));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeFieldCaption(QStringLiteral("Built-in account"), card));
        auto *line = new QLabel(
            QStringLiteral("You can rename it, but its type is fixed because the app posts to it automatically."), card);
        line->setWordWrap(true);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        column->addWidget(card);
        column->addSpacing(10);
    }

    column->addWidget(makeFieldCaption(QStringLiteral("Account name *"), form));
    m->name = makeTextField(form, QStringLiteral("nameField"), kNameMax);
    capitaliseWordsAsTyped(m->name);
    column->addWidget(m->name);
    m->nameError = new FieldError(m->name, column);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Type"), form));
    m->typeBox = new QComboBox(form);
    m->typeBox->setObjectName(QStringLiteral("typeField"));
    for (const AccountType t : kTypes)
        m->typeBox->addItem(accountTypeLabel(t), static_cast<int>(t));
    m->typeBox->setCurrentIndex(m->typeBox->findData(static_cast<int>(m->type)));
    m->typeBox->setEnabled(!m->typeLocked);
    column->addWidget(m->typeBox);
    // `activated` fires for a choice by the user, not for setCurrentIndex, so filling the box
    // above does not run setType.
    connect(m->typeBox, &QComboBox::activated, this,
            [this](int index) { setType(static_cast<AccountType>(m->typeBox->itemData(index).toInt()), true); });

    m->bankSwitchRow = new QWidget(form);
    auto *switchColumn = new QVBoxLayout(m->bankSwitchRow);
    switchColumn->setContentsMargins(0, 10, 0, 0);
    switchColumn->setSpacing(2);
    m->bankSwitch = new QCheckBox(QStringLiteral("Bank ledger"), m->bankSwitchRow);
    m->bankSwitch->setObjectName(QStringLiteral("bankLedgerSwitch"));
    switchColumn->addWidget(m->bankSwitch);
    switchColumn->addWidget(makeFieldNote(
        QStringLiteral("Shows up on the Bank tab for statement import and reconciliation"), m->bankSwitchRow));
    column->addWidget(m->bankSwitchRow);

    m->bankCard = new QFrame(form);
    m->bankCard->setObjectName(QStringLiteral("bankDetailsCard"));
    m->bankCard->setProperty("card", true);
    auto *bankColumn = new QVBoxLayout(m->bankCard);
    bankColumn->setContentsMargins(14, 12, 14, 12);
    bankColumn->setSpacing(4);
    bankColumn->addWidget(makeFieldCaption(QStringLiteral("Bank details (optional)"), m->bankCard));
    bankColumn->addWidget(new QLabel(QStringLiteral("Bank name"), m->bankCard));
    auto *bankNameRow = new QHBoxLayout;
    m->bankName = makeTextField(m->bankCard, QStringLiteral("bankNameField"));
    capitaliseWordsAsTyped(m->bankName);
    auto *pickBank = new QToolButton(m->bankCard);
    pickBank->setObjectName(QStringLiteral("pickBankButton"));
    pickBank->setToolTip(QStringLiteral("Pick from common banks"));
    setGlyphIcon(pickBank, Glyph::expandMore, 18, QPalette::ButtonText);
    bankNameRow->addWidget(m->bankName, 1);
    bankNameRow->addWidget(pickBank);
    bankColumn->addLayout(bankNameRow);
    bankColumn->addWidget(makeFieldNote(QStringLiteral("e.g. State Bank of India"), m->bankCard));
    bankColumn->addWidget(new QLabel(QStringLiteral("Account number"), m->bankCard));
    m->bankAccountNo = makeTextField(m->bankCard, QStringLiteral("bankAccountNoField"));
    bankColumn->addWidget(m->bankAccountNo);
    bankColumn->addWidget(new QLabel(QStringLiteral("IFSC code"), m->bankCard));
    m->ifsc = makeTextField(m->bankCard, QStringLiteral("ifscField"));
    // setText does not emit textEdited, so this handler does not call itself. It does move the
    // cursor to the end, which is why the position is saved first: a "b" typed into "SIN" after
    // the S gives "SBIN" with the cursor still behind the B.
    connect(m->ifsc, &QLineEdit::textEdited, m->ifsc, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int cursor = m->ifsc->cursorPosition();
            m->ifsc->setText(text.toUpper());
            m->ifsc->setCursorPosition(cursor);
        }
    });
    bankColumn->addWidget(m->ifsc);
    bankColumn->addWidget(makeFieldNote(QStringLiteral("e.g. SBIN0001234"), m->bankCard));
    column->addSpacing(4);
    column->addWidget(m->bankCard);
    connect(pickBank, &QToolButton::clicked, this, [this] { _pickBankName(); });
    // `toggled` also fires when code changes the switch, so loading a bank ledger runs this too.
    // Switching on sets the Bank Accounts text only if there is neither a label nor an id; a group
    // already chosen is kept.
    connect(m->bankSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m->groupLabel.trimmed().isEmpty() && !m->groupId)
            setGroupLabel(kBankAccounts);
        updateTypeDependents();
    });

    column->addSpacing(6);
    auto *codeGroup = new QGridLayout;
    codeGroup->setHorizontalSpacing(12);
    codeGroup->setVerticalSpacing(2);
    codeGroup->addWidget(makeFieldCaption(QStringLiteral("Code *"), form), 0, 0);
    m->code = makeTextField(form, QStringLiteral("codeField"), kCodeMax);
    codeGroup->addWidget(m->code, 1, 0);
    auto *codeNotes = new QVBoxLayout;
    codeNotes->setSpacing(2);
    codeNotes->addWidget(makeFieldNote(QStringLiteral("Sort order"), form));
    m->codeError = new FieldError(m->code, codeNotes);
    codeGroup->addLayout(codeNotes, 2, 0, Qt::AlignTop);
    codeGroup->addWidget(makeFieldCaption(QStringLiteral("Group"), form), 0, 1);
    m->groupButton = new QToolButton(form);
    m->groupButton->setObjectName(QStringLiteral("groupField"));
    m->groupButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m->groupButton->setLayoutDirection(Qt::RightToLeft);
    m->groupButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m->groupButton->setMinimumHeight(m->code->sizeHint().height());
    setGlyphIcon(m->groupButton, Glyph::tree, 18, QPalette::ButtonText);
    codeGroup->addWidget(m->groupButton, 1, 1);
    m->groupNote = makeFieldNote(QString(), form);
    codeGroup->addWidget(m->groupNote, 2, 1, Qt::AlignTop);
    codeGroup->setColumnStretch(0, 1);
    codeGroup->setColumnStretch(1, 2);
    column->addLayout(codeGroup);
    connect(m->groupButton, &QToolButton::clicked, this, [this] { _pickGroup(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Opening balance"), form));
    m->opening = AmountField::make(AmountField::Kind::money, QStringLiteral("openingField"), form);
    m->opening->setMaxLength(24);
    column->addWidget(m->opening->row());
    m->openingNote = makeFieldNote(QString(), form);
    column->addWidget(m->openingNote);

    column->addSpacing(6);
    m->active = new QCheckBox(QStringLiteral("Active"), form);
    m->active->setObjectName(QStringLiteral("activeSwitch"));
    column->addWidget(m->active);
    column->addWidget(makeFieldNote(QStringLiteral("Inactive accounts stay in reports but are hidden from the entry screens"), form));

    addSaveButton(QStringLiteral("Save Account"), false);
    setFirstField(m->name);

    // Initial values.
    const std::optional<Account> &a = m->inputs.account;
    if (a) {
        m->name->setText(a->name);
        m->code->setText(a->code);
        m->opening->setValue(a->openingBalance, true);
        m->active->setChecked(a->active);
        m->bankSwitch->setChecked(a->isBankAccount);
        m->bankName->setText(a->bankName.value_or(QString()));
        m->bankAccountNo->setText(a->bankAccountNo.value_or(QString()));
        m->ifsc->setText(a->ifscCode.value_or(QString()));
    } else {
        m->active->setChecked(true);
        m->bankSwitch->setChecked(m->inputs.asBankLedger);
    }
    setGroupLabel(m->groupLabel);
    // Needed although the switch handler calls it too: setChecked(false) on an unticked box emits
    // nothing, so an ordinary account would open with the bank row and the opening note not yet
    // adjusted to its type.
    updateTypeDependents();
    m->name->setFocus();
}

// Keeps the stored label, the button and the note under it in step. submit saves m->groupLabel, so
// changing the button's text alone would show a group that is not saved. The id is left to the
// caller.
void AccountFormScreen::setGroupLabel(const QString &label)
{
    // Kept as given, without the doubled sign: "Plant & Tools" is saved like that, while the
    // button receives "Plant && Tools" and draws one "&".
    m->groupLabel = label;
    const bool blank = label.trimmed().isEmpty();
    // A button text would read "&" as a shortcut mark.
    m->groupButton->setText(blank ? QStringLiteral("No group")
                                  : QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m->groupButton->setToolTip(blank ? QString() : label);
    QPalette pal = m->groupButton->palette();
    // The colour comes from the form's palette, not the button's. After a blank label the button's
    // own ButtonText is the placeholder colour, and reading that back would leave a real group
    // name dimmed.
    pal.setColor(QPalette::ButtonText, palette().color(blank ? QPalette::PlaceholderText : QPalette::ButtonText));
    m->groupButton->setPalette(pal);
    m->groupNote->setText(blank ? QStringLiteral("Click to choose, e.g. Fixed Assets")
                                : QStringLiteral("Click to change"));
}

void AccountFormScreen::changeEvent(QEvent *event)
{
    FormPage::changeEvent(event);
    // A change event can arrive before buildForm has made the button, hence the null check.
    // setGroupLabel sets a palette on the button, not on the form, so it does not call this
    // handler again.
    if (m->groupButton && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        setGroupLabel(m->groupLabel);
}

// Acts only on a real change. A group belongs to one type, so the old id and label are dropped.
// The type box is not moved here: its own handler is the caller, and it already shows the new
// type.
void AccountFormScreen::setType(AccountType type, bool byUser)
{
    if (m->typeLocked || type == m->type)
        return;
    m->type = type;
    m->groupId.reset();
    setGroupLabel(QString());
    if (byUser)
        _suggestCode();
    updateTypeDependents();
}

// Decides what is shown from the type, the cash flag and the switch. An asset with the switch on
// shows the row and the card, with it off the row alone; the cash account and the other types show
// neither.
void AccountFormScreen::updateTypeDependents()
{
    const bool asset = m->type == AccountType::asset;
    m->bankSwitchRow->setVisible(asset && !m->isCash);
    m->bankCard->setVisible(asset && !m->isCash && m->bankSwitch->isChecked());
    // The sign follows the type's natural side: 500 on an asset or expense is a debit of 500, on a
    // liability, equity or income account a credit of 500.
    const bool debitNatured = m->type == AccountType::asset || m->type == AccountType::expense;
    m->openingNote->setText(debitNatured ? QStringLiteral("Positive = debit balance")
                                         : QStringLiteral("Positive = credit balance"));
}

// Reads the accounts of the current type and lets suggestAccountCode work out a code from theirs.
// The type is captured at the start; if it has changed when the answer comes, the code would
// belong to the wrong series and is dropped. A failed read leaves the field alone and shows no
// message.
void AccountFormScreen::_suggestCode()
{
    const AccountType type = m->type;
    whenDone(accountsOfType(m->db, type), this, [this, type](QFuture<std::vector<Account>> done) {
        if (failureOf(done) || type != m->type)
            return;
        std::vector<QString> codes;
        for (const Account &a : done.result())
            codes.push_back(a.code);
        // The field is looked at when the answer comes, not when the read starts, so a code typed
        // while the first read was running is kept.
        if (!m->code->text().isEmpty() && !m->codeSuggested)
            return;
        // A suggested code is a starting value, not a change of the user's.
        const bool edited = edits().edited();
        // `edited` is read before this write, so the suggestion itself cannot count as a change by
        // the user. After an earlier edit, such as a typed name, markClean is skipped and that
        // edit still counts.
        m->code->setText(QString::number(suggestAccountCode(type, codes)));
        m->codeSuggested = true;
        if (!edited)
            edits().markClean();
    });
}

// The chosen id is kept at once and its label follows when the path has been read. A result that
// is neither `noGroup` nor `group` changes nothing.
void AccountFormScreen::_pickGroup()
{
    showGroupPickerSheet(this, m->db, m->type, m->groupId, [this](const GroupChoice &choice) {
        if (choice.kind == GroupChoice::Kind::noGroup) {
            m->groupId.reset();
            setGroupLabel(QString());
        } else if (choice.kind == GroupChoice::Kind::group) {
            m->groupId = choice.groupId;
            whenDone(groupPath(m->db, choice.groupId), this, [this, asked = choice.groupId](QFuture<QString> done) {
                if (failureOf(done) || m->groupId != asked)
                    return;
                setGroupLabel(done.result());
            });
        }
    });
}

// Copies the picked name into the bank name field, which can still be edited by hand. Closing the
// window without a pick changes nothing.
void AccountFormScreen::_pickBankName()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("bankNamePicker"));
    sheet->setWindowTitle(QStringLiteral("Pick from common banks"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setModal(true);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 16, 16, 12);
    auto *search = new QLineEdit(sheet);
    search->setObjectName(QStringLiteral("bankSearchField"));
    search->setPlaceholderText(QStringLiteral("Search banks"));
    search->setClearButtonEnabled(true);
    column->addWidget(search);
    auto *stack = new QStackedWidget(sheet);
    auto *list = new QListWidget(stack);
    list->setObjectName(QStringLiteral("bankList"));
    list->addItems(commonBanks());
    auto *none = new QLabel(QStringLiteral("No match — just type the bank name into the field instead."), stack);
    none->setObjectName(QStringLiteral("noBankMatch"));
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignCenter);
    none->setProperty("role", "secondary");
    stack->addWidget(list);
    stack->addWidget(none);
    column->addWidget(stack, 1);
    // Half the window's height, but at least 240: a window 900 high gives 450, one 400 high gives
    // 240 instead of 200.
    const int half = window() ? window()->height() / 2 : 400;
    sheet->resize(420, std::max(240, half));

    // Hides items instead of rebuilding the list. Case is ignored: "bank of" finds Bank of Baroda
    // and State Bank of India, among others. Spaces alone show the whole list. The first visible
    // item becomes current so that Enter can pick it.
    const auto filter = [list, stack](const QString &text) {
        const QString needle = text.toLower();
        int shown = 0;
        QListWidgetItem *first = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const bool match = text.trimmed().isEmpty() || item->text().toLower().contains(needle);
            item->setHidden(!match);
            if (match && !first)
                first = item;
            shown += match ? 1 : 0;
        }
        // Page 0 is the list and page 1 the no-match text, in the order they were added.
        stack->setCurrentIndex(shown ? 0 : 1);
        if (first)
            list->setCurrentItem(first);
    };
    connect(search, &QLineEdit::textChanged, sheet, filter);
    const auto pick = [this, sheet](QListWidgetItem *item) {
        if (!item)
            return;
        m->bankName->setText(item->text());
        sheet->accept();
    };
    connect(list, &QListWidget::itemClicked, sheet, pick);
    connect(list, &QListWidget::itemActivated, sheet, pick);
    // When nothing matches, the current item is still the one from the search before, now hidden.
    // The check keeps Enter from picking a bank that is not on screen.
    connect(search, &QLineEdit::returnPressed, sheet, [list, pick] {
        if (list->currentItem() && !list->currentItem()->isHidden())
            pick(list->currentItem());
    });
    sheet->open();
    search->setFocus();
}

void AccountFormScreen::clearErrors()
{
    for (FieldError *error : {m->nameError, m->codeError})
        error->clear();
    m->opening->showMessage({});
}

// Checks the name, the code and the opening balance before it stops, so several problems show at
// once, and focuses the first bad field in form order. With name and code both empty, both get
// their text and the name gets the focus.
void AccountFormScreen::submit()
{
    if (isBusy())
        return;
    clearErrors();
    const QString name = m->name->text().trimmed();
    const QString code = m->code->text().trimmed();
    const std::optional<double> opening = m->opening->boundedValue(QStringLiteral("Opening balance"));
    QWidget *firstBad = nullptr;
    if (name.isEmpty()) {
        m->nameError->show(QStringLiteral("Account name: required"));
        firstBad = m->name;
    }
    if (code.isEmpty()) {
        m->codeError->show(QStringLiteral("Code: required"));
        firstBad = firstBad ? firstBad : m->code;
    }
    if (!opening)
        firstBad = firstBad ? firstBad : m->opening;
    if (firstBad) {
        firstBad->setFocus();
        return;
    }

    const bool bank = m->bankSwitch->isChecked();
    // With the switch off the bank details are saved as empty, whatever the fields still hold.
    // Text made of spaces is saved as empty too.
    const auto bankText = [bank](const QString &text) -> std::optional<QString> {
        const QString t = text.trimmed();
        if (!bank || t.isEmpty())
            return std::nullopt;
        return t;
    };
    AccountsChanges changes;
    changes.code = code;
    changes.name = name;
    changes.type = accountTypeName(m->type);
    changes.groupId = m->groupId;
    const QString label = m->groupLabel.trimmed();
    changes.groupName = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    changes.openingBalance = *opening;
    changes.active = m->active->isChecked();
    changes.isBankAccount = bank;
    changes.bankName = bankText(m->bankName->text());
    changes.bankAccountNo = bankText(m->bankAccountNo->text());
    const auto ifsc = bankText(m->ifsc->text());
    // The typing handler does not see text put in by setText, so a stored code in small letters is
    // raised here.
    changes.ifscCode = ifsc ? std::optional<QString>(ifsc->toUpper()) : std::nullopt;

    setBusy(true);
    const std::optional<int64_t> id = m->inputs.account ? std::optional<int64_t>(m->inputs.account->id) : std::nullopt;
    whenDone(upsertAccount(m->db, changes, id), this, [this, code](QFuture<Account> done) {
        if (const auto error = failureOf(done)) {
            // `code` is the value that was sent, so the message names it whatever the field holds
            // by now. The form stays open and leaves the busy state, so submit can run again with
            // another code.
            if (isDuplicateCode(error)) {
                setBusy(false);
                const QString text = QStringLiteral("Code ") + code + QStringLiteral(" is already in use");
                m->codeError->show(text);
                m->code->setFocus();
                showMessage(this, text);
                return;
            }
            // Field rules of the table go under their field; anything else is said in the message bar.
            saveFailed(error, {{QStringLiteral("name"), m->nameError}, {QStringLiteral("code"), m->codeError}},
                       {{QStringLiteral("name"), QStringLiteral("Account name")},
                        {QStringLiteral("code"), QStringLiteral("Code")}});
            return;
        }
        const Account account = done.result();
        // A receiver of `saved` may close what hosts the form (the bank match sheet's "New ledger" window) and
        // the form with it; the form is then not closed a second time.
        const QPointer<AccountFormScreen> self(this);
        emit saved(account);
        if (self)
            finish();
    });
}
