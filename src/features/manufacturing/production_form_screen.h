#pragma once

#include "core/manufacturing/bom_costing.h"
#include "core/parties/records.h"
#include "data/database/manufacturing/manufacturing_queries.h"
#include "features/manufacturing/bom_form_screen.h"

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CompanyContext;
class PageStack;

// Records a production run: what was made and what was used up, by hand or filled from a recipe and rescaled
// to the quantity made; labour and overhead with how they were settled (owed to a party, or paid from a
// money account); the date and notes; with the run's cost and each output's estimated unit cost as typed.
class ProductionFormScreen : public FormPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<QFuture<std::optional<Item>>(QWidget *, const std::set<int64_t> &excludeIds)> pickItem;
        std::function<QFuture<std::optional<Party>>(QWidget *)> pickParty;
        // Picks one of the active recipes (in the recipe list's order); the list sheet unless a caller gives another.
        std::function<QFuture<std::optional<BomListRow>>(QWidget *, const std::vector<BomListRow> &)> pickRecipe;
        // Asks which sizes and colours of an item a line is for; the item's grid unless a caller gives another.
        std::function<void(QWidget *, const Item &, std::function<void(const std::vector<VariantQuantity> &)>)>
            chooseVariants;
        // Where the item picker's "add new item" opens the item form; no "add new item" without it.
        PageStack *pages = nullptr;
    };

    ProductionFormScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~ProductionFormScreen() override;

    const std::vector<BomFormRow> &outputs() const;
    const std::vector<BomFormRow> &inputs() const;
    bool hasRecipe() const;
    bool moneyAccountsLoaded() const;
    bool recipesLoaded() const;
    // The run as typed, costed by the one costing of runs the store uses.
    RunCost cost() const;
    double materialCost() const;
    double runCost() const;
    std::vector<double> outputUnitCosts() const;

    // What the controls do, public so that tests reach them as the controls do.
    void addInput(const Item &item);
    void addOutput(const Item &item);
    void setParty(const Party &party);
    void chooseRecipe();
    void rescaleFromRecipe();
    void save();
    void submit() override { save(); }

private:
    void buildBody();
    void buildSettlement(QVBoxLayout *column);
    void buildCostCard(QVBoxLayout *column);
    void loadAccounts();
    void refresh();
    void applyRecipe(const BomWithLines &bom, const std::vector<Item> &items, const QString &label);

    CompanyContext &m_context;

    struct Parts;
    std::unique_ptr<Parts> m;
};
