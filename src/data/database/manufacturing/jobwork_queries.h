#pragma once

#include "core/manufacturing/records.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;

// Job work: material sent out to a job worker ("sent") or a customer's material taken in for processing
// ("received"), and the returns recorded against each challan's lines. Nothing here moves stock, posts or
// taxes: the declared values are for the challan only. A challan closes by itself once everything has come
// back (returned goods and scrap alike), and can be cancelled with a reason.

// A challan line to write.
struct NewJobWorkLine
{
    int64_t itemId = 0;
    double qty = 0.0;
    double rate = 0.0;
    QString unit;
    std::optional<QString> description{};
};

// A return line to write.
struct NewJobWorkReturnLine
{
    int64_t challanLineId = 0;
    double qtyReturned = 0.0;
    double scrapQty = 0.0;
    std::optional<QString> notes{};
};

struct NewJobWorkChallan
{
    QString direction;
    int64_t partyId = 0;
    QDateTime date;
    std::optional<QDateTime> expectedReturnDate{};
    std::optional<QString> purpose{};
    std::optional<QString> notes{};
    std::vector<NewJobWorkLine> lines{};
};

// One line of a challan with its item's present name and unit ("—" and the stored unit when the item is
// gone) and what is still out: the quantity less everything returned or scrapped (negative after an
// over-return).
struct JobWorkDetailLine
{
    JobWorkChallanLine line;
    QString itemName;
    QString itemUnit;
    double pendingQty = 0.0;
    bool operator==(const JobWorkDetailLine &) const = default;
};

struct JobWorkChallanDetail
{
    JobWorkChallan challan;
    Party party;
    std::vector<JobWorkDetailLine> lines;
    bool operator==(const JobWorkChallanDetail &) const = default;
};

struct JobWorkChallanRow
{
    int64_t id = 0;
    QString direction;
    QString docNo;
    int64_t number = 0;
    QDateTime date;
    std::optional<QDateTime> expectedReturnDate{};
    QString status;
    QString partyName;
    bool overdue = false;
    bool operator==(const JobWorkChallanRow &) const = default;
};

// "JWO-7" for sent challan 7, "JWI-7" for any other direction; a stored document number wins.
QString jobWorkDocNo(const QString &direction, int64_t number, const std::optional<QString> &docNo);

// Whether an open challan is past its expected return moment at `now`; never when closed, cancelled or
// undated.
bool jobWorkOverdue(const QString &status, const std::optional<QDateTime> &expectedReturnDate, const QDateTime &now);

// ---- On the database's worker, for screens (the executor forms: jobwork_queries_worker.h) ------------------

[[nodiscard]] QFuture<int64_t> nextJobWorkNumber(AppDatabase &db, const QString &direction);
[[nodiscard]] QFuture<int64_t> createJobWorkChallan(AppDatabase &db, const NewJobWorkChallan &challan);
[[nodiscard]] QFuture<void> recordJobWorkReturn(AppDatabase &db, int64_t challanId, const QDateTime &date,
                                                const std::vector<NewJobWorkReturnLine> &lines,
                                                const std::optional<QString> &notes);
[[nodiscard]] QFuture<std::optional<JobWorkChallanDetail>> challanDetail(AppDatabase &db, int64_t challanId);
// The time is read from the clock when the call is made.
[[nodiscard]] QFuture<int> cancelJobWorkChallan(AppDatabase &db, const Clock &clock, int64_t challanId,
                                                const QString &reason);

// The list of a direction, delivered now and after every write through `db` to the tables it reads; each
// delivery judges `overdue` by the clock at the time it runs.
sql::WatchHandle watchJobWorkChallans(AppDatabase &db, const Clock &clock, QObject *context, const QString &direction,
                                      std::function<void(const std::vector<JobWorkChallanRow> &)> onRows,
                                      std::function<void(std::exception_ptr)> onError = {},
                                      std::optional<int> limit = std::nullopt);
