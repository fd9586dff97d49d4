/*
 * Runs a live search over parties and items. Each edit of the field passes through setQuery(),
 * which restarts the party watch for the new text, while one stock watch delivers rows whatever
 * the query is. Both callbacks store their rows in Parts and call showResults(), which filters the
 * stock by name and hands both lists to the model. The model flattens them into one list of rows
 * with section headers, and activate() maps a row back to its party or item.
 */
#include "features/dashboard/global_search_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/title_bar.h"
#include "features/common/report_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>

// ---- results

void SearchResultModel::setResults(std::vector<Party> parties, std::vector<StockSummaryRow> items)
{
    beginResetModel();
    m_parties = std::move(parties);
    m_items = std::move(items);
    endResetModel();
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Each section that has entries adds one header row: 2 parties and 3 items give 3 + 4 = 7
    // rows, and an empty section adds none.
    return (m_parties.empty() ? 0 : int(m_parties.size()) + 1) + (m_items.empty() ? 0 : int(m_items.size()) + 1);
}

SearchResultModel::Kind SearchResultModel::kindAt(int row) const
{
    // Rows past the party section are renumbered to start at the item header. With 2 parties, row
    // 0 is a header, rows 1 and 2 are parties, row 3 becomes 0 (header) and row 4 becomes 1
    // (item). The row must be below rowCount(), as no upper bound is checked here.
    if (!m_parties.empty()) {
        if (row == 0)
            return header;
        if (row <= int(m_parties.size()))
            return party;
        row -= int(m_parties.size()) + 1;
    }
    return row == 0 ? header : item;
}

// Uses the same renumbering as kindAt(): with 2 parties, row 4 becomes 1 and yields item 0. A
// header row yields -1, so check kindAt() before using the result as an index.
int SearchResultModel::indexAt(int row) const
{
    if (!m_parties.empty()) {
        if (row <= int(m_parties.size()))
            return row - 1;
        row -= int(m_parties.size()) + 1;
    }
    return row - 1;
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Kind kind = kindAt(index.row());
    if (role == kindRole)
        return int(kind);
    if (kind == header) {
        // Row 0 heads the items when no party was found, so the row number alone does not tell
        // which header this is.
        const bool parties = !m_parties.empty() && index.row() == 0;
        if (role == Qt::DisplayRole)
            return parties ? QStringLiteral("Parties") : QStringLiteral("Items");
        if (role == reportrows::headerRole)
            return true;
        return {};
    }
    const int i = indexAt(index.row());
    if (kind == party) {
        const Party &p = m_parties[size_t(i)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return p.name;
        case reportrows::avatarRole:
            return initial(p.name);
        case reportrows::subtitleRole:
            // A missing or empty phone number falls back to the party's type, so the second line
            // still says something.
            return p.phone && !p.phone->isEmpty() ? *p.phone : p.type;
        default:
            return {};
        }
    }
    const StockSummaryRow &r = m_items[size_t(i)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return r.name;
    case reportrows::iconRole:
        return glyphIcon(Glyph::box, currentColorScheme().primary, 24);
    case reportrows::subtitleRole:
        return QStringLiteral("Stock: ") + qty(r.stock) + QLatin1Char(' ') + r.unit;
    default:
        return {};
    }
}

// ---- screen

struct GlobalSearchScreen::Parts
{
    AppDatabase &db;
    Actions actions;
    QString query{};
    std::vector<Party> parties{};
    std::vector<StockSummaryRow> stock{};
    bool partiesReady = false;
    bool itemsReady = false;
    sql::WatchHandle partyWatch{};
    sql::WatchHandle stockWatch{};
    QLineEdit *field{};
    QStackedWidget *body{};
    QLabel *hint{};
    QListView *list{};
    SearchResultModel *model{};
};

GlobalSearchScreen::GlobalSearchScreen(CompanyContext &context, const QString &initialQuery, Actions actions,
                                       QWidget *parent)
    : Page(QString(), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("globalSearchScreen"));
    m->field = new QLineEdit(initialQuery, titleBar());
    m->field->setObjectName(QStringLiteral("searchField"));
    m->field->setPlaceholderText(QStringLiteral("Search parties and items\u2026"));
    m->field->setFrame(false);
    m->field->setClearButtonEnabled(true);
    // The field is the title: it takes the row's width and has no border of its own.
    titleBar()->titleLabel()->hide();
    titleBar()->addTrailing(m->field);
    m->field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m->field->setStyleSheet(QStringLiteral("QLineEdit#searchField { border: none; background: transparent; }"));
    QFont larger = m->field->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.2);
    m->field->setFont(larger);

    m->body = new QStackedWidget(this);
    m->hint = plainLabel(QStringLiteral("searchHint"), m->body, "secondary");
    m->hint->setText(QStringLiteral("Type a customer, supplier or item name"));
    m->hint->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->hint);
    m->model = new SearchResultModel(this);
    m->list = new QListView(m->body);
    m->list->setObjectName(QStringLiteral("searchResults"));
    m->list->setModel(m->model);
    m->list->setItemDelegate(new ReportRowDelegate(m->list));
    m->list->setFrameShape(QFrame::NoFrame);
    m->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->body->addWidget(m->list);
    setContent(m->body);
    showContent();
    connect(m->list, &QListView::activated, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(m->list, &QListView::clicked, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(m->field, &QLineEdit::textChanged, this, &GlobalSearchScreen::setQuery);
    // Return opens the first real result. Row 0 is a header whenever there are rows, so this is
    // normally row 1; with no results nothing happens.
    connect(m->field, &QLineEdit::returnPressed, this, [this] {
        for (int row = 0; row < m->model->rowCount(); ++row) {
            if (m->model->kindAt(row) != SearchResultModel::header) {
                activate(row);
                return;
            }
        }
    });

    // Retry watches both again.
    setLoader([this] {
        showContent();
        // Without the cancel, setQuery() would find the text unchanged and its watch still active,
        // and would return without asking again.
        m->partyWatch.cancel();
        watchItems();
        setQuery(m->field->text());
    });
    watchItems();
    // The field got its text before textChanged was connected, so the first query has to be
    // started by hand.
    setQuery(initialQuery);
    m->field->setFocus();
}

GlobalSearchScreen::~GlobalSearchScreen()
{
    // Done while m still exists: members are destroyed before the base class destructor deletes
    // child widgets, and the handlers connected to those children use m.
    deleteChildrenFirst(this);
}

void GlobalSearchScreen::setQuery(const QString &text)
{
    const QString query = text.trimmed();
    // Compares the trimmed text, so typing a space after "pen" does not restart a running search.
    if (query == m->query && m->partyWatch.isActive())
        return;
    m->query = query;
    m->partyWatch.cancel();
    // Parties of the previous query must not appear under the new one; until the answer arrives
    // the list holds matching items only.
    m->parties.clear();
    if (m->query.isEmpty()) {
        // No party watch is started for an empty query, so this side counts as answered at once.
        m->partiesReady = true;
        showResults();
        return;
    }
    m->partiesReady = false;
    const QString asked = m->query;
    m->partyWatch = watchPartySearch(
        m->db, this, asked,
        [this, asked](const std::vector<Party> &parties) {
            // An answer that belongs to an earlier query is dropped, since the text may have
            // changed after the watch was started.
            if (asked != m->query)
                return;
            m->parties = parties;
            m->partiesReady = true;
            showResults();
        },
        [this](std::exception_ptr error) { loadFailed(error); });
    // Items are filtered from rows already in memory, so they can appear before the parties are
    // read.
    showResults();
}

// Watches the whole stock summary, not just the matches, so a new query needs no new read of the
// items. Called once at construction and again on Retry, where the new handle replaces the old
// one.
void GlobalSearchScreen::watchItems()
{
    m->stockWatch = watchStockSummary(
        m->db, this,
        [this](const std::vector<StockSummaryRow> &rows) {
            m->stock = rows;
            m->itemsReady = true;
            showResults();
        },
        [this](std::exception_ptr error) { loadFailed(error); });
}

void GlobalSearchScreen::showResults()
{
    // Handled apart because every name contains the empty string, so the filter below would list
    // the entire stock.
    if (m->query.isEmpty()) {
        m->model->setResults({}, {});
        m->body->setCurrentWidget(m->hint);
        emit resultsShown();
        return;
    }
    std::vector<StockSummaryRow> items;
    // Both sides are lower-cased, and a match may fall anywhere in the name: "PEN" finds "Open
    // file".
    const QString needle = m->query.toLower();
    for (const StockSummaryRow &r : m->stock) {
        if (r.name.toLower().contains(needle))
            items.push_back(r);
    }
    // The parties are copied because the next stock update needs them again; the filtered items
    // are local and can be moved.
    m->model->setResults(m->parties, std::move(items));
    m->body->setCurrentWidget(m->list);
    emit resultsShown();
}

void GlobalSearchScreen::activate(int row)
{
    if (row < 0 || row >= m->model->rowCount())
        return;
    // This is -1 for a header row, which is harmless because the header case below does not use
    // it.
    const int i = m->model->indexAt(row);
    switch (m->model->kindAt(row)) {
    case SearchResultModel::party:
        // Calling an empty std::function throws, so an action that was not supplied is skipped.
        if (m->actions.openParty)
            m->actions.openParty(m->model->parties()[size_t(i)]);
        break;
    case SearchResultModel::item:
        if (m->actions.openItem)
            m->actions.openItem(m->model->items()[size_t(i)].id);
        break;
    case SearchResultModel::header:
        break;
    }
}

QLineEdit *GlobalSearchScreen::field() const { return m->field; }
const QString &GlobalSearchScreen::query() const { return m->query; }
SearchResultModel *GlobalSearchScreen::model() const { return m->model; }
QListView *GlobalSearchScreen::list() const { return m->list; }
// Only partiesReady drops again with a new query. itemsReady stays set after the first stock
// answer, because later queries filter rows already held.
bool GlobalSearchScreen::isSettled() const { return m->partiesReady && m->itemsReady; }
