/*
 * Turns journal rows into Tally ledgers and vouchers and writes them as import XML or readable
 * JSON. TallyJournalPass gathers consecutive rows into one entry, gives each party or account a
 * unique ledger name, and hands ledgers, balanced vouchers and notes on skipped entries to its
 * sink. TallyExportWriter spools vouchers as they come, because the ledgers stand before them in
 * the output and are complete only at the end. Both classes need their finish call: the pass still
 * holds its last entry, and the writer has sent nothing to the output before it.
 */
#include "core/export/tally_export.h"

#include "core/export/xml_escape.h"
#include "core/format/money.h"

#include <QBuffer>
#include <QIODevice>

#include <cmath>
#include <stdexcept>

namespace {

// The largest gap between debits and credits at which an entry is still exported; flush adds
// kNoise to it.
constexpr double kTallyBalanceTolerance = 0.01;
// Sums of stored amounts carry binary noise: 100.01 − 100.00 is 0.010000000000005 and must pass.
constexpr double kNoise = 1e-6;

const QString kJsonNote = QStringLiteral(
    "Plain readable copy of a Tally export \u2014 import the .xml file into Tally (Alt+O -> Import -> "
    "Transactions); this JSON is not Tally's own import schema.");

std::string _utf8(const QString &text)
{
    return text.toStdString();
}

bool _present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Pretty JSON of a nested value: the value's own two-space form with every line after the first moved in by
// `indent` spaces, as it stands at that depth of the whole document.
std::string _nested(const nlohmann::ordered_json &value, int indent)
{
    // Invalid UTF-8 is replaced instead of making dump throw. Line breaks inside strings are
    // escaped by dump, so the loop below meets layout breaks only. With an indent of 4, a field
    // that stood at 2 spaces ends up at 6.
    const std::string text = value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + 64);
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n')
            out.append(size_t(indent), ' ');
    }
    return out;
}

// A short write counts as a failure, so an export cut off by a full disk raises an error instead
// of passing as complete.
void _write(QIODevice &device, const std::string &bytes)
{
    if (bytes.empty())
        return;
    if (device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("Could not write the export: " + device.errorString().toStdString());
}

void _copy(QIODevice &from, QIODevice &to)
{
    // The spool stands at its end after the last voucher was written. It has to be a device that
    // can seek and read as well as write.
    if (!from.seek(0))
        throw std::runtime_error("Could not read back the export's vouchers");
    // Copies in pieces of 1 MiB, so the memory used does not grow with the number of vouchers.
    std::string chunk(1 << 20, '\0');
    for (;;) {
        const qint64 n = from.read(chunk.data(), qint64(chunk.size()));
        if (n < 0)
            throw std::runtime_error("Could not read back the export's vouchers: " + from.errorString().toStdString());
        if (n == 0)
            break;
        _write(to, chunk.substr(0, size_t(n)));
    }
}

std::string _xmlMaster(const TallyLedgerMaster &m)
{
    // Bill-wise tracking is turned on by the parent group alone. These two texts must match the
    // ones _partyParentGroup and _accountParentGroup return.
    const bool billWise = m.parent == QLatin1String("Sundry Debtors") || m.parent == QLatin1String("Sundry Creditors");
    std::string out = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<LEDGER NAME=\"";
    // The name is written twice, and inside the quotes it needs the attribute form of escaping.
    appendXmlEscaped(out, m.name, XmlPlace::attribute);
    out += "\" ACTION=\"Create\">\n<NAME>";
    appendXmlEscaped(out, m.name);
    out += "</NAME>\n<PARENT>";
    appendXmlEscaped(out, m.parent);
    out += "</PARENT>\n<ISBILLWISEON>";
    out += billWise ? "Yes" : "No";
    out += "</ISBILLWISEON>\n</LEDGER>\n</TALLYMESSAGE>\n";
    return out;
}

std::string _xmlVoucher(const TallyVoucher &v)
{
    std::string out = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n<VOUCHER VCHTYPE=\"";
    appendXmlEscaped(out, v.voucherType, XmlPlace::attribute);
    out += "\" ACTION=\"Create\">\n<DATE>";
    out += _utf8(_tallyDate(v.date));
    out += "</DATE>\n<VOUCHERTYPENAME>";
    appendXmlEscaped(out, v.voucherType);
    out += "</VOUCHERTYPENAME>\n<VOUCHERNUMBER>";
    appendXmlEscaped(out, v.voucherNumber);
    out += "</VOUCHERNUMBER>\n";
    if (_present(v.narration)) {
        out += "<NARRATION>";
        appendXmlEscaped(out, *v.narration);
        out += "</NARRATION>\n";
    }
    if (v.partyLedger) {
        out += "<PARTYLEDGERNAME>";
        appendXmlEscaped(out, *v.partyLedger);
        out += "</PARTYLEDGERNAME>\n";
    }
    for (const TallyLedgerLine &line : v.lines) {
        out += "<LEDGERENTRIES.LIST>\n<LEDGERNAME>";
        appendXmlEscaped(out, line.ledger);
        out += "</LEDGERNAME>\n<ISDEEMEDPOSITIVE>";
        out += line.isDebit ? "Yes" : "No";
        out += "</ISDEEMEDPOSITIVE>\n<AMOUNT>";
        // A debit is written as a negative amount with the flag Yes, and a credit as a positive
        // one with No. A debit of 250 becomes Yes and -250.00. The sign and the flag must be
        // changed together.
        out += _xmlAmount(line.isDebit ? -line.amount : line.amount);
        out += "</AMOUNT>\n</LEDGERENTRIES.LIST>\n";
    }
    out += "</VOUCHER>\n</TALLYMESSAGE>\n";
    return out;
}

// The tags left open here are closed by kXmlTail, in reverse order; the ledgers and vouchers go
// between the two.
const char *const kXmlHead = "<ENVELOPE>\n"
                             "<HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n"
                             "<BODY><IMPORTDATA>\n"
                             "<REQUESTDESC><REPORTNAME>All Masters</REPORTNAME></REQUESTDESC>\n"
                             "<REQUESTDATA>\n";
const char *const kXmlTail = "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n";

nlohmann::ordered_json _period(const QDate &start, const QDate &end)
{
    nlohmann::ordered_json period = nlohmann::ordered_json::object();
    period["from"] = _utf8(_isoDate(start));
    period["to"] = _utf8(_isoDate(end));
    return period;
}

QString _signedTwoDecimals(double value)
{
    return QString::fromStdString(_xmlAmount(value));
}

} // namespace

// ---- values

nlohmann::ordered_json TallyLedgerMaster::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = _utf8(name);
    j["parent"] = _utf8(parent);
    return j;
}

nlohmann::ordered_json TallyLedgerLine::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["ledger"] = _utf8(ledger);
    j["type"] = isDebit ? "debit" : "credit";
    // The amount keeps its own sign here and the side is told by "type", unlike the XML, where the
    // sign carries it.
    j["amount"] = amount;
    if (_present(note))
        j["note"] = _utf8(*note);
    return j;
}

nlohmann::ordered_json TallyVoucher::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["date"] = _utf8(_isoDate(date));
    j["voucherType"] = _utf8(voucherType);
    j["voucherNumber"] = _utf8(voucherNumber);
    if (_present(narration))
        j["narration"] = _utf8(*narration);
    if (partyLedger)
        j["party"] = _utf8(*partyLedger);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TallyLedgerLine &line : lines)
        list.push_back(line.toJson());
    j["lines"] = std::move(list);
    return j;
}

nlohmann::ordered_json TallyExportBundle::toJson() const
{
    // Keys come out in the order they are added. TallyExportWriter::finish writes the same keys in
    // the same order by hand, so a change here must be made there too.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["note"] = _utf8(kJsonNote);
    j["period"] = _period(start, end);
    nlohmann::ordered_json ledgers = nlohmann::ordered_json::array();
    for (const TallyLedgerMaster &m : masters)
        ledgers.push_back(m.toJson());
    j["ledgersToCreate"] = std::move(ledgers);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TallyVoucher &v : vouchers)
        list.push_back(v.toJson());
    j["vouchers"] = std::move(list);
    // The key is left out altogether when no entry was skipped.
    if (!skippedUnbalancedEntries.empty()) {
        nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
        for (const QString &s : skippedUnbalancedEntries)
            skipped.push_back(_utf8(s));
        j["skippedUnbalancedEntries"] = std::move(skipped);
    }
    return j;
}

// ---- the pass

QString TallyJournalPass::_partyParentGroup(const std::optional<QString> &partyType)
{
    return partyType && *partyType == QLatin1String("supplier") ? QStringLiteral("Sundry Creditors")
                                                                 : QStringLiteral("Sundry Debtors");
}

// Picks the Tally group by system key first, then by account type, and the first match wins. An
// account with the key "cash" therefore stays Cash-in-Hand even when it is flagged as a bank
// account.
QString TallyJournalPass::_accountParentGroup(const QString &accountType, const std::optional<QString> &groupName,
                                              const std::optional<QString> &systemKey, bool isBankAccount)
{
    const QString key = systemKey.value_or(QString());
    const QString group = groupName.value_or(QString()).toLower();
    if (key == QLatin1String("cash"))
        return QStringLiteral("Cash-in-Hand");
    if (key == QLatin1String("bank") || isBankAccount)
        return QStringLiteral("Bank Accounts");
    static const QSet<QString> taxes{QStringLiteral("input_cgst"),  QStringLiteral("input_sgst"),
                                     QStringLiteral("input_igst"),  QStringLiteral("output_cgst"),
                                     QStringLiteral("output_sgst"), QStringLiteral("output_igst")};
    if (taxes.contains(key))
        return QStringLiteral("Duties & Taxes");
    if (key == QLatin1String("capital") || key == QLatin1String("opening_equity"))
        return QStringLiteral("Capital Account");
    if (key == QLatin1String("sales") || key == QLatin1String("sales_return"))
        return QStringLiteral("Sales Accounts");
    if (key == QLatin1String("purchases") || key == QLatin1String("purchase_return"))
        return QStringLiteral("Purchase Accounts");
    if (key == QLatin1String("debtors"))
        return QStringLiteral("Sundry Debtors");
    if (key == QLatin1String("creditors"))
        return QStringLiteral("Sundry Creditors");
    // The group name must begin with "direct", because a search anywhere in it would also find
    // "indirect". "Direct Expenses" is lower-cased and matches; "Indirect Expenses" does not.
    if (accountType == QLatin1String("income"))
        return group.startsWith(QLatin1String("direct")) ? QStringLiteral("Direct Incomes")
                                                         : QStringLiteral("Indirect Incomes");
    if (accountType == QLatin1String("expense"))
        return group.startsWith(QLatin1String("direct")) ? QStringLiteral("Direct Expenses")
                                                         : QStringLiteral("Indirect Expenses");
    if (accountType == QLatin1String("asset") && group.contains(QLatin1String("fixed")))
        return QStringLiteral("Fixed Assets");
    if (accountType == QLatin1String("liability"))
        return group.contains(QLatin1String("loan")) ? QStringLiteral("Loans (Liability)")
                                                     : QStringLiteral("Current Liabilities");
    if (accountType == QLatin1String("equity"))
        return QStringLiteral("Capital Account");
    // Takes assets that are not fixed, and account types not named above.
    return QStringLiteral("Current Assets");
}

QString TallyJournalPass::_tallyVoucherType(const std::optional<QString> &voucherType)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("sale"), QStringLiteral("Sales")},
        {QStringLiteral("sales_return"), QStringLiteral("Credit Note")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("purchase_return"), QStringLiteral("Debit Note")},
        {QStringLiteral("payment_in"), QStringLiteral("Receipt")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment")},
        {QStringLiteral("expense"), QStringLiteral("Payment")},
        {QStringLiteral("income"), QStringLiteral("Receipt")},
    };
    // A missing type and one outside the table both become a Journal.
    return voucherType ? types.value(*voucherType, QStringLiteral("Journal")) : QStringLiteral("Journal");
}

// Prefers the document number, then the plain number, and last the entry's own id, so entry 57
// without either becomes "JE-57".
QString TallyJournalPass::_voucherNumberFor(const std::optional<QString> &docNo, const std::optional<int64_t> &number,
                                            int64_t entryId)
{
    if (_present(docNo))
        return *docNo;
    if (number)
        return QString::number(*number);
    return QStringLiteral("JE-") + QString::number(entryId);
}

// Parties and accounts draw on the same set of used names, since both become ledgers in one list.
// If "Cash" is taken, a party of that name with id 7 becomes "Cash #7", and if that is taken too,
// "Cash #7 (2)". The first to arrive keeps the plain name, so the result depends on the order of
// the rows.
QString TallyJournalPass::uniqueName(const QString &name, int64_t id)
{
    QString candidate = name;
    if (m_usedNames.contains(candidate)) {
        const QString numbered = name + QStringLiteral(" #") + QString::number(id);
        candidate = numbered;
        for (int n = 2; m_usedNames.contains(candidate); ++n)
            candidate = numbered + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    }
    m_usedNames.insert(candidate);
    return candidate;
}

QString TallyJournalPass::ledgerNameFor(const TallyJournalRow &row)
{
    // A party without a name falls through to the account's ledger. The chosen name is remembered
    // by id, so later rows of the same party reuse it even if they carry another name.
    if (row.partyId && _present(row.partyName)) {
        const auto found = m_partyNames.constFind(*row.partyId);
        if (found != m_partyNames.constEnd())
            return *found;
        return *m_partyNames.insert(*row.partyId, uniqueName(*row.partyName, *row.partyId));
    }
    const auto found = m_accountNames.constFind(row.accountId);
    if (found != m_accountNames.constEnd())
        return *found;
    return *m_accountNames.insert(row.accountId, uniqueName(row.accountName, row.accountId));
}

// Rows of one entry must arrive together, because a change of entry id closes the entry before it.
// With the ids 5, 5, 6, the third row flushes entry 5; another row of 5 after that would start a
// separate voucher.
void TallyJournalPass::add(const TallyJournalRow &row)
{
    if (!m_entry || m_entry->id != row.entryId) {
        flush();
        m_entry = Entry{row.entryId,
                        row.entryDate,
                        row.voucherId ? row.voucherType : std::nullopt,
                        _voucherNumberFor(row.voucherId ? row.voucherDocNo : std::nullopt,
                                          row.voucherId ? row.voucherNumber : std::nullopt, row.entryId),
                        row.entryNarration,
                        std::nullopt,
                        {}};
    }
    const QString ledger = ledgerNameFor(row);
    // The first row with a party names the voucher's party; later ones do not replace it.
    if (row.partyId && !m_entry->partyLedger)
        m_entry->partyLedger = ledger;
    // A row with both sides filled gives two lines, and a row with neither gives none, though its
    // ledger is still reported below.
    if (row.debit != 0)
        m_entry->lines.push_back({ledger, true, row.debit, row.lineNote});
    if (row.credit != 0)
        m_entry->lines.push_back({ledger, false, row.credit, row.lineNote});

    const bool partyLedger = row.partyId && _present(row.partyName);
    const QString parent = partyLedger
                               ? _partyParentGroup(row.partyType)
                               : _accountParentGroup(row.accountType, row.accountGroup, row.accountSystemKey,
                                                     row.isBankAccount);
    // Each pair of ledger and parent is reported once. This happens as rows arrive, so a ledger is
    // listed even if its entry is later skipped as unbalanced.
    const QString key = ledger + QLatin1Char(' ') + parent;
    if (!m_masterKeys.contains(key)) {
        m_masterKeys.insert(key);
        if (m_sink.master)
            m_sink.master({ledger, parent});
    }
}

void TallyJournalPass::finish()
{
    flush();
}

void TallyJournalPass::flush()
{
    if (!m_entry)
        return;
    // The entry is taken out before the sink is called, so a second flush finds nothing and cannot
    // send it twice.
    Entry entry = std::move(*m_entry);
    m_entry.reset();
    if (entry.lines.empty())
        return;
    double balance = 0;
    for (const TallyLedgerLine &line : entry.lines)
        balance += line.isDebit ? line.amount : -line.amount;
    // Debits of 500.00 against credits of 499.98 leave 0.02, so the entry is reported as off by
    // 0.02 and no voucher is sent. A surplus of credits shows as a negative figure.
    if (std::fabs(balance) > kTallyBalanceTolerance + kNoise) {
        if (m_sink.skipped)
            m_sink.skipped(QStringLiteral("Entry #%1 on %2 (off by %3)")
                               .arg(entry.id)
                               .arg(_isoDate(entry.date), _signedTwoDecimals(balance)));
        return;
    }
    if (m_sink.voucher)
        m_sink.voucher({entry.date, _tallyVoucherType(entry.voucherType), entry.voucherNumber, entry.narration,
                        entry.partyLedger, std::move(entry.lines)});
}

// ---- writing

void TallyExportWriter::voucher(const TallyVoucher &voucher)
{
    if (m_format == TallyFormat::xml) {
        _write(m_spool, _xmlVoucher(voucher));
    } else {
        // The separator goes before each voucher except the first, since it is not known here
        // which one will be the last.
        std::string text = m_voucherCount == 0 ? "    " : ",\n    ";
        text += _nested(voucher.toJson(), 4);
        _write(m_spool, text);
    }
    // Counted for both formats, but only after the write succeeded; finish uses it to choose
    // between an empty list and an open one.
    ++m_voucherCount;
}

// Call it once, after the last ledger, voucher and skipped note have been given. The XML form ends
// early and does not carry the skipped entries; only the JSON lists them.
void TallyExportWriter::finish(const QDate &start, const QDate &end, QIODevice &out)
{
    if (m_format == TallyFormat::xml) {
        std::string head = kXmlHead;
        for (const TallyLedgerMaster &m : m_masters)
            head += _xmlMaster(m);
        _write(out, head);
        _copy(m_spool, out);
        _write(out, kXmlTail);
        return;
    }
    // The JSON is put together as text so that the spooled vouchers need not be parsed or held in
    // memory. Its spacing follows the two-space form of dump.
    std::string head = "{\n  \"note\": ";
    head += nlohmann::ordered_json(_utf8(kJsonNote)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    head += ",\n  \"period\": " + _nested(_period(start, end), 2);
    head += ",\n  \"ledgersToCreate\": ";
    if (m_masters.empty()) {
        head += "[]";
    } else {
        head += "[\n";
        for (size_t i = 0; i < m_masters.size(); ++i) {
            if (i > 0)
                head += ",\n";
            head += "    " + _nested(m_masters[i].toJson(), 4);
        }
        head += "\n  ]";
    }
    head += ",\n  \"vouchers\": ";
    // With no vouchers the list is closed at once, the copy adds nothing, and the tail leaves out
    // its bracket.
    head += m_voucherCount == 0 ? "[]" : "[\n";
    _write(out, head);
    _copy(m_spool, out);
    std::string tail = m_voucherCount == 0 ? "" : "\n  ]";
    if (!m_skipped.empty()) {
        nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
        for (const QString &s : m_skipped)
            skipped.push_back(_utf8(s));
        tail += ",\n  \"skippedUnbalancedEntries\": " + _nested(skipped, 2);
    }
    tail += "\n}";
    _write(out, tail);
}

void writeTallyExport(const TallyExportBundle &bundle, TallyFormat format, QIODevice &out)
{
    QBuffer spool;
    // Opened for both directions, because the writer fills it and finish reads it back.
    spool.open(QIODevice::ReadWrite);
    TallyExportWriter writer(format, spool);
    for (const TallyLedgerMaster &m : bundle.masters)
        writer.master(m);
    for (const TallyVoucher &v : bundle.vouchers)
        writer.voucher(v);
    for (const QString &s : bundle.skippedUnbalancedEntries)
        writer.skipped(s);
    writer.finish(bundle.start, bundle.end, out);
}

QString buildTallyXml(const TallyExportBundle &bundle)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeTallyExport(bundle, TallyFormat::xml, out);
    return QString::fromUtf8(out.data());
}

// Dumps the whole bundle in one go instead of spooling, so the full document is held in memory.
QString buildTallyJson(const TallyExportBundle &bundle)
{
    return QString::fromStdString(
        bundle.toJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// ---- small formats

std::string _xmlAmount(double amount)
{
    double rounded = r2(amount);
    if (rounded == 0)
        rounded = 0; // never "-0.00"
    // QByteArray::number ignores the locale, so the decimal sign is a dot on every computer.
    return QByteArray::number(rounded, 'f', 2).toStdString();
}

QString _isoDate(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// The form for the XML, without dashes; month and day are padded with zeros to keep eight digits,
// so month 4 is written 04.
QString _tallyDate(const QDate &date)
{
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}
