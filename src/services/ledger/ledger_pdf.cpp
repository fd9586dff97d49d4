/*
 * Draws one loaded ledger as a PDF. buildLedgerPdf reads the logo on the database's worker, then
 * on a pool thread joins it with the settings into a letterhead and calls renderLedgerPdf, which
 * has ledgerPageSection lay out the blocks and prints them. The database is used for the logo
 * alone, because the caller passes the ledger in already loaded. The remaining functions make the
 * file name and the text of a balance cell.
 */
#include "services/ledger/ledger_pdf_worker.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/invoice/invoice_document.h"
#include "core/platform/future_steps.h"
#include "core/settings/settings_readers.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <QtConcurrent>

#include <cmath>

namespace {

QString _period(const QDate &day)
{
    // The names are fixed in English, so the period reads the same under every system locale: 1
    // April 2024 gives "1 Apr 2024".
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // QDate counts months from 1 and the array from 0. The date must be valid, since month() is 0
    // for an invalid one.
    return QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(months[day.month() - 1]) +
           QLatin1Char(' ') + QString::number(day.year());
}

} // namespace

LedgerLetterhead LedgerLetterhead::fromSettings(const SettingsMap &settings, QImage logo)
{
    LedgerLetterhead h;
    h.businessName = sellerName(settings);
    h.address = settings.value(QStringLiteral("address"));
    h.phone = settings.value(QStringLiteral("phone"));
    h.gstin = settings.value(QStringLiteral("gstin"));
    h.logo = std::move(logo);
    return h;
}

QImage loadLedgerLogo(sql::Executor &ex, const AppDatabase &db)
{
    const std::optional<QString> text = readSetting(ex, db, QStringLiteral("blob_logo"));
    if (!text || text->isEmpty())
        return {};
    // Strict decoding: one character outside the Base64 alphabet gives no logo at all, where the
    // default mode would skip it and pass on shifted bytes. A character that Latin-1 lacks turns
    // into "?", which stops the decoding too.
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return invoiceLogo(*decoded);
}

QFuture<QImage> loadLedgerLogo(AppDatabase &db)
{
    // The task holds the database by reference, so the database must outlive the returned future.
    return db.run([&db](sql::Executor &ex) { return loadLedgerLogo(ex, db); });
}

QString ledgerBalanceCell(AccountType type, double balance)
{
    // The number loses its sign here, so the signed balance must go to balanceSideText, which
    // picks the side from it and the account type.
    return amountText(std::abs(balance)) + QLatin1Char(' ') + balanceSideText(type, balance, BalanceWording::mark);
}

QString ledgerFallbackStem(const QString &fallback)
{
    return fallback.isEmpty() ? QStringLiteral("ledger") : fileNameStem(fallback) + QStringLiteral("-Ledger");
}

QString ledgerPdfFileName(const QString &title, const QString &fallback)
{
    // The test looks at the stem, not the title, because the stem is what would end up in the
    // name. Only a name made from the title gets the "ledger_" prefix.
    const QString stem = fileNameStem(title);
    if (!hasLetterOrDigit(stem))
        return ledgerFallbackStem(fallback) + QStringLiteral(".pdf");
    return QStringLiteral("ledger_") + stem + QStringLiteral(".pdf");
}

// The column list, the summary rows and the line rows test the same switches in the same order, so
// each row has one cell per column: three with both showReference and showRunningBalance off, five
// with both on. A new column has to be added in all three places.
std::vector<printing::BlockPtr> ledgerPageSection(const LedgerLetterhead &h, const QDateTime &from, const QDateTime &to,
                                                  const std::optional<QString> &groupName, const AccountLedger &ledger,
                                                  const QString &title, const LedgerDisplayOptions &options)
{
    using namespace printing;
    const TextStyle body{.size = 9};
    std::vector<BlockPtr> blocks;

    // Letterhead: the business on the left, "LEDGER" and the period on the right.
    std::vector<BlockPtr> lines{text(h.businessName, body.withSize(16).withBold())};
    if (!h.address.isEmpty())
        lines.push_back(text(h.address, body));
    if (!h.phone.isEmpty())
        lines.push_back(text(QStringLiteral("Ph: ") + h.phone, body));
    if (!h.gstin.isEmpty())
        lines.push_back(text(QStringLiteral("GSTIN: ") + h.gstin, body.withBold()));
    // Without a logo the text column stands alone at the left edge; the 10-wide gap is added only
    // together with the image.
    std::vector<RowItem> left;
    if (!h.logo.isNull()) {
        left.push_back(natural(image(h.logo, 42, 140)));
        left.push_back(fixed(gap(10), 10));
    }
    left.push_back(parts(column(std::move(lines))));
    // `to` is the first moment after the period, so the printed end is one day earlier: from 1 Apr
    // 2024 to 1 May 2024 prints as "1 Apr 2024 to 30 Apr 2024".
    const QString period = _period(from.date()) + QStringLiteral(" to ") + _period(to.date().addDays(-1));
    blocks.push_back(row({parts(row(std::move(left)), 3),
                          parts(column({text(QStringLiteral("LEDGER"), body.withSize(12).withBold(), Align::right),
                                        text(period, body, Align::right)}),
                                2)}));
    blocks.push_back(gap(10));
    blocks.push_back(rule(1.5, 1.5));
    blocks.push_back(gap(12));
    blocks.push_back(text(title, body.withSize(13).withBold()));
    if (groupName && !groupName->isEmpty())
        blocks.push_back(text(*groupName, body));
    blocks.push_back(gap(12));

    // The table.
    Table t;
    t.columns.push_back({QStringLiteral("Date"), Align::left, {}, 0});
    t.columns.push_back({QStringLiteral("Particulars"), Align::left, {}, 0, true});
    if (options.showReference)
        t.columns.push_back({QStringLiteral("Reference"), Align::right, {}, 0});
    t.columns.push_back({QStringLiteral("Debit"), Align::right, {}, 0});
    t.columns.push_back({QStringLiteral("Credit"), Align::right, {}, 0});
    if (options.showRunningBalance)
        t.columns.push_back({QStringLiteral("Balance"), Align::right, {}, 0});
    t.style.header = body.withBold();
    t.style.cell = body;
    t.style.headerFill = QColor(0xE0, 0xE0, 0xE0);
    t.style.borderWidth = 0.5;
    t.style.cellPadding = QMarginsF(5, 5, 5, 5);

    // A row with words under Particulars and a balance, its other cells blank. With the running
    // balance switched off the words stay but the balance has no column, so no figure is shown.
    const auto summary = [&](const QString &words, double balance) {
        std::vector<TableCell> cells{QString(), words};
        if (options.showReference)
            cells.push_back(QString());
        cells.push_back(QString());
        cells.push_back(QString());
        if (options.showRunningBalance)
            cells.push_back(ledgerBalanceCell(ledger.type, balance));
        return cells;
    };
    // An exact zero leaves the cell blank, so a line with debit 500 and credit 0 shows a figure
    // under Debit only.
    const auto amount = [](double v) { return v == 0 ? QString() : amountText(v); };
    t.rows.reserve(ledger.rows.size() + 2);
    if (options.showOpeningClosing)
        t.rows.push_back(summary(QStringLiteral("Opening balance"), ledger.openingBalance));
    // Lines come in date order: one day's date text serves all of that day's lines.
    QDate day;
    QString dayText;
    for (const LedgerRow &r : ledger.rows) {
        // A new text is made only when the day changes. The empty check covers the first line when
        // it has no valid date, which would compare equal to the null `day`. Lines out of order
        // would still get their right dates, only with more formatting.
        if (const QDate d = r.date.date(); d != day || dayText.isEmpty()) {
            day = d;
            dayText = dmy(d);
        }
        std::vector<TableCell> cells{dayText, r.particulars};
        if (options.showReference)
            cells.push_back(r.reference);
        cells.push_back(amount(r.debit));
        cells.push_back(amount(r.credit));
        if (options.showRunningBalance)
            cells.push_back(ledgerBalanceCell(ledger.type, r.balance));
        t.rows.push_back(std::move(cells));
    }
    if (options.showOpeningClosing)
        t.rows.push_back(summary(QStringLiteral("Closing balance"), ledger.closingBalance));
    blocks.push_back(table(std::move(t)));
    // The ledger's own lines are tested, not the table's rows, which hold the opening and closing
    // balance even when the period is empty.
    if (ledger.rows.empty()) {
        blocks.push_back(gap(10));
        blocks.push_back(text(QStringLiteral("No entries in this period."), body));
    }
    return blocks;
}

QByteArray renderLedgerPdf(const LedgerLetterhead &letterhead, const AccountLedger &ledger, const QString &title,
                           const std::optional<QString> &groupName, const LedgerDisplayOptions &options,
                           const QDateTime &from, const QDateTime &to)
{
    printing::FlowDocument doc;
    // The showGroup switch is applied here: ledgerPageSection prints whatever non-empty group name
    // it is given, so a direct caller must drop the name itself.
    doc.blocks = ledgerPageSection(letterhead, from, to, options.showGroup ? groupName : std::nullopt, ledger, title,
                                   options);
    return printing::renderPdf(doc);
}

QFuture<QByteArray> buildLedgerPdf(AppDatabase &db, const AccountLedger &ledger, const QString &title,
                                   const std::optional<QString> &groupName, const LedgerDisplayOptions &options,
                                   const SettingsMap &settings, const QDateTime &from, const QDateTime &to)
{
    // The lambda copies the ledger, title, settings and dates because it runs after this function
    // has returned, when the caller's objects may be gone.
    return futures::nextOnPool(loadLedgerLogo(db), [=](const QImage &logo) {
        return renderLedgerPdf(LedgerLetterhead::fromSettings(settings, logo), ledger, title, groupName, options, from,
                               to);
    });
}
