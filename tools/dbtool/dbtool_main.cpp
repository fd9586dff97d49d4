#include "data/database/app_database.h"
#include "data/database/day_totals.h"
#include "data/database/item_day_sales.h"
#include "data/database/item_day_stock.h"
#include "data/database/party_totals.h"
#include "data/database/schema_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

namespace {

int _usage()
{
    std::fprintf(stderr, "usage: varnelo-dbtool create PATH | open PATH | fixture VERSION PATH | compare-totals PATH | "
                         "rebuild-totals PATH\n");
    return 2;
}

int _storedVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return 0;
    // A plain connection with no opening steps reads the version without changing anything.
    sql::Connection raw(path);
    return static_cast<int>(
        raw.runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("PRAGMA user_version;")); }));
}

} // namespace

// Developer tool: makes and opens company files outside the application, and writes empty files of earlier
// schema versions for trying the upgrade.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return _usage();
    const QString command = args[1];
    const QString path = args[2];
    try {
        if (command == "fixture") {
            if (args.size() < 4)
                return _usage();
            bool isNumber = false;
            const int version = args[2].toInt(&isNumber);
            const QString target = args[3];
            if (!isNumber)
                return _usage();
            if (QFileInfo::exists(target)) {
                std::fprintf(stderr, "error: %s exists\n", qPrintable(target));
                return 1;
            }
            // A plain connection: the file must not be created or upgraded as a company file.
            sql::Connection raw(target);
            try {
                raw.runSync([version](sql::Executor &ex) { writeSchemaFixture(ex, version); });
            } catch (...) {
                raw.close();
                QFile::remove(target);
                throw;
            }
            raw.close();
            std::printf("wrote %s (version %d)\n", qPrintable(target), _storedVersion(target));
            return 0;
        }
        if (command == "create") {
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("created %s (version %d)\n", qPrintable(path), _storedVersion(path));
            return 0;
        }
        if (command == "open") {
            const int before = _storedVersion(path);
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("user_version before: %d\nuser_version after: %d\n", before, _storedVersion(path));
            return 0;
        }
        if (command == "compare-totals" || command == "rebuild-totals") {
            if (!QFileInfo::exists(path)) {
                std::fprintf(stderr, "error: %s does not exist\n", qPrintable(path));
                return 1;
            }
            // A plain connection: the opening would rebuild stale totals before they could be compared.
            sql::Connection raw(path);
            if (command == "rebuild-totals") {
                raw.runSync([](sql::Executor &ex) {
                    sql::transaction(ex, [&] {
                        rebuildDayTotals(ex);
                        rebuildItemDaySales(ex);
                        rebuildItemDayStock(ex);
                        rebuildPartyTotals(ex);
                    });
                });
                raw.close();
                std::printf("rebuilt the day totals, the items' sales and stock by day and the party totals of %s\n",
                            qPrintable(path));
                return 0;
            }
            const auto mismatches = raw.runSync([](sql::Executor &ex) { return compareDayTotals(ex); });
            const auto salesMismatches = raw.runSync([](sql::Executor &ex) { return compareItemDaySales(ex); });
            const auto stockMismatches = raw.runSync([](sql::Executor &ex) { return compareItemDayStock(ex); });
            const auto partyMismatches = raw.runSync([](sql::Executor &ex) { return comparePartyTotals(ex); });
            raw.close();
            for (const ItemDaySalesMismatch &m : salesMismatches)
                std::printf("item %lld %s %lld: stored %lld paise, %g units in %lld lines, %s %lld paise, %g units "
                            "in %lld lines\n",
                            (long long)m.itemId, m.month ? "month" : "day", (long long)m.day, (long long)m.storedTaxablePaise, m.storedQty,
                            (long long)m.storedLines, m.month ? "its days" : "sales", (long long)m.linesTaxablePaise, m.linesQty,
                            (long long)m.linesLines);
            for (const ItemDayStockMismatch &m : stockMismatches)
                std::printf("item %lld stock %s %lld: stored %g units in %lld lines, %s %g units in %lld lines\n",
                            (long long)m.itemId, m.month ? "month" : "day", (long long)m.day, m.storedQty,
                            (long long)m.storedLines, m.month ? "its days" : "voucher lines", m.linesQty,
                            (long long)m.linesLines);
            for (const DayTotalsMismatch &m : mismatches)
                std::printf("account %lld day %lld: stored %lld/%lld paise in %lld lines, journal %lld/%lld paise "
                            "in %lld lines\n",
                            (long long)m.accountId, (long long)m.day, (long long)m.storedDebitPaise,
                            (long long)m.storedCreditPaise, (long long)m.storedLines, (long long)m.journalDebitPaise,
                            (long long)m.journalCreditPaise, (long long)m.journalLines);
            for (const PartyTotalsMismatch &m : partyMismatches)
                std::printf("party %lld: stored %lld paise over %lld vouchers, vouchers %lld paise over %lld\n",
                            (long long)m.partyId, (long long)m.storedPaise, (long long)m.storedVouchers,
                            (long long)m.vouchersPaise, (long long)m.vouchersCount);
            if (!mismatches.empty() || !salesMismatches.empty() || !stockMismatches.empty() || !partyMismatches.empty())
                return 1;
            std::printf("the day totals agree with the journal and the items' sales by day with the sale lines\n");
            std::printf("the items' stock by day agrees with the voucher lines\n");
            std::printf("the party totals agree with the vouchers\n");
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return _usage();
}
