/*
 * Gathers what the reminder, statement and invoice messages need from the database and the
 * settings, and leaves the wording to the message templates. The executor forms do the reading;
 * the forms that take an AppDatabase and the ShareService methods queue them with AppDatabase::run
 * and return a future. ShareService adds its own copy of the settings and a clock, so each text of
 * one flow uses the same settings.
 */
#include "services/share/party_messages_worker.h"

#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/share/message_templates.h"
#include "core/share/whatsapp.h"
#include "core/vouchers/amount_paid.h"
#include "core/vouchers/voucher_label.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/vouchers_table.h"

namespace {

QString _setting(const SettingsMap &settings, const char *key)
{
    return settings.value(QString::fromLatin1(key)).trimmed();
}

// Nothing only when the key is absent. A stored blank comes back as an empty, untrimmed string, so
// the templates receive the two cases differently.
std::optional<QString> _stored(const SettingsMap &settings, const char *key)
{
    const QString k = QString::fromLatin1(key);
    return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
}

QString _partyName(const std::optional<Party> &party)
{
    return party ? party->name : QStringLiteral("Customer");
}

// A party that no longer exists has nothing pending.
double _balance(sql::Executor &ex, const AppDatabase &db, const std::optional<Party> &party)
{
    return party ? partyBalance(ex, db, party->id) : 0.0;
}

} // namespace

QString shareCallingCode(const SettingsMap &settings)
{
    const QString code = _setting(settings, "country_code");
    return code.isEmpty() ? QStringLiteral("91") : code;
}

bool canReach(const SettingsMap &settings, const std::optional<QString> &phone)
{
    return canWhatsApp(phone, shareCallingCode(settings));
}

QString reminderText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId)
{
    const auto party = partyById(ex, db, partyId);
    // The pending amount is read on its own, not added up from the bills below, so it need not
    // equal the sum of their dues.
    const double balance = _balance(ex, db, party);
    std::vector<StatementRow> bills;
    // Each row carries what is still due, not the sale's total, and is marked as a debit, the side
    // statementText gives a sale.
    for (const UnpaidSale &sale : unpaidSales(ex, db, partyId))
        bills.push_back({sale.date, printedNumber(QStringLiteral("sale"), sale.number, sale.docNo, settings), sale.due,
                         true});
    return reminderMessage(sellerName(settings), _stored(settings, "phone"), _partyName(party), bills,
                           _stored(settings, "upi_id"), balance);
}

QString statementText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t partyId,
                      const QDateTime &now)
{
    const auto party = partyById(ex, db, partyId);
    // Exactly 365 days of seconds, so the time of day counts and a leap day moves the start: 1 Mar
    // 2024 15:00 UTC goes back to 2 Mar 2023 15:00 UTC.
    const QDateTime from = now.addSecs(-365 * 24 * 3600);
    std::vector<StatementRow> rows;
    // Both ends are included, and the id settles the order of vouchers with the same second. The
    // values fill the question marks in the order listed.
    const auto vouchers = db.vouchers().select(
        ex, "WHERE \"party_id\" = ? AND \"date\" >= ? AND \"date\" <= ? ORDER BY \"date\", \"id\"",
        {partyId, sql::toEpochSeconds(from), sql::toEpochSeconds(now)});
    for (const Voucher &v : vouchers) {
        // These three types are the debit side; every other type, a new one included, falls to
        // credit. A sale of 500 is a debit of 500, and the payment_in that settles it a credit of
        // 500.
        const bool debit = v.type == QLatin1String("sale") || v.type == QLatin1String("payment_out") ||
                           v.type == QLatin1String("purchase_return");
        rows.push_back({v.date, voucherTitle(v, settings), v.total, debit});
    }
    // The balance comes from the books as a whole, since the rows leave out anything older than
    // 365 days and need not add up to it.
    return statementMessage(sellerName(settings), from, _partyName(party), rows, now, _balance(ex, db, party));
}

QString invoiceText(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId)
{
    const auto voucher = voucherById(ex, db, voucherId);
    if (!voucher)
        throw InvoiceDocumentMissingError("This voucher no longer exists.");
    std::vector<LineText> lines;
    for (const NamedVoucherLine &line : voucherLinesWithNames(ex, db, voucherId))
        lines.push_back({line.itemName, line.qty, line.unit, line.amount, line.colour, line.size});
    // A voucher without a party and one whose party is gone both end with no name, unlike the
    // "Customer" of the other two texts.
    const auto party = voucher->partyId ? partyById(ex, db, *voucher->partyId) : std::nullopt;
    // The three amounts go in the order balance, paid, total: a voucher of 1000 with 400 paid
    // passes 600, 400, 1000. All are plain numbers, so a swap would still compile.
    return invoiceMessage(sellerName(settings), _stored(settings, "phone"), voucher->date,
                          printedNumber(voucher->type, voucher->number, voucher->docNo, settings), lines,
                          party ? std::optional<QString>(party->name) : std::nullopt,
                          voucher->total - amountPaidOf(*voucher), amountPaidOf(*voucher), voucher->total,
                          _stored(settings, "upi_id"));
}

QFuture<QString> reminderText(AppDatabase &db, const SettingsMap &settings, int64_t partyId)
{
    return db.run([&db, settings, partyId](sql::Executor &ex) { return reminderText(ex, db, settings, partyId); });
}

QFuture<QString> statementText(AppDatabase &db, const SettingsMap &settings, int64_t partyId, const QDateTime &now)
{
    return db.run(
        [&db, settings, partyId, now](sql::Executor &ex) { return statementText(ex, db, settings, partyId, now); });
}

QString ShareService::printedNumberOf(const Voucher &voucher) const
{
    return printedNumber(voucher.type, voucher.number, voucher.docNo, m_settings);
}

QFuture<QString> ShareService::invoiceText(int64_t voucherId) const
{
    // The task takes the database reference and a copy of the settings instead of `this`, so it
    // does not depend on the service living until it runs. The `::` is needed because the member
    // of the same name hides the free function.
    return m_db.run([&db = m_db, settings = m_settings, voucherId](sql::Executor &ex) {
        return ::invoiceText(ex, db, settings, voucherId);
    });
}

QFuture<QString> ShareService::statementText(int64_t partyId) const
{
    // The clock is read at the call, so time spent waiting for the worker does not move the 365
    // days.
    return ::statementText(m_db, m_settings, partyId, m_clock.now());
}

QFuture<QString> ShareService::reminderText(int64_t partyId) const
{
    return ::reminderText(m_db, m_settings, partyId);
}
