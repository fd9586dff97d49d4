/*
 * Shows a company's money accounts as cards and routes their buttons to the callbacks in Actions.
 * Two watches feed it, one for the accounts and one for the line counts; each stores what it
 * delivers in Parts and then has rebuild() redraw the cards from both. They may deliver in either
 * order, so the counts are optional and a flag tells whether the accounts have come. The pages
 * must be built before watch() starts, since rebuild() writes into them. Deleting an account runs
 * in steps: a check for statements, a question, then the delete, which can still be refused.
 */
#include "features/bank/bank_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/theme/app_theme.h"
#include "data/database/accounting/account_queries.h"
#include "features/common/card_parts.h"
#include "features/common/layout_items.h"
#include "features/common/ask_first.h"
#include "features/common/centred_column.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString BankScreen::maskAccountNo(const QString &number)
{
    // Four characters or fewer come back unmasked: "1234" stays "1234", while "123456789" becomes
    // "••••6789". The number of bullets is fixed, so the result does not tell how long the number
    // was.
    if (number.size() > 4)
        return QStringLiteral("\u2022\u2022\u2022\u2022") + number.right(4);
    return number;
}

QString BankScreen::bankDetailLine(const Account &account)
{
    // A cash account gives an empty line even if its bank fields are filled; accountCard() then
    // leaves the label out.
    if (!account.isBankAccount)
        return {};
    // A field can be missing or present but empty. Both are skipped before the join, so no
    // separator is left dangling: number 123456789 with neither bank name nor IFSC gives just
    // "••••6789".
    QStringList parts;
    if (account.bankName && !account.bankName->isEmpty())
        parts << *account.bankName;
    if (account.bankAccountNo && !account.bankAccountNo->isEmpty())
        parts << maskAccountNo(*account.bankAccountNo);
    if (account.ifscCode && !account.ifscCode->isEmpty())
        parts << *account.ifscCode;
    return parts.join(kSeparator);
}

QString BankScreen::countsText(const std::optional<BankTxnCounts> &counts)
{
    // No value means the counts have not been delivered, which must not look like an account
    // without lines.
    if (!counts)
        return QStringLiteral("\u2026");
    if (counts->total() == 0)
        return QStringLiteral("No statement imported yet");
    // Zeros are written for these two parts and left out for the ignored one: 3 pending, 0 posted
    // and 0 ignored give "3 waiting · 0 posted".
    QString text = QString::number(counts->pending) + QStringLiteral(" waiting") + kSeparator +
                   QString::number(counts->posted) + QStringLiteral(" posted");
    if (counts->ignored > 0)
        text += kSeparator + QString::number(counts->ignored) + QStringLiteral(" ignored");
    return text;
}

struct BankScreen::Parts
{
    // Held by reference, so the database must outlive the screen.
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle accountsWatch{};
    sql::WatchHandle countsWatch{};
    // The last accounts delivered, kept so that new counts alone can redraw the cards.
    std::vector<Account> accounts{};
    // Empty optional: not delivered yet. An empty map: delivered, and no account has lines.
    std::optional<std::unordered_map<int64_t, BankTxnCounts>> counts{};
    // Needed beside `accounts`, because an empty vector could mean either "none exist" or "not
    // read yet".
    bool accountsLoaded = false;
    QStackedWidget *body{};
    QWidget *emptyPage{};
    QWidget *listPage{};
    // The layout inside listPage that rebuild() empties and refills; its parent widget also
    // becomes the parent of the new cards.
    QVBoxLayout *cards{};
};

// The Page base is initialised before m, so it reads actions.close before the actions are moved
// into Parts. After that the parameter must not be used; the body goes through m->actions.
BankScreen::BankScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Bank"), actions.close, parent, bool(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("bankScreen"));
    cardui::addRulesButton(titleBar(), m->actions.openRules);
    auto *add = cardui::button(QStringLiteral("addBankAccountButton"), QStringLiteral("Add bank account"), titleBar(),
                               true, Glyph::add);
    // The callback is tested at the click, since calling an empty std::function throws.
    connect(add, &QPushButton::clicked, this, [this] {
        if (m->actions.addBankAccount)
            m->actions.addBankAccount();
    });
    titleBar()->addTrailing(add);

    m->body = new QStackedWidget(this);
    m->emptyPage = emptyPage();
    m->body->addWidget(m->emptyPage);
    const CentredColumn list = centredContent(m->body, {860, 10, QMargins(16, 16, 16, 16)});
    list.scroll->setObjectName(QStringLiteral("accountList"));
    m->cards = list.body;
    m->listPage = list.scroll;
    m->body->addWidget(list.scroll);
    setContent(m->body);

    // The same method serves the first read and a later Retry. It comes last because what it
    // delivers ends in rebuild(), which needs body, emptyPage and cards.
    setLoader([this] { watch(); });
    watch();
}

BankScreen::~BankScreen()
{
    // Done in the destructor's body, while m still exists. Children left to the QWidget destructor
    // would go after m is destroyed, and a handler set off by their going would then reach freed
    // state.
    deleteChildrenFirst(this);
}

QWidget *BankScreen::emptyPage()
{
    // Parented to m->body, so the stack must be created before this is called.
    auto *page = new QWidget(m->body);
    page->setObjectName(QStringLiteral("emptyPage"));
    auto *empty = new QVBoxLayout(page);
    // This stretch and the one at the end share the spare height, which keeps the text and buttons
    // in the middle.
    empty->addStretch();
    auto *emptyText = plainLabel(QStringLiteral("emptyText"), page, "secondary");
    emptyText->setText(QStringLiteral("No cash or bank account exists yet. Add one below, or under Accounts, then "
                                      "import its statement here."));
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setMaximumWidth(480);
    empty->addWidget(emptyText, 0, Qt::AlignHCenter);
    auto *emptyButtons = new QHBoxLayout;
    emptyButtons->addStretch();
    auto *emptyAdd = cardui::button(QStringLiteral("emptyAddButton"), QStringLiteral("Add bank account"), page, true);
    auto *openAccounts = cardui::button(QStringLiteral("openAccountsButton"), QStringLiteral("Open Accounts"), page);
    emptyButtons->addWidget(emptyAdd);
    emptyButtons->addWidget(openAccounts);
    emptyButtons->addStretch();
    empty->addLayout(emptyButtons);
    empty->addStretch();
    connect(emptyAdd, &QPushButton::clicked, this, [this] {
        if (m->actions.addBankAccount)
            m->actions.addBankAccount();
    });
    connect(openAccounts, &QPushButton::clicked, this, [this] {
        if (m->actions.openAccounts)
            m->actions.openAccounts();
    });
    return page;
}

void BankScreen::watch()
{
    // The accounts and the counts are watched together; a failure of either says so with Retry.
    m->accountsWatch.cancel();
    // Both earlier watches are cancelled before either new one starts, so a Retry does not run
    // beside the watches it replaces. On the first call the handles are still empty.
    m->countsWatch.cancel();
    const auto failed = [this](std::exception_ptr error) { loadFailed(error); };
    m->accountsWatch = watchMoneyAccounts(
        m->db, this,
        [this](const std::vector<Account> &accounts) {
            // Copied, because later redraws and the counts callback need the accounts after this
            // call has ended.
            m->accounts = accounts;
            m->accountsLoaded = true;
            rebuild();
            emit shown();
        },
        failed);
    m->countsWatch = watchBankTxnCounts(
        m->db, this,
        [this](const std::unordered_map<int64_t, BankTxnCounts> &counts) {
            m->counts = counts;
            // Counts that come first are only stored. Redrawing now would find no accounts and
            // wrongly show the page that says none exist.
            if (m->accountsLoaded)
                rebuild();
            // Sent even when the accounts are still to come and nothing was redrawn; isLoaded()
            // tells a listener which case it is.
            emit shown();
        },
        failed);
}

void BankScreen::rebuild()
{
    // One watch can fail while the other goes on delivering. Without this test, the next delivery
    // would replace the error and its Retry with half the data.
    if (state() == State::error)
        return;
    showContent();
    if (m->accounts.empty()) {
        m->body->setCurrentWidget(m->emptyPage);
        return;
    }
    // The cards are rebuilt from scratch on each change. The old ones are deleted later rather
    // than here, as a redraw may come while one of them is still handling an event.
    clearLayoutItems(m->cards, WidgetDeletion::later);
    QVBoxLayout *info = nullptr;
    QFrame *how = cardui::card(QStringLiteral("howItWorksCard"), m->cards->parentWidget(), &info);
    auto *headRow = new QHBoxLayout;
    headRow->addWidget(makeGlyphLabel(Glyph::info, palette().color(QPalette::Highlight), 20, how));
    QLabel *title = cardui::boldLabel(QStringLiteral("howItWorksTitle"), QStringLiteral("How this works"), how);
    headRow->addWidget(title, 1);
    info->addLayout(headRow);
    info->addWidget(cardui::smallLabel(
        QStringLiteral("howItWorksText"),
        QStringLiteral("Download the statement from net banking as CSV or Excel (a PDF works too, less reliably). "
                       "Import it against the right account, tell the app who each line is, and post. Rules "
                       "remember your answers for next month."),
        how));
    m->cards->addWidget(how);
    for (const Account &account : m->accounts)
        m->cards->addWidget(accountCard(account));
    // Takes the spare height, so a few cards stay together at the top instead of spreading over
    // the page.
    m->cards->addStretch();
    m->body->setCurrentWidget(m->listPage);
}

QWidget *BankScreen::accountCard(const Account &account)
{
    QVBoxLayout *column = nullptr;
    // The id makes the frame's name unique; the names of the widgets inside repeat from card to
    // card.
    QFrame *frame =
        cardui::card(QStringLiteral("accountCard_") + QString::number(account.id), m->cards->parentWidget(), &column);
    auto *head = new QHBoxLayout;
    head->addWidget(makeGlyphLabel(Glyph::bank, palette().color(QPalette::Highlight), 22, frame));
    QLabel *name = cardui::boldLabel(QStringLiteral("accountName"), account.name, frame);
    head->addWidget(name, 1);
    QToolButton *more =
        iconButton(QStringLiteral("accountMenuButton"), Glyph::more, QStringLiteral("More"), frame);
    // One click opens the menu; the button has no action of its own.
    more->setPopupMode(QToolButton::InstantPopup);
    // The button is made the parent because setMenu() does not take ownership; the menu thus goes
    // with the card.
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("accountMenu"));
    QAction *statements = menu->addAction(QStringLiteral("Statements"));
    statements->setObjectName(QStringLiteral("statementsAction"));
    QAction *remove = menu->addAction(QStringLiteral("Delete account"));
    remove->setObjectName(QStringLiteral("deleteAccountAction"));
    // The icon is made each time the menu opens, so its red follows the colour scheme in use then
    // and not the one at the time the card was built.
    connect(menu, &QMenu::aboutToShow, menu,
            [remove] { remove->setIcon(glyphIcon(Glyph::remove, currentColorScheme().error, 18)); });
    more->setMenu(menu);
    head->addWidget(more);
    column->addLayout(head);
    // The handlers on this card capture the account by value: m->accounts is replaced with each
    // delivery, and a reference into it would dangle.
    connect(statements, &QAction::triggered, this, [this, account] {
        if (m->actions.openStatements)
            m->actions.openStatements(account);
    });
    connect(remove, &QAction::triggered, this, [this, account] { _deleteAccount(account); });

    const QString details = bankDetailLine(account);
    if (!details.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("bankDetails"), details, frame, "secondary"));
    // Three cases reach countsText(): no counts yet gives "…", counts without this id give a
    // default BankTxnCounts and so "No statement imported yet", and a found entry gives its
    // numbers.
    std::optional<BankTxnCounts> counts;
    if (m->counts) {
        const auto found = m->counts->find(account.id);
        counts = found == m->counts->end() ? BankTxnCounts{} : found->second;
    }
    column->addWidget(cardui::smallLabel(QStringLiteral("countsText"), countsText(counts), frame, "secondary"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *reconcile = cardui::button(QStringLiteral("reconcileButton"), QStringLiteral("Reconcile"), frame, false,
                                     Glyph::clipboardCheck);
    // "flat" is a property QPushButton itself has, so this does the same as setFlat(true).
    reconcile->setProperty("flat", true);
    auto *import =
        cardui::button(QStringLiteral("importButton"), QStringLiteral("Import"), frame, true, Glyph::fileImport);
    buttons->addWidget(reconcile);
    buttons->addWidget(import);
    column->addLayout(buttons);
    connect(reconcile, &QPushButton::clicked, this, [this, account] {
        if (m->actions.openReconcile)
            m->actions.openReconcile(account);
    });
    connect(import, &QPushButton::clicked, this, [this, account] {
        if (m->actions.openImport)
            m->actions.openImport(account);
    });
    return frame;
}

void BankScreen::_deleteAccount(const Account &account)
{
    // Statements imported against the account keep it: said at once, without asking first.
    onResult(
        accountHasBankStatements(m->db, account.id), this,
        [this, account](bool hasStatements) {
            // This check spares the user a question that could only end in a refusal. The answer
            // comes later through onResult(), so the account is captured by value.
            if (hasStatements)
                showMessage(this, QStringLiteral("Delete this account's imported statements first."));
            else
                _confirmDelete(account);
        },
        cardui::failureMessage(this, FailedAction::remove));
}

void BankScreen::_confirmDelete(const Account &account)
{
    const QString text = QStringLiteral("This removes the account from the chart of accounts. It is only possible "
                                        "when nothing has ever been posted against it.");
    askFirst(this, QStringLiteral("deleteAccountDialog"),
             QStringLiteral("Delete ") + account.name + QStringLiteral("?"), text, QStringLiteral("Delete"), true,
             [this, id = account.id] {
                 // The delete can be turned down in two ways: deleteAccount() returns a text to
                 // show, or it throws. The second covers a statement imported after the check in
                 // _deleteAccount(), for instance while the dialog was open.
                 onResult(
                     deleteAccount(m->db, id), this,
                     [this](const std::optional<QString> &refusal) {
                         // Success shows no message: the accounts watch delivers the shorter list
                         // and the card disappears.
                         if (refusal)
                             showMessage(this, *refusal);
                     },
                     [this](std::exception_ptr error) {
                         // Statements still name the account, so the database refuses it.
                         showMessage(this, isStillReferenced(error)
                                               ? QStringLiteral("Delete this account's imported statements first.")
                                               : errorText(FailedAction::remove, error));
                     });
             });
}

// Speaks for the accounts alone, so the counts may still read "…". Once true it stays true, also
// through a later failure or Retry.
bool BankScreen::isLoaded() const { return m->accountsLoaded; }
