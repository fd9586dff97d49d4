#pragma once

#include "data/database/bank_queries.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class AppDatabase;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// What a line is given: a party or a ledger, exactly one of them.
struct BankMatch
{
    std::optional<int64_t> partyId;
    std::optional<int64_t> accountId;
    bool operator==(const BankMatch &) const = default;
};

// Chooses the party or ledger of one statement line: a search over the parties, the income heads (money in)
// or expense heads (money out) and the other ledgers, in sections, and "Create new ledger" at the end, which
// opens the account form and answers with the saved account. Accepted with the chosen match; rejected when
// dismissed.
class BankMatchSheet : public QDialog
{
    Q_OBJECT
public:
    BankMatchSheet(AppDatabase &db, bool moneyIn, QWidget *parent = nullptr);

    std::optional<BankMatch> match() const { return m_match; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // Whether the three lists have arrived.
    bool isLoaded() const { return m_choices.has_value(); }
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

    AppDatabase &m_db;
    bool m_moneyIn;
    std::optional<BankMatchChoices> m_choices;
    std::optional<BankMatch> m_match;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_nothing = nullptr;
};
