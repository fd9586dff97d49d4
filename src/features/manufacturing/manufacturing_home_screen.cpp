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
    for (QPushButton *create : {m_recipes->createButton(), m_production->createButton(), m_jobWork->createButton()})
        titleBar()->addTrailing(create);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { showCreateButton(); });
    connect(&m_context.currentUser(), &auth::CurrentUser::changed, this, [this] { showCreateButton(); });
    m_tabs->setCurrentIndex(0);
    showCreateButton();
}

void ManufacturingHomeScreen::showCreateButton()
{
    // Each list decides whether its button may show at all; only the shown tab's button is in the row.
    const bool allowed = m_context.currentUser().can(auth::Permission::createVoucher);
    const int current = m_tabs->currentIndex();
    m_recipes->createButton()->setVisible(allowed && current == 0 &&
                                          m_recipes->createButton()->property("offered").toBool());
    m_production->createButton()->setVisible(allowed && current == 1 &&
                                             m_production->createButton()->property("offered").toBool());
    m_jobWork->createButton()->setVisible(allowed && current == 2 &&
                                          m_jobWork->createButton()->property("offered").toBool());
}
