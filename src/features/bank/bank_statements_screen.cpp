#include "features/bank/bank_statements_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/app_database.h"
#include "features/bank/bank_widgets.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString BankStatementsScreen::kDeleteRefusal =
    QStringLiteral("Only a user who may delete vouchers can delete a statement with posted vouchers.");

QString BankStatementsScreen::subtitle(const BankImport &import)
{
    const QString rows = QString::number(import.rowCount) + QStringLiteral(" row(s)");
    if (!import.fromDate || !import.toDate)
        return rows;
    const auto day = [](const QDateTime &d) { return d.date().toString(QStringLiteral("dd/MM/yyyy")); };
    return day(*import.fromDate) + QStringLiteral(" \u2013 ") + day(*import.toDate) + QStringLiteral(" \u00B7 ") + rows;
}

QString BankStatementsScreen::deleteText(const BankImportCounts &counts, const QString &fileName)
{
    QString text = QStringLiteral("This removes ") + QString::number(counts.total) +
                   QStringLiteral(" transaction(s) imported from \"") + fileName + QStringLiteral("\". ");
    if (counts.posted > 0)
        text += QString::number(counts.posted) +
                QStringLiteral(" of them were already posted as voucher(s) \u2014 those voucher(s) will be deleted "
                               "too. ");
    return text + QStringLiteral("This cannot be undone.");
}

struct BankStatementsScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    Account account;
    sql::WatchHandle watch{};
    bool loaded = false;
    QStackedWidget *body{};
    QWidget *empty{};
    QWidget *listPage{};
    QVBoxLayout *tiles{};
    std::function<void()> close;
};

BankStatementsScreen::BankStatementsScreen(CompanyContext &context, Account account, std::function<void()> close,
                                           QWidget *parent)
    : QWidget(parent), m(new Parts{.db = context.database(),
                                   .user = context.currentUser(),
                                   .account = std::move(account),
                                   .close = std::move(close)})
{
    setObjectName(QStringLiteral("bankStatementsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Statements \u2014 ") + m->account.name, this);
    if (m->close)
        bar->addBackButton([this] { m->close(); });
    layout->addWidget(bar);

    m->body = new QStackedWidget(this);
    QWidget *loading = makeLoadingPage(m->body);
    m->body->addWidget(loading);
    auto *empty = plainLabel(QStringLiteral("emptyText"), m->body, "secondary");
    empty->setText(QStringLiteral("No statement has been imported against this account yet."));
    empty->setAlignment(Qt::AlignCenter);
    m->empty = empty;
    m->body->addWidget(empty);
    m->listPage = bankui::scrollColumn(QStringLiteral("statementList"), m->body, &m->tiles);
    m->tiles->setSpacing(6);
    m->body->addWidget(m->listPage);
    layout->addWidget(m->body, 1);
    m->body->setCurrentWidget(loading);

    m->watch = watchBankImportsForAccount(m->db, this, m->account.id, [this](const std::vector<BankImportRow> &rows) {
        showImports(rows);
        m->loaded = true;
        emit shown();
    });
}

BankStatementsScreen::~BankStatementsScreen()
{
    deleteChildrenFirst(this);
}

void BankStatementsScreen::showImports(const std::vector<BankImportRow> &rows)
{
    if (rows.empty()) {
        m->body->setCurrentWidget(m->empty);
        return;
    }
    bankui::clearLayout(m->tiles);
    for (const BankImportRow &row : rows) {
        QVBoxLayout *column = nullptr;
        QFrame *tile = bankui::card(QStringLiteral("importTile_") + QString::number(row.import.id),
                                    m->tiles->parentWidget(), &column);
        auto *line = new QHBoxLayout;
        line->addWidget(makeGlyphLabel(Glyph::receipt, palette().color(QPalette::Highlight), 22, tile));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = plainLabel(QStringLiteral("fileName"), tile);
        name->setText(row.import.fileName);
        texts->addWidget(name);
        texts->addWidget(bankui::smallLabel(QStringLiteral("importSubtitle"), subtitle(row.import), tile, "secondary"));
        line->addLayout(texts, 1);
        auto *remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("deleteStatementButton"));
        remove->setToolTip(QStringLiteral("Delete this statement"));
        remove->setAccessibleName(QStringLiteral("Delete this statement"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::Text);
        line->addWidget(remove);
        column->addLayout(line);
        const BankImport import = row.import;
        connect(remove, &QToolButton::clicked, this, [this, import] { _confirmDelete(import); });
        m->tiles->addWidget(tile);
    }
    m->tiles->addStretch();
    m->body->setCurrentWidget(m->listPage);
}

void BankStatementsScreen::_confirmDelete(const BankImport &import)
{
    whenDone(bankImportCounts(m->db, import.id), this, [this, import](QFuture<BankImportCounts> read) {
        if (const auto error = bankui::failureOf(read)) {
            showMessage(this, errorText(FailedAction::remove, error));
            return;
        }
        const BankImportCounts counts = read.result();
        // Posted lines mean vouchers deleted with the statement: the same right as deleting a voucher.
        if (counts.posted > 0 && !m->user.can(auth::Permission::deleteVoucher)) {
            showMessage(this, kDeleteRefusal);
            return;
        }
        auto *dialog = new ConfirmDialog(QStringLiteral("Delete this statement?"), deleteText(counts, import.fileName),
                                         QStringLiteral("Delete"), true, this);
        dialog->setObjectName(QStringLiteral("deleteStatementDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const int64_t id = import.id;
        connect(dialog, &QDialog::accepted, this, [this, id] {
            whenDone(deleteBankImport(m->db, id), this, [this](QFuture<void> done) {
                if (const auto error = bankui::failureOf(done)) {
                    showMessage(this, errorText(FailedAction::remove, error));
                    return;
                }
                showMessage(this, QStringLiteral("Statement deleted"));
            });
        });
        dialog->open();
    });
}

bool BankStatementsScreen::isLoaded() const { return m->loaded; }
