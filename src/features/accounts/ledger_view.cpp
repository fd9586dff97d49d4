#include "features/accounts/ledger_view.h"

#include "core/export/ledger_display_options.h"
#include "core/format/format.h"
#include "data/database/settings_queries.h"
#include "features/accounts/ledger_screen.h"
#include "features/common/error_text.h"
#include "features/common/labels.h"
#include "features/common/spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

LedgerView::LedgerView(AppDatabase &db, Setup setup, QWidget *parent)
    : QWidget(parent), m_db(db), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("ledgerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the name and the period on the left, the closing balance on the right.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ledgerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto *left = new QVBoxLayout;
    m_name = plainLabel(m_setup.nameObjectName, header, "title");
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_periodLabel = plainLabel(QStringLiteral("periodLabel"), header, "secondary");
    left->addWidget(m_name);
    left->addWidget(m_periodLabel);
    if (m_setup.showsGroup) {
        m_group = plainLabel(QStringLiteral("groupLabel"), header, "secondary");
        left->addWidget(m_group);
    }
    row->addLayout(left, 1);
    auto *rightCol = new QVBoxLayout;
    m_closing = plainLabel(QStringLiteral("closingBalance"), header);
    QFont big = m_closing->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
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
    if (m_setup.openingHint)
        m_model->setOpeningHint(*m_setup.openingHint);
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
    connect(m_list, &QListView::activated, this, &LedgerView::activated);
    connect(m_list, &QListView::clicked, this, &LedgerView::activated);
    setFocusProxy(m_list);

    // The switches reshape the rows already loaded; the ledger itself does not change with them.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_loaded)
            applyOptions();
    });
}

void LedgerView::load(const DateRange &period)
{
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_shownFirstRows = false;
    m_body->setCurrentIndex(0);
    m_periodLabel->setText(dmy(period.from) + QStringLiteral(" \u2014 ") + dmy(period.to.date().addDays(-1)));
    // The first rows come at once and are shown while the whole period is read behind them; the whole
    // ledger then takes their place without moving the list. A failure of the first rows alone says nothing:
    // the whole reading speaks for both.
    if (m_setup.firstRows)
        m_setup.firstRows(period, kFirstRows)
            .then(this,
                  [this, generation](AccountLedger ledger) {
                      if (generation == m_generation && !m_loaded)
                          show(std::move(ledger));
                  })
            .onFailed(this, [](const std::exception &) {});
    m_setup.whole(period)
        .then(this,
              [this, generation](AccountLedger ledger) {
                  ledger.complete = true;
                  if (generation == m_generation)
                      show(std::move(ledger));
              })
        .onFailed(this, [this, generation](const std::exception &error) {
            if (generation != m_generation)
                return;
            m_shownFirstRows = false;
            m_loadError->setText(errorText(FailedAction::load, error));
            m_body->setCurrentWidget(m_loadError);
        });
}

void LedgerView::show(AccountLedger ledger)
{
    if (m_setup.name)
        m_name->setText(m_setup.name(ledger));
    if (m_group)
        m_group->setText(ledger.account && ledger.account->groupName ? *ledger.account->groupName : QString());
    const bool complete = ledger.complete;
    // The first rows come with the period's closing balance from the day totals where the ledger has it (an
    // account's); otherwise the closing balance is known once the whole period has been read.
    const std::optional<double> closing =
        complete ? std::optional<double>(ledger.closingBalance) : ledger.periodClosingBalance;
    m_closing->setText(closing ? inr(std::abs(*closing)) : QStringLiteral("\u2026"));
    if (closing && m_setup.side) {
        AccountLedger atClose = ledger;
        atClose.rows.clear();
        atClose.closingBalance = *closing;
        m_side->setText(m_setup.side(atClose));
    } else {
        m_side->setText(QString());
    }
    if (ledger.rows.empty()) {
        m_empty->setText(QStringLiteral("No entries in this period.\nOpening balance ") +
                         inr(std::abs(ledger.openingBalance)) + QLatin1Char('.'));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    const bool replacingFirstRows = m_shownFirstRows;
    const int currentRow = m_list->currentIndex().row();
    const int scroll = m_list->verticalScrollBar()->value();
    m_model->setLedger(std::move(ledger), LedgerDisplayOptions::fromSettings(m_settings));
    applyOptions();
    if (replacingFirstRows) {
        if (currentRow >= 0 && currentRow < m_model->rowCount())
            m_list->setCurrentIndex(m_model->index(currentRow));
        m_list->verticalScrollBar()->setValue(scroll);
    }
    m_shownFirstRows = !complete;
    m_loaded = complete;
    if (complete)
        emit shown();
}

void LedgerView::applyOptions()
{
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(m_settings);
    if (m_group)
        m_group->setVisible(options.showGroup && !m_group->text().isEmpty());
    m_model->setOptions(options);
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}
