#pragma once

#include "data/database/bank_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class BusyButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// "Bank matching rules": every rule of the company, active or not, in the order they are tried; a click
// edits a rule, the delete button removes it after asking.
class BankRulesScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        // A rule to edit, or none for a new one.
        std::function<void(const std::optional<BankRule> &)> openForm;
        std::function<void()> close;
    };

    BankRulesScreen(AppDatabase &db, Actions actions, QWidget *parent = nullptr);

    // "{target} · {direction}[ · posts automatically]".
    static QString subtitle(const BankRuleRow &row);
    bool isLoaded() const { return m_loaded; }

signals:
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showRules(const std::vector<BankRuleRow> &rows);
    void _delete(const BankRule &rule);

    AppDatabase &m_db;
    Actions m_actions;
    sql::WatchHandle m_watch;
    bool m_loaded = false;
    QVBoxLayout *m_cards = nullptr;
};

// "New rule" / "Edit rule": the text to look for, the direction, the party or the account it gives a line,
// whether it posts without asking and whether it is active. The priority is kept as stored (100 for a new
// rule). Saving closes the form.
class BankRuleFormScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPatternMaxLength = 120;

    BankRuleFormScreen(AppDatabase &db, std::optional<BankRule> rule, std::function<void()> close = {},
                       QWidget *parent = nullptr);

    bool isLoaded() const { return m_partiesLoaded && m_accountsLoaded; }
    std::optional<int64_t> partyId() const { return m_partyId; }
    std::optional<int64_t> accountId() const { return m_accountId; }
    QString direction() const { return m_direction; }

signals:
    void saved(int64_t ruleId);
    void loaded();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadAccounts();
    void fillParties();
    void fillAccounts();
    void updateTexts();
    void _save();

    AppDatabase &m_db;
    std::optional<BankRule> m_rule;
    std::function<void()> m_close;
    QString m_direction;
    std::optional<int64_t> m_partyId;
    std::optional<int64_t> m_accountId;
    std::vector<Party> m_parties;
    std::vector<Account> m_heads;
    std::vector<Account> m_others;
    bool m_partiesLoaded = false;
    bool m_accountsLoaded = false;
    bool m_filling = false;
    int m_accountRequest = 0;
    QLineEdit *m_pattern = nullptr;
    QComboBox *m_directionBox = nullptr;
    QComboBox *m_partyBox = nullptr;
    QComboBox *m_accountBox = nullptr;
    QLabel *m_accountLabel = nullptr;
    QLabel *m_accountNote = nullptr;
    QCheckBox *m_autoPost = nullptr;
    QLabel *m_autoPostNote = nullptr;
    QCheckBox *m_active = nullptr;
    BusyButton *m_saveButton = nullptr;
};
