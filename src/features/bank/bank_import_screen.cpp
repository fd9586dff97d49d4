/*
 * Lets the user pick a bank statement, shows what was read from it and writes its lines into one
 * account. openFile() clears the page's state and starts two loads: the file itself, and the keys
 * of lines the account already holds. A PDF goes straight to its result, while a sheet passes
 * through useLayout(), where a layout saved by an earlier import may replace the detected one.
 * Shared state sits in Parts, and each change to it is followed by render(), which rebuilds the
 * whole column of cards. _import() works on the result then on show and blocks a second import
 * until its callback has run.
 */
#include "features/bank/bank_import_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/bank/bank_queries.h"
#include "features/common/card_parts.h"
#include "features/common/layout_items.h"
#include "features/common/alert_card.h"
#include "features/common/centred_column.h"
#include "features/common/error_text.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/common/when_done.h"
#include "services/import/import_files.h"
#include "services/auth/current_user.h"

#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Shown together with the blank layout from _blankLayout(), which is what makes the columns card
// appear below the message.
const QString kNoColumnsText =
    QStringLiteral("The date and amount columns could not be found. Set them by hand below.");
// Set by remap() whenever the chosen layout is not usable; the preview and import button vanish
// with it until enough columns are set.
const QString kChooseColumnsText = QStringLiteral("Choose a date column and an amount column");
const QString kSeparator = QStringLiteral(" \u00B7 ");
// The page's load channel of the file's read and what follows it.
constexpr int kReadChannel = 1;
// The page's load channel of the lines the account holds already.
constexpr int kKnownChannel = 2;

// The layout to show when none was found: header row 0, every column unset, day first.
BankColumnMap _blankLayout()
{
    BankColumnMap blank;
    blank.headerRow = 0;
    return blank;
}

} // namespace

// Gives the full count but lists at most eight row numbers. Ten rows from 4 to 13 read "10 row(s)
// could not be read", followed by 4 to 11 and an ellipsis.
QString BankImportScreen::skippedText(const QList<int> &skipped)
{
    QStringList numbers;
    for (int i = 0; i < skipped.size() && i < 8; ++i)
        numbers << QString::number(skipped[i]);
    return QString::number(skipped.size()) +
           QStringLiteral(" row(s) could not be read and will be left out (file rows ") +
           numbers.join(QStringLiteral(", ")) + (skipped.size() > 8 ? QStringLiteral("\u2026") : QString()) +
           QStringLiteral("). Check the column settings if that number looks wrong.");
}

// Lists at most three errors, one to a line. An error whose number is 0 or less belongs to no
// single row, so its text stands without a "Row" or "Line" prefix.
QString BankImportScreen::rowErrorsText(const QList<StatementRowError> &errors, bool fromPdf)
{
    constexpr int shown = 3;
    QStringList lines;
    for (int i = 0; i < errors.size() && i < shown; ++i) {
        const StatementRowError &e = errors[i];
        lines << (e.number > 0 ? (fromPdf ? QStringLiteral("Line ") : QStringLiteral("Row ")) +
                                     QString::number(e.number) + QStringLiteral(": ") + e.text
                               : e.text);
    }
    // Five errors give three lines and then "…and 2 more".
    if (errors.size() > shown)
        lines << QStringLiteral("\u2026and ") + QString::number(errors.size() - shown) + QStringLiteral(" more");
    return lines.join(u'\n');
}

namespace {

// The first eight of the numbers of the lines a sentence lists, "…" after them when there are more.
QString _firstNumbers(const QList<int> &lines)
{
    constexpr int shown = 8;
    QStringList numbers;
    for (int i = 0; i < lines.size() && i < shown; ++i)
        numbers << QString::number(lines[i]);
    return numbers.join(QStringLiteral(", ")) + (lines.size() > shown ? QStringLiteral("\u2026") : QString());
}

} // namespace

// The wording follows the source: a PDF is described by lines, a sheet by file rows. The caller
// passes only lines whose sign was guessed, and the text tells the user which guess was made.
QString BankImportScreen::guessedText(const QList<int> &lines, bool fromPdf)
{
    return QString::number(lines.size()) +
           QStringLiteral(" line(s) carry no direction (no debit or credit column, Dr/Cr mark or balance move) and "
                          "are taken as money out, or as money in where the narration begins with \"BY\" (") +
           (fromPdf ? QStringLiteral("lines ") : QStringLiteral("file rows ")) + _firstNumbers(lines) +
           QStringLiteral("). Check them before posting.");
}

namespace {

// One side of a break in the balance, as the user finds it in the file.
QString _breakSide(const BalanceBreak::Side &side, bool fromPdf)
{
    // A side without an amount is a balance entry and not a transaction, so it is named by its
    // date, or just as "the balance row" when it has no valid date.
    if (!side.amount)
        return side.date.isValid() ? QStringLiteral("the balance of ") + dmy(side.date)
                                   : QStringLiteral("the balance row");
    if (!fromPdf)
        return QStringLiteral("row ") + QString::number(side.number);
    // For a PDF the line is described by date and amount instead of by number. The sign is written
    // here because inr() is handed the absolute value.
    return QStringLiteral("the line of ") + dmy(side.date) + QStringLiteral(" (") +
           (*side.amount > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + inr(std::abs(*side.amount)) +
           QStringLiteral(")");
}

} // namespace

// Writes one sentence for each of the first three breaks and counts the rest, so a badly broken
// statement does not fill the card.
QString BankImportScreen::balanceBreaksText(const QList<BalanceBreak> &breaks, bool fromPdf)
{
    constexpr int shown = 3;
    QStringList lines;
    for (int i = 0; i < breaks.size() && i < shown; ++i) {
        const BalanceBreak &b = breaks[i];
        // Two transactions of a sheet share one phrase, "file rows 12 and 13". If either side is a
        // balance entry, or the file is a PDF, each side is described on its own by _breakSide().
        const bool bothRows = !fromPdf && b.above.amount && b.below.amount;
        lines << QStringLiteral("The balance does not follow between ") +
                     (bothRows
                          ? QStringLiteral("file rows ") + QString::number(b.above.number) + QStringLiteral(" and ") +
                                QString::number(b.below.number)
                          : _breakSide(b.above, fromPdf) + QStringLiteral(" and ") + _breakSide(b.below, fromPdf)) +
                     QStringLiteral(": lines may be missing there.");
    }
    if (breaks.size() > shown)
        lines << QStringLiteral("\u2026and ") + QString::number(breaks.size() - shown) + QStringLiteral(" more");
    return lines.join(u'\n');
}

QString BankImportScreen::againstBalanceText(const QList<int> &rows)
{
    return QString::number(rows.size()) + QStringLiteral(" line(s) go against their running balance (file rows ") +
           _firstNumbers(rows) + QStringLiteral("). Check them before posting.");
}

QString BankImportScreen::overprintedText(const QList<int> &lines)
{
    return QString::number(lines.size()) +
           QStringLiteral(" narration(s) are printed over other text on the statement, so their words may be mixed "
                          "with the lines beside them (lines ") +
           _firstNumbers(lines) + QStringLiteral("). Check them before posting.");
}

QString BankImportScreen::repeatedText(int repeated)
{
    return QString::number(repeated) +
           QStringLiteral(" line(s) repeat an earlier line exactly, balance included, and are imported once.");
}

// Verb, noun and ending follow the count: "File row 3 sums … no transaction." for one row, "File
// rows 3, 9 sum … no transactions." for two.
QString BankImportScreen::summaryText(const QList<int> &rows)
{
    const bool one = rows.size() == 1;
    return (one ? QStringLiteral("File row ") : QStringLiteral("File rows ")) + _firstNumbers(rows) +
           (one ? QStringLiteral(" sums") : QStringLiteral(" sum")) +
           QStringLiteral(" the statement up (opening balance, totals, closing balance), no transaction") +
           (one ? QStringLiteral(".") : QStringLiteral("s."));
}

// With 3 of 10 lines known it gives the count; with 10 of 10 it says that every transaction is
// imported. previewCard() calls it only for a count above zero.
QString BankImportScreen::alreadyThereText(int alreadyThere, int lines)
{
    if (alreadyThere >= lines)
        return QStringLiteral("Every transaction in that file is already imported.");
    return QString::number(alreadyThere) + QStringLiteral(" of these ") + QString::number(lines) +
           QStringLiteral(" line(s) are already imported into this account and will be left out.");
}

// The imported count is always given, even when it is 0; the other counts appear only above zero.
// 12 imported, 3 already there and nothing else gives "12 imported · 3 already there".
QString BankImportScreen::importedText(int64_t imported, int64_t alreadyThere, int64_t matched, int64_t posted,
                                       int64_t repeated, int64_t guessed)
{
    QStringList parts{QString::number(imported) + QStringLiteral(" imported")};
    if (alreadyThere > 0)
        parts << QString::number(alreadyThere) + QStringLiteral(" already there");
    if (repeated > 0)
        parts << QString::number(repeated) + QStringLiteral(" repeated in the file");
    if (guessed > 0)
        parts << QString::number(guessed) + QStringLiteral(" with a guessed direction");
    if (matched > 0)
        parts << QString::number(matched) + QStringLiteral(" matched by rules");
    if (posted > 0)
        parts << QString::number(posted) + QStringLiteral(" posted automatically");
    return parts.join(kSeparator);
}

// The page's whole state. render() and the cards read from it and keep no copy that outlives a
// rebuild, so a change here shows only after the next render().
struct BankImportScreen::Parts
{
    // The database and the user are held by reference from the company context, which therefore
    // has to outlive the screen.
    AppDatabase &db;
    auth::CurrentUser &user;
    Account account;
    Actions actions;
    // The sheet's raw cells, kept after the first parse so that a changed layout can be applied
    // without reading the file again.
    QList<QStringList> rows{};
    // Set only for a sheet, once a layout has been settled or the blank one offered; a PDF leaves
    // it empty.
    std::optional<BankColumnMap> map{};
    // The lines as parsed with the current layout. While it is empty there is neither a preview
    // nor an import button.
    std::optional<StatementParseResult> result{};
    bool fromPdf = false;
    std::optional<QString> error{};
    // What of the file could not be read, said until another file is chosen.
    std::optional<QString> notice{};
    // The duplicate keys of the lines the account holds, fetched when a file is chosen: the preview says how many
    // of the file's lines are there already before the import is asked for.
    std::optional<QSet<QString>> known{};
    // True from the start of an import until its success or failure callback. It holds back
    // choosing a file, leaving by Esc and importing again.
    bool busy = false;
    // The chosen file and the state of its reading. Its reading flag stays set past the file read,
    // through the look-up of a saved layout and any second parse.
    cardui::FileReading read{};
    QVBoxLayout *column{};
    // Belongs to the current rendering: render() sets it to null and makes a new button only when
    // there is a result.
    QPushButton *importButton{};
};

// The Page base is initialised before m, so account.name and actions.close are read before both
// parameters are moved into Parts.
BankImportScreen::BankImportScreen(CompanyContext &context, Account account, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Import \u2014 ") + account.name, actions.close, parent, bool(actions.close)),
      m(new Parts{.db = context.database(),
                  .user = context.currentUser(),
                  .account = std::move(account),
                  .actions = std::move(actions)})
{
    // Esc stops a running read first, as its Cancel does; it leaves only while nothing is read or written.
    new EscapeOverride(this, [this] {
        if (m->read.reading)
            cancelReading();
        else if (!m->busy)
            finish();
    });
    setObjectName(QStringLiteral("bankImportScreen"));
    const CentredColumn centred = centredContent(this, {860, 10, QMargins(16, 16, 16, 16)});
    centred.scroll->setObjectName(QStringLiteral("importColumn"));
    // Has to be set before render() runs below, since render() clears and fills this layout.
    m->column = centred.body;
    setContent(centred.scroll);
    showContent();
    render();
}

// Asks for a file through the caller's pickFile when one is given, otherwise through the standard
// chooser. Cancelling leaves the current file and preview as they were, because the clearing
// happens in openFile().
void BankImportScreen::_pick()
{
    if (m->busy)
        return;
    const auto file =
        m->actions.pickFile ? m->actions.pickFile(this) : chooseFile(this, QStringLiteral("bank statement"));
    if (!file)
        return;
    openFile(*file);
}

BankImportScreen::~BankImportScreen()
{
    // The children are deleted here, while m still exists. Left to the base class destructor, they
    // would go after this class's members had been destroyed, and a late call back into the screen
    // would find no state.
    m->read.ticket.abandon();
    deleteChildrenFirst(this);
}

// Starts over with a new file. Everything derived from the previous one is cleared first, so that
// an old preview cannot be imported under the new file's name while the reading is still under
// way.
void BankImportScreen::openFile(const PickedFile &file)
{
    m->read.choose(file);
    m->error.reset();
    m->notice.reset();
    m->rows.clear();
    m->map.reset();
    m->result.reset();
    m->fromPdf = false;
    m->known.reset();
    // Comes before render(), which shows the reading card, with its Cancel, only while a reading
    // is under way.
    m->read.begin(m->actions.slowReadingAfter);
    render();
    // Without them the preview says nothing of lines already there, and the import still leaves them out.
    load(
        existingFingerprints(m->db, m->account.id),
        [this](const QSet<QString> &known) {
            // The keys may arrive before or after the parsed lines. alreadyThere() gives 0 until
            // both are present, so whichever comes second renders the right count.
            m->known = known;
            render();
        },
        kKnownChannel, [](std::exception_ptr) {});
    // The work captures the file by value, since it runs away from the window and must not depend
    // on the screen's own state.
    load(
        readAwayFromWindow(m->read.ticket, [file] { return readStatementFile(file); }),
        [this](const StatementRead &read) {
            m->fromPdf = read.fromPdf;
            m->rows = read.rows;
            m->notice = read.notice;
            // A PDF has no columns to settle and a failed read has nothing to map, so both end
            // here with whatever was parsed. A readable sheet goes on to useLayout() with the
            // reading flag still set.
            if (read.error || m->fromPdf) {
                m->read.reading = false;
                m->error = read.error;
                m->result = read.parsed;
                render();
                return;
            }
            useLayout(read.detected, read.parsed);
        },
        kReadChannel, [this](std::exception_ptr failure) { readFailed(failure); });
}

// Ends the reading for a failure of either the file read or the second parse in useLayout().
// Clearing the flag takes the reading card away, and the message takes its place.
void BankImportScreen::readFailed(std::exception_ptr failure)
{
    m->read.reading = false;
    m->error = describeFailure(failure);
    render();
}

// Stops the reading at whichever stage it has reached. The file read, the saved-layout look-up and
// the second parse share one channel, so dropping it keeps a late result of any of them from being
// shown. The load of known lines has its own channel and carries on.
void BankImportScreen::cancelReading()
{
    if (!m->read.reading)
        return;
    m->read.stop();
    dropLoad(kReadChannel);
    // A cancel during the look-up or the second parse comes after the rows were filled in, so they
    // are cleared here as well.
    m->rows.clear();
    render();
}

// Ends a reading with a settled layout. `parsed` must have been made with that same layout;
// without it, or with an unusable layout, remap() either parses the rows on the spot or asks for
// the columns.
void BankImportScreen::finishReading(const BankColumnMap &layout, std::optional<StatementParseResult> parsed)
{
    m->read.reading = false;
    if (parsed && layout.isUsable()) {
        m->map = layout;
        m->result = std::move(parsed);
        m->error.reset();
        render();
        return;
    }
    remap(layout);
}

// Settles which layout a sheet is read with: a saved one if its header row is known, else the
// detected one, else a blank one for the user to fill in.
void BankImportScreen::useLayout(std::optional<BankColumnMap> detected, std::optional<StatementParseResult> parsed)
{
    // No parse is attempted here. The message and the blank layout are shown together, and the
    // first usable choice in the columns card brings the preview through remap().
    if (!detected) {
        m->read.reading = false;
        m->error = kNoColumnsText;
        m->map = _blankLayout();
        render();
        return;
    }
    const BankColumnMap found = *detected;
    // Without a header row inside the file there is nothing to build a signature from, and
    // indexing the rows below would go out of range, so the detected layout is used as it is.
    if (found.headerRow < 0 || found.headerRow >= m->rows.size()) {
        finishReading(found, std::move(parsed));
        return;
    }
    // A layout saved by an earlier import of a file with the same header row replaces the detected one; the
    // rows are then read again with it, away from the window like the first reading. A saved layout that
    // cannot be read, or a failed look-up, leaves the detected one.
    load(
        lastImportWithSignature(m->db, BankColumnMap::signatureOf(m->rows[found.headerRow])),
        [this, found, parsed](const std::optional<BankImport> &saved) {
            const BankColumnMap layout = saved ? storedLayout(*saved).value_or(found) : found;
            // When the saved layout equals the detected one, the first parse is still right and is
            // used without reading the rows again.
            if (layout == found) {
                finishReading(layout, parsed);
                return;
            }
            // Passing no parse sends finishReading() to remap(), which shows the saved layout with
            // the request to choose columns.
            if (!layout.isUsable()) {
                finishReading(layout, std::nullopt);
                return;
            }
            // The work takes its own copy of the rows, so clearing m->rows on a cancel does not
            // disturb a parse that is still running.
            load(
                readAwayFromWindow(m->read.ticket, [rows = m->rows, layout] { return parseRows(rows, layout); }),
                [this, layout](const StatementParseResult &reparsed) { finishReading(layout, reparsed); }, kReadChannel,
                [this](std::exception_ptr failure) { readFailed(failure); });
        },
        kReadChannel, [this, found, parsed](std::exception_ptr) { finishReading(found, parsed); });
}

// Applies a layout at once, parsing all kept rows in the calling thread. It serves each control of
// the columns card as well as finishReading(). An unusable layout drops the old result, so lines
// parsed with different columns can no longer be imported.
void BankImportScreen::remap(const BankColumnMap &layout)
{
    m->map = layout;
    if (layout.isUsable()) {
        m->result = parseRows(m->rows, layout);
        m->error.reset();
    } else {
        m->result.reset();
        m->error = kChooseColumnsText;
    }
    render();
}

// Rebuilds the page from Parts, from the file tile down to the import button, and then emits
// changed().
void BankImportScreen::render()
{
    // Deletion is put off because render() is often reached from a signal of a widget in this very
    // column, such as a column box or the import button, which must survive until its handler
    // returns.
    clearLayoutItems(m->column, WidgetDeletion::later);
    QWidget *content = m->column->parentWidget();

    QWidget *tile = cardui::fileTile(
        m->read.file ? m->read.file->name : QString(), m->read.file ? m->read.file->sizeText() : QString(),
        QStringLiteral("Choose the statement file"),
        QStringLiteral("CSV, Excel (.xlsx) or a PDF statement downloaded from net banking"), [this] { _pick(); },
        content);
    tile->setEnabled(!m->busy);
    m->column->addWidget(tile);

    if (m->read.reading && m->read.file) {
        auto *reading = new ReadingCard(m->read.file->name, m->read.ticket.slowAt, content);
        connect(reading, &ReadingCard::cancelled, this, &BankImportScreen::cancelReading);
        m->column->addWidget(reading);
    }
    if (m->error)
        m->column->addWidget(makeAlertCard(QStringLiteral("Could not read the statement"), *m->error, content));
    if (m->notice) {
        QFrame *notice = makeAlertCard(QStringLiteral("Part of the statement could not be read"), *m->notice, content);
        notice->setObjectName(QStringLiteral("noticeCard"));
        m->column->addWidget(notice);
    }
    // A PDF never gets this card, and a sheet gets it only once there is a layout to show.
    if (m->map && !m->fromPdf)
        m->column->addWidget(columnsCard());
    // The old button was just cleared with the rest of the column, so the pointer must not keep
    // naming it when no new one is made.
    m->importButton = nullptr;
    if (m->result) {
        m->column->addWidget(previewCard());
        // Counts only the lines that are new to the account: 40 parsed lines with 12 already there
        // offer "Import 28 transaction(s)". At 0 the button stays disabled.
        const int n = int(m->result->rows.size()) - alreadyThere();
        m->importButton =
            cardui::button(QStringLiteral("importButton"),
                           m->busy ? QStringLiteral("Importing\u2026")
                                   : QStringLiteral("Import ") + QString::number(n) + QStringLiteral(" transaction(s)"),
                           content, true, Glyph::check);
        m->importButton->setEnabled(!m->busy && n > 0);
        connect(m->importButton, &QPushButton::clicked, this, &BankImportScreen::_import);
        m->column->addWidget(m->importButton, 0, Qt::AlignLeft);
    }
    m->column->addStretch();
    emit changed();
}

// Builds the controls for correcting a sheet's layout. m->map must be set. Each handler passes a
// changed copy of the current layout to remap(), which renders again and so replaces this card
// with a new one.
QWidget *BankImportScreen::columnsCard()
{
    QVBoxLayout *column = nullptr;
    QFrame *card = cardui::card(QStringLiteral("columnsCard"), m->column->parentWidget(), &column);
    QLabel *title = cardui::boldLabel(QStringLiteral("columnsTitle"), QStringLiteral("Columns"), card);
    column->addWidget(title);
    column->addWidget(cardui::smallLabel(QStringLiteral("columnsNote"),
                                         QStringLiteral("Checked against the preview below. Once this import succeeds, "
                                                        "the same layout is recognised automatically next time."),
                                         card, "secondary"));
    const BankColumnMap map = *m->map;

    const auto caption = [card, column](const QString &text) {
        auto *label = plainLabel(QString(), card, "secondary");
        label->setText(text);
        column->addWidget(label);
    };
    caption(QStringLiteral("Header row"));
    auto *header = new QComboBox(card);
    header->setObjectName(QStringLiteral("headerRowBox"));
    // Each entry shows the first four non-empty cells of its row, shortened to 520 pixels. No
    // entry stands before the rows, so an entry's index equals its row index.
    for (int i = 0; i < m->rows.size(); ++i) {
        QStringList cells;
        for (const QString &cell : m->rows[i])
            if (!cell.trimmed().isEmpty() && cells.size() < 4)
                cells << cell.trimmed();
        header->addItem(QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(": ") +
                            header->fontMetrics().elidedText(cells.join(QStringLiteral(" | ")), Qt::ElideRight, 520),
                        i);
    }
    // An index of -1 leaves the box without a selection when the layout's header row lies outside
    // the file.
    header->setCurrentIndex(map.headerRow >= 0 && map.headerRow < m->rows.size() ? map.headerRow : -1);
    column->addWidget(header);
    column->addWidget(cardui::smallLabel(QStringLiteral("headerRowNote"),
                                         QStringLiteral("The row that names the columns"), card, "secondary"));
    column->addSpacing(10);
    // activated is sent only when the user chooses, so setting the index above does not start a
    // remap.
    connect(header, &QComboBox::activated, this, [this](int a) {
        const BankColumnMap current = *m->map;
        // Detection sees the rows from the chosen one on, so a header row it reports counts from
        // there. copyWith(a) puts back the index in the whole file: after choosing "Row 5", a is 4
        // even if detection says 0. When nothing is detected, the current columns are kept.
        const auto found = detectColumns(m->rows.mid(a));
        remap((found ? *found : current).copyWith(a));
    });

    // Rows may differ in length, so the boxes offer as many columns as the widest row has. Those
    // beyond the header's cells are named by number alone.
    int columns = 0;
    for (const QStringList &row : m->rows)
        columns = std::max(columns, int(row.size()));
    const QStringList headerCells =
        map.headerRow >= 0 && map.headerRow < m->rows.size() ? m->rows[map.headerRow] : QStringList();
    // One column box: its object name, caption, current column and optional note, with a function
    // that returns a layout in which only this column is changed.
    struct Field
    {
        const char *name;
        const char *label;
        int value;
        std::function<BankColumnMap(const BankColumnMap &, int)> with;
        const char *note;
    };
    // copyWith() takes its values by position, and {} leaves one as it is. The order is header
    // row, date, narration, reference, debit, credit, amount, balance, day first. The reference is
    // listed last here but comes fourth there, so count the places when adding a field.
    const Field fields[] = {
        {"dateBox", "Date", map.date, [](const BankColumnMap &layout, int v) { return layout.copyWith({}, v); },
         nullptr},
        {"narrationBox", "Narration / particulars", map.narration,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, v); }, nullptr},
        {"debitBox", "Withdrawal / debit", map.debit,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, {}, {}, v); }, nullptr},
        {"creditBox", "Deposit / credit", map.credit,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, {}, {}, {}, v); }, nullptr},
        {"amountBox", "Single signed amount", map.amount,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, {}, {}, {}, {}, v); },
         "Only if the bank uses one column for both directions"},
        {"balanceBox", "Balance", map.balance,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, {}, {}, {}, {}, {}, v); }, nullptr},
        {"referenceBox", "Cheque / reference", map.reference,
         [](const BankColumnMap &layout, int v) { return layout.copyWith({}, {}, {}, v); }, nullptr},
    };
    for (const Field &field : fields) {
        caption(QString::fromUtf8(field.label));
        auto *box = new QComboBox(card);
        box->setObjectName(QString::fromLatin1(field.name));
        // The date box has no "none" entry, so a date column, once chosen, can be changed but not
        // taken away.
        const bool isDate = QLatin1String(field.name) == QLatin1String("dateBox");
        if (!isDate)
            box->addItem(QStringLiteral("\u2014 none \u2014"), -1);
        for (int c = 0; c < columns; ++c) {
            const QString cell = c < headerCells.size() ? headerCells[c].trimmed() : QString();
            box->addItem(cell.isEmpty() ? QStringLiteral("Column ") + QString::number(c + 1)
                                        : QString::number(c + 1) + QStringLiteral(". ") + cell,
                         c);
        }
        // Looked up by the stored column number because "none" shifts the index: column 2 is entry
        // 3 in most boxes but entry 2 in the date box. A value that is not listed gives -1, which
        // leaves the box empty.
        box->setCurrentIndex(box->findData(field.value));
        column->addWidget(box);
        if (field.note)
            column->addWidget(cardui::smallLabel(QString(), QString::fromUtf8(field.note), card, "secondary"));
        column->addSpacing(10);
        // `with` is copied into the handler because the fields array ends with this method. The
        // layout is read from m->map when the choice is made, and the column number comes from the
        // entry's data, not its index.
        connect(box, &QComboBox::activated, this,
                [this, box, with = field.with](int) { remap(with(*m->map, box->currentData().toInt())); });
    }
    auto *dayFirst = new QCheckBox(QStringLiteral("Dates are day/month"), card);
    dayFirst->setObjectName(QStringLiteral("dayFirstSwitch"));
    // Set before the signal is connected, since toggled is also sent for changes made by code and
    // would start a remap while the card is being built.
    dayFirst->setChecked(map.dayFirst);
    column->addWidget(dayFirst);
    column->addWidget(cardui::smallLabel(QStringLiteral("dayFirstNote"),
                                         map.dayFirst ? QStringLiteral("03/04 is 3 April \u2014 the Indian convention")
                                                      : QStringLiteral("03/04 is 4 March \u2014 US-style exports"),
                                         card, "secondary"));
    connect(dayFirst, &QCheckBox::toggled, this,
            [this](bool on) { remap(m->map->copyWith({}, {}, {}, {}, {}, {}, {}, {}, on)); });
    return card;
}

// Shows the first five parsed lines and below them the notes on the whole result. m->result must
// be set. It is built anew with each render(), so the notes follow the chosen columns.
QWidget *BankImportScreen::previewCard()
{
    QVBoxLayout *column = nullptr;
    QFrame *card = cardui::card(QStringLiteral("previewCard"), m->column->parentWidget(), &column);
    const StatementParseResult &result = *m->result;
    const int n = int(result.rows.size());
    auto *head = new QHBoxLayout;
    QLabel *title = cardui::boldLabel(QStringLiteral("previewTitle"), QStringLiteral("Preview"), card);
    head->addWidget(title, 1);
    auto *count = plainLabel(QStringLiteral("previewCount"), card, "secondary");
    count->setText(QString::number(n) + QStringLiteral(" row(s)"));
    head->addWidget(count);
    column->addLayout(head);
    for (int i = 0; i < n && i < 5; ++i) {
        const BankRow &row = result.rows[i];
        auto *line = new QHBoxLayout;
        auto *date = plainLabel(QStringLiteral("previewDate"), card);
        date->setText(dmy(row.date));
        // A fixed width, measured from a sample date plus 12 pixels, lines up the narrations of
        // the separate row layouts.
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) + 12);
        line->addWidget(date);
        auto *narration = plainLabel(QStringLiteral("previewNarration"), card);
        // The label is cut to 420 pixels, and the tooltip keeps the full narration. An empty one
        // shows a dash in both.
        const QString text = row.narration.isEmpty() ? QStringLiteral("\u2014") : row.narration;
        narration->setText(narration->fontMetrics().elidedText(text, Qt::ElideRight, 420));
        narration->setToolTip(text);
        line->addWidget(narration, 1);
        auto *amount = plainLabel(QStringLiteral("previewAmount"), card, row.amount > 0 ? "success" : "error");
        amount->setText((row.amount > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + inr(std::abs(row.amount)));
        QFont semi = amount->font();
        semi.setWeight(QFont::DemiBold);
        amount->setFont(semi);
        line->addWidget(amount);
        column->addLayout(line);
    }
    if (n > 5) {
        auto *more = plainLabel(QStringLiteral("previewMore"), card, "secondary");
        more->setText(QStringLiteral("\u2026and ") + QString::number(n - 5) + QStringLiteral(" more"));
        column->addWidget(more);
    }
    if (const int there = alreadyThere(); there > 0)
        column->addWidget(cardui::smallLabel(QStringLiteral("alreadyThereText"), alreadyThereText(there, n), card,
                                             "warning"));
    // The line is drawn only if at least one of the notes that follow will be shown, so it never
    // closes an otherwise plain preview.
    if (result.guessedSigns > 0 || !result.againstBalance.isEmpty() || result.repeatedLines > 0 ||
        !result.summaryRows.isEmpty() ||
        !result.balanceBreaks.isEmpty() || !result.overprintedNarrations.isEmpty()) {
        auto *divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    if (!result.balanceBreaks.isEmpty()) {
        column->addWidget(cardui::smallLabel(QStringLiteral("balanceBreaksText"),
                                             balanceBreaksText(result.balanceBreaks, m->fromPdf), card, "warning"));
    }
    if (result.guessedSigns > 0)
        column->addWidget(cardui::smallLabel(QStringLiteral("guessedText"),
                                             guessedText(result.guessedLines, m->fromPdf), card, "warning"));
    if (!result.againstBalance.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("againstBalanceText"),
                                             againstBalanceText(result.againstBalance), card, "warning"));
    if (!result.overprintedNarrations.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("overprintedText"),
                                             overprintedText(result.overprintedNarrations), card, "warning"));
    if (result.repeatedLines > 0)
        column->addWidget(
            cardui::smallLabel(QStringLiteral("repeatedText"), repeatedText(result.repeatedLines), card, "secondary"));
    // The rows under a summary's own heading in a few words; a dated row left out as a summary with its reason.
    QList<int> summed = result.summaryRows;
    // A summary row with a reason of its own is told of once: with summary rows 3, 9 and 15 and a
    // reason for 9, the short text names 3 and 15, and row 9 appears with its reason below.
    for (const StatementRowError &reason : result.summaryReasons)
        summed.removeOne(reason.number);
    if (!summed.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("summaryText"), summaryText(summed), card, "secondary"));
    if (!result.summaryReasons.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("summaryReasonsText"),
                                             rowErrorsText(result.summaryReasons, m->fromPdf), card, "secondary"));
    // A second divider sets the rows that could not be read apart from the notes on those that
    // were.
    if (!result.skipped.isEmpty() || !result.rowErrors.isEmpty()) {
        auto *divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    if (!result.skipped.isEmpty())
        column->addWidget(
            cardui::smallLabel(QStringLiteral("skippedText"), skippedText(result.skipped), card, "warning"));
    if (!result.rowErrors.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("rowErrorsText"),
                                             rowErrorsText(result.rowErrors, m->fromPdf), card, "warning"));
    return card;
}

// Writes the parsed lines to the account. The input is gathered first, then the page is marked
// busy, and the outcome arrives in one of the two callbacks, each of which clears the mark before
// rendering.
void BankImportScreen::_import()
{
    if (!m->result || !m->read.file || m->busy)
        return;
    NewBankImport statement;
    statement.accountId = m->account.id;
    statement.fileName = m->read.file->name;
    // The layout and the header row's signature are stored with the import, and useLayout() later
    // looks them up by that signature. A PDF has neither, and a header row outside the file leaves
    // the signature unset.
    if (!m->fromPdf && m->map) {
        statement.columnMap = m->map->toJsonText();
        if (m->map->headerRow >= 0 && m->map->headerRow < m->rows.size())
            statement.headerSignature = BankColumnMap::signatureOf(m->rows[m->map->headerRow]);
    }
    // Lines already in the account are handed over too; it is the import that leaves them out, so
    // this works even when the known keys never arrived.
    statement.rows = m->result->rows;
    // Both counts are copied now, so the closing message speaks of the lines that were handed over
    // even if m->result has changed by then.
    const int repeated = m->result->repeatedLines;
    const int guessed = m->result->guessedSigns;
    // Set before render(), so that the file tile is disabled and the button reads "Importing…"
    // while the import runs.
    m->busy = true;
    render();
    const std::optional<int64_t> user = m->user.user() ? std::optional<int64_t>(m->user.user()->id) : std::nullopt;
    onResult(
        importBankStatement(m->db, statement, user), this,
        [this, repeated, guessed](const BankImportOutcome &outcome) {
            m->busy = false;
            render();
            // An outcome without an import id is reported as nothing new, and the reconcile page
            // is not opened.
            if (!outcome.importId) {
                showMessage(this, QStringLiteral("Every transaction in that file is already imported."));
                return;
            }
            showMessage(this,
                        importedText(outcome.imported, outcome.alreadyThere, outcome.rules.matched,
                                     outcome.rules.posted, repeated, guessed),
                        5000);
            if (m->actions.openReconcile)
                m->actions.openReconcile(m->account);
        },
        [this](std::exception_ptr error) {
            m->busy = false;
            render();
            showMessage(this, QStringLiteral("Could not import: ") + describeFailure(error));
        });
}

// Compares each parsed line's fingerprint with the keys the account holds. It is worked out again
// on each call, because another layout yields other lines. It gives 0 while the keys or the result
// are still missing, which then reads as nothing known.
int BankImportScreen::alreadyThere() const
{
    if (!m->known || !m->result)
        return 0;
    return int(std::count_if(m->result->rows.begin(), m->result->rows.end(),
                             [&](const BankRow &row) { return m->known->contains(row.fingerprint()); }));
}

bool BankImportScreen::isReading() const
{
    return m->read.reading;
}
QString BankImportScreen::errorMessage() const
{
    return m->error.value_or(QString());
}
// The reference points into the page's state, so its contents change with the next remap() or
// openFile(). Copy it to keep a layout.
const std::optional<BankColumnMap> &BankImportScreen::columnLayout() const
{
    return m->map;
}
// Empty during a reading, after a failed one and while the layout is not usable.
const std::optional<StatementParseResult> &BankImportScreen::result() const
{
    return m->result;
}
bool BankImportScreen::isBusy() const
{
    return m->busy;
}
