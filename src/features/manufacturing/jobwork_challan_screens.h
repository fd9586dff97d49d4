#pragma once

#include "core/items/records.h"
#include "core/parties/records.h"
#include "data/database/manufacturing/jobwork_queries.h"
#include "features/common/form_page.h"
#include "features/common/item_lines_editor.h"
#include "features/common/record_page.h"

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QLineEdit;
class QVBoxLayout;

// One job-work challan ("Delivery Challan"): a banner when it is cancelled or overdue, who it went to or came
// from, its dates and purpose, each line with what is still pending, notes, and while it is open "Record
// Return" (create right) and "Cancel challan" (cancel right). Read afresh each time it is shown again.
class JobWorkChallanDetailScreen : public RecordPageOf<JobWorkChallanDetail>
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // Opens the return form; `done` is called when it is left, saved or not.
        std::function<void(int64_t challanId, std::function<void()> done)> recordReturn;
        std::function<bool(QWidget *)> confirmCancel;
        std::function<std::optional<QString>(QWidget *)> askReason;
    };

    JobWorkChallanDetailScreen(CompanyContext &context, int64_t challanId, Actions actions, QWidget *parent = nullptr);
    ~JobWorkChallanDetailScreen() override;

    void cancelChallan();

private:
    void showDetail() override;
    // "Record Return" and "Cancel challan", each for a role with its right.
    void addActions(QVBoxLayout *column);

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};

// Records what came back against a challan: a date, for each line still out the quantity returned and the
// scrap or wastage, and notes.
class JobWorkReturnFormScreen : public FormPage
{
    Q_OBJECT
public:
    JobWorkReturnFormScreen(CompanyContext &context, int64_t challanId, std::function<void()> close,
                            QWidget *parent = nullptr);
    ~JobWorkReturnFormScreen() override;

    bool isLoaded() const;
    int lineCount() const;
    void save();
    void submit() override { save(); }

private:
    struct ReturnLine
    {
        JobWorkDetailLine line;
        QLineEdit *returned = nullptr;
        QLineEdit *scrap = nullptr;
    };
    void loadChallan();
    void showLines(const JobWorkChallanDetail &detail);

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};

// Raises a new job-work challan in one direction ("sent": material out to a job worker; anything else: a
// customer's material in): the party, the date, an optional expected return, the purpose, the items with
// their quantities and declared values (for the challan, never taxed), and notes.
class JobWorkChallanFormScreen : public FormPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // The searchable sheets unless a caller gives others.
        std::function<QFuture<std::optional<Party>>(QWidget *)> pickParty;
        std::function<QFuture<std::optional<Item>>(QWidget *)> pickItem;
    };
    JobWorkChallanFormScreen(CompanyContext &context, const QString &direction, Actions actions,
                             QWidget *parent = nullptr);
    ~JobWorkChallanFormScreen() override;

    bool isSent() const;
    // The lines as typed: the quantity, then the declared value and the description.
    const std::vector<ItemLine> &lines() const;
    void setParty(const Party &party);
    void addLine(const Item &item);
    void removeLine(size_t index);
    void setDate(const QDateTime &date);
    void save();
    void submit() override { save(); }

private:
    void showParty();

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};
