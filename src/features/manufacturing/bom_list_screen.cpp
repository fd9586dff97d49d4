#include "features/manufacturing/bom_list_screen.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/manufacturing/manufacturing_rows.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BomListScreen::BomListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("bomListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_create = newButton(QStringLiteral("New Recipe"), QStringLiteral("newRecipeButton"), Glyph::add, this);
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_actions.openRecipe && m_context.currentUser().can(auth::Permission::createVoucher))
            m_actions.openRecipe(std::nullopt);
    });

    m_list = new RowList(QStringLiteral("recipeList"),
                         QStringLiteral("No recipes yet. A recipe lists which raw materials (and how much of each) go "
                                        "into one production run of a finished item."),
                         this);
    layout->addWidget(m_list, 1);
    m_list->onOpen([this](int row) { openRow(row); });

    // The button is shown by the screen that puts it in its title row, for a role that may create vouchers.
    m_create->setProperty("offered", bool(m_actions.openRecipe));
    m_watch = watchBoms(
        m_context.database(), this, [this](const std::vector<BomListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { m_list->showFailure(error); });
}

BomListScreen::~BomListScreen()
{
    m_watch.cancel();
}

QString BomListScreen::titleFor(const BomListRow &row)
{
    if (row.outputCount >= 2)
        return row.outputItemName + QStringLiteral(" + ") + QString::number(row.outputCount - 1) +
               QStringLiteral(" more — ") + row.name;
    return row.outputItemName + QStringLiteral(" — ") + row.name;
}

QString BomListScreen::subtitleFor(const BomListRow &row, std::optional<double> estimate)
{
    QString text = QStringLiteral("Makes ") + qty(row.outputQty);
    if (estimate)
        text += QStringLiteral(" · est. cost ") + inr(*estimate) + QStringLiteral("/unit");
    if (row.outputCount >= 2)
        text += QStringLiteral(" · ") + QString::number(row.outputCount) + QStringLiteral(" outputs");
    if (!row.active)
        text += QStringLiteral(" · inactive");
    return text;
}

void BomListScreen::showRows(const std::vector<BomListRow> &rows)
{
    m_rows = rows;
    m_subtitles.clear();
    m_list->showRows([this] {
        for (const BomListRow &row : m_rows) {
            QLabel *badge =
                makeToneBadge(Glyph::factory, row.active ? StatusTone::waiting : StatusTone::cancelled, nullptr);
            QLabel *title = nullptr;
            QLabel *subtitle = nullptr;
            QWidget *widget =
                makeListRow(badge, titleFor(row), subtitleFor(row, std::nullopt), nullptr, &title, &subtitle);
            if (!row.active)
                title->setProperty("role", "secondary");
            m_subtitles.push_back(subtitle);
            m_list->addRow(widget, row.id);
        }
    });
    loadEstimates();
}

void BomListScreen::loadEstimates()
{
    const int generation = ++m_generation;
    m_estimatesLoaded = false;
    std::vector<int64_t> ids;
    for (const BomListRow &row : m_rows)
        ids.push_back(row.id);
    // One reading for every row, costed as the recipe form costs a batch; a recipe that cannot be costed,
    // or a failed reading, leaves the estimate out.
    recipeUnitCostEstimates(m_context.database(), ids).then(this, [this, generation](QFuture<RecipeEstimates> done) {
        if (generation != m_generation)
            return;
        m_estimatesLoaded = true;
        if (done.isCanceled() || done.resultCount() == 0)
            return;
        RecipeEstimates costs;
        try {
            costs = done.result();
        } catch (...) {
            return;
        }
        for (size_t i = 0; i < m_rows.size() && i < m_subtitles.size(); ++i) {
            const auto found = costs.find(m_rows[i].id);
            if (found != costs.end())
                m_subtitles[i]->setText(subtitleFor(m_rows[i], found->second));
        }
    });
}

void BomListScreen::openRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    if (!m_context.currentUser().can(auth::Permission::createVoucher) || !m_actions.openRecipe)
        return;
    m_actions.openRecipe(m_rows[static_cast<size_t>(index)].id);
}
