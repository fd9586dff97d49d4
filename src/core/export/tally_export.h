#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

// The journal of a period as Tally's import envelope (ledger masters, then vouchers) and as a readable JSON
// copy of the same data. The source is the journal: every entry of the period that balances, with one ledger
// per party and per account.

struct TallyLedgerMaster
{
    QString name;
    QString parent; // the Tally group Tally creates the ledger under
    nlohmann::ordered_json toJson() const;
    bool operator==(const TallyLedgerMaster &) const = default;
};

struct TallyLedgerLine
{
    QString ledger;
    bool isDebit = false;
    double amount = 0; // the posted debit or credit as stored
    std::optional<QString> note;
    nlohmann::ordered_json toJson() const;
    bool operator==(const TallyLedgerLine &) const = default;
};

struct TallyVoucher
{
    QDate date;
    QString voucherType;
    QString voucherNumber;
    std::optional<QString> narration;
    std::optional<QString> partyLedger; // "party" in the JSON copy
    std::vector<TallyLedgerLine> lines;
    nlohmann::ordered_json toJson() const;
    bool operator==(const TallyVoucher &) const = default;
};

struct TallyExportBundle
{
    QDate start; // included
    QDate end;   // the first day not included
    std::vector<TallyLedgerMaster> masters;
    std::vector<TallyVoucher> vouchers;
    std::vector<QString> skippedUnbalancedEntries;
    nlohmann::ordered_json toJson() const;
    bool operator==(const TallyExportBundle &) const = default;
};

// One journal line of the period with its entry, voucher, account and party, in journal order (entry date,
// entry id, line id): the rows of one entry are consecutive.
struct TallyJournalRow
{
    int64_t entryId = 0;
    QDate entryDate;
    std::optional<QString> entryNarration;
    std::optional<int64_t> voucherId;
    std::optional<QString> voucherType;
    std::optional<int64_t> voucherNumber;
    std::optional<QString> voucherDocNo;
    int64_t lineId = 0;
    int64_t accountId = 0;
    std::optional<int64_t> partyId;
    double debit = 0;
    double credit = 0;
    std::optional<QString> lineNote;
    QString accountName;
    QString accountType;
    std::optional<QString> accountGroup;
    std::optional<QString> accountSystemKey;
    bool isBankAccount = false;
    std::optional<QString> partyName;
    std::optional<QString> partyType;
};

// The single pass over the journal rows: names each ledger once (a party's lines go to the party's own
// ledger, every other line to its account's), finds its Tally group, and turns each entry into a voucher
// when its debits and credits agree to within 0.01, else into a skip message. Masters come out in order of
// first appearance, vouchers in journal order.
class TallyJournalPass
{
public:
    struct Sink
    {
        std::function<void(const TallyLedgerMaster &)> master;
        std::function<void(const TallyVoucher &)> voucher;
        std::function<void(const QString &message)> skipped;
    };

    explicit TallyJournalPass(Sink sink) : m_sink(std::move(sink)) {}

    void add(const TallyJournalRow &row);
    // Flushes the last entry.
    void finish();

    static QString _accountParentGroup(const QString &accountType, const std::optional<QString> &groupName,
                                       const std::optional<QString> &systemKey, bool isBankAccount);
    static QString _partyParentGroup(const std::optional<QString> &partyType);
    static QString _tallyVoucherType(const std::optional<QString> &voucherType);
    static QString _voucherNumberFor(const std::optional<QString> &docNo, const std::optional<int64_t> &number,
                                     int64_t entryId);

private:
    QString ledgerNameFor(const TallyJournalRow &row);
    // The name itself when no ledger has it yet, else "name #id", extended with " (2)", " (3)"… while another
    // ledger already has that too: every ledger gets a name of its own.
    QString uniqueName(const QString &name, int64_t id);
    void flush();

    struct Entry
    {
        int64_t id = 0;
        QDate date;
        std::optional<QString> voucherType;
        QString voucherNumber;
        std::optional<QString> narration;
        std::optional<QString> partyLedger;
        std::vector<TallyLedgerLine> lines;
    };

    Sink m_sink;
    std::optional<Entry> m_entry;
    QHash<int64_t, QString> m_partyNames;
    QHash<int64_t, QString> m_accountNames;
    QSet<QString> m_usedNames;
    QSet<QString> m_masterKeys;
};

// The two forms of the export.
enum class TallyFormat
{
    xml,
    json,
};

// Writes an export as it is read: masters are kept (one per ledger), vouchers go straight into `spool` as
// their finished text, and finish() writes the whole file to `out`, byte for byte what buildTallyXml or
// buildTallyJson gives for the same bundle. Memory stays at the size of the ledger list whatever the number
// of vouchers.
class TallyExportWriter
{
public:
    TallyExportWriter(TallyFormat format, QIODevice &spool) : m_format(format), m_spool(spool) {}

    void master(const TallyLedgerMaster &master) { m_masters.push_back(master); }
    void voucher(const TallyVoucher &voucher);
    void skipped(const QString &message) { m_skipped.push_back(message); }
    // Throws std::runtime_error when a device refuses the bytes.
    void finish(const QDate &start, const QDate &end, QIODevice &out);

    int voucherCount() const { return m_voucherCount; }
    const std::vector<TallyLedgerMaster> &masters() const { return m_masters; }
    const std::vector<QString> &skippedEntries() const { return m_skipped; }

private:
    TallyFormat m_format;
    QIODevice &m_spool;
    std::vector<TallyLedgerMaster> m_masters;
    std::vector<QString> m_skipped;
    int m_voucherCount = 0;
};

// The import XML: one line per element, each ending in a line feed, no declaration, no indentation.
QString buildTallyXml(const TallyExportBundle &bundle);
// bundle.toJson() with two spaces of indent per level.
QString buildTallyJson(const TallyExportBundle &bundle);
// The same texts as UTF-8, written to a device.
void writeTallyExport(const TallyExportBundle &bundle, TallyFormat format, QIODevice &out);

// A signed amount with two decimals and a point: 118 → "118.00".
std::string _xmlAmount(double amount);
QString _isoDate(const QDate &date);
QString _tallyDate(const QDate &date);
