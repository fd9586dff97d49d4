#pragma once

#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"
#include "features/common/page.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QListWidget;
struct ManualJournalList;

// "Journal Entries": every manual journal entry and transfer of the company, latest first, each as its
// narration ("Journal entry" when blank) over its date, and, for one whose amount the books' totals leave out,
// " · Left out of the totals: amount too large" after the date. A user with the right to post journals adds one
// with the "Journal" button and opens one by clicking its row (or Enter), to correct or delete it; for anyone else
// the list is read-only. The list follows the journal as it changes; a failed read shows "Could not load: …" with
// Retry.
class JournalEntriesScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // Opens the journal entry form: for a new entry (none) or on an entry.
        std::function<void(std::optional<int64_t>)> openForm;
        std::function<void()> close;
    };

    // Item data of a row: the entry's id (the list's row id) and its date.
    static constexpr int entryIdRole = Qt::UserRole + 1;
    static constexpr int subtitleRole = Qt::UserRole + 2;
    // What follows the date of an entry the books' totals leave out.
    static inline const QString kLeftOutText = QStringLiteral(" · Left out of the totals: amount too large");

    JournalEntriesScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~JournalEntriesScreen() override;

    QListWidget *list() const;

private:
    void watch();
    void showEntries(const ManualJournalList &list);
    void applyRights();
    bool allowed() const;
    void openRow(int row);

    struct Parts;
    std::unique_ptr<Parts> m;
};
