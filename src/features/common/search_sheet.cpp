/*
 * A modal picker that filters a list as the user types and reports one answer. Each text change
 * goes to the model, which rebuilds its list of matching entries, and the sheet then shows either
 * the list or a message. Rows, Enter and the two optional buttons all end in finish, which stores
 * the answer and closes the dialog; done then emits it. showSearchSheet opens a sheet and passes
 * that answer to a callback.
 */
#include "features/common/search_sheet.h"

#include "features/common/icons.h"
#include "features/common/two_line_row.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *_entry(const QString &text, Glyph glyph, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("flat", true);
    // In a dialog an auto-default button is clicked by Enter, which here belongs to the search
    // field.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("text-align: left;"));
    setGlyphIcon(button, glyph, 20);
    return button;
}

} // namespace

SearchListModel::SearchListModel(const SearchSheetOptions &options, QObject *parent)
    : QAbstractListModel(parent), m_labels(options.labels), m_subtitles(options.subtitles),
      m_subtitleOf(options.subtitleOf)
{
    m_foldedLabels.reserve(size_t(m_labels.size()));
    m_foldedSearch.reserve(size_t(m_labels.size()));
    for (int i = 0; i < m_labels.size(); ++i) {
        m_foldedLabels.push_back(m_labels[i].toLower());
        // A missing search text becomes an empty one, so both folded lists stay as long as the
        // labels and share an index.
        m_foldedSearch.push_back(i < options.searchTexts.size() ? options.searchTexts[i].toLower() : QString());
    }
    setQuery({});
}

int SearchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant SearchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    // Rows are positions in the filtered list, not entry numbers. With labels Cash, Bank and
    // Cashew, the query "cas" shows entries 0 and 2, so row 1 answers 2 for kEntryRole.
    const int entry = m_shown[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_labels[entry];
    case kSubtitleRole:
        // The function takes precedence over the list and runs when a row's subtitle is asked for,
        // not up front for all entries.
        if (m_subtitleOf)
            return m_subtitleOf(entry);
        return entry < m_subtitles.size() ? m_subtitles[entry] : QString();
    case kEntryRole:
        return entry;
    default:
        return {};
    }
}

void SearchListModel::setQuery(const QString &query)
{
    // The reset also clears the view's current row, which is why filter sets it again afterwards.
    beginResetModel();
    m_shown.clear();
    const QString q = query.toLower();
    for (int i = 0; i < int(m_foldedLabels.size()); ++i) {
        // The same rule as searchMatches, on texts folded once.
        if (q.isEmpty() || m_foldedLabels[size_t(i)].contains(q) ||
            (!m_foldedSearch[size_t(i)].isEmpty() && m_foldedSearch[size_t(i)].contains(q)))
            m_shown.push_back(i);
    }
    endResetModel();
}

SearchSheet::SearchSheet(const SearchSheetOptions &options, QWidget *parent) : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("searchSheet"));
    setWindowTitle(options.hint);
    setModal(true);
    // Half the window's width and 70% of its height, but at least 420 by 360: a 1000 by 800 window
    // gives 500 by 560.
    if (parent && parent->window())
        resize(qMax(420, parent->window()->width() / 2), qMax(360, parent->window()->height() * 7 / 10));
    else
        resize(480, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(options.hint);
    m_field->addAction(glyphIcon(Glyph::search, palette().color(QPalette::PlaceholderText), 18),
                       QLineEdit::LeadingPosition);
    layout->addWidget(m_field);

    if (options.noneLabel) {
        auto *none = _entry(*options.noneLabel, Glyph::banknote, QStringLiteral("searchNoneEntry"), this);
        layout->addWidget(none);
        connect(none, &QPushButton::clicked, this, [this] { finish(SearchNone{}); });
    }
    if (options.newNoun) {
        m_addNew = _entry(addNewEntryText({}, *options.newNoun), Glyph::add, QStringLiteral("searchAddNewEntry"), this);
        layout->addWidget(m_addNew);
        connect(m_addNew, &QPushButton::clicked, this,
                [this] { finish(SearchAddNew{m_field->text().trimmed()}); });
    }

    m_body = new QStackedWidget(this);
    m_model = new SearchListModel(options, this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("searchList"));
    m_list->setModel(m_model);
    // The view then takes one row's size for all, so it need not measure a long list; rows must
    // keep equal heights.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new TwoLineRowDelegate(SearchListModel::kSubtitleRole, m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_body->addWidget(m_list);
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("searchEmptyText"));
    // The message is made from the typed query, so any markup in it has to appear literally.
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setProperty("role", "secondary");
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    const auto choose = [this](const QModelIndex &index) {
        if (index.isValid())
            finish(SearchChosen{index.data(SearchListModel::kEntryRole).toInt()});
    };
    connect(m_list, &QListView::clicked, this, choose);
    connect(m_list, &QListView::activated, this, choose);
    connect(m_field, &QLineEdit::textChanged, this, &SearchSheet::filter);
    // Enter in the search field takes the first row shown; Down moves into the list.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // With no match, Enter does nothing and the sheet stays open.
        if (m_model->rowCount() > 0)
            finish(SearchChosen{m_model->entryAt(0)});
    });
    // Sets the first button text, page and current row; it uses the model, list and label, so it
    // has to follow their creation.
    filter({});
    m_field->setFocus();
}

void SearchSheet::filter(const QString &query)
{
    m_model->setQuery(query);
    // A button reads a single & as a shortcut marker, so "A&B" is passed as "A&&B" to be shown as
    // typed.
    if (m_addNew && m_options.newNoun)
        m_addNew->setText(addNewEntryText(query, *m_options.newNoun).replace(QLatin1Char('&'), QStringLiteral("&&")));
    if (m_model->rowCount() == 0) {
        m_empty->setText(emptyListText(m_model->entryCount() == 0, query));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
        m_list->setCurrentIndex(m_model->index(0));
    }
}

void SearchSheet::finish(SearchAnswer answer)
{
    // Stored before accept, because accept runs done, which emits it.
    m_answer = std::move(answer);
    accept();
}

void SearchSheet::done(int result)
{
    // Accepting and rejecting both come through here, so dismissing the sheet reports too, with
    // m_answer as it was initialised. Delete-on-close defers the deletion, so the members can
    // still be used after this call.
    QDialog::done(result);
    // One click can raise both clicked and activated on some platforms, calling finish twice; the
    // flag lets just the first answer out.
    if (!m_reported) {
        m_reported = true;
        emit answered(m_answer);
    }
}

void showSearchSheet(QWidget *over, const SearchSheetOptions &options, std::function<void(const SearchAnswer &)> done)
{
    auto *sheet = new SearchSheet(options, over);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // With `over` as context, the callback is dropped if that widget is destroyed first.
    QObject::connect(sheet, &SearchSheet::answered, over, [done = std::move(done)](const SearchAnswer &a) { done(a); });
    // open returns at once; the answer arrives later through the signal.
    sheet->open();
}
