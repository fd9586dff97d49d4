/*
 * Lists the accounts and parties under two headings, narrows them as the user types, and hands the
 * chosen one to the matching action. watch() receives the ledgers, the row functions turn them
 * into PickerRows, and the model keeps them all while showing a filtered list of pointers to them.
 * Typing filters what is already in memory and starts no new read. New ledgers and new search text
 * both pass through refilter(), which also switches between the list and the "no match" note.
 */
#include "features/reports/ledger_picker_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/accounting/account_queries.h"
#include "data/database/parties/party_queries.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/painted_rows.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

namespace {

enum class PickerKind
{
    // Must stay first: an index without data reads as 0, so it counts as a heading and opens
    // nothing.
    heading,
    account,
    party
};
constexpr int kPickerKindRole = Qt::UserRole + 1;
constexpr int kPickerIdRole = Qt::UserRole + 2;
constexpr int kPickerSubtitleRole = Qt::UserRole + 3;

struct PickerRow
{
    PickerKind kind = PickerKind::heading;
    int64_t id = 0;
    QString name;
    // Made once per ledger, so a keystroke doesn't convert every name again.
    QString folded; // the name in lower case, what the search compares
    QString subtitle;
};

// Every ledger once, and the rows the search keeps: a section's heading, then its matching ledgers in name
// order. A keystroke only recomputes which rows are kept.
class PickerRowsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The shown rows point into the two vectors replaced here, so they are rebuilt before the
    // reset ends. A view that read them in between would follow pointers to rows that are gone.
    void setLedgers(std::vector<PickerRow> accounts, std::vector<PickerRow> parties)
    {
        beginResetModel();
        m_accounts = std::move(accounts);
        m_parties = std::move(parties);
        keepMatching();
        endResetModel();
    }
    // Expects text already trimmed and in lower case, as refilter() passes it. The comparison
    // minds case, so "Ram" would match nothing while "ram" finds "Ramesh".
    void setNeedle(const QString &needle)
    {
        beginResetModel();
        m_needle = needle;
        keepMatching();
        endResetModel();
    }
    // The list is flat, so a valid parent has no rows beneath it.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_shown.size()); }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const PickerRow *row = rowAt(index);
        if (!row || row->kind == PickerKind::heading)
            return Qt::NoItemFlags; // the cursor steps over headings
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const PickerRow *row = rowAt(index);
        if (!row)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row->name;
        case Qt::AccessibleTextRole:
            return row->subtitle.isEmpty() ? row->name : row->name + QStringLiteral(", ") + row->subtitle;
        case kPickerSubtitleRole:
            return row->subtitle;
        case kPickerKindRole:
            return int(row->kind);
        case kPickerIdRole:
            return QVariant::fromValue<qlonglong>(row->id);
        default:
            return {};
        }
    }

private:
    const PickerRow *rowAt(const QModelIndex &index) const
    {
        // Null for an invalid index or a row past the end, for instance one kept from before a
        // narrower search.
        return index.isValid() && index.row() < int(m_shown.size()) ? m_shown[size_t(index.row())] : nullptr;
    }
    // Rebuilds the shown rows from both sections, accounts first. If the needle matches no account
    // and two parties, the result is three rows: the parties heading and the two parties. Order
    // within a section is the order in which the ledgers were handed over; nothing is sorted here.
    void keepMatching()
    {
        m_shown.clear();
        const auto section = [this](const PickerRow &heading, const std::vector<PickerRow> &rows) {
            const size_t start = m_shown.size();
            for (const PickerRow &row : rows)
                if (m_needle.isEmpty() || row.folded.contains(m_needle)) {
                    // The size hasn't grown since the section began, so this is its first match
                    // and the heading goes in ahead of it. A section without a match therefore
                    // shows no heading.
                    if (m_shown.size() == start)
                        m_shown.push_back(&heading);
                    m_shown.push_back(&row);
                }
        };
        section(m_accountsHeading, m_accounts);
        section(m_partiesHeading, m_parties);
    }

    // Members and not temporaries, because the shown rows keep their addresses.
    const PickerRow m_accountsHeading{PickerKind::heading, 0, QStringLiteral("Accounts"), {}, {}};
    const PickerRow m_partiesHeading{PickerKind::heading, 0, QStringLiteral("Customers & Suppliers"), {}, {}};
    std::vector<PickerRow> m_accounts;
    std::vector<PickerRow> m_parties;
    QString m_needle;
    // Points into the vectors and headings above and owns nothing. Any change to the two vectors
    // must be followed by keepMatching().
    std::vector<const PickerRow *> m_shown;
};

// A heading in grey semi-bold; a ledger as its icon, the name over its subtitle in grey, and a printer at the
// right. The icons are the shared drawn glyphs, not one per row.
class PickerRowDelegate : public PaintedRowDelegate
{
public:
    using PaintedRowDelegate::PaintedRowDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Room for two lines and 14 pixels around them. With line heights of 16 and 14 a row is 44
        // high; paint() takes 4 off the top and bottom, leaving 36 for 30 of text. Headings get
        // the same height.
        return {200, QFontMetrics(option.font).height() + QFontMetrics(_small(option.font)).height() + 14};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto kind = PickerKind(index.data(kPickerKindRole).toInt());
        const QString name = index.data(Qt::DisplayRole).toString();
        const QColor grey = option.palette.color(QPalette::PlaceholderText);
        QRect r = option.rect.adjusted(12, 4, -12, -4);
        painter->save();
        // A heading gets no row background or divider, and its text sits at the bottom, close to
        // the ledgers it introduces. This early way out needs its own restore() to match the
        // save() above.
        if (kind == PickerKind::heading) {
            QFont font = option.font;
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(grey);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, name);
            painter->restore();
            return;
        }
        const RowInk ink = paintBackground(painter, option, index, Backdrop::panelAndFocus);
        const Glyph glyph = kind == PickerKind::account ? Glyph::book : Glyph::person;
        glyphIcon(glyph, option.palette.color(QPalette::Highlight), 20)
            .paint(painter, QRect(r.left(), r.center().y() - 10, 20, 20));
        glyphIcon(Glyph::printer, grey, 18).paint(painter, QRect(r.right() - 18, r.center().y() - 9, 18, 18));
        // Takes the icons' space off the text: 20 for the left icon and a gap of 16, then 18 for
        // the printer and a gap of 12. Long names are cut with dots before they reach the printer.
        r.adjust(20 + 16, 0, -(18 + 12), 0);
        const QFont small = _small(option.font);
        const QFontMetrics fm(option.font), smallFm(small);
        // Centres the two lines as one block. With heights of 16 and 14 the name starts 15 pixels
        // above the middle and the subtitle follows 16 below that.
        const int top = r.center().y() - (fm.height() + smallFm.height()) / 2;
        painter->setFont(option.font);
        painter->setPen(ink.text);
        painter->drawText(QRect(r.left(), top, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(name, Qt::ElideRight, r.width()));
        painter->setFont(small);
        painter->setPen(ink.secondary);
        painter->drawText(QRect(r.left(), top + fm.height(), r.width(), smallFm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallFm.elidedText(index.data(kPickerSubtitleRole).toString(), Qt::ElideRight, r.width()));
        paintDivider(painter, option);
        painter->restore();
    }

private:
    // Used for both measuring and painting, so the row height always fits the font that is drawn.
    static QFont _small(const QFont &base)
    {
        QFont small = base;
        small.setPointSizeF(base.pointSizeF() * 0.86);
        return small;
    }
};

std::vector<PickerRow> _pickerAccountRows(const std::vector<Account> &accounts)
{
    std::vector<PickerRow> rows;
    rows.reserve(accounts.size());
    for (const Account &a : accounts) {
        const QString group = a.groupName.value_or(QString());
        // The subtitle is the account's group, or its code when the group is missing or empty.
        rows.push_back({PickerKind::account, a.id, a.name, a.name.toLower(), group.isEmpty() ? a.code : group});
    }
    return rows;
}

std::vector<PickerRow> _pickerPartyRows(const std::vector<Party> &parties)
{
    std::vector<PickerRow> rows;
    rows.reserve(parties.size());
    for (const Party &p : parties)
        rows.push_back({PickerKind::party, p.id, p.name, p.name.toLower(), p.type});
    return rows;
}

} // namespace

struct LedgerPickerScreen::Parts
{
    AppDatabase &db;
    Actions actions;
    // Kept for as long as the screen wants updates; running watch() again puts a new handle in its
    // place.
    sql::WatchHandle watch{};
    // Turns true with the first lists and stays true, so a later failure doesn't stop the search
    // from working on the ledgers already held.
    bool loaded = false;
    QLineEdit *search{};
    QStackedWidget *body{};
    QLabel *none{};
    QListView *list{};
    PickerRowsModel *model{};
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
    m->model = new PickerRowsModel(this);
    m->list = paintedRowList(QStringLiteral("ledgerTree"), m->model, m->body);
    m->list->setItemDelegate(new PickerRowDelegate(m->list));
    m->body->addWidget(m->list);
    setContent(m->body);

    connect(m->search, &QLineEdit::textChanged, this, [this] { refilter(); });
    connect(m->list, &QListView::activated, this, [this](const QModelIndex &index) { open(index); });
    // A click opens; where the style makes a single click an activation as well, that opens it once.
    connect(m->list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!m->list->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, m->list))
            open(index);
    });
    // Return moves from the search field to the first ledger, without opening it. Row 0 is a
    // heading whenever there are rows, so the loop normally stops at row 1; with no match it ends
    // and the focus stays in the field.
    connect(m->search, &QLineEdit::returnPressed, this, [this] {
        for (int row = 0; row < m->model->rowCount(); ++row) {
            const QModelIndex index = m->model->index(row);
            if (m->model->flags(index) & Qt::ItemIsSelectable) {
                m->list->setCurrentIndex(index);
                m->list->setFocus();
                return;
            }
        }
    });

    setLoader([this] { watch(); });
    // Comes after the model, list and stack are built, since the answer is put straight into them.
    watch();
    m->search->setFocus();
}

void LedgerPickerScreen::watch()
{
    m->watch = watchLedgerChoices(
        m->db, this,
        [this](const LedgerChoices &lists) {
            // Must be set before refilter(), which does nothing until then. Text typed while the
            // lists were being read is picked up by that call.
            m->loaded = true;
            m->model->setLedgers(_pickerAccountRows(lists.accounts), _pickerPartyRows(lists.parties));
            showContent();
            refilter();
            emit shown();
        },
        [this](std::exception_ptr error) {
            loadFailed(error);
            emit shown();
        });
}

LedgerPickerScreen::~LedgerPickerScreen()
{
    // Removes the child widgets while Parts still exists, since their signal handlers reach the
    // list and model through m.
    deleteChildrenFirst(this);
}

void LedgerPickerScreen::refilter()
{
    // Before the first lists arrive the model is empty, and going on would show "No ledger matches
    // this name" for ledgers that are still being read.
    if (!m->loaded)
        return;
    m->model->setNeedle(m->search->text().trimmed().toLower());
    // Rows exist only if some ledger matched, because a heading is never shown alone, so the row
    // count is enough to choose between the list and the note.
    m->body->setCurrentWidget(m->model->rowCount() > 0 ? static_cast<QWidget *>(m->list) : m->none);
}

// The texts as listed, headings included, in the order shown.
QStringList LedgerPickerScreen::listedTexts() const
{
    QStringList texts;
    for (int row = 0; row < m->model->rowCount(); ++row)
        texts << m->model->index(row).data().toString();
    return texts;
}

// The kind decides the action, since an account and a party may carry the same id. A heading, an
// invalid index or an action that was not supplied falls through both tests and nothing opens.
void LedgerPickerScreen::open(const QModelIndex &index)
{
    const auto kind = PickerKind(index.data(kPickerKindRole).toInt());
    const int64_t id = index.data(kPickerIdRole).toLongLong();
    if (kind == PickerKind::account && m->actions.openAccountLedger)
        m->actions.openAccountLedger(id);
    else if (kind == PickerKind::party && m->actions.openPartyLedger)
        m->actions.openPartyLedger(id, index.data().toString());
}

QLineEdit *LedgerPickerScreen::searchField() const { return m->search; }
QListView *LedgerPickerScreen::list() const { return m->list; }
bool LedgerPickerScreen::isLoaded() const { return m->loaded; }
