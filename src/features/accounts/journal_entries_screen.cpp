/*
 * Shows the manual journals as a live list and passes adding and opening on to callbacks given by
 * the caller. The constructor builds the widgets, applies the user's rights and then starts
 * watch(), which hands complete lists to showEntries(); the rows are refilled from those lists.
 * Adding and opening both end in Actions::openForm, with no id for a new entry and the row's id
 * for an existing one, and both check allowed() at the moment of the click. The watch, the rights
 * signal and the click handlers all work on the one Parts object.
 */
#include "features/accounts/journal_entries_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "data/database/accounting/journal_queries.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/title_bar.h"
#include "features/common/two_line_row.h"
#include "services/auth/current_user.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace {

const QString _tipText = QStringLiteral(
    "Manual entries against the chart of accounts — transfers between your own accounts, corrections, "
    "depreciation, loans. Each one posts straight to the ledger, so only the owner can add or remove them.");

} // namespace

struct JournalEntriesScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    Actions actions;
    sql::WatchHandle watch{};
    QPushButton *addButton{};
    RowList *rows{};
};

// The Page base is initialised before m, so actions.close is read for it while actions is still
// whole; only then is actions moved into m. Code after that must use m->actions, as the parameter
// has been emptied.
JournalEntriesScreen::JournalEntriesScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Journal Entries"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(), .user = context.currentUser(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("journalEntriesScreen"));
    m->addButton = new QPushButton(QStringLiteral("Journal"), titleBar());
    m->addButton->setObjectName(QStringLiteral("addJournalButton"));
    m->addButton->setProperty("filled", true);
    m->addButton->setToolTip(QStringLiteral("Add a journal entry"));
    setGlyphIcon(m->addButton, Glyph::add, 18, QPalette::HighlightedText);
    titleBar()->addTrailing(m->addButton);
    connect(m->addButton, &QPushButton::clicked, this, [this] {
        if (allowed() && m->actions.openForm)
            m->actions.openForm(std::nullopt);
    });

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(new FirstTimeTip(m->db, QStringLiteral("journal_entries"), _tipText, Glyph::info, body));
    m->rows = new RowList(QStringLiteral("journalList"), QStringLiteral("No journal entries yet"), body);
    QListWidget *list = m->rows->list();
    // One entry: the two-way arrows, the narration over the date.
    list->setItemDelegate(new TwoLineRowDelegate(Glyph::swap, 22, subtitleRole, list));
    list->setUniformItemSizes(true);
    // The entries keep the framed box they have always had under the tip.
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m->rows->onOpen([this](int row) { openRow(row); });
    column->addWidget(m->rows, 1);
    setContent(body);
    // Shown from the start: an empty journal is not something to wait for.
    showContent();

    connect(&m->user, &auth::CurrentUser::changed, this, &JournalEntriesScreen::applyRights);
    applyRights();
    setLoader([this] { watch(); });
    watch();
}

// Runs from the constructor and again as the page's loader. Both callbacks use this and m, so the
// handle is kept for the destructor to cancel.
void JournalEntriesScreen::watch()
{
    m->watch = watchManualJournals(
        m->db, this,
        [this](const ManualJournalList &list) {
            showEntries(list);
            showContent();
        },
        [this](std::exception_ptr error) { loadFailed(error); });
}

// The watch is cancelled first because its callbacks write to m->rows. The children go in the
// body, while m still exists: left to the base destructors, they would outlive the state their
// handlers read.
JournalEntriesScreen::~JournalEntriesScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

bool JournalEntriesScreen::allowed() const
{
    return m->user.can(auth::Permission::postJournal);
}

void JournalEntriesScreen::applyRights()
{
    m->addButton->setVisible(allowed());
}

// Marks entries by looking their ids up in a set. With leftOutOfTotals holding 7, entry 7 gets
// kLeftOutText after its date and entry 8 shows the date alone.
void JournalEntriesScreen::showEntries(const ManualJournalList &list)
{
    const std::set<int64_t> leftOut(list.leftOutOfTotals.begin(), list.leftOutOfTotals.end());
    m->rows->showRows([&] {
        for (const JournalEntry &entry : list.entries) {
            const QString narration = entry.narration.value_or(QString());
            // Trimming only decides whether the narration counts as blank; a narration with text
            // is shown as stored, outer spaces included.
            QListWidgetItem *item =
                m->rows->addItem(narration.trimmed().isEmpty() ? QStringLiteral("Journal entry") : narration, entry.id);
            item->setData(entryIdRole, QVariant::fromValue<qlonglong>(entry.id));
            QString subtitle = dmy(entry.date);
            // The entry the opening's notice names: another program wrote it with an amount the totals cannot hold.
            if (leftOut.count(entry.id))
                subtitle += kLeftOutText;
            item->setData(subtitleRole, subtitle);
            item->setToolTip(item->text());
        }
    });
}

// A row number outside the list gives a null item and is ignored. Rights are checked here too,
// since applyRights() only hides the add button and leaves the rows clickable.
void JournalEntriesScreen::openRow(int row)
{
    QListWidgetItem *item = m->rows->list()->item(row);
    if (!item || !allowed() || !m->actions.openForm)
        return;
    m->actions.openForm(item->data(entryIdRole).toLongLong());
}

QListWidget *JournalEntriesScreen::list() const { return m->rows->list(); }
