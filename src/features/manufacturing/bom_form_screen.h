#pragma once

#include "core/items/records.h"
#include "core/manufacturing/bom_costing.h"
#include "features/common/form_page.h"
#include "features/common/item_lines_editor.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CompanyContext;
class PageStack;

// One component or output row of the recipe and production forms.
using BomFormRow = ItemLine;

// The cost of a run as the recipe and production forms show it: the rows' typed quantities, inputs at purchase
// price, outputs weighed by sale price, and the typed labour and overhead.
RunCost costOfFormRows(const std::vector<BomFormRow> &inputs, const std::vector<BomFormRow> &outputs,
                       const QString &labourText, const QString &overheadText);

// Creates, edits and deletes one recipe: its name, whether it is active, what one run makes (outputs) and
// consumes (components), typical labour and overhead, and notes; with live estimates worked out from what is
// on the form (direct components at purchase price plus labour and overhead, split over the outputs by sale
// value).
class BomFormScreen : public FormPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // Picks an item, without those of `excludeIds`; the searchable sheet (with "add new item" when `pages` is
        // given) unless a caller gives another.
        std::function<QFuture<std::optional<Item>>(QWidget *, const std::set<int64_t> &excludeIds)> pickItem;
        // Asks before deleting; the red-button dialog unless a caller gives another.
        std::function<bool(QWidget *)> confirmDelete;
        // Where the item picker's "add new item" opens the item form; no "add new item" without it.
        PageStack *pages = nullptr;
    };

    BomFormScreen(CompanyContext &context, std::optional<int64_t> bomId, Actions actions, QWidget *parent = nullptr);
    ~BomFormScreen() override;

    bool isLoaded() const;
    const std::vector<BomFormRow> &components() const;
    const std::vector<BomFormRow> &outputs() const;

    // The card's figures, from what is on the form.
    // The run one batch of this recipe would be, as typed, costed by the one costing of runs.
    RunCost estimate() const;
    double estimatedMaterialCost() const;
    std::vector<double> estimatedOutputUnitCosts() const;

    // What the buttons do, public so that tests reach them as the buttons do.
    void addComponent(const Item &item);
    void addOutput(const Item &item);
    void save();
    void submit() override { save(); }
    // The first labour, overhead or quantity text that does not read, named with its message; empty when all read.
    QString unreadNumber() const;
    void deleteRecipe();

private:
    void buildBody();
    void buildCosts(QVBoxLayout *column);
    void loadRecipe(int64_t id);
    void refreshEstimates();

    CompanyContext &m_context;

    struct Parts;
    std::unique_ptr<Parts> m;
};
