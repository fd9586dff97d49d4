/*
 * Builds the pieces of list screens, such as search fields, notes, rows and buttons, and RowList,
 * which switches between an empty note, the list and a load failure. A screen refills a RowList
 * through showRows(), whose callback adds rows with addRow() or addItem(). Each row carries an id,
 * by which the current row is found again after a refill. Opening a row and scrolling near the end
 * are passed on to callbacks that the screen sets.
 */
#include "features/common/list_page.h"

#include "features/common/error_text.h"
#include "features/common/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// How near the end of the rows a scroll asks for more.
constexpr int kNearEnd = 40;
// Where a row keeps its id.
constexpr int kRowIdRole = Qt::UserRole + 1;

} // namespace

SearchRow listSearchRow(const QString &hint, QWidget *parent)
{
    SearchRow out;
    out.row = new QWidget(parent);
    auto *layout = new QVBoxLayout(out.row);
    layout->setContentsMargins(16, 8, 16, 8);
    out.search = listSearchField(hint, out.row);
    layout->addWidget(out.search);
    return out;
}

// The icon takes its colour from the parent's palette once, at creation, so parent must not be
// null.
QLineEdit *listSearchField(const QString &hint, QWidget *parent)
{
    auto *search = new QLineEdit(parent);
    search->setObjectName(QStringLiteral("searchField"));
    search->setPlaceholderText(hint);
    search->addAction(glyphIcon(Glyph::search, parent->palette().color(QPalette::PlaceholderText), 18),
                      QLineEdit::LeadingPosition);
    return search;
}

QLabel *listNote(const QString &objectName, const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(objectName, parent, "secondary");
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The row is returned without a parent, so the caller has to place it, for example with
// RowList::addRow(). The leading and trailing widgets become its children. Either label pointer
// may be null when the caller does not need to change that text later.
QWidget *listRow(QWidget *leading, const QString &title, const QString &subtitle, const QList<QWidget *> &trailing,
                 QLabel **titleLabel, QLabel **subtitleLabel)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("listRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    if (leading) {
        leading->setParent(row);
        layout->addWidget(leading);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *top = plainLabel(QStringLiteral("rowTitle"), row);
    QFont semi = top->font();
    semi.setWeight(QFont::DemiBold);
    top->setFont(semi);
    top->setText(title);
    top->setToolTip(title);
    texts->addWidget(top);
    QLabel *bottom = plainLabel(QStringLiteral("rowSubtitle"), row, "secondary");
    bottom->setText(subtitle);
    texts->addWidget(bottom);
    layout->addLayout(texts, 1);
    for (QWidget *widget : trailing) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    if (titleLabel)
        *titleLabel = top;
    if (subtitleLabel)
        *subtitleLabel = bottom;
    return row;
}

QPushButton *newButton(const QString &text, const QString &objectName, Glyph glyph, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("filled", true);
    // Inside a dialog a push button is auto-default, and Enter pressed in a field could trigger
    // it.
    button->setAutoDefault(false);
    setGlyphIcon(button, glyph, 18, QPalette::HighlightedText);
    // Starts hidden; the caller shows it when it applies.
    button->hide();
    return button;
}

// Unlike the overload above, this one hands back its labels in a struct, takes a single trailing
// widget and lets both texts shrink.
ListRow listRow(QWidget *leading, const QString &title, const QString &subtitle, QWidget *trailing)
{
    ListRow out;
    out.row = new QWidget;
    auto *layout = new QHBoxLayout(out.row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    if (leading) {
        leading->setParent(out.row);
        layout->addWidget(leading);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    out.title = plainLabel(QStringLiteral("rowTitle"), out.row);
    QFont semi = out.title->font();
    semi.setWeight(QFont::DemiBold);
    out.title->setFont(semi);
    out.title->setText(title);
    out.title->setToolTip(title);
    // With the width hint ignored, a long title does not widen the row; the tooltip still gives
    // the full text.
    out.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(out.title);
    out.subtitle = plainLabel(QStringLiteral("rowSubtitle"), out.row, "secondary");
    out.subtitle->setText(subtitle);
    out.subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(out.subtitle);
    layout->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(out.row);
        layout->addWidget(trailing);
    }
    return out;
}

RowList::RowList(const QString &listName, const QString &emptyText, QWidget *parent)
    : QStackedWidget(parent), m_empty(listNote(QStringLiteral("emptyText"), emptyText, this)),
      m_list(new QListWidget(this)), m_failure(listNote(QStringLiteral("loadError"), QString(), this))
{
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 0, 24, 0);
    // The order of the pages matters: showRows() and clear() select the empty note as 0 and the
    // list as 1.
    addWidget(m_empty);
    m_list->setObjectName(listName);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling by pixel also makes kNearEnd a distance in pixels rather than in rows.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    addWidget(m_list);
    m_failure->setProperty("role", "error");
    m_failure->setWordWrap(true);
    m_failure->setContentsMargins(24, 0, 24, 0);
    addWidget(m_failure);
    // m_open is looked up at the moment of opening, so onOpen() can set or replace it after
    // construction.
    const auto open = [this](int row) {
        if (m_open)
            m_open(row);
    };
    connect(m_list, &QListWidget::itemClicked, this, [this, open](QListWidgetItem *item) { open(m_list->row(item)); });
    // Return and the keypad's Enter are separate keys in Qt. The widget context limits both to a
    // focused list, so Enter in a search field is not taken. With no current row, the callback
    // receives -1.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(key, m_list);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this, open] { open(m_list->currentRow()); });
    }
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const QScrollBar *scroll = m_list->verticalScrollBar();
        // With a maximum of 1000, values from 960 up ask for more. Each scroll step within that
        // stretch asks again, so the callback has to cope with repeated calls.
        if (m_more && scroll->value() >= scroll->maximum() - kNearEnd)
            m_more();
    });
}

void RowList::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}

void RowList::onOpen(std::function<void(int)> open)
{
    m_open = std::move(open);
}

void RowList::onNearEnd(std::function<void()> more)
{
    m_more = std::move(more);
}

// Clearing deletes the items and their widgets, so the scroll position and the current row's id
// are saved first and restored after fill() has added the new rows.
void RowList::showRows(const std::function<void()> &fill)
{
    const int scroll = m_list->verticalScrollBar()->value();
    const QVariant current = m_list->currentItem() ? m_list->currentItem()->data(kRowIdRole) : QVariant();
    m_list->clear();
    fill();
    // Decided after fill(), from the real count; this also leaves the failure page after a
    // successful reload.
    setCurrentIndex(m_list->count() == 0 ? 0 : 1);
    // Without an earlier current row the loop does not run. If the id is gone, no row is selected
    // here.
    for (int i = 0; current.isValid() && i < m_list->count(); ++i)
        if (m_list->item(i)->data(kRowIdRole) == current)
            m_list->setCurrentRow(i);
    // Comes last because selecting a row can scroll the list. The scroll bar limits the value to
    // its range when there are fewer rows than before.
    m_list->verticalScrollBar()->setValue(scroll);
}

// The list takes ownership of the widget.
void RowList::addRow(QWidget *row, qint64 id)
{
    auto *item = new QListWidgetItem(m_list);
    item->setData(kRowIdRole, QVariant::fromValue(id));
    // The height is taken once, so the row must have its final content before it is added.
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
}

QListWidgetItem *RowList::addItem(const QString &text, qint64 id)
{
    auto *item = new QListWidgetItem(text, m_list);
    item->setData(kRowIdRole, QVariant::fromValue(id));
    return item;
}

void RowList::clear()
{
    m_list->clear();
    setCurrentIndex(0);
}

// The rows are dropped, so a later showRows() finds no current row to restore.
void RowList::showFailure(std::exception_ptr error)
{
    m_list->clear();
    m_failure->setText(errorText(FailedAction::load, error));
    setCurrentWidget(m_failure);
}

QString RowList::failure() const
{
    // The label keeps its last message after the list returns, so the page on show decides whether
    // there is a failure.
    return currentWidget() == m_failure ? m_failure->text() : QString();
}
