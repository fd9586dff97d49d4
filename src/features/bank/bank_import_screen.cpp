#include "features/bank/bank_import_screen.h"

#include "core/format/format.h"
#include "core/import/import_text.h"
#include "core/import/pdf_text.h"
#include "core/import/table_reader.h"
#include "core/theme/app_theme.h"
#include "data/database/app_database.h"
#include "data/database/bank_queries.h"
#include "features/bank/bank_widgets.h"
#include "features/common/alert_card.h"
#include "features/common/clickable_card.h"
#include "features/common/error_text.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kXlsText =
    QStringLiteral("The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv.");
const QString kNoRowsText = QStringLiteral("That file has no rows in it.");
const QString kNoColumnsText =
    QStringLiteral("The date and amount columns could not be found. Set them by hand below.");
const QString kChooseColumnsText = QStringLiteral("Choose a date column and an amount column");
const QString kScanText = QStringLiteral("This PDF has no text in it \u2014 it is a scan. Download the statement as "
                                         "CSV or Excel from net banking instead.");
const QString kNoPdfLinesText =
    QStringLiteral("No transaction lines were recognised in that PDF. Bank PDF layouts vary a lot; a CSV or Excel "
                   "download imports reliably.");
const QString kSeparator = QStringLiteral(" \u00B7 ");

// The layout to show when none was found: header row 0, every column unset, day first.
BankColumnMap _blankLayout()
{
    BankColumnMap blank;
    blank.headerRow = 0;
    return blank;
}

// A legacy workbook is an OLE compound file; a bank's "Excel" download that is text named .xls is read as text.
bool _isLegacyWorkbook(const PickedFile &file, const QByteArray &bytes)
{
    return file.isLegacyXls() && bytes.startsWith("\xD0\xCF\x11\xE0");
}

// What reading a statement file gave: an error to show, or the rows with the detected layout and the lines
// read with it, or a PDF's chosen reading.
struct _StatementRead
{
    std::optional<QString> error;
    QList<QStringList> rows;
    std::optional<BankColumnMap> detected;
    std::optional<StatementParseResult> parsed;
    bool fromPdf = false;
};

// Reads, lays out and parses a statement file; runs away from the window, so it touches no widget.
_StatementRead _readStatement(const PickedFile &file)
{
    _StatementRead read;
    try {
        QFile source(file.path);
        if (!source.open(QIODevice::ReadOnly)) {
            read.error = QStringLiteral("That file could not be opened: ") + source.errorString();
            return read;
        }
        const QByteArray bytes = source.readAll();
        if (file.extension().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 || looksLikePdf(bytes)) {
            read.fromPdf = true;
            const QString text = extractPdfText(bytes);
            if (trimmedImportText(text).isEmpty())
                read.error = kScanText;
            else if (!(read.parsed = parseStatementPdf(bytes, text)))
                read.error = kNoPdfLinesText;
            return read;
        }
        if (_isLegacyWorkbook(file, bytes)) {
            read.error = kXlsText;
            return read;
        }
        for (const TableSheet &sheet : readTableBytes(bytes, file.name)) {
            if (!sheet.isEmpty())
                read.rows.append(sheet.rows);
        }
        if (read.rows.isEmpty()) {
            read.error = kNoRowsText;
            return read;
        }
        read.detected = detectColumns(read.rows);
        if (read.detected && read.detected->isUsable())
            read.parsed = parseRows(read.rows, *read.detected);
    } catch (const ImportCancelled &) {
        throw;
    } catch (const TableReadException &e) {
        read = _StatementRead();
        read.error = e.message;
    } catch (const std::exception &e) {
        read = _StatementRead();
        read.error = QString::fromUtf8(e.what());
    }
    return read;
}

} // namespace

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

QString BankImportScreen::importedText(int64_t imported, int64_t alreadyThere, int64_t matched, int64_t posted)
{
    QStringList parts{QString::number(imported) + QStringLiteral(" imported")};
    if (alreadyThere > 0)
        parts << QString::number(alreadyThere) + QStringLiteral(" already there");
    if (matched > 0)
        parts << QString::number(matched) + QStringLiteral(" matched by rules");
    if (posted > 0)
        parts << QString::number(posted) + QStringLiteral(" posted automatically");
    return parts.join(kSeparator);
}

BankImportScreen::BankImportScreen(AppDatabase &db, auth::CurrentUser &user, Account account, Actions actions,
                                   QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user), m_account(std::move(account)), m_actions(std::move(actions))
{
    // Esc stops a running read first, as its Cancel does; it leaves only while nothing is read or written.
    new EscapeOverride(this, [this] {
        if (m_read.reading)
            cancelReading();
        else if (m_actions.close && !m_busy)
            m_actions.close();
    });
    setObjectName(QStringLiteral("bankImportScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Import \u2014 ") + m_account.name, this);
    if (m_actions.close)
        bar->addBackButton([this] { m_actions.close(); });
    layout->addWidget(bar);
    layout->addWidget(bankui::scrollColumn(QStringLiteral("importColumn"), this, &m_column), 1);
    m_column->parentWidget()->setMaximumWidth(860);
    render();
}

void BankImportScreen::_pick()
{
    if (m_busy)
        return;
    const auto file =
        m_actions.pickFile ? m_actions.pickFile(this) : chooseFile(this, QStringLiteral("bank statement"));
    if (!file)
        return;
    openFile(*file);
}

BankImportScreen::~BankImportScreen()
{
    m_read.ticket.abandon();
}

void BankImportScreen::openFile(const PickedFile &file)
{
    const int generation = m_read.choose(file);
    m_error.reset();
    m_rows.clear();
    m_map.reset();
    m_result.reset();
    m_fromPdf = false;
    m_read.begin(m_actions.slowReadingAfter);
    render();
    readAwayFromWindow(m_read.ticket, [file] {
        return _readStatement(file);
    }).then(this, [this, generation](QFuture<_StatementRead> done) {
        if (generation != m_read.generation)
            return;
        if (const auto failure = bankui::failureOf(done)) {
            m_read.reading = false;
            m_error = describeFailure(failure);
            render();
            return;
        }
        _StatementRead read = done.takeResult();
        m_fromPdf = read.fromPdf;
        m_rows = std::move(read.rows);
        if (read.error || m_fromPdf) {
            m_read.reading = false;
            m_error = read.error;
            m_result = std::move(read.parsed);
            render();
            return;
        }
        useLayout(read.detected, std::move(read.parsed));
    });
}

void BankImportScreen::cancelReading()
{
    if (!m_read.reading)
        return;
    m_read.stop();
    m_rows.clear();
    render();
}

void BankImportScreen::finishReading(const BankColumnMap &layout, std::optional<StatementParseResult> parsed)
{
    m_read.reading = false;
    if (parsed && layout.isUsable()) {
        m_map = layout;
        m_result = std::move(parsed);
        m_error.reset();
        render();
        return;
    }
    remap(layout);
}

void BankImportScreen::useLayout(std::optional<BankColumnMap> detected, std::optional<StatementParseResult> parsed)
{
    if (!detected) {
        m_read.reading = false;
        m_error = kNoColumnsText;
        m_map = _blankLayout();
        render();
        return;
    }
    const BankColumnMap found = *detected;
    if (found.headerRow < 0 || found.headerRow >= m_rows.size()) {
        finishReading(found, std::move(parsed));
        return;
    }
    // A layout saved by an earlier import of a file with the same header row replaces the detected one; the
    // rows are then read again with it, away from the window like the first reading.
    const int generation = m_read.generation;
    lastImportWithSignature(m_db, BankColumnMap::signatureOf(m_rows[found.headerRow]))
        .then(this, [this, found, generation, parsed = std::move(parsed)](QFuture<std::optional<BankImport>> read) {
            if (generation != m_read.generation)
                return;
            BankColumnMap layout = found;
            if (!bankui::failureOf(read)) {
                if (const auto saved = read.result(); saved && !saved->columnMap.isEmpty()) {
                    try {
                        const auto json = nlohmann::ordered_json::parse(saved->columnMap.toStdString());
                        layout = BankColumnMap::fromJson(json);
                    } catch (...) {
                        layout = found; // a stored layout that cannot be read is ignored
                    }
                }
            }
            if (layout == found) {
                finishReading(layout, parsed);
                return;
            }
            if (!layout.isUsable()) {
                finishReading(layout, std::nullopt);
                return;
            }
            readAwayFromWindow(m_read.ticket, [rows = m_rows, layout] {
                return parseRows(rows, layout);
            }).then(this, [this, generation, layout](QFuture<StatementParseResult> reparsed) {
                if (generation != m_read.generation)
                    return;
                if (const auto failure = bankui::failureOf(reparsed)) {
                    m_read.reading = false;
                    m_error = describeFailure(failure);
                    render();
                    return;
                }
                finishReading(layout, reparsed.takeResult());
            });
        });
}

void BankImportScreen::remap(const BankColumnMap &layout)
{
    m_map = layout;
    if (layout.isUsable()) {
        m_result = parseRows(m_rows, layout);
        m_error.reset();
    } else {
        m_result.reset();
        m_error = kChooseColumnsText;
    }
    render();
}

void BankImportScreen::render()
{
    bankui::clearLayout(m_column);
    QWidget *content = m_column->parentWidget();

    QWidget *tile = bankui::fileTile(
        m_read.file ? m_read.file->name : QString(), m_read.file ? m_read.file->sizeText() : QString(),
        QStringLiteral("Choose the statement file"),
        QStringLiteral("CSV, Excel (.xlsx) or a PDF statement downloaded from net banking"), [this] { _pick(); },
        content);
    tile->setEnabled(!m_busy);
    m_column->addWidget(tile);

    if (m_read.reading && m_read.file) {
        auto *reading = new ReadingCard(m_read.file->name, m_read.ticket.slowAt, content);
        connect(reading, &ReadingCard::cancelled, this, &BankImportScreen::cancelReading);
        m_column->addWidget(reading);
    }
    if (m_error)
        m_column->addWidget(makeAlertCard(QStringLiteral("Could not read the statement"), *m_error, content));
    if (m_map && !m_fromPdf)
        m_column->addWidget(columnsCard());
    m_importButton = nullptr;
    if (m_result) {
        m_column->addWidget(previewCard());
        const int n = int(m_result->rows.size());
        m_importButton =
            bankui::button(QStringLiteral("importButton"),
                           m_busy ? QStringLiteral("Importing\u2026")
                                  : QStringLiteral("Import ") + QString::number(n) + QStringLiteral(" transaction(s)"),
                           content, true, Glyph::check);
        m_importButton->setEnabled(!m_busy && n > 0);
        connect(m_importButton, &QPushButton::clicked, this, &BankImportScreen::_import);
        m_column->addWidget(m_importButton, 0, Qt::AlignLeft);
    }
    m_column->addStretch();
    emit changed();
}

QWidget *BankImportScreen::columnsCard()
{
    QVBoxLayout *column = nullptr;
    QFrame *card = bankui::card(QStringLiteral("columnsCard"), m_column->parentWidget(), &column);
    auto *title = plainLabel(QStringLiteral("columnsTitle"), card);
    title->setText(QStringLiteral("Columns"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(bankui::smallLabel(QStringLiteral("columnsNote"),
                                         QStringLiteral("Checked against the preview below. Once this import succeeds, "
                                                        "the same layout is recognised automatically next time."),
                                         card, "secondary"));
    const BankColumnMap map = *m_map;

    const auto caption = [card, column](const QString &text) {
        auto *label = plainLabel(QString(), card, "secondary");
        label->setText(text);
        column->addWidget(label);
    };
    caption(QStringLiteral("Header row"));
    auto *header = new QComboBox(card);
    header->setObjectName(QStringLiteral("headerRowBox"));
    for (int i = 0; i < m_rows.size(); ++i) {
        QStringList cells;
        for (const QString &cell : m_rows[i])
            if (!cell.trimmed().isEmpty() && cells.size() < 4)
                cells << cell.trimmed();
        header->addItem(QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(": ") +
                            header->fontMetrics().elidedText(cells.join(QStringLiteral(" | ")), Qt::ElideRight, 520),
                        i);
    }
    header->setCurrentIndex(map.headerRow >= 0 && map.headerRow < m_rows.size() ? map.headerRow : -1);
    column->addWidget(header);
    column->addWidget(bankui::smallLabel(QStringLiteral("headerRowNote"),
                                         QStringLiteral("The row that names the columns"), card, "secondary"));
    column->addSpacing(10);
    connect(header, &QComboBox::activated, this, [this](int a) {
        const BankColumnMap current = *m_map;
        const auto found = detectColumns(m_rows.mid(a));
        remap((found ? *found : current).copyWith(a));
    });

    int columns = 0;
    for (const QStringList &row : m_rows)
        columns = std::max(columns, int(row.size()));
    const QStringList headerCells =
        map.headerRow >= 0 && map.headerRow < m_rows.size() ? m_rows[map.headerRow] : QStringList();
    struct Field
    {
        const char *name;
        const char *label;
        int value;
        std::function<BankColumnMap(const BankColumnMap &, int)> with;
        const char *note;
    };
    const Field fields[] = {
        {"dateBox", "Date", map.date, [](const BankColumnMap &m, int v) { return m.copyWith({}, v); }, nullptr},
        {"narrationBox", "Narration / particulars", map.narration,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, v); }, nullptr},
        {"debitBox", "Withdrawal / debit", map.debit,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, {}, {}, v); }, nullptr},
        {"creditBox", "Deposit / credit", map.credit,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, {}, {}, {}, v); }, nullptr},
        {"amountBox", "Single signed amount", map.amount,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, {}, {}, {}, {}, v); },
         "Only if the bank uses one column for both directions"},
        {"balanceBox", "Balance", map.balance,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, {}, {}, {}, {}, {}, v); }, nullptr},
        {"referenceBox", "Cheque / reference", map.reference,
         [](const BankColumnMap &m, int v) { return m.copyWith({}, {}, {}, v); }, nullptr},
    };
    for (const Field &field : fields) {
        caption(QString::fromUtf8(field.label));
        auto *box = new QComboBox(card);
        box->setObjectName(QString::fromLatin1(field.name));
        const bool isDate = QLatin1String(field.name) == QLatin1String("dateBox");
        if (!isDate)
            box->addItem(QStringLiteral("\u2014 none \u2014"), -1);
        for (int c = 0; c < columns; ++c) {
            const QString cell = c < headerCells.size() ? headerCells[c].trimmed() : QString();
            box->addItem(cell.isEmpty() ? QStringLiteral("Column ") + QString::number(c + 1)
                                        : QString::number(c + 1) + QStringLiteral(". ") + cell,
                         c);
        }
        box->setCurrentIndex(box->findData(field.value));
        column->addWidget(box);
        if (field.note)
            column->addWidget(bankui::smallLabel(QString(), QString::fromUtf8(field.note), card, "secondary"));
        column->addSpacing(10);
        connect(box, &QComboBox::activated, this,
                [this, box, with = field.with](int) { remap(with(*m_map, box->currentData().toInt())); });
    }
    auto *dayFirst = new QCheckBox(QStringLiteral("Dates are day/month"), card);
    dayFirst->setObjectName(QStringLiteral("dayFirstSwitch"));
    dayFirst->setChecked(map.dayFirst);
    column->addWidget(dayFirst);
    column->addWidget(bankui::smallLabel(QStringLiteral("dayFirstNote"),
                                         map.dayFirst ? QStringLiteral("03/04 is 3 April \u2014 the Indian convention")
                                                      : QStringLiteral("03/04 is 4 March \u2014 US-style exports"),
                                         card, "secondary"));
    connect(dayFirst, &QCheckBox::toggled, this,
            [this](bool on) { remap(m_map->copyWith({}, {}, {}, {}, {}, {}, {}, {}, on)); });
    return card;
}

QWidget *BankImportScreen::previewCard()
{
    QVBoxLayout *column = nullptr;
    QFrame *card = bankui::card(QStringLiteral("previewCard"), m_column->parentWidget(), &column);
    const StatementParseResult &result = *m_result;
    const int n = int(result.rows.size());
    auto *head = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("previewTitle"), card);
    title->setText(QStringLiteral("Preview"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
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
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) + 12);
        line->addWidget(date);
        auto *narration = plainLabel(QStringLiteral("previewNarration"), card);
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
    if (!result.skipped.isEmpty()) {
        auto *divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(
            bankui::smallLabel(QStringLiteral("skippedText"), skippedText(result.skipped), card, "warning"));
    }
    return card;
}

void BankImportScreen::_import()
{
    if (!m_result || !m_read.file || m_busy)
        return;
    NewBankImport statement;
    statement.accountId = m_account.id;
    statement.fileName = m_read.file->name;
    if (!m_fromPdf && m_map) {
        statement.columnMap = m_map->toJsonText();
        if (m_map->headerRow >= 0 && m_map->headerRow < m_rows.size())
            statement.headerSignature = BankColumnMap::signatureOf(m_rows[m_map->headerRow]);
    }
    statement.rows = m_result->rows;
    m_busy = true;
    render();
    const std::optional<int64_t> user = m_user.user() ? std::optional<int64_t>(m_user.user()->id) : std::nullopt;
    importBankStatement(m_db, statement, user).then(this, [this](QFuture<BankImportOutcome> done) {
        m_busy = false;
        if (const auto error = bankui::failureOf(done)) {
            render();
            showMessage(this, QStringLiteral("Could not import: ") + describeFailure(error));
            return;
        }
        const BankImportOutcome outcome = done.result();
        if (!outcome.importId) {
            render();
            showMessage(this, QStringLiteral("Every transaction in that file is already imported."));
            return;
        }
        showMessage(this,
                    importedText(outcome.imported, outcome.alreadyThere, outcome.rules.matched, outcome.rules.posted),
                    5000);
        render();
        if (m_actions.openReconcile)
            m_actions.openReconcile(m_account);
    });
}

void BankImportScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
