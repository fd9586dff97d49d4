#include "features/parties/party_ledger_screen.h"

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
            setup.businessName = [this] { return exportBusinessName(m_settings); };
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

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ledgerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto *left = new QVBoxLayout;
    auto *title = plainLabel(QStringLiteral("partyName"), header, "title");
    title->setText(m_partyName);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_periodLabel = plainLabel(QStringLiteral("periodLabel"), header, "secondary");
    left->addWidget(title);
    left->addWidget(m_periodLabel);
    row->addLayout(left, 1);
    auto *rightCol = new QVBoxLayout;
    m_closing = plainLabel(QStringLiteral("closingBalance"), header);
    QFont big = m_closing->font();
    big.setBold(true);
    big.setPointSizeF(16);
    m_closing->setFont(big);
    m_closing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_side = plainLabel(QStringLiteral("closingSide"), header, "secondary");
    m_side->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightCol->addWidget(m_closing);
    rightCol->addWidget(m_side);
    row->addLayout(rightCol);
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_body = new QStackedWidget(this);
    m_body->addWidget(makeLoadingPage(m_body));
    m_empty = plainLabel(QStringLiteral("emptyText"), m_body, "secondary");
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_loadError = plainLabel(QStringLiteral("loadErrorText"), m_body, "error");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_body->addWidget(m_loadError);
    m_model = new LedgerRowsModel(this);
    m_model->setOpeningHint(QStringLiteral("Set on this party \u2014 click to view or change"));
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("ledgerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LedgerRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    connect(m_list, &QListView::activated, this, &PartyLedgerScreen::activate);
    connect(m_list, &QListView::clicked, this, &PartyLedgerScreen::activate);

    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_loaded)
            applyOptions();
    });
    load();
    m_list->setFocus();
}

void PartyLedgerScreen::setPeriod(const DateRange &period)
{
    m_period = period;
    load();
}

QFuture<AccountLedger> PartyLedgerScreen::loadCurrent()
{
    return partyLedger(m_db, m_partyId, m_period.from, m_period.to);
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
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_print->setEnabled(false);
    m_body->setCurrentIndex(0);
    m_periodLabel->setText(dmy(m_period.from) + QStringLiteral(" \u2014 ") + dmy(m_period.to.date().addDays(-1)));
    loadCurrent()
        .then(this,
              [this, generation](AccountLedger ledger) {
                  if (generation == m_generation)
                      showLedger(std::move(ledger));
              })
        .onFailed(this, [this, generation](const std::exception &error) {
            // The reason takes the place of the rows; printing stays off.
            if (generation != m_generation)
                return;
            m_loadError->setText(errorText(FailedAction::load, error));
            m_body->setCurrentWidget(m_loadError);
        });
}

void PartyLedgerScreen::showLedger(AccountLedger ledger)
{
    m_closing->setText(inr(std::abs(ledger.closingBalance)));
    m_side->setText(partyLedgerSide(ledger.closingBalance));
    if (ledger.rows.empty()) {
        m_empty->setText(QStringLiteral("No entries in this period.\nOpening balance ") +
                         inr(std::abs(ledger.openingBalance)) + QLatin1Char('.'));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    m_model->setLedger(std::move(ledger), LedgerDisplayOptions::fromSettings(m_settings));
    applyOptions();
    m_loaded = true;
    m_print->setEnabled(true);
    emit shown();
}

void PartyLedgerScreen::applyOptions()
{
    m_model->setOptions(LedgerDisplayOptions::fromSettings(m_settings));
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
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
    const LedgerRow *row = m_model->rowAt(index.row());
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
    if (!m_loaded || !m_actions.openPreview)
        return;
    m_actions.openPreview(m_model->ledger(), m_partyName, m_period);
}

void PartyLedgerScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_actions.close) {
        m_actions.close();
        return;
    }
    QWidget::keyPressEvent(event);
}
