#pragma once

#include "features/common/page.h"
#include "features/manufacturing/bom_list_screen.h"
#include "features/manufacturing/jobwork_list_screen.h"
#include "features/manufacturing/production_list_screen.h"

#include <array>
#include <functional>

class CompanyContext;
class QTabWidget;

// Manufacturing: three tabs of equal width holding the recipes, the production runs and the job-work
// challans. The title row carries the create button of the tab shown ("New Recipe", "New Production",
// "New Challan"), each only for a role that may create vouchers.
class ManufacturingHomeScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        BomListScreen::Actions recipes;
        ProductionListScreen::Actions production;
        JobWorkListScreen::Actions jobWork;
    };

    ManufacturingHomeScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    BomListScreen *recipes() const { return m_recipes; }
    ProductionListScreen *production() const { return m_production; }
    JobWorkListScreen *jobWork() const { return m_jobWork; }

private:
    std::array<TabList *, 3> lists() const;
    void showCreateButton();

    CompanyContext &m_context;
    QTabWidget *m_tabs = nullptr;
    BomListScreen *m_recipes = nullptr;
    ProductionListScreen *m_production = nullptr;
    JobWorkListScreen *m_jobWork = nullptr;
};
