#pragma once

#include "data/database/manufacturing/manufacturing_queries.h"
#include "features/common/tab_list.h"
#include "features/manufacturing/manufacturing_rows.h"

#include <functional>
#include <vector>

class CompanyContext;

// The production runs, newest first, with their outputs; cancelled runs greyed and struck through. The body
// of the manufacturing home's "Production" tab; its "New Production" button goes in the home's title row.
class ProductionListScreen : public TabListOf<ProductionListRow>
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> newRun;
        std::function<void(int64_t voucherId)> openRun;
    };
    ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~ProductionListScreen() override;

    static QString titleFor(const ProductionListRow &row);
    static QString subtitleFor(const ProductionListRow &row);

private:
    void watchRows() override;
    void showRows(const std::vector<ProductionListRow> &rows);
};
