#include "features/manufacturing/manufacturing_home_screen.h"

#include "features/common/company_context.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

ManufacturingHomeScreen::ManufacturingHomeScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Manufacturing"), actions.close, parent, bool(actions.close)), m_context(context)
{
    setObjectName(QStringLiteral("manufacturingHomeScreen"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("manufacturingTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setObjectName(QStringLiteral("manufacturingTabBar"));
    m_tabs->tabBar()->setExpanding(true);
    m_recipes = new BomListScreen(context, std::move(actions.recipes), m_tabs);
    m_production = new ProductionListScreen(context, std::move(actions.production), m_tabs);
    m_jobWork = new JobWorkListScreen(context, std::move(actions.jobWork), m_tabs);
    m_tabs->addTab(m_recipes, QStringLiteral("Recipes"));
    m_tabs->addTab(m_production, QStringLiteral("Production"));
    m_tabs->addTab(m_jobWork, QStringLiteral("Job Work"));
    // Tabs of equal width across the screen.
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 180px; }"));
    setContent(m_tabs);
    showContent();
    for (TabList *list : lists()) {
        titleBar()->addTrailing(list->createButton());
        // A tab that cannot read its rows turns the page to why, with Retry; Retry reads every tab again and the
        // first rows read show the tabs.
        list->onRead(
            [this] {
                if (state() == State::loading)
                    showContent();
            },
            [this](std::exception_ptr error) { loadFailed(error); });
    }
    setLoader([this] {
        for (TabList *list : lists())
            list->watchRows();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { showCreateButton(); });
    connect(&m_context.currentUser(), &auth::CurrentUser::changed, this, [this] { showCreateButton(); });
    m_tabs->setCurrentIndex(0);
    showCreateButton();
}

std::array<TabList *, 3> ManufacturingHomeScreen::lists() const
{
    return {m_recipes, m_production, m_jobWork};
}

void ManufacturingHomeScreen::showCreateButton()
{
    // Each list decides whether its button may show at all; only the shown tab's button is in the row.
    const bool allowed = m_context.currentUser().can(auth::Permission::createVoucher);
    const std::array<TabList *, 3> all = lists();
    for (size_t i = 0; i < all.size(); ++i) {
        QPushButton *create = all[i]->createButton();
        create->setVisible(allowed && int(i) == m_tabs->currentIndex() && create->property("offered").toBool());
    }
}
