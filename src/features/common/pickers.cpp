/*
 * Lets a form ask the user for one entry from a searchable list and get the answer later as a
 * future. Items or parties are read from the database, filtered, and turned into label and
 * subtitle rows, and the sheet reports the index of the chosen row, which is mapped back to the
 * record. Inside the sheet, searching only hides rows and never removes them, so row numbers and
 * entry indexes stay equal throughout. The sheet deletes itself on closing, and a shared promise
 * tied to its signal connection makes sure that the future ends even without a choice.
 */
#include "features/common/pickers.h"

#include "core/platform/future_steps.h"
#include "data/database/parties/picker_queries.h"
#include "features/common/dialogs.h"
#include "features/common/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kSubtitleRole = Qt::UserRole + 1;
// Holds the entry's position in m_entries, which is what the sheet reports as the choice.
constexpr int kEntryRole = Qt::UserRole + 2;

// A row: the label, and the subtitle under it in the secondary colour.
class _PickerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics fm(option.font);
        // The 18 covers the margins of 8 above and below plus the gap between the lines. A font 16
        // pixels high gives rows of 50. The height ignores the index, as the list's uniform item
        // sizes require.
        return QSize(option.rect.width(), 2 * fm.height() + 18);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The style then draws only the background, selection and focus. With the text left in,
        // the label would appear a second time beneath the two lines painted below.
        base.text.clear();
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, view);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        const QRect area = option.rect.adjusted(16, 8, -16, -8);
        const QFontMetrics fm(option.font);
        // The view uses one painter for its rows, so the font and pen set here must be restored
        // before the next row is drawn.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect top(area.left(), area.top(), area.width(), fm.height());
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.9);
        const QFontMetrics smallFm(small);
        painter->setFont(small);
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        // Placed from the bottom of the first line, so the two lines keep their distance when the
        // font size changes.
        const QRect bottom(area.left(), top.bottom() + 2, area.width(), smallFm.height());
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                          smallFm.elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, area.width()));
        painter->restore();
    }
};

// Finishes the sheet's future once: with the chosen index, or with -1 when it goes away without one.
class _PickPromise
{
public:
    // Marks the future as running before it is handed out, since results are reported only on a
    // started promise.
    _PickPromise() { m_promise.start(); }
    // Runs when the last holder lets go. After a normal choice the flag makes this call do
    // nothing; otherwise it delivers -1, so that whoever waits gets an answer.
    ~_PickPromise() { finish(-1); }
    _PickPromise(const _PickPromise &) = delete;
    _PickPromise &operator=(const _PickPromise &) = delete;

    QFuture<int> future() { return m_promise.future(); }
    void finish(int index)
    {
        if (m_done)
            return;
        // Set before the result goes out, because finishing can run attached continuations at
        // once, and a call made from one of them must find the promise already done.
        m_done = true;
        m_promise.addResult(index);
        m_promise.finish();
    }

private:
    QPromise<int> m_promise;
    bool m_done = false;
};

} // namespace

PickerSheet::PickerSheet(const QString &title, std::vector<PickerEntry> entries, const QString &emptyText,
                         QWidget *parent)
    : QDialog(parent), m_entries(std::move(entries)), m_search(new QLineEdit(this)), m_list(new QListWidget(this)),
      m_empty(new QLabel(emptyText, this)), m_stack(new QStackedWidget(this)), m_close(new QToolButton(this))
{
    QVBoxLayout *layout = sheetColumn(this, QStringLiteral("pickerSheet"), title, QMargins(20, 12, 12, 16));
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("role", "title");
    header->addWidget(heading, 1);
    m_close->setObjectName(QStringLiteral("pickerClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(22, 22));
    setGlyphIcon(m_close, Glyph::close, 22, QPalette::WindowText);
    header->addWidget(m_close);
    layout->addLayout(header);

    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 20),
                        QLineEdit::LeadingPosition);
    // Routes the field's key presses through eventFilter, so the arrow keys can move the list
    // while the focus stays in the field.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    layout->addSpacing(8 - layout->spacing());

    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setItemDelegate(new _PickerRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in entry order and never sorted, so row i is entry i. applySearch depends on
    // this when it uses the row number to look up a label.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        auto *row = new QListWidgetItem(m_entries[i].label, m_list);
        row->setData(kSubtitleRole, m_entries[i].subtitle);
        row->setData(kEntryRole, static_cast<int>(i));
        row->setToolTip(m_entries[i].label);
    }
    m_empty->setObjectName(QStringLiteral("pickerEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setProperty("role", "secondary");
    m_stack->setObjectName(QStringLiteral("pickerBody"));
    // Only one of the two pages is visible at a time; applySearch decides which.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    // The sheet takes 0.7 of its window's height.
    if (parent) {
        const QWidget *window = parent->window();
        // The width leaves 48 pixels of the window free but stays between 420 and 560, and the
        // height is at least 320. A window of 500 by 400 gives 452 by 320, since 0.7 of 400 is
        // only 280.
        resize(std::min(560, std::max(420, window->width() - 48)), std::max(320, int(window->height() * 0.7)));
    } else {
        resize(480, 520);
    }

    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &PickerSheet::applySearch);
    connect(m_search, &QLineEdit::returnPressed, this, &PickerSheet::chooseFromSearch);
    // Click and activation can both fire for one mouse click, depending on the platform. The
    // second then chooses the same row again, and the promise ignores a second finish.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    // The empty text matches every row, so this selects the first entry, or turns to the empty
    // label when there are no entries.
    applySearch(QString());
    m_search->setFocus();
}

std::vector<int> PickerSheet::shownIndexes() const
{
    std::vector<int> shown;
    for (int row = 0; row < m_list->count(); ++row)
        if (!m_list->isRowHidden(row))
            shown.push_back(m_list->item(row)->data(kEntryRole).toInt());
    return shown;
}

// Hides the rows that do not match and makes the first match current, so Enter takes it. With
// "Apple", "Banana" and "Bread", typing "b" leaves rows 1 and 2 and selects row 1.
void PickerSheet::applySearch(const QString &text)
{
    const QString wanted = text.toLower();
    int shown = 0;
    int first = -1;
    for (int row = 0; row < m_list->count(); ++row) {
        const bool match = wanted.isEmpty() || m_entries[static_cast<size_t>(row)].label.toLower().contains(wanted);
        m_list->setRowHidden(row, !match);
        if (match) {
            ++shown;
            if (first < 0)
                first = row;
        }
    }
    // The cast gives both branches a common type, as the list and the label are unrelated pointer
    // types to the conditional operator.
    m_stack->setCurrentWidget(shown ? static_cast<QWidget *>(m_list) : m_empty);
    // With no match the current row stays where it was, although hidden; choose and
    // chooseFromSearch therefore check for hidden rows.
    if (first >= 0)
        m_list->setCurrentRow(first);
}

bool PickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // Skips hidden rows and does not wrap around. If only rows 0 and 3 are shown, Down on
            // row 0 passes 1 and 2 and stops at 3; another Down finds nothing and leaves the
            // selection there.
            for (int row = m_list->currentRow() + step; row >= 0 && row < m_list->count(); row += step) {
                if (!m_list->isRowHidden(row)) {
                    m_list->setCurrentRow(row);
                    break;
                }
            }
            // Consumed even when the selection could not move, so the search field never handles
            // these two keys itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PickerSheet::choose(int row)
{
    if (row < 0 || row >= m_list->count() || m_list->isRowHidden(row))
        return;
    // Must be stored before accept(), because that emits finished, and the handler in
    // openPickerSheet reads the index at that moment.
    m_chosen = m_list->item(row)->data(kEntryRole).toInt();
    accept();
}

void PickerSheet::chooseFromSearch()
{
    // The row is -1 when the list is empty and may be hidden when the search matches nothing; in
    // both cases Enter leaves the sheet open.
    const int row = m_list->currentRow();
    if (row >= 0 && !m_list->isRowHidden(row))
        choose(row);
}

QFuture<int> openPickerSheet(QWidget *caller, const QString &title, std::vector<PickerEntry> entries,
                             const QString &emptyText)
{
    if (!caller || !caller->isVisible())
        return QtFuture::makeReadyFuture(-1);
    // Parented to the caller's window rather than to the caller, so the sheet is modal over the
    // whole window and is destroyed with it.
    auto *sheet = new PickerSheet(title, std::move(entries), emptyText, caller->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The promise lives as long as the connection, that is as long as the sheet: a sheet destroyed with its
    // window without being finished still gives -1.
    auto promise = std::make_shared<_PickPromise>();
    QFuture<int> future = promise->future();
    // The result code is ignored, because the index already tells the cases apart: it is still -1
    // after a rejection.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, promise](int) { promise->finish(sheet->chosenIndex()); });
    // Returns at once, unlike exec(), so the caller gets the future while the sheet is still on
    // screen.
    sheet->open();
    return future;
}

std::vector<Item> pickableItems(std::vector<Item> items, const std::set<int64_t> &excludeIds, bool excludeServices)
{
    // Erasing keeps the remaining items in the order in which they came, so the order shown is
    // that of the query.
    std::erase_if(items, [&](const Item &item) {
        return excludeIds.count(item.id) || (excludeServices && item.isService);
    });
    return items;
}

std::vector<Party> pickableParties(std::vector<Party> parties, const std::optional<QString> &wantedType)
{
    if (wantedType)
        std::erase_if(parties, [&](const Party &party) {
            // A party marked "both" passes for whichever type is wanted.
            return party.type != *wantedType && party.type != QLatin1String("both");
        });
    return parties;
}

QFuture<std::optional<Item>> pickItem(QWidget *caller, AppDatabase &db, std::set<int64_t> excludeIds,
                                      bool excludeServices)
{
    // Becomes null if the caller is destroyed while the items are being read, which a plain
    // pointer would not reveal.
    QPointer<QWidget> guard(caller);
    // The application object outlives every caller, so the answer always arrives on the interface thread;
    // whether the caller is still shown is asked there.
    return futures::next(
        pickerItems(db), [guard, excludeIds = std::move(excludeIds), excludeServices](std::vector<Item> items) {
            if (!guard || !guard->isVisible())
                return QtFuture::makeReadyFuture(std::optional<Item>());
            // The filter runs before the rows are built, so the index from the sheet refers to the
            // filtered list, which pickFromList keeps until the answer comes.
            return pickFromList<Item>(
                guard, QStringLiteral("Select item"), pickableItems(std::move(items), excludeIds, excludeServices),
                [](const Item &item) { return item.name; },
                [](const Item &item) { return item.isService ? item.unit + QStringLiteral(" · Service") : item.unit; },
                QStringLiteral("No items yet — add one from Items first"));
        });
}

QFuture<std::optional<Party>> pickParty(QWidget *caller, AppDatabase &db, std::optional<QString> wantedType)
{
    QPointer<QWidget> guard(caller);
    // The wanted type is moved into the step because it runs after this function may have
    // returned.
    return futures::next(pickerParties(db), [guard, wantedType = std::move(wantedType)](std::vector<Party> parties) {
        if (!guard || !guard->isVisible())
            return QtFuture::makeReadyFuture(std::optional<Party>());
        return pickFromList<Party>(
            guard, QStringLiteral("Select party"), pickableParties(std::move(parties), wantedType),
            [](const Party &party) { return party.name; },
            [](const Party &party) { return party.phone.value_or(QString()); },
            QStringLiteral("No parties yet — add one from Parties first"));
    });
}
