#pragma once

#include "core/accounting/records.h"
#include "core/files/picked_file.h"
#include "core/import/statements/bank_statement_parser.h"
#include "features/common/card_parts.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// "Import — {account}": one bank statement file into one money account. The file (CSV/TSV, XLSX or a PDF with
// a text layer) is read away from the window (with a reading card that can cancel it), its column layout found
// (or reused from an earlier import with the same header row) and shown on the Columns card for correction,
// the lines previewed, and on "Import" the new lines are written with their statement record in one
// transaction and the matching rules applied; the screen then gives way to the account's reconcile screen.
class BankImportScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // Asks for the file; chooseFile when not set.
        std::function<std::optional<PickedFile>(QWidget *)> pickFile;
        // Replaces this screen by the account's reconcile screen after an import.
        std::function<void(const Account &)> openReconcile;
        std::function<void()> close;
        // How long a read runs before the screen says that it takes long.
        std::chrono::milliseconds slowReadingAfter = kSlowReadingAfter;
    };

    BankImportScreen(CompanyContext &context, Account account, Actions actions, QWidget *parent = nullptr);
    ~BankImportScreen() override;
    // A read still running is abandoned.

    // Reads `file` as if it had been chosen; the file dialog's step. The file is read, laid out and parsed
    // away from the window; the screen shows the reading card until the result is in.
    void openFile(const PickedFile &file);
    // Abandons the running read ("Cancel" on the reading card): nothing read is kept, no file is chosen.
    void cancelReading();
    bool isReading() const;

    QString errorMessage() const;
    const std::optional<BankColumnMap> &columnLayout() const;
    const std::optional<StatementParseResult> &result() const;
    bool isBusy() const;
    // Applies a new layout as the Columns card does.
    void remap(const BankColumnMap &layout);

    // "{k} row(s) could not be read and will be left out (file rows 1, 2, …). Check the column settings if
    // that number looks wrong."
    static QString skippedText(const QList<int> &skipped);
    // The reasons some lines were left out, one a line, the first three then "…and {k} more": "Row 7: Amount too
    // large: …" ("Line 7" for a PDF's text lines; the reason alone where the reading has no numbers).
    static QString rowErrorsText(const QList<StatementRowError> &errors, bool fromPdf);
    // "{g} line(s) carry no direction (no debit or credit column, Dr/Cr mark or balance move) and are taken as
    // money out, or as money in where the narration begins with "BY" (file rows 2, 5). Check them before
    // posting." ("lines" for a PDF's lines.)
    static QString guessedText(const QList<int> &lines, bool fromPdf = false);
    // Where the running balance does not follow, one sentence for each of the first three breaks, then "…and {k}
    // more": "The balance does not follow between file rows 12 and 13: lines may be missing there." A PDF's
    // lines are named by their date and amount, an opening or closing balance by its name.
    static QString balanceBreaksText(const QList<BalanceBreak> &breaks, bool fromPdf);
    // "{k} line(s) go against their running balance (file rows 3, 9). Check them before posting."
    static QString againstBalanceText(const QList<int> &rows);
    static QString overprintedText(const QList<int> &lines);
    // "{d} line(s) repeat an earlier line exactly, balance included, and are imported once."
    static QString repeatedText(int repeated);
    // "File row 45 sums the statement up (opening balance, totals, closing balance), no transaction."
    static QString summaryText(const QList<int> &rows);
    // "Every transaction in that file is already imported." when all `lines` are; else "{k} of these {n} line(s)
    // are already imported into this account and will be left out."
    static QString alreadyThereText(int alreadyThere, int lines);
    // How many lines of the result the account holds already (0 until they are known).
    int alreadyThere() const;
    // "6 imported · 4 already there · 1 repeated in the file · 2 with a guessed direction · 2 matched by rules ·
    // 1 posted automatically", the zero parts left out.
    static QString importedText(int64_t imported, int64_t alreadyThere, int64_t matched, int64_t posted,
                                int64_t repeated = 0, int64_t guessed = 0);

signals:
    // After each state change the screen shows (a file read, a layout applied, an import finished).
    void changed();

private:
    void _pick();
    void useLayout(std::optional<BankColumnMap> detected, std::optional<StatementParseResult> parsed);
    void finishReading(const BankColumnMap &layout, std::optional<StatementParseResult> parsed);
    void readFailed(std::exception_ptr failure);
    void render();
    QWidget *columnsCard();
    QWidget *previewCard();
    void _import();

    struct Parts;
    std::unique_ptr<Parts> m;
};
