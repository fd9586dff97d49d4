/*
 * Shows the parties with their balances as a searchable list and a button to add one. Each change
 * of the search text replaces the database watch, whose rows are kept both as records and as
 * display rows in the same order, so a clicked row number finds its party. An empty result shows a
 * note instead of the list, and a failed read empties both copies. Opening and adding are left to
 * the caller's actions.
 */
#include "features/parties/party_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/parties/party_rows.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

struct PartyListScreen::Parts
{
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle watch{};
    // Same order and length as the model's rows; the open handler indexes it with the model's row
    // number.
    std::vector<PartyListRow> rows{};
    // Means that a first answer has come, be it rows or a failure; a new search does not reset it.
    bool loaded = false;
    QLineEdit *search{};
    QStackedWidget *body{};
    QLabel *empty{};
    QListView *list{};
    PartyRowsModel *model{};
    QPushButton *add{};
};

// The base is built first, so it reads actions.close before the actions are moved into Parts.
PartyListScreen::PartyListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Parties"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("partyListScreen"));
    const SearchRow search = listSearchRow(QStringLiteral("Search party"), this);
    addHeader(search.row);
    m->search = search.search;
    m->search->setMaxLength(120);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m->body = new QStackedWidget(content);
    m->empty = listNote(QStringLiteral("emptyText"), QStringLiteral("No parties yet"), m->body);
    m->body->addWidget(m->empty);
    m->model = new PartyRowsModel(this);
    m->list = makePartyRowsView(m->model, QStringLiteral("partyList"), m->body);
    m->body->addWidget(m->list);
    layout->addWidget(m->body, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    m->add = new QPushButton(QStringLiteral("Add Party"), content);
    m->add->setObjectName(QStringLiteral("addPartyButton"));
    m->add->setProperty("filled", true);
    m->add->setAutoDefault(false);
    setGlyphIcon(m->add, Glyph::personAdd, 18, QPalette::ButtonText);
    footer->addWidget(m->add);
    layout->addLayout(footer);
    setContent(content);

    connect(m->add, &QPushButton::clicked, this, [this] {
        if (m->actions.addParty)
            m->actions.addParty();
    });
    const auto open = [this](const QModelIndex &index) {
        // The size check guards the lookup below against an index that no longer has a record, for
        // instance after a failure cleared the rows.
        if (!index.isValid() || index.row() >= int(m->rows.size()) || !m->actions.openParty)
            return;
        m->actions.openParty(m->rows[size_t(index.row())].party);
    };
    connect(m->list, &QListView::activated, this, open);
    connect(m->list, &QListView::clicked, this, open);
    connect(m->search, &QLineEdit::textChanged, this, [this] { watch(); });
    connect(m->search, &QLineEdit::returnPressed, this, [this] {
        // Enter in the search moves to the first result without opening it; with no results the
        // focus stays in the field.
        if (m->model->rowCount() > 0) {
            m->list->setCurrentIndex(m->model->index(0));
            m->list->setFocus();
        }
    });
    // Reloading uses watch() too, so it runs with the search text as it stands at that moment.
    setLoader([this] { watch(); });
    watch();
    m->search->setFocus();
}

PartyListScreen::~PartyListScreen()
{
    // The children must go before m does, because their signal handlers read it.
    deleteChildrenFirst(this);
}

// Drops the sign: -250 and 250 give the same text, and the tone set in showRows() tells them
// apart.
QString PartyListScreen::balanceText(double balance)
{
    return inr(std::abs(balance));
}

// Starts the query for the current search text and keeps its handle. Runs once at construction,
// then on each text change and reload.
void PartyListScreen::watch()
{
    // Ends the watch of the previous text before the new one starts, so a single search feeds the
    // list.
    m->watch.cancel();
    // The search is taken as typed: blanks are part of it.
    m->watch = watchPartyList(
        m->db, this, m->search->text(), [this](const std::vector<PartyListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { showFailure(error); });
}

// Takes each delivery of the watch as the complete list and replaces what was there.
void PartyListScreen::showRows(const std::vector<PartyListRow> &rows)
{
    m->rows = rows;
    std::vector<PartyRowView> views;
    views.reserve(rows.size());
    for (const PartyListRow &r : rows) {
        PartyRowView v;
        v.id = r.party.id;
        v.name = r.party.name;
        // An empty phone (not a missing one) gives an empty subtitle.
        v.subtitle = r.party.phone ? *r.party.phone : r.party.type;
        v.subtitleMuted = true;
        v.amount = balanceText(r.balance);
        // Only a balance below zero is bad; a settled party with 0 gets the good tone.
        v.tone = r.balance < 0 ? PartyRowView::Tone::bad : PartyRowView::Tone::good;
        views.push_back(std::move(v));
    }
    m->model->setRows(std::move(views));
    // The cast gives both branches one pointer type, since QLabel and QListView are different
    // classes.
    m->body->setCurrentWidget(rows.empty() ? static_cast<QWidget *>(m->empty) : m->list);
    showContent();
    m->loaded = true;
    emit shown();
}

void PartyListScreen::showFailure(std::exception_ptr error)
{
    // The records and the model are emptied together, so no row of the earlier result can be
    // opened.
    m->rows.clear();
    m->model->setRows({});
    loadFailed(error);
    m->loaded = true;
    emit shown();
}

QListView *PartyListScreen::list() const { return m->list; }
PartyRowsModel *PartyListScreen::model() const { return m->model; }
QLineEdit *PartyListScreen::searchField() const { return m->search; }
bool PartyListScreen::isLoaded() const { return m->loaded; }
