/*
 * Shows what was read from a supplier bill so that the user can check it, and gives back one
 * answer: a result, or nothing. FileBillCapture::capture has a file chosen, shows a reading page
 * while the file is read elsewhere, then puts the review screen in its place. The review builds
 * its sections from the bill, keeps what the user can change in Parts and the lines model, and
 * rewrites the changing texts in showState(). Cancelling, closing, a failed read and destruction
 * can each try to answer, so both the screen's flag and the shared promise let the first answer
 * through and drop later ones.
 */
#include "features/vouchers/bill_capture_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/import/import_limits.h"
#include "core/theme/app_theme.h"
#include "features/common/labels.h"
#include "features/common/company_context.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/reading_card.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/vouchers/bill_capture_lines.h"
#include "services/import/import_files.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kShownTextChars = 4000;
// How many rows a sentence about rows names before it counts the rest.
constexpr qsizetype kNamedRows = 10;

// A problem that says an item row of the bill was left out.
bool _isRowLeftOut(const QString &problem)
{
    // Matched by its wording: a problem about a left-out row must start with exactly this text, or
    // it is listed like another problem and missing from the counts.
    return problem.startsWith(QStringLiteral("Left out — Item row"));
}

QLabel *_small(const QString &text, QWidget *parent, const char *role, const QString &name)
{
    QLabel *label = wrappedLabel(text, parent, role, name);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    return label;
}

QFont _bold(QFont font)
{
    font.setBold(true);
    return font;
}

QFrame *_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

QString _invoiceNoHint(Confidence c)
{
    switch (c) {
    case Confidence::high:
        return QStringLiteral("Read from the bill");
    case Confidence::low:
        return QStringLiteral("Check this — it was a guess");
    case Confidence::none:
        break;
    }
    return QStringLiteral("Not found on the bill — type it in");
}

// The date dialog of the review: a date field from 1 January 2015 to 1 January 2100.
void _pickDate(QWidget *over, const QDate &start, std::function<void(const QDate &)> done)
{
    auto *dialog = new QDialog(over);
    dialog->setObjectName(QStringLiteral("billCaptureDateDialog"));
    dialog->setWindowTitle(QStringLiteral("Invoice date"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *edit = new QDateEdit(start, dialog);
    edit->setObjectName(QStringLiteral("billCaptureDateEdit"));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    // The field moves a start outside the range to the nearest end, so a bill dated 31 December
    // 2014 opens on 1 January 2015.
    edit->setDateRange(QDate(2015, 1, 1), QDate(2100, 1, 1));
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // open() returns at once, so the date comes back through this connection. Only OK leads here,
    // and the connection ends if the page under the dialog goes first. The edit can still be read,
    // because closing deletes the dialog later, from the event loop.
    QObject::connect(dialog, &QDialog::accepted, over, [edit, done = std::move(done)] { done(edit->date()); });
    dialog->open();
}

// The page shown while the bill is read ("billReadingPage"): the reading card, whose Cancel abandons the read.
class _ReadingPage : public Page
{
public:
    _ReadingPage(const QString &fileName, QDeadlineTimer slowAt, std::function<void()> close)
        : Page(QStringLiteral("Read supplier bill"), std::move(close))
    {
        setObjectName(QStringLiteral("billReadingPage"));
        auto *content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        card = new ReadingCard(fileName, slowAt, content);
        column->addWidget(card);
        column->addStretch();
        setContent(content);
        showContent();
    }

    ReadingCard *card = nullptr;
};

} // namespace

QString billTextShown(const QString &rawText)
{
    // A text of 4000 characters is returned whole; one of 4001 loses its last character and gets
    // an ellipsis on a line of its own.
    if (rawText.size() <= kShownTextChars)
        return rawText;
    return rawText.left(kShownTextChars) + QStringLiteral("\n…");
}

QString billLineSubtitle(const CapturedLine &line)
{
    QString text = qty(line.qty);
    if (!line.unit.isEmpty())
        text += QLatin1Char(' ') + line.unit;
    text += QStringLiteral(" × ") + inr(line.rate);
    // Rounded to two decimals and written without trailing zeros: 33.3333 becomes 33.33 and 7.50
    // becomes 7.5. No discount adds nothing.
    if (line.discountPercent > 0)
        text += QStringLiteral(" − ") + QString::number(std::round(line.discountPercent * 100) / 100, 'g', 10) +
                QLatin1Char('%');
    // Asked before the rate itself, so that a rate that was not read is told apart from a known 0:
    // the first says so, the second adds no text.
    if (line.gstRateUnknown)
        text += QStringLiteral(" · GST not read");
    else if (line.gstRate > 0) {
        text += QStringLiteral(" · GST ") + QString::number(std::llround(line.gstRate)) + QLatin1Char('%');
        if (line.gstRateFromBill)
            text += QStringLiteral(" (from the bill's totals)");
    }
    if (!line.figuresAgree)
        text += QStringLiteral("  (check this)");
    return text;
}

QString billLinesNote(const CapturedBill &bill)
{
    QString text = QStringLiteral("Rows you keep are added to the purchase. An item that is not already in your list "
                                  "is created, with this bill's rate as its purchase price.");
    const bool doubtful =
        std::any_of(bill.lines.begin(), bill.lines.end(), [](const CapturedLine &l) { return !l.figuresAgree; });
    if (doubtful)
        text += QStringLiteral(" Rows marked \"check this\" start unticked: their quantity × rate does not give "
                               "their amount on the bill, their GST rate was not read, or the rows do not add up to "
                               "the bill's figures.");
    return text;
}

QString billLinesCheckText(const CapturedBill &bill)
{
    QStringList named;
    qsizetype doubtful = 0;
    // Every row that does not check raises the count, but only the first ten are named. With 13
    // such rows the count ends at 13, ten names are joined and "and 3 more" follows.
    for (const CapturedLine &line : bill.lines)
        if (!line.figuresAgree && doubtful++ < kNamedRows)
            named << cutImportedText(line.description, kMaxImportedName);
    QString names = named.join(QStringLiteral("; "));
    if (doubtful > named.size())
        names += QStringLiteral(" and ") + QString::number(doubtful - named.size()) + QStringLiteral(" more");
    const auto leftOut = std::count_if(bill.problems.begin(), bill.problems.end(), _isRowLeftOut);
    QStringList sentences;
    if (doubtful == 1)
        sentences << QStringLiteral("1 row does not check and is not added unless you tick it: ") + names +
                         QLatin1Char('.');
    else if (doubtful > 1)
        sentences << QString::number(doubtful) +
                         QStringLiteral(" rows do not check and are not added unless you tick them: ") + names +
                         QLatin1Char('.');
    if (leftOut == 1)
        sentences << QStringLiteral("1 item row of the bill was left out.");
    else if (leftOut > 1)
        sentences << QString::number(leftOut) + QStringLiteral(" item rows of the bill were left out.");
    // Empty when there is nothing to tell; addButtons() then adds no label.
    return sentences.join(QLatin1Char(' '));
}

QString billFieldsFoundText(const CapturedBill &bill)
{
    QString text = QString::number(bill.fieldsFound()) + QStringLiteral(" field(s) found");
    if (!bill.lines.empty())
        text += QStringLiteral(" and ") + QString::number(bill.lines.size()) + QStringLiteral(" item row(s)");
    return text + QStringLiteral(". Check them against the bill before applying — anything marked \"check this\" was "
                                 "a guess.");
}

QString billProblemsText(const CapturedBill &bill)
{
    QStringList shown;
    qsizetype rowsLeftOut = 0;
    qsizetype countedAt = -1;
    for (const QString &problem : bill.problems) {
        // The count rises for each left-out row, shown or not. With 12 of them the first ten are
        // listed, the eleventh puts in an empty line, the twelfth is only counted, and the line
        // ends as "…and 2 more".
        if (_isRowLeftOut(problem) && ++rowsLeftOut > kNamedRows) {
            // The rest of the rows left out are counted where the first of them would stand.
            if (countedAt < 0) {
                countedAt = shown.size();
                shown << QString();
            }
            continue;
        }
        shown << problem;
    }
    // Filled in after the loop, when the total is known. The list has only been appended to, so
    // the remembered position still holds.
    if (countedAt >= 0)
        shown[countedAt] = QStringLiteral("\u2026and ") + QString::number(rowsLeftOut - kNamedRows) +
                           QStringLiteral(" more");
    return shown.join(QLatin1Char('\n'));
}

// What the screen keeps from its building until its answer. The widgets and the model belong to
// their Qt parents, not to this struct. A pointer that stays null means the bill gave no reason to
// build that section, so the optional ones are tested before use.
struct BillCaptureScreen::Parts
{
    PickedFile file;
    CapturedBill bill;
    Done done;
    // Starts as the date read from the bill and is replaced by the one picked; empty while there
    // is none.
    std::optional<QDate> date;
    bool answered = false;
    QLineEdit *invoiceNo = nullptr;
    QPushButton *dateButton = nullptr;
    QPushButton *toggleLines = nullptr;
    // The item rows and which are kept; none when the bill has no rows.
    BillLinesModel *lines = nullptr;
    BillLinesView *linesView = nullptr;
    QWidget *textBlock = nullptr;
    QToolButton *textToggle = nullptr;
};

// The base class gets a way to close that uses m, which does not exist until the initialiser list
// has run, so it must not be called before then. An empty pickDate falls back to the built-in date
// dialog.
BillCaptureScreen::BillCaptureScreen(PickedFile file, CapturedBill bill, std::optional<QString> notice, Done done,
                                     DatePicker pickDate, QWidget *parent)
    : FormPage(
          QStringLiteral("Read supplier bill"),
          [this] {
              // Going back answers nothing.
              answer(std::nullopt);
              // Set by whoever shows the screen, after construction; without it going back only
              // answers.
              if (closePage)
                  closePage();
          },
          parent, 720),
      m_pickDate(pickDate ? std::move(pickDate) : DatePicker(_pickDate)), m(std::make_unique<Parts>())
{
    m->file = std::move(file);
    // The bill has to be in its final place before addLines(), because the lines model borrows its
    // rows from here.
    m->bill = std::move(bill);
    m->done = std::move(done);
    m->date = m->bill.date.value;
    setObjectName(QStringLiteral("billCaptureScreen"));
    titleBar()->titleLabel()->setObjectName(QStringLiteral("billCaptureTitle"));
    column()->setSpacing(10);

    addFileCard();
    addNote(notice);
    addInvoiceFields();
    if (m->bill.gstin.found() || m->bill.supplierName.found())
        addSupplierCard();
    // A tax figure by itself does not bring the card; it is shown there beside a total or a
    // taxable value.
    if (m->bill.total.found() || m->bill.taxable.found())
        addFigures();
    if (!m->bill.lines.empty())
        addLines();
    if (!m->bill.rawText.trimmed().isEmpty())
        addReadText();
    addButtons();
    // Comes after the sections are built: it writes to the date button unconditionally and to the
    // two toggles if they were made.
    showState();
    // What the user can change here: the number, the date and the lines kept (not whether the text shows).
    edits().setValues([this] {
        return QStringList{m->invoiceNo->text(), m->date ? m->date->toString(Qt::ISODate) : QString(),
                           m->lines ? m->lines->keptText() : QString()};
    });
    setFirstField(m->invoiceNo);
    ready();
}

void BillCaptureScreen::addFileCard()
{
    // The local is the widget that new parts are parented to; it hides the method column(), the
    // layout they are added to, hence this->column() below.
    QWidget *column = form();
    auto *fileCard = new QFrame(column);
    fileCard->setObjectName(QStringLiteral("billCaptureFileCard"));
    fileCard->setProperty("card", true);
    auto *fileRow = new QHBoxLayout(fileCard);
    fileRow->addWidget(makeGlyphLabel(m->file.isPdf() ? Glyph::receipt : Glyph::spreadsheet,
                                      currentColorScheme().primary, 28, fileCard));
    auto *fileTexts = new QVBoxLayout;
    QLabel *fileName = wrappedLabel(m->file.name, fileCard, nullptr, QStringLiteral("billCaptureFileName"));
    fileName->setFont(_bold(fileName->font()));
    fileTexts->addWidget(fileName);
    fileTexts->addWidget(wrappedLabel(m->file.sizeText() + QStringLiteral(" · will be attached to this purchase"),
                                      fileCard, "secondary", QStringLiteral("billCaptureFileSize")));
    fileRow->addLayout(fileTexts, 1);
    this->column()->addWidget(fileCard);
}

// What came of reading the file.
void BillCaptureScreen::addNote(const std::optional<QString> &notice)
{
    QWidget *column = form();
    // A document that is not a bill says so first ("This is a credit note from …, not a bill").
    if (const QString kind = billKindText(m->bill); !kind.isEmpty()) {
        QLabel *label = wrappedLabel(kind, column, "warning", QStringLiteral("billCaptureKind"));
        label->setFont(_bold(label->font()));
        this->column()->addWidget(label);
    }
    const auto amberCard = [&](const QString &title, const QString &text) {
        auto *card = new QFrame(column);
        card->setObjectName(QStringLiteral("billCaptureNote"));
        card->setProperty("banner", true);
        auto *row = new QHBoxLayout(card);
        row->addWidget(makeGlyphLabel(Glyph::info, currentColorScheme().onBanner, 22, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        QLabel *t = wrappedLabel(title, card, nullptr, QStringLiteral("billCaptureNoteTitle"));
        t->setFont(_bold(t->font()));
        texts->addWidget(t);
        texts->addWidget(wrappedLabel(text, card, nullptr, QStringLiteral("billCaptureNoteText")));
        row->addLayout(texts, 1);
        this->column()->addWidget(card);
    };
    // One of three is shown: a notice from the reader wins, then the card for a bill with no
    // fields, then the count of what was found. The problems below are added in each case.
    if (notice)
        amberCard(QStringLiteral("Nothing could be read automatically"), *notice);
    else if (m->bill.isEmpty())
        amberCard(QStringLiteral("No fields recognised"),
                  QStringLiteral("The file was read but nothing in it looked like an invoice number, date or total. "
                                 "Attach it anyway and type the figures in."));
    else
        this->column()->addWidget(
            _small(billFieldsFoundText(m->bill), column, "secondary", QStringLiteral("billCaptureFound")));
    if (!m->bill.problems.isEmpty())
        this->column()->addWidget(
            _small(billProblemsText(m->bill), column, "warning", QStringLiteral("billCaptureProblems")));
}

// The invoice number and date.
void BillCaptureScreen::addInvoiceFields()
{
    QWidget *column = form();
    QVBoxLayout *col = this->column();
    col->addWidget(wrappedLabel(QStringLiteral("Supplier's invoice number"), column));
    m->invoiceNo = new QLineEdit(m->bill.invoiceNo.value.value_or(QString()), column);
    m->invoiceNo->setObjectName(QStringLiteral("billCaptureInvoiceNo"));
    m->invoiceNo->setInputMethodHints(Qt::ImhUppercaseOnly);
    col->addWidget(m->invoiceNo);
    QLabel *hint = _small(_invoiceNoHint(m->bill.invoiceNo.confidence), column, "secondary",
                          QStringLiteral("billCaptureInvoiceHint"));
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(hint);
    m->dateButton = new QPushButton(column);
    m->dateButton->setObjectName(QStringLiteral("billCaptureDateButton"));
    m->dateButton->setAutoDefault(false);
    m->dateButton->setStyleSheet(QStringLiteral("text-align: left;"));
    setGlyphIcon(m->dateButton, Glyph::calendar, 18);
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        // The dialog starts at today when no date is set. The answer comes through the callback,
        // which ignores an invalid date and otherwise rewrites the button through showState().
        m_pickDate(this, m->date.value_or(QDate::currentDate()), [this](const QDate &day) {
            if (day.isValid()) {
                m->date = day;
                showState();
            }
        });
    });
    col->addWidget(m->dateButton, 0, Qt::AlignLeft);
    if (m->bill.date.confidence == Confidence::low && m->date)
        col->addWidget(_small(QStringLiteral("Check this — the date had no label next to it"), column, "warning",
                              QStringLiteral("billCaptureDateNote")));
}

void BillCaptureScreen::addSupplierCard()
{
    auto *card = new QFrame(form());
    card->setObjectName(QStringLiteral("billCaptureSupplierCard"));
    card->setProperty("card", true);
    auto *row = new QHBoxLayout(card);
    row->addWidget(makeGlyphLabel(Glyph::business, currentColorScheme().primary, 22, card));
    auto *texts = new QVBoxLayout;
    // The card is built when either the name or the GSTIN was found, so each needs words for when
    // it is the missing one.
    QLabel *name = wrappedLabel(m->bill.supplierName.value.value_or(QStringLiteral("Supplier")), card, nullptr,
                                QStringLiteral("billCaptureSupplierName"));
    name->setFont(_bold(name->font()));
    texts->addWidget(name);
    texts->addWidget(_small(m->bill.gstin.value ? QStringLiteral("GSTIN ") + *m->bill.gstin.value
                                                : QStringLiteral("No GSTIN on the bill"),
                            card, "secondary", QStringLiteral("billCaptureGstin")));
    row->addLayout(texts, 1);
    column()->addWidget(card);
}

// The bill's own figures, for checking.
void BillCaptureScreen::addFigures()
{
    const ColorScheme &scheme = currentColorScheme();
    auto *card = new QFrame(form());
    card->setObjectName(QStringLiteral("billCaptureFigures"));
    card->setStyleSheet(QStringLiteral("QFrame#billCaptureFigures { background: %1; border-radius: 12px; } "
                                       "QFrame#billCaptureFigures QLabel { background: transparent; color: %2; }")
                            .arg(scheme.primaryContainer.name(QColor::HexArgb),
                                 scheme.onPrimaryContainer.name(QColor::HexArgb)));
    auto *v = new QVBoxLayout(card);
    QLabel *head =
        wrappedLabel(QStringLiteral("On the bill"), card, nullptr, QStringLiteral("billCaptureFiguresTitle"));
    head->setFont(_bold(head->font()));
    v->addWidget(head);
    // A figure the bill's other figures disagree with, or that was a guess, says so.
    const auto figure = [&](const char *name, const CapturedField<double> &field, const char *objectName) {
        // A figure that was not read gets no line, where a zero would look like one read from the
        // bill.
        if (!field.value)
            return;
        v->addWidget(wrappedLabel(QString::fromUtf8(name) + inr(*field.value) +
                                      (field.confidence == Confidence::low ? QStringLiteral("  (check this)") : QString()),
                                  card, nullptr, QString::fromUtf8(objectName)));
    };
    figure("Taxable value: ", m->bill.taxable, "billCaptureTaxable");
    figure("Tax: ", m->bill.tax, "billCaptureTax");
    figure("Total: ", m->bill.total, "billCaptureTotal");
    v->addWidget(_small(QStringLiteral("Shown for checking only. The purchase total is worked out from the lines "
                                       "you enter."),
                        card, nullptr, QStringLiteral("billCaptureFiguresNote")));
    column()->addWidget(card);
}

// The item rows, each kept or left out.
void BillCaptureScreen::addLines()
{
    QWidget *column = form();
    QVBoxLayout *col = this->column();
    col->addWidget(_divider(column));
    auto *head = new QHBoxLayout;
    head->addWidget(wrappedLabel(QStringLiteral("Item rows"), column, "section"), 1);
    m->toggleLines = new QPushButton(column);
    m->toggleLines->setObjectName(QStringLiteral("billCaptureToggleLines"));
    m->toggleLines->setProperty("flat", true);
    m->toggleLines->setAutoDefault(false);
    // With some rows unticked a click ticks them all; with all ticked it clears them. The lambda
    // reads m->lines when clicked, so it may be connected before the model is made below.
    connect(m->toggleLines, &QPushButton::clicked, this, [this] { m->lines->keepAll(!m->lines->allKept()); });
    head->addWidget(m->toggleLines);
    col->addLayout(head);
    col->addWidget(_small(billLinesNote(m->bill), column, "secondary", QStringLiteral("billCaptureLinesNote")));
    // A row whose figures do not check is offered, not chosen.
    m->lines = new BillLinesModel(m->bill.lines, this);
    connect(m->lines, &BillLinesModel::keptChanged, this, [this] { showState(); });
    m->linesView = new BillLinesView(m->lines, column);
    col->addWidget(m->linesView);
}

// The read text, shown on demand from the title row.
void BillCaptureScreen::addReadText()
{
    m->textToggle = new QToolButton(titleBar());
    m->textToggle->setObjectName(QStringLiteral("billTextToggle"));
    m->textToggle->setToolTip(QStringLiteral("What was read from the file"));
    m->textToggle->setCheckable(true);
    // showState() uses the text block, which is made below; nothing toggles the button or calls
    // showState() before that.
    connect(m->textToggle, &QToolButton::toggled, this, [this] { showState(); });
    titleBar()->addTrailing(m->textToggle);

    m->textBlock = new QWidget(form());
    auto *v = new QVBoxLayout(m->textBlock);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_divider(m->textBlock));
    v->addWidget(wrappedLabel(QStringLiteral("Read from the file"), m->textBlock, "section"));
    auto *raw = new QPlainTextEdit(billTextShown(m->bill.rawText), m->textBlock);
    raw->setObjectName(QStringLiteral("billCaptureRawText"));
    raw->setReadOnly(true);
    // Has to follow setReadOnly(), which sets the interaction flags itself and would leave out
    // selecting by keyboard.
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.9);
    raw->setFont(mono);
    raw->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; }")
                           .arg(currentColorScheme().surfaceVariant.name(QColor::HexArgb)));
    raw->setMinimumHeight(220);
    v->addWidget(raw);
    column()->addWidget(m->textBlock);
}

// The answers: every one is always there.
void BillCaptureScreen::addButtons()
{
    QWidget *column = form();
    // Before the answer: the rows that do not check and the rows left out, in one place.
    if (const QString check = billLinesCheckText(m->bill); !check.isEmpty())
        this->column()->addWidget(_small(check, column, "warning", QStringLiteral("billCaptureLinesCheck")));
    auto *buttons = new QHBoxLayout;
    auto *use = new QPushButton(QStringLiteral("Use this"), column);
    use->setObjectName(QStringLiteral("billCaptureUseButton"));
    use->setProperty("filled", true);
    use->setAutoDefault(false);
    setGlyphIcon(use, Glyph::check, 20, QPalette::HighlightedText);
    connect(use, &QPushButton::clicked, this, [this] { submit(); });
    auto *attach = new QPushButton(QStringLiteral("Attach the file only"), column);
    attach->setObjectName(QStringLiteral("billCaptureAttachButton"));
    attach->setAutoDefault(false);
    // Passes on the file alone: what was typed, picked or ticked on the page is not used.
    connect(attach, &QPushButton::clicked, this,
            [this] { answerAndClose(BillCaptureResult::attachOnly(m->file)); });
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), column);
    cancel->setObjectName(QStringLiteral("billCaptureCancelButton"));
    cancel->setProperty("flat", true);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { answerAndClose(std::nullopt); });
    buttons->addWidget(use);
    buttons->addWidget(attach);
    buttons->addStretch();
    buttons->addWidget(cancel);
    this->column()->addLayout(buttons);
    this->column()->addStretch();
}

void BillCaptureScreen::submit()
{
    answerAndClose(result());
}

BillCaptureResult BillCaptureScreen::result() const
{
    // Begins as the answer for attaching only the file and adds to it, so a field left empty stays
    // unset in the result.
    BillCaptureResult r = BillCaptureResult::attachOnly(m->file);
    const QString number = m->invoiceNo->text().trimmed();
    if (!number.isEmpty())
        r.invoiceNo = number;
    // The bill has a day without a time; midnight local time stands for it.
    if (m->date)
        r.billDate = QDateTime(*m->date, QTime(0, 0));
    // A guess the user left as it was read stays a guess on the purchase form.
    r.invoiceNoGuess = r.invoiceNo && m->bill.invoiceNo.confidence == Confidence::low && m->bill.invoiceNo.value &&
                       number == m->bill.invoiceNo.value->trimmed();
    // A guessed 3 March stays a guess if the same day is picked again, and stops being one when
    // another day is picked.
    r.billDateGuess = m->date && m->bill.date.confidence == Confidence::low && m->bill.date.value == m->date;
    r.gstin = m->bill.gstin.value;
    r.supplierName = m->bill.supplierName.value;
    r.total = m->bill.total.value;
    if (m->bill.kind != BillKind::bill)
        r.notABill = m->bill.kind;
    // The model and the bill share row positions, so i serves both. Without rows there is no
    // model, and the loop ends before its first round.
    for (size_t i = 0; m->lines && i < m->bill.lines.size(); ++i)
        if (m->lines->isKept(i))
            r.lines.push_back(m->bill.lines[i]);
    return r;
}

void BillCaptureScreen::showState()
{
    m->dateButton->setText(m->date ? QStringLiteral("Invoice date: ") + dmy(*m->date)
                                   : QStringLiteral("Invoice date — not found, click to set"));
    // toggleLines and lines are made together in addLines(), so testing one covers both; the same
    // goes for textToggle and textBlock below.
    if (m->toggleLines)
        m->toggleLines->setText(m->lines->allKept() ? QStringLiteral("Clear all") : QStringLiteral("Select all"));
    if (m->textToggle) {
        const bool shown = m->textToggle->isChecked();
        m->textBlock->setVisible(shown);
        m->textToggle->setIcon(
            glyphIcon(shown ? Glyph::block : Glyph::notebook, palette().color(QPalette::ButtonText), 20));
    }
}

// The list's limit follows the page's height at three fifths of it, so a page 800 high gives a
// limit of 480.
void BillCaptureScreen::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    // A long bill's rows scroll in a list that leaves room for the rest of the page around it.
    if (m->linesView)
        m->linesView->setHeightLimit(height() * 3 / 5);
}

BillCaptureScreen::~BillCaptureScreen()
{
    // For a screen that goes without a choice having been made, so that the caller is not left
    // waiting; after an answer it does nothing.
    answer(std::nullopt);
    // The model borrows rows held in m, and m is destroyed before the base class would delete the
    // child widgets. Here m still stands.
    deleteChildrenFirst(this);
}

void BillCaptureScreen::answer(const std::optional<BillCaptureResult> &given)
{
    if (m->answered)
        return;
    // Set before the call, so that a done that closes the screen, and so comes back here, finds
    // the answer already given.
    m->answered = true;
    if (m->done)
        m->done(given);
}

void BillCaptureScreen::answerAndClose(const std::optional<BillCaptureResult> &given)
{
    // The order matters: closing leads to the destructor, which answers nothing, and the first
    // answer is the one that counts.
    answer(given);
    finish();
}

// An empty function stands for the default: the file chooser, or readBillFile(). An empty pickDate
// is passed on and replaced in the screen's constructor.
FileBillCapture::FileBillCapture(PageStack &pages, Chooser choose, BillCaptureScreen::DatePicker pickDate, Reader read)
    : m_pages(pages), m_choose(choose ? std::move(choose) : Chooser(chooseFile)), m_pickDate(std::move(pickDate)),
      m_read(read ? std::move(read)
                  : Reader([](const PickedFile &f, const BillReadContext &c) { return readBillFile(f, c); }))
{
}

// Returns a future that is finished already when no file was chosen or the file was refused, and
// otherwise finishes when the review is answered or the read is given up. An empty optional stands
// for no answer.
QFuture<std::optional<BillCaptureResult>> FileBillCapture::capture(QWidget *parent, const BillReadContext &context)
{
    using Answer = std::optional<BillCaptureResult>;
    const std::optional<PickedFile> file = m_choose(parent, QStringLiteral("supplier bill"));
    QPointer<QWidget> caller(parent);
    if (!file || !caller)
        return QtFuture::makeReadyFuture(Answer());
    // Refused before a page is shown or a read begun; the user gets the reason as a message and
    // the caller gets nothing.
    if (const std::optional<BillRead> refused = refuseBillByName(*file)) {
        showMessage(parent, refused->notice.value_or(QString()), 5000);
        return QtFuture::makeReadyFuture(Answer());
    }
    // Shared because a QPromise cannot be copied and several callbacks below each need it.
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> answer = promise->future();
    // May be called more than once and after a real answer: a finished promise is left as it is.
    // Several of the endings below overlap and rely on this.
    const auto answerNothing = [promise] {
        if (!promise->future().isFinished()) {
            promise->addResult(Answer());
            promise->finish();
        }
    };
    const PickedFile picked = *file;
    // The callbacks hold this pointer and copies of the members they need, not this object, so the
    // object may go before the read ends. The page stack may not.
    PageStack *pages = &m_pages;

    // The file is read away from the window; meanwhile a page says so and can abandon the read.
    FileReadTicket ticket;
    ticket.slowAt = QDeadlineTimer(kSlowReadingAfter);
    // Tells the page's end apart: true when the read came in and closed it, false when it was left
    // early.
    auto readDone = std::make_shared<bool>(false);
    // The page's close function needs the page, which exists only after its constructor returns;
    // this holder is filled in right after.
    auto held = std::make_shared<QPointer<QWidget>>();
    auto *readingPage = new _ReadingPage(picked.name, ticket.slowAt, [pages, held] {
        if (*held)
            pages->close(*held);
    });
    *held = readingPage;
    ReadingCard *card = readingPage->card;
    QObject::connect(card, &ReadingCard::cancelled, readingPage, [pages, readingPage, ticket] {
        // Closing the page leads to its destroyed signal, and the answer of nothing is given
        // there.
        ticket.abandon();
        pages->close(readingPage);
    });
    // However the page goes (Cancel, Esc, the caller closing) before the read is in, the read is abandoned and
    // the capture answers nothing.
    QObject::connect(readingPage, &QObject::destroyed, [ticket, readDone, answerNothing] {
        if (*readDone)
            return;
        ticket.abandon();
        answerNothing();
    });
    // A program that quits while the file is read does not wait for the read: the pool's threads are waited for
    // when the program ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, readingPage, [ticket] { ticket.abandon(); });
    pages->push(readingPage);
    QPointer<QWidget> reading(readingPage);

    // The work may run after capture() has returned, so it carries its own copies of the file, the
    // context and the reader.
    QFuture<BillRead> read =
        readAwayFromWindow(ticket, [picked, context, reader = m_read] { return reader(picked, context); });
    const BillCaptureScreen::DatePicker pickDate = m_pickDate;
    // The caller closed (or its page did) before the read ended: nothing runs here, and the caller's going
    // answers below.
    onResult(
        std::move(read), parent,
        [caller, promise, picked, pages, pickDate, reading, readDone, answerNothing, ticket](const BillRead &bill) {
            // A result can still arrive after the user has left. A page can also be closed and not
            // yet deleted, so the live pointer alone does not tell, and the page's place and the
            // ticket are asked too.
            if (!caller || !reading || isInClosedPage(reading) || ticket.cancel->load()) {
                answerNothing();
                return;
            }
            *readDone = true;
            // The flag has to be set before this close: otherwise the page's destroyed handler
            // would answer nothing and the review's answer would be dropped.
            pages->close(reading);
            auto *screen = new BillCaptureScreen(
                picked, bill.bill, bill.notice,
                [promise](const Answer &a) {
                    // The promise may be finished already if the caller was destroyed while the
                    // review was open.
                    if (promise->future().isFinished())
                        return;
                    promise->addResult(a);
                    promise->finish();
                },
                pickDate);
            screen->closePage = [pages, screen] { pages->close(screen); };
            pages->push(screen);
        },
        [answerNothing, reading, pages](std::exception_ptr) {
            // A read that threw ends like an abandoned one. Closing the page may already have
            // answered, which answerNothing() allows.
            if (reading)
                pages->close(reading);
            answerNothing();
        });
    // The caller closed before the read ended: the continuation above is dropped, so answer here.
    QObject::connect(parent, &QObject::destroyed, [ticket, answerNothing] {
        // The connection outlasts the read, so a caller that goes during the review also finishes
        // the promise. After an answer this changes nothing.
        ticket.abandon();
        answerNothing();
    });
    return answer;
}
