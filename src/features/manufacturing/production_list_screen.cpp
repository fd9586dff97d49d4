/*
 * Lists production runs from a watched database query, one row widget per run. The constructor
 * gives the base class the row count and a way to restart the watch, then starts it. Each delivery
 * of rows goes to showRows, which builds every row from the two static text functions.
 */
#include "features/manufacturing/production_list_screen.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/screen_parts.h"

#include <QLabel>

ProductionListScreen::ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : TabListOf(context,
                {QStringLiteral("New Production"), QStringLiteral("newProductionButton"),
                 QStringLiteral("productionList"),
                 QStringLiteral("No production runs yet. Raise one to consume raw materials and add the finished "
                                "item to stock.")},
                std::move(actions.newRun), std::move(actions.openRun), parent)
{
    setObjectName(QStringLiteral("productionListScreen"));
    pageBy([this] { return rows().size(); }, [this] { watchRows(); });
    watchRows();
}

ProductionListScreen::~ProductionListScreen()
{
    deleteChildrenFirst(this);
}

void ProductionListScreen::watchRows()
{
    // The limit is read inside the lambda, so each run of it queries with the limit in force at
    // that moment.
    rewatch([this] {
        return watchProductionVouchers(
            context().database(), this, [this](const std::vector<ProductionListRow> &rows) { showRows(rows); },
            [this](std::exception_ptr error) { readFailed(error); }, limit());
    });
}

QString ProductionListScreen::titleFor(const ProductionListRow &row)
{
    // With outputs A, B and C the title is the number, then "A +2"; with none the name stays
    // blank, because front() must not be called on an empty vector.
    QString title =
        row.docNo + QStringLiteral(" · ") + (row.outputs.empty() ? QString() : row.outputs.front().itemName);
    if (row.outputs.size() > 1)
        title += QStringLiteral(" +") + QString::number(row.outputs.size() - 1);
    return title;
}

QString ProductionListScreen::subtitleFor(const ProductionListRow &row)
{
    QString text;
    // Only a run with exactly one output shows quantity and unit cost; an empty list takes the
    // other branch and reads "0 outputs".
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
    setRows(rows, [](const ProductionListRow &row) {
        const bool cancelled = row.status == QLatin1String("cancelled");
        // Any status other than "cancelled" gets the waiting tone.
        QLabel *badge = makeToneBadge(Glyph::factory, cancelled ? StatusTone::cancelled : StatusTone::waiting, nullptr);
        QLabel *title = nullptr;
        QWidget *widget = makeListRow(badge, titleFor(row), subtitleFor(row), nullptr, &title);
        if (cancelled) {
            title->setProperty("role", "secondary");
            QFont struck = title->font();
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        return widget;
    });
}
