/*
 * Lets the user pick a GSTR workbook, previews the invoices found in it and imports them as
 * vouchers. A picked file is first checked by name, then read through the page's load channel; the
 * answer fills either an error or a result, and render() rebuilds the whole column from that
 * state. Importing sets a busy flag that locks the controls until the summary dialog appears, and
 * closing the dialog clears the file and the rows. Each change of state must therefore be followed
 * by render(), as no widget is updated in place.
 */
#include "features/gst/gst_return_import_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/card_parts.h"
#include "features/common/layout_items.h"
#include "features/common/alert_card.h"
#include "features/common/centred_column.h"
#include "features/common/error_text.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/page_leave.h"
#include "features/common/when_done.h"
#include "services/import/import_files.h"
#include "services/auth/current_user.h"

#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using gstimport::GstReturnKind;

namespace {

// The page's load channel of the workbook's read.
constexpr int kReadChannel = 1;

} // namespace

// Adds both reasons for skipping into one count: 3 rows without a key and 2 with a bad date read
// "5 row(s)". An empty string tells previewCard() to leave the line out.
QString GstReturnImportScreen::leftOutText(const gstimport::GstParseResult &result)
{
    const int left = result.missingKeyRows + result.badDateRows;
    if (left <= 0)
        return {};
    return QString::number(left) + QStringLiteral(" row(s) in the sheet were left out (subtotal/blank rows, or a date "
                                                  "that could not be read).");
}

QString GstReturnImportScreen::otherSheetsText(const gstimport::GstParseResult &result)
{
    // With no other sheets the text is empty and the preview shows no such line.
    if (result.otherSheets.isEmpty())
        return {};
    // At most six names are listed and an ellipsis stands for the rest: 8 sheets give six names
    // and the ellipsis.
    return QStringLiteral("Only \"") + result.sheetName +
           QStringLiteral("\" (registered-dealer invoices) is imported. "
                          "Not read: ") +
           result.otherSheets.mid(0, 6).join(QStringLiteral(", ")) +
           (result.otherSheets.size() >= 7 ? QStringLiteral(", \u2026") : QString()) +
           QStringLiteral(" \u2014 bring those in by hand, or ask for this to be extended.");
}

// State behind render(). The database and the user are references into the company context and
// must outlive the screen.
struct GstReturnImportScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    Actions actions;
    gstimport::GstReturnKind kind = gstimport::GstReturnKind::sales;
    std::optional<gstimport::GstParseResult> result{};
    std::optional<QString> error{};
    // True from the start of an import until its summary is shown; meanwhile the kind, the file
    // and the rows must not change.
    bool busy = false;
    cardui::FileReading read{};
    QVBoxLayout *column{};
};

// The base class is built first and copies actions.close, before the actions are moved into the
// parts. Without a close action the last argument to the page is false.
GstReturnImportScreen::GstReturnImportScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(QStringLiteral("Import from GSTR-1 / GSTR-2A"), actions.close, parent, bool(actions.close)),
      m(new Parts{.db = context.database(), .user = context.currentUser(), .actions = std::move(actions)})
{
    // Esc stops a running read first, as its Cancel does; it leaves only while nothing is read or written.
    new EscapeOverride(this, [this] {
        if (m->read.reading)
            cancelReading();
        else if (!m->busy)
            finish();
    });
    setObjectName(QStringLiteral("gstReturnImportScreen"));
    const CentredColumn centred = centredContent(this, {860, 10, QMargins(16, 16, 16, 16)});
    centred.scroll->setObjectName(QStringLiteral("gstImportColumn"));
    // Set before render(), which clears and refills this layout.
    m->column = centred.body;
    setContent(centred.scroll);
    showContent();
    render();
}

void GstReturnImportScreen::setKind(GstReturnKind kind)
{
    // The running import was handed the rows in m->result, which would be reset below.
    if (m->busy)
        return;
    // An answer to the earlier read must not bring back a preview after the switch. Clicking the
    // chip that is already chosen clears the page in the same way.
    m->read.stop();
    dropLoad(kReadChannel);
    m->kind = kind;
    m->result.reset();
    m->error.reset();
    render();
}

void GstReturnImportScreen::_pick()
{
    if (m->busy)
        return;
    const QString what =
        m->kind == GstReturnKind::sales ? QStringLiteral("GSTR-1 export") : QStringLiteral("GSTR-2A export");
    // A picker passed in through the actions replaces the standard file dialog.
    const auto file = m->actions.pickFile ? m->actions.pickFile(this, what) : chooseFile(this, what);
    // No file means the choice was called off, and the present preview stays.
    if (!file)
        return;
    openFile(*file);
}

GstReturnImportScreen::~GstReturnImportScreen()
{
    // The ticket is given up while m still exists, since a read may be under way when the screen
    // closes.
    m->read.ticket.abandon();
    deleteChildrenFirst(this);
}

void GstReturnImportScreen::openFile(const PickedFile &file)
{
    m->read.choose(file);
    // Drops the load of an earlier file, so that a late answer cannot overwrite the state of this
    // one.
    dropLoad(kReadChannel);
    m->error.reset();
    m->result.reset();
    // A file refused by its name never starts a read; the error is shown at once.
    if (const std::optional<GstReturnRead> refused = refuseGstReturnByName(file)) {
        m->error = refused->error;
        render();
        return;
    }
    m->read.begin(kSlowReadingAfter);
    render(); // before the read starts: a read that ends at once answers before the next line
    // The reading lambda holds its own copy of the file, because the reference may be gone by the
    // time the work runs. Success and failure both end the reading state and draw again.
    load(
        readAwayFromWindow(m->read.ticket, [file] { return readGstReturnFile(file); }),
        [this](const GstReturnRead &read) {
            // Cleared before render(), which would otherwise put the reading card up again; a late
            // cancel then finds nothing to stop.
            m->read.reading = false;
            // Both fields are taken over as they come, so nothing of an earlier answer is left
            // behind.
            m->error = read.error;
            m->result = read.result;
            render();
        },
        kReadChannel,
        [this](std::exception_ptr failure) {
            m->read.reading = false;
            m->error = QStringLiteral("Unexpected error reading that file: ") + describeFailure(failure);
            render();
        });
}

void GstReturnImportScreen::cancelReading()
{
    // Reached from both Esc and the card's own cancel, so it may be called when the read has
    // already ended.
    if (!m->read.reading)
        return;
    m->read.stop();
    dropLoad(kReadChannel);
    render();
}

void GstReturnImportScreen::render()
{
    // The old widgets are deleted later, not now, because render() often runs inside the click of
    // one of them, and a button must not be destroyed during its own signal.
    clearLayoutItems(m->column, WidgetDeletion::later);
    QWidget *content = m->column->parentWidget();

    auto *chips = new QHBoxLayout;
    // One entry for each chip. The visible text holds a dash outside Latin-1, so it is decoded as
    // UTF-8 below, while the object names are plain ASCII.
    const struct
    {
        GstReturnKind kind;
        const char *name;
        const char *text;
    } kinds[] = {{GstReturnKind::sales, "salesChip", "Sales \u2014 from GSTR-1"},
                 {GstReturnKind::purchases, "purchasesChip", "Purchases \u2014 from GSTR-2A"}};
    auto *chipRow = new QWidget(content);
    auto *chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto &k : kinds) {
        auto *chip = cardui::button(QString::fromLatin1(k.name), QString::fromUtf8(k.text), chipRow, m->kind == k.kind);
        chip->setProperty("selected", m->kind == k.kind);
        chip->setEnabled(!m->busy);
        // The kind is captured by value, as the array is gone when the click comes.
        connect(chip, &QPushButton::clicked, this, [this, kind = k.kind] { setKind(kind); });
        chipLayout->addWidget(chip, 1);
    }
    delete chips;
    m->column->addWidget(chipRow);

    QWidget *tile = cardui::fileTile(
        m->read.file ? m->read.file->name : QString(), m->read.file ? m->read.file->sizeText() : QString(),
        QStringLiteral("Choose the GSTR export (.xlsx)"),
        QStringLiteral("The \"Rate Wise\" or \"Recipient Wise\" B2B report you download "
                       "from the GST portal / your GST software"),
        [this] { _pick(); }, content);
    tile->setEnabled(!m->busy);
    m->column->addWidget(tile);

    if (m->read.reading && m->read.file) {
        // The time at which the read counts as slow comes from the ticket, so a card drawn again
        // does not start a count of its own.
        auto *reading = new ReadingCard(m->read.file->name, m->read.ticket.slowAt, content);
        connect(reading, &ReadingCard::cancelled, this, &GstReturnImportScreen::cancelReading);
        m->column->addWidget(reading);
    }
    if (m->error)
        m->column->addWidget(makeAlertCard(QStringLiteral("Could not read that file"), *m->error, content));
    if (m->result) {
        m->column->addWidget(previewCard());
        const int n = int(m->result->rows.size());
        auto *button =
            cardui::button(QStringLiteral("importButton"),
                           m->busy ? QStringLiteral("Importing\u2026")
                                   : QStringLiteral("Import ") + QString::number(n) + QStringLiteral(" invoice(s)"),
                           content, true);
        setGlyphIcon(button, Glyph::check, 18, QPalette::HighlightedText);
        // A workbook without a usable row still gets its preview, which can say what was left out,
        // but there is nothing to import.
        button->setEnabled(!m->busy && n > 0);
        connect(button, &QPushButton::clicked, this, &GstReturnImportScreen::_import);
        m->column->addWidget(button, 0, Qt::AlignLeft);
    }
    m->column->addStretch();
    // Sent after the rebuild is complete. Widgets from before this call are on their way out, so a
    // listener has to look them up again.
    emit changed();
}

// Needs m->result to be set, which render() checks first. The returned card already has the
// content widget as its parent.
QWidget *GstReturnImportScreen::previewCard()
{
    const gstimport::GstParseResult &result = *m->result;
    auto *card = new QFrame(m->column->parentWidget());
    card->setObjectName(QStringLiteral("previewCard"));
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto *head = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("previewTitle"), card);
    title->setText(QStringLiteral("Preview \u2014 from \"") + result.sheetName + QStringLiteral("\""));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    head->addWidget(title, 1);
    auto *count = plainLabel(QStringLiteral("previewCount"), card, "secondary");
    count->setText(QString::number(result.rows.size()) + QStringLiteral(" invoice(s)"));
    head->addWidget(count);
    column->addLayout(head);
    // Only the first six rows are listed to keep the card short; with 9 rows the line after them
    // says "…and 3 more".
    for (qsizetype i = 0; i < result.rows.size() && i < 6; ++i) {
        const gstimport::GstInvoiceRow &row = result.rows[i];
        auto *line = new QHBoxLayout;
        QLabel *date = cardui::smallLabel(QStringLiteral("previewDate"), dmy(row.invoiceDate), card);
        date->setWordWrap(false);
        // One width, measured from a sample date, for all the rows, so that the party names line
        // up beneath each other.
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00 MMM 0000")) + 10);
        line->addWidget(date);
        const QString text = row.partyName + QStringLiteral(" \u00B7 ") + row.invoiceNo;
        // Created empty because the text is shortened with the label's own font, which is known
        // only once it exists. The tooltip keeps the full text.
        QLabel *who = cardui::smallLabel(QStringLiteral("previewParty"), QString(), card);
        who->setWordWrap(false);
        who->setText(who->fontMetrics().elidedText(text, Qt::ElideRight, 420));
        who->setToolTip(text);
        line->addWidget(who, 1);
        // Shows the invoice with its taxes: a taxable value of 1000 with 90 CGST and 90 SGST
        // appears as 1180.
        QLabel *amount = cardui::smallLabel(QStringLiteral("previewAmount"),
                                            inr(row.taxableValue + row.cgst + row.sgst + row.igst + row.cess), card);
        amount->setWordWrap(false);
        QFont semi = amount->font();
        semi.setWeight(QFont::DemiBold);
        amount->setFont(semi);
        line->addWidget(amount);
        column->addLayout(line);
    }
    if (result.rows.size() > 6)
        column->addWidget(cardui::smallLabel(QStringLiteral("previewMore"),
                                             QStringLiteral("\u2026and ") + QString::number(result.rows.size() - 6) +
                                                 QStringLiteral(" more"),
                                             card, "secondary"));
    if (const QString left = leftOutText(result); !left.isEmpty()) {
        auto *divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        column->addWidget(cardui::smallLabel(QStringLiteral("leftOutText"), left, card, "warning"));
    }
    if (const QString others = otherSheetsText(result); !others.isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("otherSheetsText"), others, card, "secondary"));
    return card;
}

void GstReturnImportScreen::_import()
{
    // A second click while the first import is running must not post the rows twice.
    if (!m->result || m->busy)
        return;
    // Set before render(), so the button is drawn disabled and reads "Importing…" before the work
    // starts.
    m->busy = true;
    render();
    // Without a signed-in user the rows are imported with no user id instead of reading through a
    // null pointer.
    const std::optional<int64_t> user = m->user.user() ? std::optional<int64_t>(m->user.user()->id) : std::nullopt;
    onResult(
        importGstReturnRows(m->db, m->result->rows, user, m->kind), this,
        [this](const GstImportSummary &summary) { showSummary(summary); },
        [this](std::exception_ptr error) {
            // The import catches each row's failure; one that stops it counts every row as failed.
            GstImportSummary summary;
            // The count covers all rows but there is one reason: for 40 rows the summary says that
            // 40 could not be imported, followed by a single line.
            summary.failed = int(m->result ? m->result->rows.size() : 0);
            summary.failures << describeFailure(error);
            showSummary(summary);
        });
}

// Both the normal end and the failure of an import come here, so this is the one place that lifts
// the busy flag.
void GstReturnImportScreen::showSummary(const GstImportSummary &summary)
{
    m->busy = false;
    render();
    auto *dialog = new GstImportSummaryDialog(summary, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The file and the rows go only when the dialog closes, by whichever way, so the same preview
    // is not left there to be imported again. The chosen kind stays for the next file.
    connect(dialog, &QDialog::finished, this, [this] {
        m->read.file.reset();
        m->result.reset();
        render();
    });
    // open() returns at once, unlike exec(), so the signal below goes out while the dialog is on
    // screen.
    dialog->open();
    emit summaryShown(dialog);
}

GstImportSummaryDialog::GstImportSummaryDialog(const GstImportSummary &summary, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("gstImportSummaryDialog"));
    setWindowTitle(QStringLiteral("Import finished"));
    setModal(true);
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = plainLabel(QStringLiteral("summaryTitle"), this, "heading");
    heading->setText(QStringLiteral("Import finished"));
    layout->addWidget(heading);
    // Every line gets the same object name, by which lines() finds it. A small label receives its
    // text on creation, a plain one just after.
    const auto line = [this, layout](const QString &text, bool bold, bool small) {
        QLabel *label = small ? cardui::smallLabel(QStringLiteral("summaryLine"), text, this)
                              : plainLabel(QStringLiteral("summaryLine"), this);
        if (!small) {
            label->setText(text);
            label->setWordWrap(true);
        }
        if (bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        layout->addWidget(label);
    };
    // Shown even for 0, so the dialog is never without a result; the other counts appear only
    // above zero.
    line(QString::number(summary.posted) + QStringLiteral(" voucher(s) posted."), false, false);
    if (summary.duplicates > 0)
        line(QString::number(summary.duplicates) +
                 QStringLiteral(" already in the book \u2014 skipped, not duplicated."),
             false, false);
    if (summary.failed > 0) {
        line(QString::number(summary.failed) + QStringLiteral(" could not be imported:"), true, false);
        // Eight reasons at most keep the dialog at a readable height; with 11 the last line says
        // "…and 3 more".
        for (qsizetype i = 0; i < summary.failures.size() && i < 8; ++i)
            line(QStringLiteral("\u2022 ") + summary.failures[i], false, true);
        // Counts the reasons, not summary.failed, because the two can differ.
        if (summary.failures.size() > 8)
            line(QStringLiteral("\u2026and ") + QString::number(summary.failures.size() - 8) + QStringLiteral(" more"),
                 false, true);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *done = cardui::button(QStringLiteral("doneButton"), QStringLiteral("Done"), this, true);
    buttons->addWidget(done);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Gives the button the keyboard focus, so the dialog can be closed without the mouse.
    done->setFocus();
}

// Reads the texts back from the labels themselves; the heading has another object name and is not
// among them.
QStringList GstImportSummaryDialog::lines() const
{
    QStringList out;
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("summaryLine")))
        out << label->text();
    return out;
}

gstimport::GstReturnKind GstReturnImportScreen::kind() const { return m->kind; }
bool GstReturnImportScreen::isReading() const { return m->read.reading; }
// Empty when there is no error.
QString GstReturnImportScreen::errorMessage() const { return m->error.value_or(QString()); }
// Refers to the live member, so what it shows changes with the next file, a change of kind or the
// end of an import.
const std::optional<gstimport::GstParseResult> &GstReturnImportScreen::result() const { return m->result; }
bool GstReturnImportScreen::isBusy() const { return m->busy; }
