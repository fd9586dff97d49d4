#include "features/reports/ledger_picker_screen.h"

#include "data/database/account_queries.h"
#include "data/database/app_database.h"
#include "data/database/party_queries.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/spinner.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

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

LedgerPickerScreen::LedgerPickerScreen(AppDatabase &db, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(db), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ledgerPickerScreen"));
    const ListHead head =
        listHead(this, QStringLiteral("Ledger"), m_actions.close, QStringLiteral("Search by ledger name"));
    QVBoxLayout *layout = head.layout;
    m_search = head.search;

    m_body = new QStackedWidget(this);
    m_body->addWidget(makeLoadingPage(m_body));
    m_none = listNote(QStringLiteral("noMatchText"), QStringLiteral("No ledger matches this name"), m_body);
    m_body->addWidget(m_none);
    m_tree = new QTreeWidget(m_body);
    m_tree->setObjectName(QStringLiteral("ledgerTree"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(0);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_body->addWidget(m_tree);
    layout->addWidget(m_body, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { open(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { open(item); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            if (m_tree->topLevelItem(i)->data(0, kKindRole).toInt() != headingItem) {
                m_tree->setCurrentItem(m_tree->topLevelItem(i));
                m_tree->setFocus();
                return;
            }
    });

    m_watch = watchLedgerChoices(m_db, this, [this](const LedgerChoices &lists) {
        m_lists = lists;
        m_loaded = true;
        rebuild();
        emit shown();
    });
    m_search->setFocus();
}

void LedgerPickerScreen::rebuild()
{
    if (!m_loaded)
        return;
    const QString needle = m_search->text().trimmed().toLower();
    const auto matches = [&needle](const QString &name) { return needle.isEmpty() || name.toLower().contains(needle); };
    m_tree->clear();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const auto heading = [&](const QString &text) {
        auto *item = new QTreeWidgetItem(m_tree, {text});
        item->setData(0, kKindRole, headingItem);
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font(0);
        font.setWeight(QFont::DemiBold);
        item->setFont(0, font);
        item->setForeground(0, secondary);
    };
    const QIcon printer = glyphIcon(Glyph::printer, secondary, 18);
    const auto entry = [&](Kind kind, int64_t id, const QString &name, const QString &subtitle, Glyph glyph) {
        auto *item = new QTreeWidgetItem(m_tree, {name, subtitle, QString()});
        item->setData(0, kKindRole, kind);
        item->setData(0, kIdRole, QVariant::fromValue<qlonglong>(id));
        item->setIcon(0, glyphIcon(glyph, palette().color(QPalette::Highlight), 20));
        item->setForeground(1, secondary);
        item->setIcon(2, printer);
        item->setToolTip(0, name);
    };
    bool any = false;
    bool headed = false;
    for (const Account &a : m_lists.accounts) {
        if (!matches(a.name))
            continue;
        if (!headed) {
            heading(QStringLiteral("Accounts"));
            headed = true;
        }
        const QString group = a.groupName.value_or(QString());
        entry(accountItem, a.id, a.name, group.isEmpty() ? a.code : group, Glyph::book);
        any = true;
    }
    headed = false;
    for (const Party &p : m_lists.parties) {
        if (!matches(p.name))
            continue;
        if (!headed) {
            heading(QStringLiteral("Customers & Suppliers"));
            headed = true;
        }
        entry(partyItem, p.id, p.name, p.type, Glyph::person);
        any = true;
    }
    m_body->setCurrentWidget(any ? static_cast<QWidget *>(m_tree) : m_none);
}

QStringList LedgerPickerScreen::listedTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        texts << m_tree->topLevelItem(i)->text(0);
    return texts;
}

void LedgerPickerScreen::open(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int kind = item->data(0, kKindRole).toInt();
    const int64_t id = item->data(0, kIdRole).toLongLong();
    if (kind == accountItem && m_actions.openAccountLedger)
        m_actions.openAccountLedger(id);
    else if (kind == partyItem && m_actions.openPartyLedger)
        m_actions.openPartyLedger(id, item->text(0));
}

void LedgerPickerScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
