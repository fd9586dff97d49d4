/*
 * Lets the user pick one party or ledger for a statement line, and hands the pick back as a
 * BankMatch. The constructor builds a stack of loading page, list and "nothing matches" text, then
 * starts a single query for the choices. Its answer is kept in memory, and refill() redraws the
 * list from it at each change of the search text, so typing reads nothing from the database. A
 * click, the Enter key and a newly created ledger all end in choose(), which stores the match and
 * accepts the dialog. The caller reads match() after that; a dismissed sheet leaves it empty.
 */
#include "features/bank/bank_match_sheet.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "features/common/card_parts.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

struct BankMatchSheet::Parts
{
    CompanyContext &context;
    AppDatabase &db;
    bool moneyIn;
    NewLedger newLedger;
    // Empty until the query has answered; refill() and isLoaded() both go by this, so it must not
    // be filled with a placeholder.
    std::optional<BankMatchChoices> choices{};
    std::optional<BankMatch> match{};
    QLineEdit *search{};
    QStackedWidget *body{};
    QListWidget *list{};
    QLabel *nothing{};
};

BankMatchSheet::BankMatchSheet(CompanyContext &context, bool moneyIn, NewLedger newLedger, QWidget *parent)
    : QDialog(parent), m(new Parts{.context = context, .db = context.database(), .moneyIn = moneyIn,
                                   .newLedger = std::move(newLedger)})
{
    setObjectName(QStringLiteral("bankMatchSheet"));
    setWindowTitle(QStringLiteral("Choose party or account"));
    setModal(true);
    setMinimumWidth(460);
    // Three quarters of the parent's window, but at least 360: a window 1000 high gives 750, one
    // 400 high gives 360 instead of 300. Without a parent 800 is assumed, which gives 600.
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 800;
    setFixedHeight(std::max(360, windowHeight * 3 / 4));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);
    m->search = new QLineEdit(this);
    m->search->setObjectName(QStringLiteral("matchSearchField"));
    m->search->setPlaceholderText(moneyIn ? QStringLiteral("Who paid, or which income head?")
                                          : QStringLiteral("Who was paid, or which expense head?"));
    m->search->setClearButtonEnabled(true);
    m->search->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 18),
                         QLineEdit::LeadingPosition);
    layout->addWidget(m->search);
    // Text typed before the choices are in is not lost: refill() returns early then, and the
    // query's answer calls it again, which reads the field as it stands.
    connect(m->search, &QLineEdit::textChanged, this, [this] { refill(); });

    m->body = new QStackedWidget(this);
    QWidget *loading = makeLoadingPage(m->body);
    // The first page added to a QStackedWidget becomes the current one, so this page shows until
    // refill() switches to another.
    m->body->addWidget(loading);
    m->list = new QListWidget(m->body);
    m->list->setObjectName(QStringLiteral("matchList"));
    m->list->setFrameShape(QFrame::NoFrame);
    m->body->addWidget(m->list);
    m->nothing = plainLabel(QStringLiteral("nothingMatchesText"), m->body, "secondary");
    m->nothing->setText(QStringLiteral("Nothing matches that search"));
    m->nothing->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->nothing);
    layout->addWidget(m->body, 1);
    // Section titles carry neither of the two kinds tested here, so picking one does nothing.
    // Exactly one side of the match is filled, as BankMatch asks.
    const auto pick = [this](QListWidgetItem *item) {
        if (!item)
            return;
        const int kind = item->data(kindRole).toInt();
        const int64_t id = item->data(idRole).toLongLong();
        if (kind == partyKind)
            choose(BankMatch{id, std::nullopt});
        else if (kind == accountKind)
            choose(BankMatch{std::nullopt, id});
    };
    connect(m->list, &QListWidget::itemClicked, this, pick);
    connect(m->list, &QListWidget::itemActivated, this, pick);
    // Enter in the search field takes the topmost real entry. Row 0 is a section title whenever
    // the list has rows, so the first pick is normally row 1; an empty list leaves the sheet open.
    connect(m->search, &QLineEdit::returnPressed, this, [this, pick] {
        for (int i = 0; i < m->list->count(); ++i) {
            if (m->list->item(i)->data(kindRole).toInt() != headerKind) {
                pick(m->list->item(i));
                return;
            }
        }
    });

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", "divider");
    layout->addWidget(divider);
    auto *create = cardui::button(QStringLiteral("createLedgerButton"), QStringLiteral("Create new ledger"), this,
                                  false, Glyph::add);
    create->setProperty("flat", true);
    create->setToolTip(QStringLiteral("Not in the list \u2014 add the account here"));
    layout->addWidget(create, 0, Qt::AlignLeft);
    auto *createNote = cardui::smallLabel(QStringLiteral("createLedgerNote"),
                                          QStringLiteral("Not in the list \u2014 add the account here"), this,
                                          "secondary");
    layout->addWidget(createNote);
    // The constructor's own newLedger has been moved from by now, so the test has to read the copy
    // held in m.
    create->setVisible(bool(m->newLedger));
    createNote->setVisible(bool(m->newLedger));
    connect(create, &QPushButton::clicked, this, &BankMatchSheet::createLedger);
    m->search->setFocus();

    onResult(
        bankMatchChoices(m->db, moneyIn), this,
        [this](const BankMatchChoices &choices) {
            // Stored before refill(), which draws nothing while the choices are missing; loaded()
            // comes last, when the entries can be read.
            m->choices = choices;
            refill();
            emit loaded();
        },
        [this](std::exception_ptr error) {
            showMessage(parentWidget() ? parentWidget() : this, errorText(FailedAction::load, error));
        });
}

BankMatchSheet::~BankMatchSheet()
{
    // Members are destroyed before the QWidget base deletes its children. Deleting the children
    // here keeps m alive for any slot they still set off.
    deleteChildrenFirst(this);
}

QStringList BankMatchSheet::visibleEntries() const
{
    QStringList out;
    for (int i = 0; i < m->list->count(); ++i) {
        const QListWidgetItem *item = m->list->item(i);
        // An entry's text is "name\nsubtitle", and the section keeps the part before the line
        // break: "Office Rent\nIndirect" gives "Office Rent".
        out << (item->data(kindRole).toInt() == headerKind ? QStringLiteral("# ") : QString()) +
                   item->data(Qt::DisplayRole).toString().section(QLatin1Char('\n'), 0, 0);
    }
    return out;
}

// Rebuilds the whole list for the current search. Case and outer spaces are ignored and the text
// may stand anywhere in the name, so " rent" finds "Office Rent"; an empty search keeps every
// entry. Only names are searched, not subtitles.
void BankMatchSheet::refill()
{
    if (!m->choices)
        return;
    const QString search = m->search->text().trimmed().toLower();
    const auto keeps = [&search](const QString &name) { return search.isEmpty() || name.toLower().contains(search); };
    m->list->clear();
    const QColor iconColour = palette().color(QPalette::Highlight);
    const auto header = [this](const QString &title) {
        auto *item = new QListWidgetItem(title.toUpper(), m->list);
        // With no flags the title can be neither selected nor activated, so only entries answer
        // the mouse and keyboard.
        item->setFlags(Qt::NoItemFlags);
        item->setData(kindRole, int(headerKind));
        QFont font = item->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        item->setFont(font);
    };
    const auto entry = [this](const QString &name, const QString &subtitle, const QIcon &icon, Kind kind, int64_t id) {
        auto *item = new QListWidgetItem(icon, name + QLatin1Char('\n') + subtitle, m->list);
        item->setData(kindRole, int(kind));
        item->setData(idRole, QVariant::fromValue<qlonglong>(id));
    };
    // Pointers into m->choices, which stays unchanged while this runs; they spare copying each
    // record and must not outlive the call.
    std::vector<const Party *> parties;
    for (const Party &p : m->choices->parties)
        if (keeps(p.name))
            parties.push_back(&p);
    if (!parties.empty()) {
        header(QStringLiteral("Customers & suppliers"));
        const QIcon icon = glyphIcon(Glyph::person, iconColour, 20);
        const QString subtitle = m->moneyIn ? QStringLiteral("Records a receipt against their ledger")
                                            : QStringLiteral("Records a payment against their ledger");
        for (const Party *p : parties)
            entry(p->name, subtitle, icon, partyKind, p->id);
    }
    const auto accounts = [&](const std::vector<Account> &list, const QString &title, Glyph glyph) {
        std::vector<const Account *> kept;
        for (const Account &a : list)
            if (keeps(a.name))
                kept.push_back(&a);
        // A section without hits gets no title either. The count at the end relies on this: a lone
        // title would make the list look filled.
        if (kept.empty())
            return;
        header(title);
        const QIcon icon = glyphIcon(glyph, iconColour, 20);
        for (const Account *a : kept)
            entry(a->name, a->groupName && !a->groupName->isEmpty() ? *a->groupName : a->code, icon, accountKind,
                  a->id);
    };
    accounts(m->choices->heads, m->moneyIn ? QStringLiteral("Income heads") : QStringLiteral("Expense heads"),
             Glyph::tree);
    accounts(m->choices->others, QStringLiteral("Capital, loans & other accounts"), Glyph::bank);
    // The cast gives both branches of the conditional a common type, QWidget pointer.
    m->body->setCurrentWidget(m->list->count() == 0 ? static_cast<QWidget *>(m->nothing) : m->list);
}

void BankMatchSheet::choose(const BankMatch &match)
{
    // The match must be set before accept(), because accept() emits accepted() at once and the
    // listener reads match() in its handler.
    m->match = match;
    accept();
}

void BankMatchSheet::createLedger()
{
    // The saved account becomes the answer directly; it is not looked up in the list, which was
    // loaded before the account existed.
    if (m->newLedger)
        m->newLedger(this, [this](const Account &account) { choose(BankMatch{std::nullopt, account.id}); });
}

std::optional<BankMatch> BankMatchSheet::match() const { return m->match; }
QLineEdit *BankMatchSheet::searchField() const { return m->search; }
QListWidget *BankMatchSheet::list() const { return m->list; }
bool BankMatchSheet::isLoaded() const { return m->choices.has_value(); }
