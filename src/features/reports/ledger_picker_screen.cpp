#include "features/reports/ledger_picker_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/accounting/account_queries.h"
#include "data/database/company/app_database.h"
#include "data/database/parties/party_queries.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

enum Kind
{
    headingItem = 0,
    accountItem = 1,
    partyItem = 2
};
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

} // namespace

struct LedgerPickerScreen::Parts
{
    AppDatabase &db;
    Actions actions;
    sql::WatchHandle watch{};
    LedgerChoices lists{};
    bool loaded = false;
    QLineEdit *search{};
    QStackedWidget *body{};
    QLabel *none{};
    QTreeWidget *tree{};
};

LedgerPickerScreen::LedgerPickerScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Ledger"), actions.close, parent, static_cast<bool>(actions.close)),
      m(new Parts{.db = context.database(), .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("ledgerPickerScreen"));
    const SearchRow search = listSearchRow(QStringLiteral("Search by ledger name"), this);
    m->search = search.search;
    addHeader(search.row);

    m->body = new QStackedWidget(this);
    m->none = listNote(QStringLiteral("noMatchText"), QStringLiteral("No ledger matches this name"), m->body);
    m->body->addWidget(m->none);
    m->tree = new QTreeWidget(m->body);
    m->tree->setObjectName(QStringLiteral("ledgerTree"));
    m->tree->setColumnCount(3);
    m->tree->setHeaderHidden(true);
    m->tree->setRootIsDecorated(false);
    m->tree->setIndentation(0);
    m->tree->setFrameShape(QFrame::NoFrame);
    m->tree->setUniformRowHeights(true);
    m->tree->header()->setStretchLastSection(false);
    m->tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m->tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m->tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m->body->addWidget(m->tree);
    setContent(m->body);

    connect(m->search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m->tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { open(item); });
    connect(m->tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { open(item); });
    connect(m->search, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m->tree->topLevelItemCount(); ++i)
            if (m->tree->topLevelItem(i)->data(0, kKindRole).toInt() != headingItem) {
                m->tree->setCurrentItem(m->tree->topLevelItem(i));
                m->tree->setFocus();
                return;
            }
    });

    setLoader([this] { watch(); });
    watch();
    m->search->setFocus();
}

void LedgerPickerScreen::watch()
{
    m->watch = watchLedgerChoices(
        m->db, this,
        [this](const LedgerChoices &lists) {
            m->lists = lists;
            m->loaded = true;
            showContent();
            rebuild();
            emit shown();
        },
        [this](std::exception_ptr error) {
            loadFailed(error);
            emit shown();
        });
}

LedgerPickerScreen::~LedgerPickerScreen()
{
    deleteChildrenFirst(this);
}

void LedgerPickerScreen::rebuild()
{
    if (!m->loaded)
        return;
    const QString needle = m->search->text().trimmed().toLower();
    const auto matches = [&needle](const QString &name) { return needle.isEmpty() || name.toLower().contains(needle); };
    m->tree->clear();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const auto heading = [&](const QString &text) {
        auto *item = new QTreeWidgetItem(m->tree, {text});
        item->setData(0, kKindRole, headingItem);
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font(0);
        font.setWeight(QFont::DemiBold);
        item->setFont(0, font);
        item->setForeground(0, secondary);
    };
    const QIcon printer = glyphIcon(Glyph::printer, secondary, 18);
    const auto entry = [&](Kind kind, int64_t id, const QString &name, const QString &subtitle, Glyph glyph) {
        auto *item = new QTreeWidgetItem(m->tree, {name, subtitle, QString()});
        item->setData(0, kKindRole, kind);
        item->setData(0, kIdRole, QVariant::fromValue<qlonglong>(id));
        item->setIcon(0, glyphIcon(glyph, palette().color(QPalette::Highlight), 20));
        item->setForeground(1, secondary);
        item->setIcon(2, printer);
        item->setToolTip(0, name);
    };
    bool any = false;
    // The records of one list whose names match, under its heading when there is any.
    const auto section = [&](const QString &title, const auto &records, const auto &add) {
        bool headed = false;
        for (const auto &record : records) {
            if (!matches(record.name))
                continue;
            if (!headed) {
                heading(title);
                headed = true;
            }
            add(record);
            any = true;
        }
    };
    section(QStringLiteral("Accounts"), m->lists.accounts, [&](const Account &a) {
        const QString group = a.groupName.value_or(QString());
        entry(accountItem, a.id, a.name, group.isEmpty() ? a.code : group, Glyph::book);
    });
    section(QStringLiteral("Customers & Suppliers"), m->lists.parties,
            [&](const Party &p) { entry(partyItem, p.id, p.name, p.type, Glyph::person); });
    m->body->setCurrentWidget(any ? static_cast<QWidget *>(m->tree) : m->none);
}

QStringList LedgerPickerScreen::listedTexts() const
{
    QStringList texts;
    for (int i = 0; i < m->tree->topLevelItemCount(); ++i)
        texts << m->tree->topLevelItem(i)->text(0);
    return texts;
}

void LedgerPickerScreen::open(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int kind = item->data(0, kKindRole).toInt();
    const int64_t id = item->data(0, kIdRole).toLongLong();
    if (kind == accountItem && m->actions.openAccountLedger)
        m->actions.openAccountLedger(id);
    else if (kind == partyItem && m->actions.openPartyLedger)
        m->actions.openPartyLedger(id, item->text(0));
}

QLineEdit *LedgerPickerScreen::searchField() const { return m->search; }
QTreeWidget *LedgerPickerScreen::tree() const { return m->tree; }
bool LedgerPickerScreen::isLoaded() const { return m->loaded; }
