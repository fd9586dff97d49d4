#pragma once

#include "data/database/bank/bank_queries.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class QLineEdit;
class QListWidget;

// What a line is given: a party or a ledger, exactly one of them.
struct BankMatch
{
    std::optional<int64_t> partyId;
    std::optional<int64_t> accountId;
    bool operator==(const BankMatch &) const = default;
};

// Chooses the party or ledger of one statement line: a search over the parties, the income heads (money in)
// or expense heads (money out) and the other ledgers, in sections, and "Create new ledger" at the end, which
// opens the account form (through `newLedger`; without it there is no such entry) and answers with the saved
// account. Accepted with the chosen match; rejected when dismissed.
class BankMatchSheet : public QDialog
{
    Q_OBJECT
public:
    // Opens a new ledger's form over the sheet and hands the account it saves to the second argument.
    using NewLedger = std::function<void(QWidget *over, std::function<void(const Account &)> saved)>;

    BankMatchSheet(CompanyContext &context, bool moneyIn, NewLedger newLedger, QWidget *parent = nullptr);
    ~BankMatchSheet() override;

    std::optional<BankMatch> match() const;
    QLineEdit *searchField() const;
    QListWidget *list() const;
    // Whether the three lists have arrived.
    bool isLoaded() const;
    // The visible entries as "section:name" lines (section titles as "# TITLE"), for tests and for the
    // empty text.
    QStringList visibleEntries() const;

    enum Role { kindRole = Qt::UserRole + 1, idRole };
    enum Kind { headerKind = 1, partyKind, accountKind };

signals:
    void loaded();

private:
    void refill();
    void choose(const BankMatch &match);
    void createLedger();

    struct Parts;
    std::unique_ptr<Parts> m;
};
