#include "features/manufacturing/production_list_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/manufacturing/manufacturing_rows.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

struct ProductionListScreen::Parts
{
    Actions actions;
    sql::WatchHandle watch;
    int limit = kPage;
    std::vector<ProductionListRow> rows;
    QPushButton *create = nullptr;
    RowList *list = nullptr;
};

ProductionListScreen::ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m(std::make_unique<Parts>())
{
    m->actions = std::move(actions);
    setObjectName(QStringLiteral("productionListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m->create = newButton(QStringLiteral("New Production"), QStringLiteral("newProductionButton"), Glyph::add, this);
    connect(m->create, &QPushButton::clicked, this, [this] {
        if (m->actions.newRun && m_context.currentUser().can(auth::Permission::createVoucher))
            m->actions.newRun();
    });

    m->list = new RowList(QStringLiteral("productionList"),
                          QStringLiteral("No production runs yet. Raise one to consume raw materials and add the "
                                         "finished item to stock."),
                          this);
    layout->addWidget(m->list, 1);
    m->list->onOpen([this](int row) { openRow(row); });
    m->list->onNearEnd([this] {
        if (static_cast<int>(m->rows.size()) >= m->limit) {
            m->limit += kPage;
            watchRows();
        }
    });
    // The button is shown by the screen that puts it in its title row, for a role that may create vouchers.
    m->create->setProperty("offered", bool(m->actions.newRun));
    watchRows();
}

ProductionListScreen::~ProductionListScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

QPushButton *ProductionListScreen::createButton() const
{
    return m->create;
}

const std::vector<ProductionListRow> &ProductionListScreen::rows() const
{
    return m->rows;
}

void ProductionListScreen::watchRows()
{
    m->watch.cancel();
    m->watch = watchProductionVouchers(
        m_context.database(), this, [this](const std::vector<ProductionListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { m->list->showFailure(error); }, m->limit);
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
    m->list->showRows([this] {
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
            m->list->addRow(widget, row.id);
        }
    });
}

void ProductionListScreen::openRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m->rows.size()) || !m->actions.openRun)
        return;
    m->actions.openRun(m->rows[static_cast<size_t>(index)].id);
}
