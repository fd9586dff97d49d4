#pragma once

#include "core/items/records.h"
#include "core/parties/records.h"

#include <QDialog>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class AppDatabase;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;

// The searchable picker sheets with which forms choose an item, a party or a row of their own. The sheet is
// modal over the caller's window; the choice arrives as a future: the chosen entry, or none when the sheet
// was closed without a choice or the caller was no longer shown.

// One row of the sheet.
struct PickerEntry
{
    QString label;
    QString subtitle;
};

// The sheet: a header with the title and a close button, a search field ("Search") with the focus, and the
// entries with their subtitles, or the empty text when none is shown. Typing keeps the entries whose label
// contains the text, case-insensitively (not trimmed, so spaces count; subtitles are not searched), in their
// order. Clicking a row, or Enter on it or in the search field, chooses it.
class PickerSheet : public QDialog
{
    Q_OBJECT
public:
    PickerSheet(const QString &title, std::vector<PickerEntry> entries, const QString &emptyText,
                QWidget *parent = nullptr);

    // The index, into the entries, of the chosen one; -1 until one is chosen.
    int chosenIndex() const { return m_chosen; }
    // The indexes of the entries shown now, in order.
    std::vector<int> shownIndexes() const;

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QToolButton *closeButton() const { return m_close; }

protected:
    // Up and Down in the search field move through the shown rows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySearch(const QString &text);
    void choose(int row);
    void chooseFromSearch();

    std::vector<PickerEntry> m_entries;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_empty;
    QStackedWidget *m_stack;
    QToolButton *m_close;
    int m_chosen = -1;
};

// Opens the sheet over the caller's window and gives the chosen entry's index, or -1 when it is closed
// without a choice, destroyed with its window, or the caller is not shown.
QFuture<int> openPickerSheet(QWidget *caller, const QString &title, std::vector<PickerEntry> entries,
                             const QString &emptyText);

template <class T>
QFuture<std::optional<T>> pickFromList(QWidget *caller, const QString &title, std::vector<T> entries,
                                       const std::function<QString(const T &)> &label,
                                       const std::function<QString(const T &)> &subtitle, const QString &emptyText)
{
    std::vector<PickerEntry> rows;
    rows.reserve(entries.size());
    for (const T &entry : entries)
        rows.push_back(PickerEntry{label(entry), subtitle(entry)});
    // Safe from Qt 6.4's continuation attached while another thread ends its future: the sheet's answer ends it
    // on this thread, where the step is attached; and it ends the caller's future at once, as the sheet goes.
    return openPickerSheet(caller, title, std::move(rows), emptyText)
        .then([entries = std::move(entries)](int index) -> std::optional<T> {
            if (index < 0 || index >= static_cast<int>(entries.size()))
                return std::nullopt;
            return entries[static_cast<size_t>(index)];
        });
}

// The items, by name in character-code order, without those of `excludeIds` and, when asked, without
// services ("Select item"; subtitle the unit, with " · Service" for a service).
std::vector<Item> pickableItems(std::vector<Item> items, const std::set<int64_t> &excludeIds, bool excludeServices);
// The parties of `wantedType` or "both" (all when none is wanted), in the given order.
std::vector<Party> pickableParties(std::vector<Party> parties, const std::optional<QString> &wantedType);

// Reads the items and offers the pickable ones. A failed read fails the future before any sheet opens; a
// caller no longer shown once the read is done gives none and opens nothing.
QFuture<std::optional<Item>> pickItem(QWidget *caller, AppDatabase &db, std::set<int64_t> excludeIds = {},
                                      bool excludeServices = false);
// The same for parties ("Select party"; subtitle the phone).
QFuture<std::optional<Party>> pickParty(QWidget *caller, AppDatabase &db,
                                        std::optional<QString> wantedType = std::nullopt);
