/*
 * Shows the companies as cards, or an invitation to create the first one when there are none, and
 * carries out the actions offered on them. The list is held in Parts: refresh reads it again from
 * the manager, rebuild makes new cards from it, and setBusy picks the page to show and the loading
 * state. Creating a company runs on a worker thread between two setBusy calls and ends by opening
 * the company. Renaming, deleting and reading the list run on the window's thread, where
 * exceptions are caught and shown as messages.
 */
#include "features/company/company_select_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "features/common/centred_column.h"
#include "features/common/clickable_card.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/company/company_manager.h"

#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A card that opens its company when clicked anywhere but on its menu button.

std::optional<QString> _askName(QWidget *parent, const QString &title, const QString &initialName,
                                const QString &acceptText)
{
    TextPromptDialog::Options options;
    options.title = title;
    options.label = QStringLiteral("Company name");
    options.initial = initialName;
    options.acceptText = acceptText;
    // The same rule as every other name: what is stored is what the check saw.
    options.check = [](const QString &typed) {
        // An empty text means there is nothing to object to. The test is on the cleaned name, so
        // input that cleaning reduces to nothing is refused.
        return cleanName(typed).isEmpty() ? QStringLiteral("Company name: required") : QString();
    };
    // No value means no name was given; the callers then return without changing anything.
    const auto typed = askText(parent, options);
    if (!typed)
        return std::nullopt;
    return cleanName(*typed);
}

} // namespace

// The screen's state. The manager and launcher are references, so both must outlive the screen.
// `companies` and `busy` are what rebuild and setBusy draw from. The widget pointers start null
// and are filled in by the constructor, so neither of those two may run before that is done.
struct CompanySelectScreen::Parts
{
    CompanyManager &manager;
    ProcessLauncher &launcher;
    QList<CompanyInfo> companies;
    OpenAction onOpen;
    bool busy = false;
    QToolButton *addButton{};
    QStackedWidget *body{};
    QWidget *emptyPage{};
    QWidget *listPage{};
    QVBoxLayout *cards{};
};

// The picker has no way back of its own: at start-up it is the window, and from a company window the page
// that holds it gives the way back.
CompanySelectScreen::CompanySelectScreen(CompanyManager &manager, ProcessLauncher &launcher,
                                         QList<CompanyInfo> companies, OpenAction onOpen, QWidget *parent)
    : Page(QStringLiteral("Companies"), {}, parent, false),
      m(new Parts{
          .manager = manager, .launcher = launcher, .companies = std::move(companies), .onOpen = std::move(onOpen)})
{
    setObjectName(QStringLiteral("companySelectScreen"));
    m->addButton = new QToolButton(titleBar());
    m->addButton->setObjectName(QStringLiteral("newCompanyButton"));
    m->addButton->setToolTip(QStringLiteral("New company"));
    setGlyphIcon(m->addButton, Glyph::add);
    m->addButton->setIconSize(QSize(24, 24));
    titleBar()->addTrailing(m->addButton);
    connect(m->addButton, &QToolButton::clicked, this, &CompanySelectScreen::createCompany);

    m->body = new QStackedWidget(this);
    // The empty page is created as a child of the stack, so the stack has to exist first.
    m->emptyPage = makeEmptyState();
    m->body->addWidget(m->emptyPage);
    const CentredColumn list = centredContent(m->body, {760, 10, QMargins(24, 20, 24, 20)});
    list.scroll->setObjectName(QStringLiteral("companyList"));
    m->cards = list.body;
    m->listPage = list.scroll;
    m->body->addWidget(m->listPage);
    setContent(m->body);

    // Comes last because it uses the add button, both pages and the card layout set up above.
    rebuild();
}

CompanySelectScreen::~CompanySelectScreen()
{
    // Members such as `m` are destroyed before the base class destructor, which is where Qt
    // deletes remaining child widgets. This call comes while `m` still exists, because handlers on
    // the children reach it through `this`.
    deleteChildrenFirst(this);
}

QWidget *CompanySelectScreen::makeEmptyState()
{
    auto *page = new QWidget(m->body);
    page->setObjectName(QStringLiteral("emptyState"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch();
    auto *column = new QWidget(page);
    column->setFixedWidth(480);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto *icon = new QLabel(column);
    icon->setPixmap(glyphIcon(Glyph::business, palette().color(QPalette::Highlight), 64).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel(QStringLiteral("Set up your first company"), column);
    heading->setProperty("role", "heading");
    heading->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("Everything you enter — invoices, parties, items, stock — belongs to one "
                                           "company. You can add more later, any time, from the account menu."),
                            column);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("role", "secondary");
    auto *create = new QPushButton(QStringLiteral("Create company"), column);
    create->setObjectName(QStringLiteral("createCompanyButton"));
    create->setProperty("filled", true);
    setGlyphIcon(create, Glyph::add, 18, QPalette::HighlightedText);
    // The same slot as the title bar's button, so both ways in share its busy check and prompt.
    connect(create, &QPushButton::clicked, this, &CompanySelectScreen::createCompany);
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(create, 0, Qt::AlignCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return page;
}

// A company that follows another names it, as in: FY 24-25 — continues "Acme". That needs the
// earlier company to be in the list; if its id is not found there, the text falls back to the
// creation date, as it does for a company with no predecessor. A missing label leaves its place
// empty.
QString CompanySelectScreen::subtitleFor(const CompanyInfo &company, const QList<CompanyInfo> &companies)
{
    if (company.previousCompanyId) {
        for (const CompanyInfo &other : companies) {
            if (other.id == *company.previousCompanyId)
                return QStringLiteral("FY ") + company.fyLabel.value_or(QString()) + QStringLiteral(" — continues \"") +
                       other.name + QLatin1Char('"');
        }
    }
    return QStringLiteral("Created ") + dmy(company.createdAt);
}

QWidget *CompanySelectScreen::makeCard(const CompanyInfo &company)
{
    // The handlers of the card and its menu each hold a copy of the company. A reference into
    // m->companies would dangle once refresh replaces the list, and old cards live on for a while
    // after that.
    auto *card = new ClickableCard([this, company] { m->onOpen(company); }, this);
    card->setProperty("card", true);
    card->setObjectName(QStringLiteral("companyCard_") + company.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(14);
    row->addWidget(initialAvatar(company.name, palette().color(QPalette::Highlight),
                                 palette().color(QPalette::HighlightedText), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(card);
    name->setObjectName(QStringLiteral("companyName"));
    // Plain text, so a name that contains something like <b> is shown as typed and not read as
    // markup.
    name->setTextFormat(Qt::PlainText);
    name->setText(company.name);
    name->setToolTip(company.name);
    // With its width ignored, a long name cannot widen the card; it is cut at the edge, and the
    // tooltip gives it in full.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = name->font();
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    auto *subtitle = new QLabel(card);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setText(subtitleFor(company, m->companies));
    subtitle->setObjectName(QStringLiteral("companySubtitle"));
    subtitle->setProperty("role", "secondary");
    texts->addWidget(name);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto *menuButton = new QToolButton(card);
    menuButton->setObjectName(QStringLiteral("companyMenu_") + company.id);
    menuButton->setToolTip(QStringLiteral("More"));
    setGlyphIcon(menuButton, Glyph::more, 24, QPalette::WindowText);
    // One click opens the menu, as the button has no action of its own; the style sheet below
    // removes the arrow Qt would add.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(menuButton);
    const QColor iconColor = palette().color(QPalette::WindowText);
    auto *openNew = menu->addAction(glyphIcon(Glyph::openInNew, iconColor), QStringLiteral("Open in new window"));
    openNew->setObjectName(QStringLiteral("openInNewWindowAction"));
    auto *rename = menu->addAction(glyphIcon(Glyph::rename, iconColor), QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("renameAction"));
    auto *remove = menu->addAction(glyphIcon(Glyph::remove, iconColor), QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("deleteAction"));
    menuButton->setMenu(menu);
    connect(openNew, &QAction::triggered, this, [this, company] { openInNewWindow(company); });
    connect(rename, &QAction::triggered, this, [this, company] { renameCompany(company); });
    connect(remove, &QAction::triggered, this, [this, company] { deleteCompany(company); });
    row->addWidget(menuButton);
    return card;
}

void CompanySelectScreen::rebuild()
{
    // Deleted later, not at once: a rename or delete gets here from a menu action that belongs to
    // one of these cards, and that action is still in the middle of its signal.
    clearLayoutItems(m->cards, WidgetDeletion::later);
    for (const CompanyInfo &company : m->companies)
        m->cards->addWidget(makeCard(company));
    // Takes up the space left over, so that a few cards stay at the top and keep their height. It
    // is cleared with the cards and has to be added again each time.
    m->cards->addStretch();
    // Passes the current state back in: the flag stays as it was, but the page is chosen again for
    // the new list.
    setBusy(m->busy);
}

void CompanySelectScreen::setBusy(bool busy)
{
    m->busy = busy;
    m->addButton->setEnabled(!busy);
    // The choice depends on the list, so a change to m->companies shows only once this has run;
    // rebuild sees to that.
    m->body->setCurrentWidget(m->companies.isEmpty() ? m->emptyPage : m->listPage);
    if (busy)
        showLoading();
    else
        showContent();
}

void CompanySelectScreen::createCompany()
{
    // setBusy disables only the title bar's button, so this check also keeps the empty page's
    // button from starting a second creation.
    if (m->busy)
        return;
    const auto typed = _askName(this, QStringLiteral("New company"), QString(), QStringLiteral("Create"));
    if (!typed)
        return;
    setBusy(true);
    // The worker gets the manager's address and a copy of the name, but not `this`, since the
    // screen may be deleted while it runs. The manager has to outlive the task.
    CompanyManager *manager = &m->manager;
    const QString name = *typed;
    // Both handlers run on the window's thread, and neither does if the screen is gone or its page
    // closed by then. Each has to clear the busy state itself.
    onResult(
        QtConcurrent::run([manager, name] { return manager->createCompany(name); }), this,
        [this](const CompanyInfo &company) {
            // Cleared before onOpen, so that after a successful opening nothing here touches the
            // screen again. An exception from onOpen ends up in the failure handler below.
            setBusy(false);
            m->onOpen(company);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            showMessage(this, errorText(FailedAction::createCompany, error));
        });
}

void CompanySelectScreen::renameCompany(const CompanyInfo &company)
{
    const auto typed = _askName(this, QStringLiteral("Rename company"), company.name, QStringLiteral("Save"));
    if (!typed)
        return;
    try {
        m->manager.renameCompany(company.id, *typed);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::renameCompany, error));
        return;
    }
    // The list is read again before the signal, so a listener that asks for companies() finds the
    // new name. `company` is used after that, so it must not refer into m->companies, which
    // refresh replaces; the menu passes its own copy. If the reading fails, refresh shows a
    // message and the signal still goes out.
    refresh();
    emit renamed(company.id, *typed);
}

void CompanySelectScreen::deleteCompany(const CompanyInfo &company)
{
    const bool confirmed = confirm(this, QStringLiteral("Delete \"%1\"?").arg(clipForMessage(company.name)),
                                   QStringLiteral("This permanently deletes every invoice, party, item and backup "
                                                  "belonging to this company. This cannot be undone."),
                                   QStringLiteral("Delete"), true);
    if (!confirmed)
        return;
    // There are three ways out: an exception shows an error, a returned text is the manager's
    // refusal and is shown as it is, and no text means the company was deleted. Only the last
    // reads the list again.
    std::optional<QString> refusal;
    try {
        refusal = m->manager.deleteCompany(company);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::deleteCompany, error));
        return;
    }
    if (refusal) {
        showMessage(this, *refusal, MessageBar::kDefaultMs);
        return;
    }
    refresh();
}

void CompanySelectScreen::openInNewWindow(const CompanyInfo &company)
{
    // A failed launch is reported and nothing else changes; in either case this window keeps its
    // list and its cards.
    if (!launchNewWindow(m->launcher, company.id)) {
        showMessage(this, QStringLiteral("Could not open a new window"));
        return;
    }
    showMessage(this, QStringLiteral("Opening \"%1\" in a new window…").arg(clipForMessage(company.name)),
                MessageBar::kDefaultMs);
}

void CompanySelectScreen::refresh()
{
    try {
        // The list is replaced only when the manager returns one. If it throws, the old companies
        // and their cards stay on show under the message.
        m->companies = m->manager.listCompanies();
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::readCompanies, error));
        return;
    }
    rebuild();
}

// A reference to the live list: the next refresh changes what it refers to, so a caller that needs
// it for longer should copy it.
const QList<CompanyInfo> &CompanySelectScreen::companies() const { return m->companies; }
bool CompanySelectScreen::isBusy() const { return m->busy; }
