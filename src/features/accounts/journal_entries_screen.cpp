#include "features/accounts/journal_entries_screen.h"

#include "core/format/format.h"
#include "data/database/app_database.h"
#include "data/database/journal_queries.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/two_line_row.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString _tipText = QStringLiteral(
    "Manual entries against the chart of accounts — transfers between your own accounts, corrections, "
    "depreciation, loans. Each one posts straight to the ledger, so only the owner can add or remove them.");

} // namespace

JournalEntriesScreen::JournalEntriesScreen(AppDatabase &db, auth::CurrentUser &user, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("journalEntriesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new TitleBar(QStringLiteral("Journal Entries"), this);
    if (m_actions.close) {
        titleBar->addBackButton(m_actions.close);
    }
    m_addButton = new QPushButton(QStringLiteral("Journal"), titleBar);
    m_addButton->setObjectName(QStringLiteral("addJournalButton"));
    m_addButton->setProperty("filled", true);
    m_addButton->setToolTip(QStringLiteral("Add a journal entry"));
    setGlyphIcon(m_addButton, Glyph::add, 18, QPalette::HighlightedText);
    titleBar->addTrailing(m_addButton);
    layout->addWidget(titleBar);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (allowed() && m_actions.openForm)
            m_actions.openForm(std::nullopt);
    });

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(new FirstTimeTip(m_db, QStringLiteral("journal_entries"), _tipText, Glyph::info, body));
    // Shown from the start: an empty journal is not something to wait for.
    m_empty = new QLabel(QStringLiteral("No journal entries yet"), body);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", "secondary");
    column->addWidget(m_empty, 1);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("journalList"));
    // One entry: the two-way arrows, the narration over the date.
    m_list->setItemDelegate(new TwoLineRowDelegate(Glyph::swap, 22, subtitleRole, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->hide();
    column->addWidget(m_list, 1);
    layout->addWidget(body, 1);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openRow(m_list->row(item)); });
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(key, m_list);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { openRow(m_list->currentRow()); });
    }

    connect(&m_user, &auth::CurrentUser::changed, this, &JournalEntriesScreen::applyRights);
    applyRights();
    m_watch = watchManualJournals(
        m_db, this, [this](const std::vector<JournalEntry> &entries) { showEntries(entries); },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

JournalEntriesScreen::~JournalEntriesScreen()
{
    m_watch.cancel();
}

bool JournalEntriesScreen::allowed() const
{
    return m_user.can(auth::Permission::postJournal);
}

void JournalEntriesScreen::applyRights()
{
    m_addButton->setVisible(allowed());
}

void JournalEntriesScreen::showEntries(const std::vector<JournalEntry> &entries)
{
    const int64_t current =
        m_list->currentItem() ? m_list->currentItem()->data(entryIdRole).toLongLong() : int64_t(0);
    m_list->clear();
    for (const JournalEntry &entry : entries) {
        const QString narration = entry.narration.value_or(QString());
        auto *item = new QListWidgetItem(narration.trimmed().isEmpty() ? QStringLiteral("Journal entry") : narration,
                                         m_list);
        item->setData(entryIdRole, QVariant::fromValue<qlonglong>(entry.id));
        item->setData(subtitleRole, dmy(entry.date));
        item->setToolTip(item->text());
        if (entry.id == current)
            m_list->setCurrentItem(item);
    }
    m_empty->setVisible(entries.empty());
    m_list->setVisible(!entries.empty());
}

void JournalEntriesScreen::openRow(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item || !allowed() || !m_actions.openForm)
        return;
    m_actions.openForm(item->data(entryIdRole).toLongLong());
}
