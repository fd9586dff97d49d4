#pragma once

#include "data/database/manufacturing/manufacturing_queries.h"
#include "features/common/tab_list.h"
#include "features/manufacturing/manufacturing_rows.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CompanyContext;

// The recipes of the company, each with its first output, how much one run makes and the estimated material
// cost of one unit rolled up through the active recipes (one reading of the recipes and prices per refresh).
// The body of the manufacturing home's "Recipes" tab: it has no title bar; its "New Recipe" button is put in
// the home's title row.
// A tap on a row opens the recipe for a role that may create vouchers, else nothing.
class BomListScreen : public TabListOf<BomListRow>
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens the recipe form: on a recipe, or empty for a new one.
        std::function<void(std::optional<int64_t> bomId)> openRecipe;
    };

    BomListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~BomListScreen() override;

    bool estimatesLoaded() const;

    // The texts of a row.
    static QString titleFor(const BomListRow &row);
    static QString subtitleFor(const BomListRow &row, std::optional<double> estimate);

private:
    void watchRows() override;
    void showRows(const std::vector<BomListRow> &rows);
    void loadEstimates();

    struct Parts;
    std::unique_ptr<Parts> m;
};
