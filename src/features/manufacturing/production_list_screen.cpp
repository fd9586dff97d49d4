#include "features/manufacturing/production_list_screen.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/screen_parts.h"

#include <QLabel>

struct ProductionListScreen::Parts
{
    Actions actions;
    sql::WatchHandle watch{};
    std::vector<ProductionListRow> rows{};
};

ProductionListScreen::ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : TabList(context,
              {QStringLiteral("New Production"), QStringLiteral("newProductionButton"),
               QStringLiteral("productionList"),
               QStringLiteral("No production runs yet. Raise one to consume raw materials and add the finished item "
                              "to stock.")},
              actions.newRun, parent),
      m(new Parts{.actions = std::move(actions)})
{
    setObjectName(QStringLiteral("productionListScreen"));
    rowList()->onOpen([this](int row) { openRow(row); });
    pageBy([this] { return m->rows.size(); }, [this] { watchRows(); });
    watchRows();
}

ProductionListScreen::~ProductionListScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

const std::vector<ProductionListRow> &ProductionListScreen::rows() const
{
    return m->rows;
}

void ProductionListScreen::watchRows()
{
    m->watch.cancel();
    m->watch = watchProductionVouchers(
        context().database(), this, [this](const std::vector<ProductionListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { readFailed(error); }, limit());
}

QString ProductionListScreen::titleFor(const ProductionListRow &row)
{
    QString title =
        row.docNo + QStringLiteral(" · ") + (row.outputs.empty() ? QString() : row.outputs.front().itemName);
    if (row.outputs.size() > 1)
        title += QStringLiteral(" +") + QString::number(row.outputs.size() - 1);
    return title;
}

QString ProductionListScreen::subtitleFor(const ProductionListRow &row)
{
    QString text;
    if (row.outputs.size() == 1)
        text = qty(row.outputs.front().qty) + QStringLiteral(" @ ") + inr(row.outputs.front().unitCost) +
               QStringLiteral("/unit · ") + dmy(row.date);
    else
        text = QString::number(row.outputs.size()) + QStringLiteral(" outputs · ") + dmy(row.date);
    if (row.status == QLatin1String("cancelled"))
        text += QStringLiteral(" · CANCELLED");
    return text;
}

void ProductionListScreen::showRows(const std::vector<ProductionListRow> &rows)
{
    m->rows = rows;
    fillRows([this] {
        for (const ProductionListRow &row : m->rows) {
            const bool cancelled = row.status == QLatin1String("cancelled");
            QLabel *badge =
                makeToneBadge(Glyph::factory, cancelled ? StatusTone::cancelled : StatusTone::waiting, nullptr);
            QLabel *title = nullptr;
            QWidget *widget = makeListRow(badge, titleFor(row), subtitleFor(row), nullptr, &title);
            if (cancelled) {
                title->setProperty("role", "secondary");
                QFont struck = title->font();
                struck.setStrikeOut(true);
                title->setFont(struck);
            }
            rowList()->addRow(widget, row.id);
        }
    });
}

void ProductionListScreen::openRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m->rows.size()) || !m->actions.openRun)
        return;
    m->actions.openRun(m->rows[static_cast<size_t>(index)].id);
}
