#include "features/parties/party_list_screen.h"

#include "core/format/format.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/parties/party_rows.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

PartyListScreen::PartyListScreen(AppDatabase &db, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("partyListScreen"));
    const ListHead head = listHead(this, QStringLiteral("Parties"), m_actions.close, QStringLiteral("Search party"));
    QVBoxLayout *layout = head.layout;
    m_search = head.search;
    m_search->setMaxLength(120);

    m_body = new QStackedWidget(this);
    m_empty = listNote(QStringLiteral("emptyText"), QStringLiteral("No parties yet"), m_body);
    m_body->addWidget(m_empty);
    m_failure = listNote(QStringLiteral("loadError"), QString(), m_body);
    m_failure->setProperty("role", "error");
    m_failure->setWordWrap(true);
    m_body->addWidget(m_failure);
    m_model = new PartyRowsModel(this);
    m_list = makePartyRowsView(m_model, QStringLiteral("partyList"), m_body);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    m_add = new QPushButton(QStringLiteral("Add Party"), this);
    m_add->setObjectName(QStringLiteral("addPartyButton"));
    m_add->setProperty("filled", true);
    m_add->setAutoDefault(false);
    setGlyphIcon(m_add, Glyph::personAdd, 18, QPalette::ButtonText);
    footer->addWidget(m_add);
    layout->addLayout(footer);

    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_actions.addParty)
            m_actions.addParty();
    });
    const auto open = [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= int(m_rows.size()) || !m_actions.openParty)
            return;
        m_actions.openParty(m_rows[size_t(index.row())].party);
    };
    connect(m_list, &QListView::activated, this, open);
    connect(m_list, &QListView::clicked, this, open);
    connect(m_search, &QLineEdit::textChanged, this, [this] { watch(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_model->rowCount() > 0) {
            m_list->setCurrentIndex(m_model->index(0));
            m_list->setFocus();
        }
    });
    watch();
    m_search->setFocus();
}

QString PartyListScreen::balanceText(double balance)
{
    return inr(std::abs(balance));
}

void PartyListScreen::watch()
{
    m_watch.cancel();
    // The search is taken as typed: blanks are part of it.
    m_watch = watchPartyList(
        m_db, this, m_search->text(), [this](const std::vector<PartyListRow> &rows) { showRows(rows); },
        [this](std::exception_ptr error) { showFailure(error); });
}

void PartyListScreen::showRows(const std::vector<PartyListRow> &rows)
{
    m_rows = rows;
    std::vector<PartyRowView> views;
    views.reserve(rows.size());
    for (const PartyListRow &r : rows) {
        PartyRowView v;
        v.id = r.party.id;
        v.name = r.party.name;
        // An empty phone (not a missing one) gives an empty subtitle.
        v.subtitle = r.party.phone ? *r.party.phone : r.party.type;
        v.subtitleMuted = true;
        v.amount = balanceText(r.balance);
        v.tone = r.balance < 0 ? PartyRowView::Tone::bad : PartyRowView::Tone::good;
        views.push_back(std::move(v));
    }
    m_model->setRows(std::move(views));
    m_body->setCurrentWidget(rows.empty() ? static_cast<QWidget *>(m_empty) : m_list);
    m_loaded = true;
    emit shown();
}

void PartyListScreen::showFailure(std::exception_ptr error)
{
    m_rows.clear();
    m_model->setRows({});
    m_failure->setText(errorText(FailedAction::load, error));
    m_body->setCurrentWidget(m_failure);
    m_loaded = true;
    emit shown();
}

void PartyListScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
