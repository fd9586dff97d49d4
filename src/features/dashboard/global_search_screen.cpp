#include "features/dashboard/global_search_screen.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/title_bar.h"
#include "features/reports/report_rows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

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
    return (m_parties.empty() ? 0 : int(m_parties.size()) + 1) + (m_items.empty() ? 0 : int(m_items.size()) + 1);
}

SearchResultModel::Kind SearchResultModel::kindAt(int row) const
{
    if (!m_parties.empty()) {
        if (row == 0)
            return header;
        if (row <= int(m_parties.size()))
            return party;
        row -= int(m_parties.size()) + 1;
    }
    return row == 0 ? header : item;
}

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

GlobalSearchScreen::GlobalSearchScreen(AppDatabase &db, const QString &initialQuery, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("globalSearchScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QString(), this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    m_field = new QLineEdit(initialQuery, bar);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Search parties and items\u2026"));
    m_field->setFrame(false);
    m_field->setClearButtonEnabled(true);
    // The field is the title: it takes the row's width and has no border of its own.
    bar->titleLabel()->hide();
    bar->addTrailing(m_field);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->setStyleSheet(QStringLiteral("QLineEdit#searchField { border: none; background: transparent; }"));
    QFont larger = m_field->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.2);
    m_field->setFont(larger);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_hint = plainLabel(QStringLiteral("searchHint"), m_body, "secondary");
    m_hint->setText(QStringLiteral("Type a customer, supplier or item name"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_hint);
    m_model = new SearchResultModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ReportRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(m_field, &QLineEdit::textChanged, this, &GlobalSearchScreen::setQuery);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->kindAt(row) != SearchResultModel::header) {
                activate(row);
                return;
            }
        }
    });

    m_stockWatch = watchStockSummary(m_db, this, [this](const std::vector<StockSummaryRow> &rows) {
        m_stock = rows;
        m_itemsReady = true;
        showResults();
    });
    setQuery(initialQuery);
    m_field->setFocus();
}

void GlobalSearchScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void GlobalSearchScreen::setQuery(const QString &text)
{
    const QString query = text.trimmed();
    if (query == m_query && m_partyWatch.isActive())
        return;
    m_query = query;
    m_partyWatch.cancel();
    m_parties.clear();
    if (m_query.isEmpty()) {
        m_partiesReady = true;
        showResults();
        return;
    }
    m_partiesReady = false;
    const QString asked = m_query;
    m_partyWatch = watchPartySearch(m_db, this, asked, [this, asked](const std::vector<Party> &parties) {
        if (asked != m_query)
            return;
        m_parties = parties;
        m_partiesReady = true;
        showResults();
    });
    showResults();
}

void GlobalSearchScreen::showResults()
{
    if (m_query.isEmpty()) {
        m_model->setResults({}, {});
        m_body->setCurrentWidget(m_hint);
        emit resultsShown();
        return;
    }
    std::vector<StockSummaryRow> items;
    const QString needle = m_query.toLower();
    for (const StockSummaryRow &r : m_stock) {
        if (r.name.toLower().contains(needle))
            items.push_back(r);
    }
    m_model->setResults(m_parties, std::move(items));
    m_body->setCurrentWidget(m_list);
    emit resultsShown();
}

void GlobalSearchScreen::activate(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int i = m_model->indexAt(row);
    switch (m_model->kindAt(row)) {
    case SearchResultModel::party:
        if (m_actions.openParty)
            m_actions.openParty(m_model->parties()[size_t(i)]);
        break;
    case SearchResultModel::item:
        if (m_actions.openItem)
            m_actions.openItem(m_model->items()[size_t(i)].id);
        break;
    case SearchResultModel::header:
        break;
    }
}
