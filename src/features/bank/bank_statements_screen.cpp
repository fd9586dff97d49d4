/*
 * Lists the statements imported against one account and deletes them on request. A watch delivers
 * the rows to showImports(), which gives each a delete button leading to _confirmDelete(). That
 * method reads fresh counts, checks the user's right, asks, and then deletes; each step starts
 * from the answer to the one before. The list is not touched after a delete: the watch brings the
 * new rows.
 */
#include "features/bank/bank_statements_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "features/common/card_parts.h"
#include "features/common/ask_first.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QToolButton>

// Shown by _confirmDelete() in place of the question when lines are posted and the user lacks the
// right.
const QString BankStatementsScreen::kDeleteRefusal =
    QStringLiteral("Only a user who may delete vouchers can delete a statement with posted vouchers.");

QString BankStatementsScreen::subtitle(const BankImport &import)
{
    const QString rows = QString::number(import.rowCount) + QStringLiteral(" row(s)");
    if (!import.fromDate || !import.toDate)
        return rows;
    // The format is fixed and does not follow the system's locale: 1 April 2024 reads
    // "01/04/2024".
    const auto day = [](const QDateTime &d) { return d.date().toString(QStringLiteral("dd/MM/yyyy")); };
    return day(*import.fromDate) + QStringLiteral(" \u2013 ") + day(*import.toDate) + QStringLiteral(" \u00B7 ") + rows;
}

QString BankStatementsScreen::deleteText(const BankImportCounts &counts, const QString &fileName)
{
    QString text = QStringLiteral("This removes ") + QString::number(counts.total) +
                   QStringLiteral(" transaction(s) imported from \"") + fileName + QStringLiteral("\". ");
    // The posted lines are part of the total. With 87 lines and 30 posted, the text says 87 are
    // removed and 30 "of them" were posted; with none posted, the sentence is left out. Each piece
    // ends in a space so that the closing sentence can follow either.
    if (counts.posted > 0)
        text += QString::number(counts.posted) +
                QStringLiteral(" of them were already posted as voucher(s) \u2014 those voucher(s) will be deleted "
                               "too. ");
    return text + QStringLiteral("This cannot be undone.");
}

struct BankStatementsScreen::Parts
{
    // The database and the user are references and must outlive the screen; the account is the
    // screen's own copy.
    AppDatabase &db;
    auth::CurrentUser &user;
    Account account;
    sql::WatchHandle watch{};
    RowList *list{};
};

// The base is initialised before m, so the title reads account.name before the account is moved
// into Parts.
BankStatementsScreen::BankStatementsScreen(CompanyContext &context, Account account, std::function<void()> close,
                                           QWidget *parent)
    : BankListPage(QStringLiteral("Statements \u2014 ") + account.name, close, parent, bool(close)),
      m(new Parts{.db = context.database(), .user = context.currentUser(), .account = std::move(account)})
{
    setObjectName(QStringLiteral("bankStatementsScreen"));
    m->list = new RowList(QStringLiteral("statementList"),
                          QStringLiteral("No statement has been imported against this account yet."), this);
    setContent(m->list);
    setLoader([this] { watch(); });
    watch();
}

BankStatementsScreen::~BankStatementsScreen()
{
    // The rows and their handlers go while m is still there to be used.
    deleteChildrenFirst(this);
}

void BankStatementsScreen::watch()
{
    // The loader calls this again on Retry, so the earlier watch is ended before a new one
    // replaces it.
    m->watch.cancel();
    m->watch = watchBankImportsForAccount(m->db, this, m->account.id,
                                          rowsShown([this](const auto &rows) { showImports(rows); }), readFailed());
}

void BankStatementsScreen::showImports(const std::vector<BankImportRow> &rows)
{
    showContent();
    // The lambda borrows `rows` by reference, so it is valid only while this method runs.
    m->list->showRows([&] {
        for (const BankImportRow &row : rows) {
            // A copy for the click handler, which runs long after the delivered rows may be gone.
            const BankImport import = row.import;
            QToolButton *remove = iconButton(QStringLiteral("deleteStatementButton"), Glyph::remove,
                                                     QStringLiteral("Delete this statement"));
            connect(remove, &QToolButton::clicked, this, [this, import] { _confirmDelete(import); });
            const ListRow tile =
                listRow(makeGlyphLabel(Glyph::receipt, palette().color(QPalette::Highlight), 22, nullptr),
                        import.fileName, subtitle(import), remove);
            tile.row->setObjectName(QStringLiteral("importTile_") + QString::number(import.id));
            tile.title->setObjectName(QStringLiteral("fileName"));
            tile.subtitle->setObjectName(QStringLiteral("importSubtitle"));
            m->list->addRow(tile.row, import.id);
        }
    });
}

void BankStatementsScreen::_confirmDelete(const BankImport &import)
{
    // The counts are read at the click because lines may have been posted since the row was drawn,
    // and both the right needed and the dialog's text depend on them. If this read fails, nothing
    // is asked or deleted.
    onResult(
        bankImportCounts(m->db, import.id), this,
        [this, import](const BankImportCounts &counts) {
            // Posted lines mean vouchers deleted with the statement: the same right as deleting a voucher.
            if (counts.posted > 0 && !m->user.can(auth::Permission::deleteVoucher)) {
                showMessage(this, kDeleteRefusal);
                return;
            }
            // Reached with nothing posted, or with the right to delete vouchers. The id is enough
            // for the delete, so the dialog's handler keeps no more than that.
            askFirst(this, QStringLiteral("deleteStatementDialog"), QStringLiteral("Delete this statement?"),
                     deleteText(counts, import.fileName), QStringLiteral("Delete"), true, [this, id = import.id] {
                         onResult(
                             deleteBankImport(m->db, id), this,
                             [this] { showMessage(this, QStringLiteral("Statement deleted")); },
                             cardui::failureMessage(this, FailedAction::remove));
                     });
        },
        cardui::failureMessage(this, FailedAction::remove));
}
