/*
 * Keeps the rules that match imported bank lines to a party or an account, in two screens. The
 * list screen watches the stored rules and rebuilds its cards whenever a new list arrives; opening
 * a card or pressing "Add rule" hands over to the form through a callback. The form first reads
 * the parties and accounts on offer, then keeps its choices in a shared state struct, and the
 * combo boxes are rebuilt from that struct. A flag silences the boxes' handlers during a rebuild,
 * so that stored choices are not wiped. Saving checks the fields, writes the rule, announces its
 * id and closes the form.
 */
#include "features/bank/bank_rules_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/theme/app_theme.h"
#include "features/common/card_parts.h"
#include "features/common/ask_first.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

QString _directionText(const QString &direction)
{
    // Any value other than "in" and "out" reads as both directions, which agrees with how the form
    // treats a stored direction it does not know.
    if (direction == QLatin1String("in"))
        return QStringLiteral("money in only");
    if (direction == QLatin1String("out"))
        return QStringLiteral("money out only");
    return QStringLiteral("both directions");
}

QLabel *_caption(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(QString(), parent, "secondary");
    label->setText(text);
    return label;
}

// Selects the stored choice `id` in `box` (the first row, "— none —", without one); a choice the box no longer
// offers is added as `missing`, so saving keeps it as it is stored.
void _selectStored(QComboBox *box, std::optional<int64_t> id, const QString &missing)
{
    // Example: the box holds "— none —" and the ids 4 and 9. A stored 9 is found at index 2; a
    // stored 12 is not found, so it is appended as a fourth row and index 3 is selected.
    int index = 0;
    if (id) {
        // The rows were added with qlonglong data, so the search uses the same type.
        index = box->findData(QVariant::fromValue<qlonglong>(*id));
        if (index < 0) {
            box->addItem(missing, QVariant::fromValue<qlonglong>(*id));
            index = box->count() - 1;
        }
    }
    // This can emit currentIndexChanged, so callers set `filling` first; otherwise the handler
    // would take the selection for a choice by the user.
    box->setCurrentIndex(index);
}

} // namespace

// ---- The rules list ------------------------------------------------------------------------------------

QString BankRulesScreen::subtitle(const BankRuleRow &row)
{
    // Example: a rule for the target "Rent" with direction "out" and automatic posting gives "Rent
    // · money out only · posts automatically".
    QString text = row.targetLabel + kSeparator + _directionText(row.rule.direction);
    if (row.rule.autoPost)
        text += kSeparator + QStringLiteral("posts automatically");
    return text;
}

struct BankRulesScreen::Parts
{
    // Held by reference, so the database has to outlive the screen.
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle watch{};
    RowList *list{};
};

// The base class is initialised before `m`, so `actions.close` is read twice here while `actions`
// is still whole; only afterwards is it moved into Parts.
BankRulesScreen::BankRulesScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : BankListPage(QStringLiteral("Bank matching rules"), actions.close, parent, bool(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("bankRulesScreen"));
    auto *add =
        cardui::button(QStringLiteral("addRuleButton"), QStringLiteral("Add rule"), titleBar(), true, Glyph::add);
    // An empty optional asks for a form for a new rule; a card passes its own rule instead.
    connect(add, &QPushButton::clicked, this, [this] {
        if (m->actions.openForm)
            m->actions.openForm(std::nullopt);
    });
    titleBar()->addTrailing(add);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *intro = cardui::smallLabel(
        QStringLiteral("rulesIntro"),
        QStringLiteral("When an imported line contains the text in a rule, that rule fills in the party or account "
                       "for you. Rules are tried in order and the first match wins."),
        content);
    intro->setContentsMargins(16, 12, 16, 4);
    layout->addWidget(intro);
    m->list = new RowList(QStringLiteral("ruleList"), QStringLiteral("No rules yet."), content);
    layout->addWidget(m->list, 1);
    setContent(content);
    // "No rules yet." stands until the first list arrives.
    showContent();
    // The page's loader is the same watch() that runs right below. Running it again is harmless
    // because watch() cancels the earlier watch before it starts another.
    setLoader([this] { watch(); });
    watch();
}

BankRulesScreen::~BankRulesScreen()
{
    // The child widgets have to go while `m` still exists, because their handlers read it. Left to
    // QWidget's destructor, they would be deleted after this class's own members.
    deleteChildrenFirst(this);
}

void BankRulesScreen::watch()
{
    // Cancelling first keeps two watches from both feeding showRules().
    m->watch.cancel();
    m->watch = watchBankRules(m->db, this, rowsShown([this](const auto &rows) { showRules(rows); }), readFailed());
}

void BankRulesScreen::showRules(const std::vector<BankRuleRow> &rows)
{
    showContent();
    // The handler keeps its own copy of `rows`, since the reference ends with this call. Cards are
    // added in the same order, so the row number finds the rule that was drawn there, and the form
    // receives the rule as it was when shown.
    m->list->onOpen([this, rows](int row) {
        if (m->actions.openForm && row >= 0 && row < int(rows.size()))
            m->actions.openForm(rows[size_t(row)].rule);
    });
    const ColorScheme &scheme = currentColorScheme();
    m->list->showRows([&] {
        for (const BankRuleRow &row : rows) {
            // A copy, which the delete handler below captures by value because it runs long after
            // the loop has ended.
            const BankRule rule = row.rule;
            // Inactive is tested first, so a switched-off rule that posts automatically gets the
            // disabled colour, although it keeps the lightbulb icon chosen below.
            const QColor tint = !rule.active ? palette().color(QPalette::Disabled, QPalette::Text)
                                : rule.autoPost ? scheme.onBanner
                                                : palette().color(QPalette::Text);
            QToolButton *remove =
                iconButton(QStringLiteral("deleteRuleButton"), Glyph::remove, QStringLiteral("Delete rule"));
            connect(remove, &QToolButton::clicked, this, [this, rule] { _delete(rule); });
            const ListRow card =
                listRow(makeGlyphLabel(rule.autoPost ? Glyph::lightbulb : Glyph::list, tint, 22, nullptr),
                        QStringLiteral("\"") + rule.pattern + QStringLiteral("\""), subtitle(row), remove);
            // The id makes the name unique to the card: rule 7 becomes "ruleCard_7".
            card.row->setObjectName(QStringLiteral("ruleCard_") + QString::number(rule.id));
            card.title->setObjectName(QStringLiteral("rulePattern"));
            card.subtitle->setObjectName(QStringLiteral("ruleSubtitle"));
            if (!rule.active) {
                QFont font = card.title->font();
                font.setStrikeOut(true);
                card.title->setFont(font);
                card.title->setProperty("role", "secondary");
            }
            m->list->addRow(card.row, rule.id);
        }
    });
}

void BankRulesScreen::_delete(const BankRule &rule)
{
    // The answer comes later, so the callback keeps only the id and not the reference to `rule`.
    askFirst(this, QStringLiteral("deleteRuleDialog"),
             QStringLiteral("Delete rule \"") + rule.pattern + QStringLiteral("\"?"),
             QStringLiteral("Lines already matched or posted are not affected."), QStringLiteral("Delete"), true,
             [this, id = rule.id] {
                 // Success needs no handler, as cards are redrawn only when the watch delivers a
                 // list to showRules(); a failure is reported with a message.
                 onResult(
                     deleteBankRule(m->db, id), this, [] {}, cardui::failureMessage(this, FailedAction::remove));
             });
}

// ---- The rule form -------------------------------------------------------------------------------------

struct BankRuleFormScreen::Parts
{
    AppDatabase &db;
    // Empty for a new rule. When set, its id decides on saving that the existing rule is changed.
    std::optional<BankRule> rule;
    QString direction{};
    // At most one of `partyId` and `accountId` is set: the constructor drops the account when both
    // are stored, and choosing in one box clears the other.
    std::optional<int64_t> partyId{};
    std::optional<int64_t> accountId{};
    // Taken from the first successful read only; the two account lists are replaced by each read,
    // since they depend on the direction.
    std::vector<Party> parties{};
    std::vector<Account> heads{};
    std::vector<Account> others{};
    bool partiesLoaded = false;
    bool accountsLoaded = false;
    // True while a box is being refilled. Without it, clear() would fire the change handler with
    // no current row and so erase the stored choice.
    bool filling = false;
    QLineEdit *pattern{};
    QComboBox *directionBox{};
    QComboBox *partyBox{};
    QComboBox *accountBox{};
    QLabel *accountLabel{};
    QLabel *accountNote{};
    QCheckBox *autoPost{};
    QLabel *autoPostNote{};
    QCheckBox *active{};
};

// The title is chosen while `rule` is still intact, because the base class is initialised before
// `m` takes the rule over.
BankRuleFormScreen::BankRuleFormScreen(CompanyContext &context, std::optional<BankRule> rule,
                                       std::function<void()> close, QWidget *parent)
    : FormPage(rule ? QStringLiteral("Edit rule") : QStringLiteral("New rule"), std::move(close), parent, 720),
      m(new Parts{.db = context.database(), .rule = std::move(rule)})
{
    setObjectName(QStringLiteral("bankRuleFormScreen"));
    m->direction = m->rule ? m->rule->direction : QStringLiteral("both");
    // An unknown stored direction becomes "both", so the value always has a row in the direction
    // box, and saving writes "both" back.
    if (m->direction != QLatin1String("in") && m->direction != QLatin1String("out"))
        m->direction = QStringLiteral("both");
    if (m->rule) {
        m->partyId = m->rule->partyId;
        // The party wins if a stored rule carries both.
        m->accountId = m->rule->partyId ? std::nullopt : m->rule->accountHeadId;
    }
    // Needs the direction and ids set above, and runs before the connections below so that filling
    // in the initial values triggers no handler.
    buildForm();

    connect(m->autoPost, &QCheckBox::toggled, this, [this] { updateTexts(); });
    connect(m->directionBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m->filling)
            return;
        const QString value = m->directionBox->currentData().toString();
        m->direction = value.isEmpty() ? QStringLiteral("both") : value;
        // The account lists differ by direction, so the chosen account is dropped. If it were
        // kept, an expense head could come back in the income list as "Account no longer in the
        // list". The party does not depend on direction and stays.
        m->accountId.reset();
        updateTexts();
        loadAccounts();
    });
    // A rule gives a line a party or an account: choosing one clears the other.
    const auto either = [this](QComboBox *box, std::optional<int64_t> &chosen, std::optional<int64_t> &other,
                               void (BankRuleFormScreen::*refillOther)()) {
        // `chosen` and `other` refer to fields of Parts, so the references stay valid after the
        // constructor returns. Example: with party 5 set, picking account 12 sets accountId to 12,
        // empties partyId and rebuilds the party box, which then stands at "— none —". That
        // rebuild runs under `filling`, so the two handlers cannot set each other off.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, &chosen, &other, refillOther] {
            if (m->filling)
                return;
            const QVariant id = box->currentData();
            // The "— none —" row carries no data, so picking it empties this side and leaves the
            // other untouched.
            chosen = id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt;
            if (chosen) {
                other.reset();
                (this->*refillOther)();
            }
        });
    };
    either(m->partyBox, m->partyId, m->accountId, &BankRuleFormScreen::fillAccounts);
    either(m->accountBox, m->accountId, m->partyId, &BankRuleFormScreen::fillParties);
    updateTexts();
    setLoader([this] { loadAccounts(); });
    loadAccounts();
}

BankRuleFormScreen::~BankRuleFormScreen()
{
    deleteChildrenFirst(this);
}

// Leaves the party and account boxes empty, as their rows come with the first read, and the
// direction-dependent texts are set by updateTexts().
void BankRuleFormScreen::buildForm()
{
    QWidget *content = form();
    QVBoxLayout *column = this->column();
    column->setSpacing(8);
    column->addWidget(_caption(QStringLiteral("Text to look for *"), content));
    m->pattern = makeTextField(content, QStringLiteral("patternField"), kPatternMaxLength);
    m->pattern->setText(m->rule ? m->rule->pattern : QString());
    column->addWidget(m->pattern);
    column->addWidget(cardui::smallLabel(QStringLiteral("patternNote"),
                                         QStringLiteral("Matched anywhere in the narration or reference, ignoring "
                                                        "capitals. e.g. ACME TRADERS"),
                                         content, "secondary"));

    column->addWidget(_caption(QStringLiteral("Applies to"), content));
    m->directionBox = new QComboBox(content);
    m->directionBox->setObjectName(QStringLiteral("directionBox"));
    m->directionBox->addItem(QStringLiteral("Both directions"), QStringLiteral("both"));
    m->directionBox->addItem(QStringLiteral("Money coming in"), QStringLiteral("in"));
    m->directionBox->addItem(QStringLiteral("Money going out"), QStringLiteral("out"));
    // The constructor has narrowed the direction to the three values added above, so the search
    // finds a row.
    m->directionBox->setCurrentIndex(m->directionBox->findData(m->direction));
    column->addWidget(m->directionBox);

    QLabel *heading =
        cardui::boldLabel(QStringLiteral("postAgainstHeading"), QStringLiteral("Post it against"), content);
    column->addSpacing(6);
    column->addWidget(heading);
    column->addWidget(_caption(QStringLiteral("Customer or supplier"), content));
    m->partyBox = new QComboBox(content);
    m->partyBox->setObjectName(QStringLiteral("partyBox"));
    column->addWidget(m->partyBox);
    column->addWidget(cardui::smallLabel(QStringLiteral("partyNote"),
                                         QStringLiteral("Settles their ledger \u2014 use for regular trade payments"),
                                         content, "secondary"));
    m->accountLabel = _caption(QString(), content);
    m->accountLabel->setObjectName(QStringLiteral("accountLabel"));
    column->addWidget(m->accountLabel);
    m->accountBox = new QComboBox(content);
    m->accountBox->setObjectName(QStringLiteral("accountBox"));
    column->addWidget(m->accountBox);
    m->accountNote =
        cardui::smallLabel(QStringLiteral("accountNote"),
                           QStringLiteral("Expense heads are listed; switch \"Applies to\" to money in for "
                                          "income heads"),
                           content, "secondary");
    column->addWidget(m->accountNote);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m->autoPost = new QCheckBox(QStringLiteral("Post without asking"), content);
    m->autoPost->setObjectName(QStringLiteral("autoPostSwitch"));
    // Off for a new rule, so that automatic posting has to be chosen.
    m->autoPost->setChecked(m->rule && m->rule->autoPost);
    column->addWidget(m->autoPost);
    m->autoPostNote = cardui::smallLabel(QStringLiteral("autoPostNote"), QString(), content, "secondary");
    column->addWidget(m->autoPostNote);
    m->active = new QCheckBox(QStringLiteral("Active"), content);
    m->active->setObjectName(QStringLiteral("activeSwitch"));
    // On for a new rule; an existing one shows its stored state.
    m->active->setChecked(!m->rule || m->rule->active);
    column->addWidget(m->active);
    addSaveButton(QStringLiteral("Save rule"))->setObjectName(QStringLiteral("saveRuleButton"));
    setFirstField(m->pattern);
}

// Sets every text that depends on the direction or the posting switch. "both" shares the expense
// caption with "out", and only "both" shows the note on how to reach income heads.
void BankRuleFormScreen::updateTexts()
{
    m->accountLabel->setText(m->direction == QLatin1String("in") ? QStringLiteral("Income head or other account")
                                                                 : QStringLiteral("Expense head or other account"));
    m->accountNote->setVisible(m->direction == QLatin1String("both"));
    m->autoPostNote->setText(m->autoPost->isChecked()
                                 ? QStringLiteral("Matching lines become vouchers as soon as a statement is imported. "
                                                  "Use this only for a payee you are certain of.")
                                 : QStringLiteral("Matching lines are filled in but wait for you to press Post. "
                                                  "Recommended."));
}

void BankRuleFormScreen::loadAccounts()
{
    // Makes isLoaded() false until the new lists have arrived.
    m->accountsLoaded = false;
    // The first read shows the form (or why it could not be read, with Retry); a later one, after a change of
    // direction, only says a failure and keeps what was typed.
    const bool first = !m->partiesLoaded;
    // Only "in" asks for the money-in choices; "both" and "out" make the same request.
    load(
        bankMatchChoices(m->db, m->direction == QLatin1String("in")),
        [this, first](BankMatchChoices choices) {
            m->heads = std::move(choices.heads);
            m->others = std::move(choices.others);
            if (first) {
                m->parties = std::move(choices.parties);
                // Set only on success, so a retry after a failed first read still counts as the
                // first and shows the form.
                m->partiesLoaded = true;
            }
            m->accountsLoaded = true;
            // Both boxes are rebuilt from the stored ids, so the party chosen earlier survives a
            // change of direction.
            fillParties();
            fillAccounts();
            if (first)
                ready();
            // Sent last, when the boxes are filled and isLoaded() is true.
            emit loaded();
        },
        0, first ? nullptr : cardui::failureMessage(this, FailedAction::load));
}

void BankRuleFormScreen::fillParties()
{
    m->filling = true;
    m->partyBox->clear();
    m->partyBox->addItem(QStringLiteral("\u2014 none \u2014"));
    for (const Party &p : m->parties)
        m->partyBox->addItem(p.name, QVariant::fromValue<qlonglong>(p.id));
    // A stored party that is not in the list appears as "Party" and keeps its id for saving.
    _selectStored(m->partyBox, m->partyId, QStringLiteral("Party"));
    m->filling = false;
}

// Lists the heads first, then the other accounts under a heading row that is left out when there
// are none.
void BankRuleFormScreen::fillAccounts()
{
    m->filling = true;
    m->accountBox->clear();
    m->accountBox->addItem(QStringLiteral("\u2014 none \u2014"));
    for (const Account &a : m->heads)
        m->accountBox->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    if (!m->others.empty()) {
        m->accountBox->addItem(QStringLiteral("CAPITAL, LOANS & OTHER ACCOUNTS"));
        // The default model of a QComboBox is a QStandardItemModel, which is what allows a single
        // row to be styled. The cast is checked, so with another model the heading would just stay
        // a plain row.
        auto *model = qobject_cast<QStandardItemModel *>(m->accountBox->model());
        if (model) {
            QStandardItem *item = model->item(m->accountBox->count() - 1);
            // Without flags the heading can be neither selected nor enabled.
            item->setFlags(Qt::NoItemFlags);
            QFont font = item->font();
            font.setBold(true);
            // A 10 pt font becomes 8.5 pt.
            font.setPointSizeF(font.pointSizeF() * 0.85);
            item->setFont(font);
        }
        for (const Account &a : m->others)
            m->accountBox->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    // An account no longer offered (made inactive since) is kept as it is stored.
    _selectStored(m->accountBox, m->accountId, QStringLiteral("Account no longer in the list"));
    m->filling = false;
}

void BankRuleFormScreen::_save()
{
    // Ignores a second press while a save is still running.
    if (isBusy())
        return;
    // Trimmed before the length test, so " A " counts as one character and is refused, and the
    // pattern is stored without outer spaces.
    const QString pattern = m->pattern->text().trimmed();
    if (pattern.size() < 2) {
        showMessage(this, QStringLiteral("Enter at least two characters to match on"));
        m->pattern->setFocus();
        return;
    }
    if (!m->partyId && !m->accountId) {
        showMessage(this, QStringLiteral("Choose a party or an account for this rule"));
        return;
    }
    BankRulesChanges rule;
    rule.pattern = pattern;
    rule.direction = m->direction;
    rule.partyId = m->partyId;
    // Repeats the rule that a party excludes an account, so the two are not written together.
    rule.accountHeadId = m->partyId ? std::nullopt : m->accountId;
    rule.autoPost = m->autoPost->isChecked();
    rule.active = m->active->isChecked();
    // Set before the write starts, so the check at the top already holds back another save.
    setBusy(true);
    onResult(
        upsertBankRule(m->db, rule, m->rule ? std::optional<int64_t>(m->rule->id) : std::nullopt), this,
        [this](int64_t id) {
            // Busy ends first, then listeners get the id, and finish() comes last.
            setBusy(false);
            emit saved(id);
            finish();
        },
        [this](std::exception_ptr error) { saveFailed(error); });
}

// Turns false again during each later read of the accounts, not just before the first.
bool BankRuleFormScreen::isLoaded() const { return m->partiesLoaded && m->accountsLoaded; }
std::optional<int64_t> BankRuleFormScreen::partyId() const { return m->partyId; }
std::optional<int64_t> BankRuleFormScreen::accountId() const { return m->accountId; }
QString BankRuleFormScreen::direction() const { return m->direction; }
