/*
 * Sets up a temporary database as a small company and offers helpers that write rows straight into
 * its tables for invoice tests. Database work goes through run, which hands an executor to a
 * callable and returns its result. A test first makes parties, items and variants, then a voucher,
 * then its lines, because each step needs the ids returned by the one before. After that, bill
 * gives the loaded data and pdf the finished document, both using the settings as they stand at
 * that moment.
 */
#pragma once

#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/invoice/invoice_pdf.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <QDateTime>

#include <optional>

namespace testsupport {

// A company with the few rows an invoice prints: settings, parties, items with sizes and colours, and
// vouchers written field by field, so each test states exactly what its bill holds.
class InvoiceBooks
{
public:
    // The defaults agree with one another: 1 at 100 gives a taxable 100, and 9 + 9 is its 18 %
    // tax, so an untouched line totals 118. Nothing is recalculated: a test that changes qty, rate
    // or gstRate must also set taxable and the taxes if the printed amount matters. itemId has no
    // usable default.
    struct LineSpec
    {
        int64_t itemId = 0;
        double qty = 1;
        double rate = 100;
        double gstRate = 18;
        double taxable = 100;
        double cgst = 9;
        double sgst = 9;
        double igst = 0;
        double discountPct = 0;
        std::optional<QString> unitCode{};
        std::optional<QString> description{};
        std::optional<int64_t> variantId{};
        double total() const { return taxable + cgst + sgst + igst; }
    };

    InvoiceBooks()
    {
        setting("business_name", "Asha Traders");
        setting("address", "12 MG Road, Bengaluru");
        setting("phone", "9845012345");
        setting("gstin", "29ABCDE1234F1ZW");
        setting("gst_registration_type", "regular");
    }

    AppDatabase &db() { return m_t.db(); }
    template <class F> auto run(F f) { return m_t.sync(std::move(f)); }

    void setting(const char *key, const QString &value)
    {
        run([&](sql::Executor &ex) { saveSetting(ex, db(), QString::fromLatin1(key), value); });
    }
    // Takes the row away altogether, which is a different case from storing an empty or blank
    // value with setting.
    void removeSetting(const char *key)
    {
        run([&](sql::Executor &ex) { deleteSetting(ex, db(), QString::fromLatin1(key)); });
    }
    SettingsMap settings()
    {
        return run([&](sql::Executor &ex) { return readSettingsMap(ex, db()); });
    }

    int64_t party(const QString &name, PartiesChanges rest = {})
    {
        return run([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert(name, rest)); });
    }
    // An item gets the unit PCS unless the test names one, which is why printed quantities read
    // like "2.125 PCS".
    int64_t item(const QString &name, ItemsChanges rest = {})
    {
        if (!rest.unit.present())
            rest.unit = QStringLiteral("PCS");
        return run([&](sql::Executor &ex) { return db().items().insert(ex, ItemsChanges::insert(name, rest)); });
    }
    int64_t variant(int64_t itemId, std::optional<QString> colour, std::optional<QString> size)
    {
        ItemVariantsChanges c;
        c.color = std::move(colour);
        c.size = std::move(size);
        return run([&](sql::Executor &ex) { return db().itemVariants().insert(ex, ItemVariantsChanges::insert(itemId, c)); });
    }
    void itemSize(int64_t itemId, const QString &name, int order)
    {
        ItemSizesChanges c;
        c.sortOrder = order;
        run([&](sql::Executor &ex) { db().itemSizes().insert(ex, ItemSizesChanges::insert(itemId, name, c)); });
    }

    // A voucher whose amounts are worked out from its lines unless the test sets them.
    int64_t voucher(const QString &type, VouchersChanges rest = {})
    {
        // The number rises by one for each voucher of any type, starting at 1, so the first sale
        // prints as INV-1. The date is fixed and prints as 05 Apr 2025. Without a total in rest, 0
        // is stored, and lines added later do not change it.
        VouchersChanges c = VouchersChanges::insert(type, ++m_number, QDateTime(QDate(2025, 4, 5), QTime(11, 0)),
                                                        rest.total.present() ? rest.total.value() : 0, rest);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    // The line amount is always s.total(), tax included. The voucher row is left as it is.
    void line(int64_t voucherId, const LineSpec &s)
    {
        VoucherLinesChanges c = VoucherLinesChanges::insert(voucherId, s.itemId, s.qty, s.rate, s.taxable, s.total());
        c.gstRate = s.gstRate;
        c.cgst = s.cgst;
        c.sgst = s.sgst;
        c.igst = s.igst;
        c.discountPct = s.discountPct;
        c.unitCode = s.unitCode;
        c.description = s.description;
        c.itemVariantId = s.variantId;
        run([&](sql::Executor &ex) { db().voucherLines().insert(ex, c); });
    }

    InvoiceBill bill(int64_t voucherId)
    {
        const SettingsMap map = settings();
        return run([&](sql::Executor &ex) { return loadInvoiceBill(ex, db(), map, voucherId); });
    }
    // The layout is passed through the invoice_template setting, so it must be saved before
    // settings() reads the map. It stays in the books after the call. A failure in the build
    // reaches the caller as an exception.
    QByteArray pdf(int64_t voucherId, const QString &layout = QStringLiteral("classic"),
                   InvoicePageOrientation orientation = InvoicePageOrientation::automatic)
    {
        setting("invoice_template", layout);
        return awaitFuture(buildInvoicePdf(db(), settings(), voucherId, orientation), 60000);
    }

private:
    TempDatabase m_t;
    int64_t m_number = 0;
};

} // namespace testsupport
