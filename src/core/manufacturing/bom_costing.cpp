#include "core/manufacturing/bom_costing.h"

#include "core/format/money.h"

#include <QStringList>

BomCycleException::BomCycleException(std::vector<int64_t> path)
    : m_path(std::move(path)), m_what(toString().toUtf8())
{
}

QString BomCycleException::toString() const
{
    return QStringLiteral("Circular bill of materials: ") + bomPathText(m_path);
}

QString bomPathText(const std::vector<int64_t> &path)
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(path.size()));
    for (int64_t id : path)
        ids << QString::number(id);
    return ids.join(QStringLiteral(" -> "));
}

BomCostResolver::BomCostResolver(const BomRecipeMap &recipes, const BomLeafCost &leafCost)
    : m_recipes(recipes), m_leafCost(leafCost)
{
}

double BomCostResolver::unitCost(int64_t itemId)
{
    // A circle thrown out of an earlier call leaves its walk behind; start clean.
    m_path.clear();
    m_onPath.clear();
    return resolve(itemId);
}

double BomCostResolver::resolve(int64_t id)
{
    const auto recipe = m_recipes.find(id);
    if (recipe == m_recipes.end())
        return m_leafCost(id);
    // An item costed to the end met no circle below it, so walking it again could neither fail nor give
    // another figure.
    if (const auto done = m_done.find(id); done != m_done.end())
        return done->second;
    if (m_onPath.count(id)) {
        std::vector<int64_t> path = m_path;
        path.push_back(id);
        throw BomCycleException(std::move(path));
    }
    const BomRecipe &r = recipe->second;
    if (r.outputQty == 0.0)
        return 0.0;
    m_path.push_back(id);
    m_onPath.insert(id);
    double sum = 0.0;
    for (const BomComponent &c : r.components)
        sum += c.qty * resolve(c.itemId);
    m_path.pop_back();
    m_onPath.erase(id);
    const double cost = sum / r.outputQty;
    m_done.emplace(id, cost);
    return cost;
}

double resolveUnitMaterialCost(int64_t itemId, const BomRecipeMap &recipes, const BomLeafCost &leafCost)
{
    BomCostResolver resolver(recipes, leafCost);
    return resolver.unitCost(itemId);
}

void assertAcyclic(const BomRecipe &recipe, const BomRecipeMap &recipes)
{
    BomRecipeMap withRecipe = recipes;
    withRecipe.insert_or_assign(recipe.outputItemId, recipe);
    const BomLeafCost free = [](int64_t) { return 0.0; };
    BomCostResolver resolver(withRecipe, free);
    resolver.unitCost(recipe.outputItemId);
}

std::vector<double> allocateJointCost(const std::vector<JointCostOutput> &outputs, double totalCost)
{
    const size_t n = outputs.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {r2(totalCost)};

    std::vector<double> shares(n, 1.0 / static_cast<double>(n));
    double weights = 0.0;
    for (const JointCostOutput &o : outputs)
        weights += o.qty * o.salePrice;
    if (weights > 0) {
        for (size_t i = 0; i < n; ++i)
            shares[i] = outputs[i].qty * outputs[i].salePrice / weights;
    } else {
        // Also when the weights add up to below 0 or to no number at all.
        double quantities = 0.0;
        for (const JointCostOutput &o : outputs)
            quantities += o.qty;
        if (quantities > 0)
            for (size_t i = 0; i < n; ++i)
                shares[i] = outputs[i].qty / quantities;
    }

    std::vector<double> amounts(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        amounts[i] = r2(shares[i] * totalCost);
        sum += amounts[i];
    }
    // Taken against the total rounded to paise, so the shares always add up to it (against the unrounded total a
    // half-paisa total such as 0.015 would leave them a paisa short).
    const double residue = r2(r2(totalCost) - sum);
    if (residue != 0)
        amounts[0] = r2(amounts[0] + residue);
    return amounts;
}

RunCost costProductionRun(const std::vector<RunCostInput> &inputs, const std::vector<JointCostOutput> &outputs,
                          double labourCost, double overheadCost)
{
    RunCost cost;
    for (const RunCostInput &in : inputs)
        cost.material += in.qty * in.purchasePrice;
    cost.total = cost.material + labourCost + overheadCost;
    cost.shares = allocateJointCost(outputs, cost.total);
    cost.unitCosts.reserve(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        cost.unitCosts.push_back(outputs[i].qty > 0 ? r2(cost.shares[i] / outputs[i].qty) : 0.0);
    return cost;
}
