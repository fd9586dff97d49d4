#pragma once

#include "core/accounting/manual_entry.h"
#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "features/common/form_page.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QFrame;
struct ManualJournalForm;

// "Journal Entry": one manual journal entry written line by line against any account of the chart, with the
// running totals and the difference; it saves only when at least two lines balance. Opened on an existing
// manual entry it edits it (the save replaces the entry, in one transaction) or deletes it. After a save it
// emits `saved` with the entry's new id and closes; after a delete, `deleted`.
class JournalEntryFormScreen : public FormPage
{
    Q_OBJECT
public:
    // `now` is the date a new entry starts with.
    JournalEntryFormScreen(CompanyContext &context, std::optional<int64_t> entryId, std::function<void()> close = {},
                           QWidget *parent = nullptr);
    ~JournalEntryFormScreen() override;

    bool isEditing() const;
    bool isLoaded() const;
    const QDateTime &date() const;
    JournalTotals totals() const;
    // The cards of the lines, in their order.
    QList<QFrame *> lineCards() const;
    void submit() override;

signals:
    void saved(qint64 id);
    void deleted();

private:
    struct LineDraft;

    void buildForm();
    void _load(const ManualJournalForm &form);
    LineDraft &addLine();
    void removeLine(LineDraft *line);
    bool hasLine(const LineDraft *line) const;
    void setParty(LineDraft &line, const std::optional<Party> &party);
    void _pickParty(LineDraft *line);
    void pickDate();
    void refresh();
    std::vector<JournalDraftLine> drafts() const;
    void _delete();
    void setSaving(bool saving);

    struct Parts;
    std::unique_ptr<Parts> m;
};
