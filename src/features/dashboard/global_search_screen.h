#pragma once

#include "core/platform/watch_handle.h"
#include "data/database/items/stock_queries.h"
#include "data/database/parties/party_queries.h"

#include "features/common/page.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QLineEdit;
class QListView;

// The results of a search: "Parties" then "Items", each section left out when it found nothing.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Kind
    {
        header,
        party,
        item,
    };
    static constexpr int kindRole = Qt::UserRole + 300;

    using QAbstractListModel::QAbstractListModel;
    void setResults(std::vector<Party> parties, std::vector<StockSummaryRow> items);
    const std::vector<Party> &parties() const { return m_parties; }
    const std::vector<StockSummaryRow> &items() const { return m_items; }
    Kind kindAt(int row) const;
    // The party or item of a row (by its index in its section).
    int indexAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<Party> m_parties;
    std::vector<StockSummaryRow> m_items;
};

// Finds parties and items by name as the user types: parties by the database's LIKE over their lower-cased
// names (the query bound as a value; "%" and "_" act as its wildcards), items by a plain substring of their
// name in the stock summary. Both are watched, so a change elsewhere shows at once. A party opens its
// detail, an item its form. A search that cannot be read shows "Could not load: …" with Retry.
class GlobalSearchScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Party &party)> openParty;
        std::function<void(int64_t itemId)> openItem;
        std::function<void()> close;
    };

    GlobalSearchScreen(CompanyContext &context, const QString &initialQuery, Actions actions,
                       QWidget *parent = nullptr);
    ~GlobalSearchScreen() override;

    QLineEdit *field() const;
    const QString &query() const;
    SearchResultModel *model() const;
    QListView *list() const;
    // Whether both sections have answered the current query.
    bool isSettled() const;
    void activate(int row);

signals:
    void resultsShown();

private:
    void setQuery(const QString &text);
    void watchItems();
    void showResults();

    struct Parts;
    std::unique_ptr<Parts> m;
};
