#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Recipe costing: the material cost of one unit of an item rolled up through the recipes that make it and
// its components, the guard against circular recipes, and the split of one run's cost over its outputs.
// Pure and synchronous: the caller hands in the recipes and the price of every item no recipe makes.

// One component line of a recipe: what one run consumes.
struct BomComponent
{
    int64_t itemId = 0;
    double qty = 0.0;
    bool operator==(const BomComponent &) const = default;
};

// One recipe as a costing node: the item it makes (its first output), how much of it one run makes, and
// the components one run consumes, in order.
struct BomRecipe
{
    int64_t outputItemId = 0;
    double outputQty = 0.0;
    std::vector<BomComponent> components{};
    bool operator==(const BomRecipe &) const = default;
};

// Item id to the recipe that makes it; every other item is a leaf priced by the caller.
using BomRecipeMap = std::unordered_map<int64_t, BomRecipe>;
// The price of a leaf item.
using BomLeafCost = std::function<double(int64_t)>;

// A circle among recipes: `path` runs from the item where costing started down to the item met a second
// time, that item last (it also stands earlier in the list).
class BomCycleException : public std::exception
{
public:
    explicit BomCycleException(std::vector<int64_t> path);
    const std::vector<int64_t> &path() const { return m_path; }
    // "Circular bill of materials: 12 -> 7 -> 12".
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    std::vector<int64_t> m_path;
    QByteArray m_what;
};

// The ids of a path written in decimal and joined by " -> ".
QString bomPathText(const std::vector<int64_t> &path);

// Rolls unit material costs up through one recipe map. An item's cost does not depend on the way it was
// reached, so each item met on the way is costed once and remembered for the life of the resolver: an
// item shared by many branches (or by many of the items asked for) is not walked again. The costs and the
// circles reported are those of walking every branch afresh; nothing is rounded.
class BomCostResolver
{
public:
    // The map and the price function must outlive the resolver.
    BomCostResolver(const BomRecipeMap &recipes, const BomLeafCost &leafCost);

    // The material cost of one unit of the item. Throws BomCycleException when a circle lies on its way down.
    double unitCost(int64_t itemId);

private:
    double resolve(int64_t id);

    const BomRecipeMap &m_recipes;
    const BomLeafCost &m_leafCost;
    std::vector<int64_t> m_path;             // the items being costed, in the order they were entered
    std::unordered_set<int64_t> m_onPath;    // the same, for lookup
    std::unordered_map<int64_t, double> m_done;
};

// The material cost of one unit of the item: its leaf price when no recipe makes it; else the components'
// quantities times their own unit costs, added in order from 0, divided by the recipe's output quantity (0,
// without looking below, when that quantity is exactly 0). Throws BomCycleException.
double resolveUnitMaterialCost(int64_t itemId, const BomRecipeMap &recipes, const BomLeafCost &leafCost);

// Returns when putting `recipe` into the map (under its output, replacing any recipe there) keeps it free of
// circles; throws BomCycleException otherwise. The map is not changed.
void assertAcyclic(const BomRecipe &recipe, const BomRecipeMap &recipes);

// One output of a run, as the joint-cost split weighs it.
struct JointCostOutput
{
    double qty = 0.0;
    double salePrice = 0.0;
};

// The share of `totalCost` each output carries, in output order, each rounded to paise: by quantity times
// sale price, else (no positive sum of those) by quantity, else in equal parts. The paisa left over by
// rounding goes to the first, so the shares add up to the total rounded to paise. A single output carries
// the whole total; no outputs give an empty list.
std::vector<double> allocateJointCost(const std::vector<JointCostOutput> &outputs, double totalCost);

// One input of a run as costing sees it: the quantity consumed and the item's purchase price.
struct RunCostInput
{
    double qty = 0.0;
    double purchasePrice = 0.0;
};

// What one run costs: its material, its whole cost, each output's share and each output's unit cost.
struct RunCost
{
    double material = 0.0;
    double total = 0.0;
    std::vector<double> shares{};
    std::vector<double> unitCosts{};
    bool operator==(const RunCost &) const = default;
};

// The one costing of a run, used alike by the recipe form's estimate, the recipe list, the production form
// and the production store, so that none of them can disagree: material is the inputs' quantities times their
// purchase prices, added in order from 0 (the direct inputs only, at purchase price); the total is material
// plus labour plus overhead, in that order; the shares are allocateJointCost of the outputs and the total; an
// output's unit cost is r2 of its share over its quantity, 0 for a quantity of 0 or less.
RunCost costProductionRun(const std::vector<RunCostInput> &inputs, const std::vector<JointCostOutput> &outputs,
                          double labourCost, double overheadCost);
