#include "features/manufacturing/production_list_screen.h"

#include "core/format/format.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/manufacturing/manufacturing_rows.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

ProductionListScreen::ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("productionListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_create = new QPushButton(QStringLiteral("New Production"), this);
    m_create->setObjectName(QStringLiteral("newProductionButton"));
    m_create->setProperty("filled", true);
    m_create->setAutoDefault(false);
    setGlyphIcon(m_create, Glyph::add, 18, QPalette::HighlightedText);
    m_create->hide();
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_actions.newRun && m_context.currentUser().can(auth::Permission::createVoucher))
            m_actions.newRun();
    });

    m_pages = new QStackedWidget(this);
    auto *empty = plainLabel(QStringLiteral("emptyText"), m_pages, "secondary");
    empty->setText(QStringLiteral("No production runs yet. Raise one to consume raw materials and add the finished "
                                  "item to stock."));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(24, 0, 24, 0);
    m_pages->addWidget(empty);
    m_list = makeRowList(QStringLiteral("productionList"), m_pages);
    m_pages->addWidget(m_list);
    layout->addWidget(m_pages, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openRow(m_list->row(item)); });
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(key, m_list);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { openRow(m_list->currentRow()); });
    }
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        QScrollBar *scroll = m_list->verticalScrollBar();
        if (scroll->value() >= scroll->maximum() - 40 && static_cast<int>(m_rows.size()) >= m_limit) {
            m_limit += kPage;
            watchRows();
        }
    });
    // The button is shown by the screen that puts it in its title row, for a role that may create vouchers.
    m_create->setProperty("offered", bool(m_actions.newRun));
    watchRows();
}

ProductionListScreen::~ProductionListScreen()
{
    m_watch.cancel();
}

void ProductionListScreen::watchRows()
{
    m_watch.cancel();
    m_watch = watchProductionVouchers(
        m_context.database(), this, [this](const std::vector<ProductionListRow> &rows) { showRows(rows); }, {},
        m_limit);
}

QString ProductionListScreen::titleFor(const ProductionListRow &row)
{
    QString title = row.docNo + QStringLiteral(" · ") + (row.outputs.empty() ? QString() : row.outputs.front().itemName);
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
    const int scroll = m_list->verticalScrollBar()->value();
    m_rows = rows;
    m_list->clear();
    for (const ProductionListRow &row : m_rows) {
        const bool cancelled = row.status == QLatin1String("cancelled");
        QLabel *badge = makeToneBadge(Glyph::factory, cancelled ? StatusTone::cancelled : StatusTone::waiting, nullptr);
        QLabel *title = nullptr;
        QWidget *widget = makeListRow(badge, titleFor(row), subtitleFor(row), nullptr, &title);
        if (cancelled) {
            title->setProperty("role", "secondary");
            QFont struck = title->font();
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        addListRow(m_list, widget, row.id);
    }
    m_pages->setCurrentIndex(m_rows.empty() ? 0 : 1);
    m_list->verticalScrollBar()->setValue(scroll);
}

void ProductionListScreen::openRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || !m_actions.openRun)
        return;
    m_actions.openRun(m_rows[static_cast<size_t>(index)].id);
}
