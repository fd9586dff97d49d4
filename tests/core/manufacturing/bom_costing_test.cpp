/*
 * Checks how material cost rolls up through nested recipes, and how a run's cost is shared among
 * its outputs. A recipe's unit cost is the sum of its components' costs times their quantities,
 * divided by the output quantity; items without a recipe take a price from a callback. The
 * resolver remembers recipe costs, so its results are compared with a plain recursive walk that
 * remembers nothing. Circles are reported by an exception carrying the path, and the tests turn
 * that into a value so costs and circles can be compared alike.
 */
#include "core/manufacturing/bom_costing.h"

#include "core/format/money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <variant>

namespace bom_costing_test {

namespace {

BomRecipe recipe(int64_t output, double outputQty, std::vector<BomComponent> components)
{
    return BomRecipe{output, outputQty, std::move(components)};
}

BomRecipeMap mapOf(std::initializer_list<BomRecipe> recipes)
{
    // Recipes are keyed by output item, so a later one for the same output replaces the earlier.
    BomRecipeMap map;
    for (const BomRecipe &r : recipes)
        map[r.outputItemId] = r;
    return map;
}

// Walks every branch afresh, remembering nothing: the reference the resolver must agree with.
double walkAfresh(int64_t id, const BomRecipeMap &recipes, const BomLeafCost &leaf, std::vector<int64_t> &path)
{
    const auto found = recipes.find(id);
    if (found == recipes.end())
        return leaf(id);
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        // The path runs from the item first asked for, not from where the circle begins: if 1 uses
        // 3, 3 uses 4 and 4 uses 3, it is 1, 3, 4, 3.
        std::vector<int64_t> cycle = path;
        cycle.push_back(id);
        throw BomCycleException(cycle);
    }
    // Returning before the components are visited avoids dividing by zero and also leaves any
    // circle below unreported.
    if (found->second.outputQty == 0.0)
        return 0.0;
    path.push_back(id);
    double sum = 0.0;
    for (const BomComponent &c : found->second.components)
        sum += c.qty * walkAfresh(c.itemId, recipes, leaf, path);
    // Taking the item off again lets a sibling branch use it without a false circle. A throw skips
    // this line, so callers must pass a fresh path for each walk.
    path.pop_back();
    return sum / found->second.outputQty;
}

// The cost, or the circle's path.
using Outcome = std::variant<double, std::vector<int64_t>>;

// Only the circle exception is turned into a value; any other exception leaves this function and
// fails the test.
template <class F> Outcome outcomeOf(F &&cost)
{
    try {
        return cost();
    } catch (const BomCycleException &e) {
        return e.path();
    }
}

// Prices grow with the id so that expected sums are easy to trace: item 1 costs 1.5 and item 2
// costs 3. Item 404 costs nothing.
const BomLeafCost kPrices = [](int64_t id) { return id == 404 ? 0.0 : static_cast<double>(id) * 1.5; };

TEST(JointCost, SplitsBySaleValueThenQuantityThenEquallyWithTheResidueOnTheFirst)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct CostCase
    {
        const char *label;
        std::vector<JointCostOutput> outputs;
        double total;
        std::vector<double> expected;
    };
    // Each output is a quantity and a sale price. Weights are their products: 3 × 40 and 2 × 10
    // split 1000 as 120 to 20, giving 857.14 and 142.86. If the weights do not add up to a
    // positive number, quantities are used, then equal shares. Three shares of 33.33 make 99.99,
    // so the first takes the missing 0.01.
    const std::vector<CostCase> cases{
        {"three equal weights", {{1, 10}, {1, 10}, {1, 10}}, 100, {33.34, 33.33, 33.33}},
        {"by sale value", {{3, 40}, {2, 10}}, 1000, {857.14, 142.86}},
        {"sale prices 0: by quantity", {{2, 0}, {1, 0}}, 100, {66.67, 33.33}},
        {"quantities 0: equal shares", {{0, 40}, {0, 10}}, 10, {5.0, 5.0}},
        {"weights summing below 0 fall to quantity though one is positive", {{1, 10}, {3, -20}}, 100, {25.0, 75.0}},
        {"a sale price that is no number falls to quantity", {{1, nan}, {1, 5}}, 10, {5.0, 5.0}},
        {"a negative total carries its residue too", {{1, 10}, {1, 10}, {1, 10}}, -100, {-33.34, -33.33, -33.33}},
        {"single output gets the whole, rounded", {{4, 25}}, 7.777, {7.78}},
        {"single output of quantity 0", {{0, 0}}, 150, {150.0}},
        {"a half-paisa total: the shares still add up to it rounded", {{1, 1}, {1, 1}}, 0.015, {0.01, 0.01}},
        {"no outputs", {}, 100, {}},
    };
    for (const CostCase &c : cases) {
        const std::vector<double> shares = allocateJointCost(c.outputs, c.total);
        ASSERT_EQ(shares.size(), c.expected.size()) << c.label;
        double sum = 0.0;
        for (size_t i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i], c.expected[i]) << c.label << " #" << i;
            sum += shares[i];
        }
        if (!shares.empty()) {
            // Both sides are rounded because adding rounded shares can leave a tiny binary error.
            // For 0.015 the shares of 0.01 add up to 0.02, which is the total once rounded.
            EXPECT_DOUBLE_EQ(r2(sum), r2(c.total)) << c.label;
        }
    }
}

TEST(UnitMaterialCost, RollsUpThroughRecipesToLeafPrices)
{
    // 10 makes 2 units from 3 × item 1 and 1 × item 20; 20 makes 4 units from 8 × item 2.
    const BomRecipeMap recipes = mapOf({recipe(10, 2, {{1, 3}, {20, 1}}), recipe(20, 4, {{2, 8}})});
    // Item 20 costs 8 × 3 / 4 = 6, so item 10 costs (4.5 + 6) / 2 = 5.25.
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(10, recipes, kPrices), (3 * 1.5 + 1 * (8 * 3.0 / 4)) / 2);
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(1, recipes, kPrices), 1.5) << "no recipe: the leaf price";
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(404, recipes, kPrices), 0.0);
    // Zero and negative quantities are used as they are.
    const BomRecipeMap odd = mapOf({recipe(30, -2, {{1, 4}, {2, 0}})});
    // Four of item 1 cost 6, and dividing by an output of -2 gives -3; the sign is kept.
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(30, odd, kPrices), -3.0);
}

TEST(UnitMaterialCost, OutputQuantityZeroCostsNothingAndHidesACircleBelow)
{
    const BomRecipeMap recipes = mapOf({recipe(1, 0, {{2, 1}}), recipe(2, 1, {{3, 1}}), recipe(3, 1, {{2, 1}})});
    // Items 2 and 3 use each other, but item 1 makes nothing, so its components are not visited.
    // Asking for item 2 directly does report the circle.
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(1, recipes, kPrices), 0.0);
    EXPECT_THROW(resolveUnitMaterialCost(2, recipes, kPrices), BomCycleException);
}

TEST(UnitMaterialCost, ACircleNamesThePathWithTheRepeatedItemLast)
{
    const BomRecipeMap recipes = mapOf({recipe(12, 1, {{7, 1}}), recipe(7, 1, {{12, 1}}), recipe(5, 1, {{1, 1}, {5, 2}})});
    try {
        resolveUnitMaterialCost(12, recipes, kPrices);
        FAIL() << "no circle reported";
    } catch (const BomCycleException &e) {
        EXPECT_EQ(e.path(), (std::vector<int64_t>{12, 7, 12}));
        EXPECT_EQ(e.toString(), "Circular bill of materials: 12 -> 7 -> 12");
        EXPECT_STREQ(e.what(), "Circular bill of materials: 12 -> 7 -> 12");
    }
    // A recipe using its own first output.
    EXPECT_EQ(std::get<std::vector<int64_t>>(outcomeOf([&] { return resolveUnitMaterialCost(5, recipes, kPrices); })),
              (std::vector<int64_t>{5, 5}));
}

TEST(UnitMaterialCost, ADiamondIsNoCircleAndItsSharedLeafIsPricedOnEachBranch)
{
    std::map<int64_t, int> priced;
    const BomLeafCost counting = [&](int64_t id) {
        ++priced[id];
        return kPrices(id);
    };
    // Items 2 and 3 both use item 4, two and three times, so item 1 costs five units at 6.
    const BomRecipeMap recipes = mapOf({recipe(1, 1, {{2, 1}, {3, 1}}), recipe(2, 1, {{4, 2}}), recipe(3, 1, {{4, 3}})});
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(1, recipes, counting), 5 * 6.0);
    // Only costs of items with a recipe are remembered; a leaf is priced again for each recipe
    // line that uses it.
    EXPECT_EQ(priced[4], 2);
}

TEST(UnitMaterialCost, StackedSharedComponentsAreWalkedOncePerItem)
{
    // Level i uses level i + 1 twice (two lines); the last level uses leaf 1000 twice. Walking every branch
    // afresh would take 2^60 steps.
    BomRecipeMap recipes;
    const int levels = 60;
    for (int i = 0; i < levels; ++i) {
        const int64_t below = i + 1 < levels ? i + 1 : 1000;
        recipes[i] = recipe(i, 1, {{below, 1}, {below, 1}});
    }
    int leafCalls = 0;
    const BomLeafCost leaf = [&](int64_t) {
        ++leafCalls;
        return 1.0;
    };
    // The cost doubles at each of the 60 levels. A power of two is exact in a double, so no
    // rounding blurs the result.
    EXPECT_DOUBLE_EQ(resolveUnitMaterialCost(0, recipes, leaf), std::ldexp(1.0, levels));
    // The two calls come from the two lines of the last recipe, which is walked just once.
    EXPECT_EQ(leafCalls, 2);
}

TEST(UnitMaterialCost, RememberingCostsGivesTheFiguresAndCirclesOfAFreshWalk)
{
    const std::vector<BomRecipeMap> graphs{
        // A branch costed to the end, then met again on the way to a circle.
        mapOf({recipe(1, 1, {{2, 1}, {3, 2}}), recipe(2, 1, {{4, 1}}), recipe(3, 1, {{2, 1}, {5, 1}}),
               recipe(5, 1, {{3, 1}})}),
        // Shared sub-recipes at several depths, fractional quantities.
        mapOf({recipe(1, 3, {{2, 0.5}, {3, 1.25}, {6, 2}}), recipe(2, 7, {{3, 2}, {6, 1}}),
               recipe(3, 0.4, {{6, 3}, {7, 1}}), recipe(6, 2, {{7, 9}, {8, 0.1}})}),
        // A circle reached only through the second component.
        mapOf({recipe(1, 1, {{2, 1}, {3, 1}}), recipe(2, 1, {{9, 1}}), recipe(3, 1, {{4, 1}}), recipe(4, 1, {{3, 1}})}),
        // A zero-output recipe inside the walk.
        mapOf({recipe(1, 1, {{2, 1}, {3, 1}}), recipe(2, 0, {{1, 1}}), recipe(3, 2, {{2, 4}, {11, 1}})}),
    };
    for (size_t g = 0; g < graphs.size(); ++g) {
        // The range also takes in ids without a recipe, which must come out at their leaf price.
        for (int64_t start = 1; start <= 11; ++start) {
            std::vector<int64_t> path;
            const Outcome fresh = outcomeOf([&] { return walkAfresh(start, graphs[g], kPrices, path); });
            const Outcome remembered =
                outcomeOf([&] { return resolveUnitMaterialCost(start, graphs[g], kPrices); });
            // The costs are compared exactly, with no tolerance, so the resolver has to add and
            // divide in the same order as the plain walk.
            EXPECT_EQ(remembered, fresh) << "graph " << g << ", item " << start;
        }
        // One resolver asked for every item in turn, circles included, agrees as well.
        BomCostResolver resolver(graphs[g], kPrices);
        // A circle met for one item must not spoil later answers from the same resolver. In the
        // first graph item 5 reports 5, 3, 5, and item 3, asked afterwards, must report its own
        // path 3, 5, 3.
        for (int64_t start = 11; start >= 1; --start) {
            std::vector<int64_t> path;
            const Outcome fresh = outcomeOf([&] { return walkAfresh(start, graphs[g], kPrices, path); });
            EXPECT_EQ(outcomeOf([&] { return resolver.unitCost(start); }), fresh) << "graph " << g << ", item " << start;
        }
    }
}

TEST(CycleGuard, ChecksTheRecipeInPlaceOfAnyRecipeForItsOutputWithoutChangingTheMap)
{
    // The stored chain runs 9 -> 1 -> 2 -> 3 and holds no circle; each check below adds or
    // replaces one recipe.
    const BomRecipeMap recipes = mapOf({recipe(1, 1, {{2, 1}}), recipe(2, 1, {{3, 1}}), recipe(9, 1, {{1, 1}})});
    const BomRecipeMap before = recipes;
    // 3 made from 1 closes 3 -> 1 -> 2 -> 3.
    EXPECT_EQ(std::get<std::vector<int64_t>>(outcomeOf([&] {
                  // The check returns nothing, so the lambda supplies a dummy cost that is reached
                  // only if no circle is found.
                  assertAcyclic(recipe(3, 1, {{1, 1}}), recipes);
                  return 0.0;
              })),
              (std::vector<int64_t>{3, 1, 2, 3}));
    // A new recipe for 2 replaces the stored one: 2 made from 9 closes 2 -> 9 -> 1 -> 2.
    EXPECT_THROW(assertAcyclic(recipe(2, 1, {{9, 1}}), recipes), BomCycleException);
    // Replacing 2's recipe by one from leaves only is fine, and so is a recipe whose output quantity is 0.
    EXPECT_NO_THROW(assertAcyclic(recipe(2, 1, {{4, 1}}), recipes));
    // This is the recipe that closed a circle above; with an output of 0 its components are not
    // followed.
    EXPECT_NO_THROW(assertAcyclic(recipe(3, 0, {{1, 1}}), recipes));
    EXPECT_EQ(recipes, before);
}

} // namespace

TEST(RunCosting, OneRuleForEstimatesAndRuns)
{
    struct Case
    {
        const char *name;
        std::vector<RunCostInput> inputs;
        std::vector<JointCostOutput> outputs;
        double labour, overhead;
        // In order: material cost, total with labour and overhead, each output's share, and each
        // output's cost per unit.
        RunCost expected;
    };
    // In the third case 120 of 130 parts of 100 is 92.31, and over 3 units that is 30.77 each. An
    // output of quantity 0 has no sale value, so its share is 0 and its unit cost is set to 0
    // instead of dividing by zero. Labour and overhead are shared out even when no material was
    // used: 150 over 4 units is 37.5.
    const std::vector<Case> cases{
        {"nothing", {}, {}, 0, 0, {0, 0, {}, {}}},
        // Flour 3 at 30, labour 10: one output of 1 carries it all.
        {"one output", {{3, 30}}, {{1, 40}}, 10, 0, {90, 100, {100}, {100}}},
        // Outputs 3 × 40 and 1 × 10: 100 splits 92.31 / 7.69 by sale value.
        {"two outputs by sale value", {{3, 30}}, {{3, 40}, {1, 10}}, 10, 0, {90, 100, {92.31, 7.69}, {30.77, 7.69}}},
        {"an output of no quantity costs 0 a unit", {{1, 9}}, {{0, 40}, {2, 10}}, 0, 1, {9, 10, {0, 10}, {0, 5}}},
        {"labour and overhead without material", {}, {{4, 0}}, 100, 50, {0, 150, {150}, {37.5}}},
        {"a third rounds to the paisa", {{1, 10}}, {{3, 5}}, 0, 0, {10, 10, {10}, {3.33}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(costProductionRun(c.inputs, c.outputs, c.labour, c.overhead), c.expected) << c.name;
}

} // namespace bom_costing_test
