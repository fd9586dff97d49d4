#include "features/parties/party_ledger_screen.h"

#include "features/accounts/ledger_view.h"

#include "core/format/format.h"
#include "data/database/party_queries.h"
#include "data/database/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/reports/ledger_display_settings_sheet.h"
#include "services/export/export_service.h"
#include "services/export/report_workbooks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

QString partyLedgerSide(double closing)
{
    if (closing > 0)
        return QStringLiteral("You will receive");
    if (closing < 0)
        return QStringLiteral("You will pay");
    return QStringLiteral("Nil");
}

PartyLedgerScreen::PartyLedgerScreen(AppDatabase &db, int64_t partyId, QString partyName, const QDate &today,
                                     Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_partyId(partyId), m_partyName(std::move(partyName)), m_today(today),
      m_actions(std::move(actions)), m_period(financialYearOf(today))
{
    setObjectName(QStringLiteral("partyLedgerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(m_partyName, this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    auto *fy = new QPushButton(QStringLiteral("FY"), bar);
    fy->setObjectName(QStringLiteral("fyButton"));
    fy->setToolTip(QStringLiteral("Select financial year"));
    auto *range = new QToolButton(bar);
    range->setObjectName(QStringLiteral("changePeriodButton"));
    range->setToolTip(QStringLiteral("Change period"));
    setGlyphIcon(range, Glyph::calendar, 20, QPalette::Text);
    auto *columns = new QToolButton(bar);
    columns->setObjectName(QStringLiteral("configureColumnsButton"));
    columns->setToolTip(QStringLiteral("Configure columns"));
    setGlyphIcon(columns, Glyph::tune, 20, QPalette::Text);
    m_print = new QPushButton(QStringLiteral("Print"), bar);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setToolTip(QStringLiteral("Print"));
    setGlyphIcon(m_print, Glyph::printer, 18, QPalette::ButtonText);
    m_print->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(fy), static_cast<QWidget *>(range), static_cast<QWidget *>(columns),
                       static_cast<QWidget *>(m_print)})
        bar->addTrailing(w);
    if (m_actions.exports) {
        ExportButton::Setup setup = *m_actions.exports;
        if (!setup.businessName)
            setup.businessName = [this] { return exportBusinessName(m_view->settings()); };
        auto *exportButton = new ExportButton(std::move(setup), [this] { return buildWorkbook(); },
                                              m_partyName + QStringLiteral("-Ledger"), std::nullopt,
                                              QStringLiteral("Export to Excel"), bar);
        bar->addTrailing(exportButton);
    }
    layout->addWidget(bar);
    connect(fy, &QPushButton::clicked, this, &PartyLedgerScreen::pickYear);
    connect(range, &QToolButton::clicked, this, &PartyLedgerScreen::pickRange);
    connect(columns, &QToolButton::clicked, this, [this] { showLedgerDisplaySettingsSheet(this, m_db); });
    connect(m_print, &QPushButton::clicked, this, &PartyLedgerScreen::print);

    LedgerView::Setup view;
    view.whole = [this](const DateRange &period) { return partyLedger(m_db, m_partyId, period.from, period.to); };
    view.firstRows = [this](const DateRange &period, int limit) {
        return partyLedgerFirstRows(m_db, m_partyId, period.from, period.to, limit);
    };
    view.nameObjectName = QStringLiteral("partyName");
    view.name = [name = m_partyName](const AccountLedger &) { return name; };
    view.side = [](const AccountLedger &ledger) { return partyLedgerSide(ledger.closingBalance); };
    view.openingHint = QStringLiteral("Set on this party \u2014 click to view or change");
    m_view = new LedgerView(m_db, std::move(view), this);
    layout->addWidget(m_view, 1);
    connect(m_view, &LedgerView::activated, this, &PartyLedgerScreen::activate);
    connect(m_view, &LedgerView::shown, this, [this] {
        m_print->setEnabled(true);
        emit shown();
    });
    load();
    m_view->setFocus();
}

LedgerRowsModel *PartyLedgerScreen::model() const
{
    return m_view->model();
}

QListView *PartyLedgerScreen::list() const
{
    return m_view->list();
}

bool PartyLedgerScreen::isLoaded() const
{
    return m_view->isLoaded();
}

void PartyLedgerScreen::setPeriod(const DateRange &period)
{
    m_period = period;
    load();
}

QFuture<std::shared_ptr<Workbook>> PartyLedgerScreen::buildWorkbook()
{
    // As on an account's ledger: the business name is read with the ledger, in order on the worker.
    const DateRange period = m_period;
    QFuture<std::optional<QString>> stored = readSetting(m_db, QStringLiteral("business_name"));
    const QString name = m_partyName;
    return partyLedger(m_db, m_partyId, period.from, period.to)
        .then(QtFuture::Launch::Async, [period, stored, name](const AccountLedger &ledger) mutable {
            const QString business = exportBusinessName({{QStringLiteral("business_name"), stored.result().value_or(QString())}});
            return std::make_shared<Workbook>(ledgerWorkbook(ledger, business, period.from, period.to, name));
        });
}

void PartyLedgerScreen::load()
{
    m_print->setEnabled(false);
    m_view->load(m_period);
}

void PartyLedgerScreen::activate(const QModelIndex &index)
{
    if (!index.isValid() || !index.data(LedgerRowsModel::openableRole).toBool())
        return;
    if (index.data(LedgerRowsModel::openingRole).toBool()) {
        if (m_actions.openPartyForm)
            m_actions.openPartyForm(m_partyId);
        return;
    }
    const LedgerRow *row = model()->rowAt(index.row());
    if (!row)
        return;
    if (auto target = openVoucherFor(row->voucherId, row->voucherType); target && m_actions.openVoucher)
        m_actions.openVoucher(*target);
}

void PartyLedgerScreen::pickYear()
{
    const auto year = m_actions.pickYear ? m_actions.pickYear(m_today) : pickFinancialYear(this, m_today);
    if (year)
        setPeriod(financialYearStarting(*year));
}

void PartyLedgerScreen::pickRange()
{
    const QDate first = m_period.from.date(), last = m_period.to.date().addDays(-1);
    const auto range = m_actions.pickRange ? m_actions.pickRange(first, last) : pickDateRange(this, first, last);
    if (range)
        setPeriod({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}

void PartyLedgerScreen::print()
{
    if (!isLoaded() || !m_actions.openPreview)
        return;
    m_actions.openPreview(model()->ledger(), m_partyName, m_period);
}

void PartyLedgerScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
