/*
 * Lists the recipes and fills in their cost estimates in a second step. The watch started in the
 * constructor hands new rows to showRows, which builds them without an estimate and then calls
 * loadEstimates for one reading of the unit costs. When the costs arrive they are matched to rows
 * by recipe id and written into the subtitle labels kept from the build. This relies on the labels
 * being in the same order as rows().
 */
#include "features/manufacturing/bom_list_screen.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/latest_read.h"
#include "features/common/list_page.h"
#include "features/common/screen_parts.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QLabel>

struct BomListScreen::Parts
{
    Actions actions;
    // Filled by the row builder in showRows; loadEstimates pairs entry i with rows()[i].
    std::vector<QLabel *> subtitles{};
    // The estimates asked for the rows shown; asked again (the older reading dropped) when new rows come.
    LatestRead estimates{};
    // False from the start of a reading until it ends, and true afterwards even if it failed.
    bool estimatesLoaded = false;
};

// The base class is initialised before m, so openRecipe is copied out of actions before the move
// into Parts can empty it.
BomListScreen::BomListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : TabListOf(
          context,
          {QStringLiteral("New Recipe"), QStringLiteral("newRecipeButton"), QStringLiteral("recipeList"),
           QStringLiteral("No recipes yet. A recipe lists which raw materials (and how much of each) go into "
                          "one production run of a finished item.")},
          actions.openRecipe ? std::function<void()>([open = actions.openRecipe] { open(std::nullopt); })
                             : std::function<void()>(),
          [this](int64_t id) {
              // The permission is checked at each tap rather than once at construction. m does not
              // exist yet while the base constructor runs, so this may only be called later.
              if (this->context().currentUser().can(auth::Permission::createVoucher) && m->actions.openRecipe)
                  m->actions.openRecipe(id);
          },
          parent),
      m(new Parts{.actions = std::move(actions)})
{
    setObjectName(QStringLiteral("bomListScreen"));
    watchRows();
}

void BomListScreen::watchRows()
{
    rewatch([this] {
        return watchBoms(
            context().database(), this, [this](const std::vector<BomListRow> &rows) { showRows(rows); },
            [this](std::exception_ptr error) { readFailed(error); });
    });
}

BomListScreen::~BomListScreen()
{
    // Qt would otherwise delete the child widgets in the base destructor, when m is already gone.
    deleteChildrenFirst(this);
}

bool BomListScreen::estimatesLoaded() const
{
    return m->estimatesLoaded;
}

QString BomListScreen::titleFor(const BomListRow &row)
{
    // The first output is named and the rest are counted: with three outputs, "Chair" and recipe
    // "Batch A" give "Chair + 2 more — Batch A".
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
    // The old labels must go before the rebuild, or the new ones would be appended after them and
    // the pairing by index would break.
    m->subtitles.clear();
    setRows(rows, [this](const BomListRow &row) {
        QLabel *badge =
            makeToneBadge(Glyph::factory, row.active ? StatusTone::waiting : StatusTone::cancelled, nullptr);
        QLabel *title = nullptr;
        QLabel *subtitle = nullptr;
        QWidget *widget = makeListRow(badge, titleFor(row), subtitleFor(row, std::nullopt), nullptr, &title, &subtitle);
        if (!row.active)
            title->setProperty("role", "secondary");
        m->subtitles.push_back(subtitle);
        return widget;
    });
    loadEstimates();
}

void BomListScreen::loadEstimates()
{
    m->estimatesLoaded = false;
    std::vector<int64_t> ids;
    for (const BomListRow &row : rows())
        ids.push_back(row.id);
    // One reading for every row, costed as the recipe form costs a batch; a recipe that cannot be costed,
    // or a failed reading, leaves the estimate out.
    m->estimates.start(
        recipeUnitCostEstimates(context().database(), ids), this,
        [this](const RecipeEstimates &costs) {
            m->estimatesLoaded = true;
            for (size_t i = 0; i < rows().size() && i < m->subtitles.size(); ++i) {
                const auto found = costs.find(rows()[i].id);
                // A recipe without a cost keeps the subtitle it was built with.
                if (found != costs.end())
                    m->subtitles[i]->setText(subtitleFor(rows()[i], found->second));
            }
        },
        [this](std::exception_ptr) { m->estimatesLoaded = true; });
}
