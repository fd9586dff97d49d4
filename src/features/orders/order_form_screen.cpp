/*
 * Edits one order, either new, loaded for change or started from another document. The item editor
 * holds the typed texts and m->lines the numbers behind them: a change in the editor runs
 * readLines, which carries new texts into the numbers, and then refresh, which recomputes the
 * order and redraws every label. Loading fills both sides together and marks the form loaded,
 * which save requires. Saving builds the rows from the same computation the labels show, then
 * updates the existing document or creates a numbered one.
 */
#include "features/orders/order_form_screen.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "data/database/vouchers/document_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/item_lines_editor.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/screen_parts.h"
#include "features/common/title_bar.h"
#include "features/common/goods_line_actions.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Hands back the value label through `value` so that refresh can fill it later, and returns the
// whole row so that the GST and round-off rows can be hidden together with their captions.
QWidget *_totalRow(const QString &caption, QLabel *&value, const QString &name, QWidget *parent, bool bold = false)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = plainLabel(name + QStringLiteral("Caption"), row);
    label->setText(caption);
    value = plainLabel(name, row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont font = value->font();
        font.setBold(true);
        label->setFont(font);
        value->setFont(font);
    }
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(value);
    return row;
}

// A line's typed texts: its quantity, rate and discount.
QStringList _typed(const ItemLine &line)
{
    // Cell 0 is the rate and cell 1 the discount, the order in which buildBody adds the columns;
    // readLines relies on the same order. A missing cell reads as an empty text.
    return QStringList{line.qtyText, line.cells.value(0), line.cells.value(1)};
}

} // namespace

struct OrderFormScreen::Parts
{
    OrderFormKind kind;
    std::optional<int64_t> documentId;
    std::optional<int64_t> sourceId;
    Actions actions;
    // Set only when an existing document is being edited; a source document leaves it empty.
    std::optional<Voucher> document;
    std::optional<Party> party;
    // Runs in step with `typed` and with the editor's rows: index i means the same line in all
    // three, so whatever adds or removes a line must do so in both vectors.
    std::vector<OrderFormLine> lines;
    std::vector<QStringList> typed; // each line's texts as last read
    QDateTime date;
    std::optional<QDate> secondDate;
    // Stays false until a requested document has arrived, so that save cannot write a form that is
    // still empty over it.
    bool loaded = false;
    QPushButton *onward = nullptr;
    QPushButton *partyButton = nullptr;
    QPushButton *dateButton = nullptr;
    QPushButton *secondDateButton = nullptr;
    ItemLinesEditor *editor = nullptr;
    QFrame *totals = nullptr;
    QLabel *subtotal = nullptr;
    QWidget *gstRow = nullptr;
    QLabel *gst = nullptr;
    QWidget *roundRow = nullptr;
    QLabel *roundOff = nullptr;
    QLabel *total = nullptr;
    QPlainTextEdit *notes = nullptr;
};

// The titles and the close action are read for the base class before the body moves kind and
// actions away.
OrderFormScreen::OrderFormScreen(CompanyContext &context, OrderFormKind kind, std::optional<int64_t> documentId,
                                 std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent)
    : FormPage(documentId ? kind.editTitle : kind.newTitle, actions.close, parent, 640), m_context(context),
      m(std::make_unique<Parts>())
{
    m->kind = std::move(kind);
    m->documentId = documentId;
    // An edited document takes precedence: a quotation id passed along with it is dropped.
    m->sourceId = documentId ? std::nullopt : fromQuotationId;
    m->actions = std::move(actions);
    m->date = context.clock().now();
    setObjectName(m->kind.type + QStringLiteral("FormScreen"));
    if (!m->actions.pickers.party) {
        m->actions.pickers.party = [](QWidget *caller, AppDatabase &db, const QString &type) {
            return pickParty(caller, db, type);
        };
    }
    if (!m->actions.pickers.item) {
        // Unlike the party picker, this one captures the screen, because its caller passes no
        // database.
        m->actions.pickers.item = [this](QWidget *caller) { return pickItem(caller, m_context.database()); };
    }
    // The party and the dates are the form's own, beside what its fields hold.
    edits().setValues([this] {
        return formValues(this) << QString::number(m->party ? m->party->id : 0) << m->date.toString(Qt::ISODate)
                                << (m->secondDate ? m->secondDate->toString(Qt::ISODate) : QString());
    });
    buildBody();
    // One path loads both cases; the second argument is true when the id is a source and not the
    // document itself.
    if (const std::optional<int64_t> id = m->documentId ? m->documentId : m->sourceId) {
        setLoader([this, id] { loadDocument(*id, !m->documentId); });
        loadDocument(*id, !m->documentId);
    } else {
        // A blank form has nothing to wait for, so it can be saved at once.
        m->loaded = true;
        refresh();
        ready();
    }
}

OrderFormScreen::~OrderFormScreen()
{
    // Deletes the child widgets while m still exists, since their handlers read it.
    deleteChildrenFirst(this);
}

bool OrderFormScreen::isEditing() const
{
    return m->documentId.has_value();
}

bool OrderFormScreen::isLoaded() const
{
    return m->loaded;
}

const std::optional<Party> &OrderFormScreen::party() const
{
    return m->party;
}

const std::vector<OrderFormLine> &OrderFormScreen::lines() const
{
    return m->lines;
}

void OrderFormScreen::buildBody()
{
    m->onward = new QPushButton(m->kind.actionText, titleBar());
    m->onward->setObjectName(m->kind.actionName);
    m->onward->setProperty("flat", true);
    m->onward->setAutoDefault(false);
    setGlyphIcon(m->onward, m->kind.actionGlyph, 18, QPalette::Highlight);
    // Stays hidden until loadDocument finds an existing document that is not cancelled and an
    // action to run.
    m->onward->hide();
    titleBar()->addTrailing(m->onward);
    connect(m->onward, &QPushButton::clicked, this, [this] {
        // Passes the voucher as it was loaded, not what has since been typed into the fields.
        if (m->document && m->actions.onward)
            m->actions.onward(*m->document);
    });

    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->partyButton = goodsform::addPartyButton(
        column, form,
        [this](QWidget *caller) { return m->actions.pickers.party(caller, m_context.database(), m->kind.partyType); },
        [this](const Party &party) { setParty(party); });

    std::tie(m->dateButton, m->secondDateButton) =
        goodsform::addDatePair(column, form, QStringLiteral("secondDateButton"));
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        // Closing the picker without a day keeps the current date; a chosen day is stored as its
        // start, without a time of day.
        if (const auto day = pickDay(this, m->date.date()))
            setDate(day->startOfDay());
    });
    connect(m->secondDateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->secondDate.value_or(m->date.date()))) {
            m->secondDate = *day;
            refresh();
        }
    });

    column->addWidget(divider(form, QStringLiteral("divider")));
    ItemLinesEditor::Card card;
    // readLines gives a new line the values 1, the item's rate and 0 without parsing its texts, so
    // these initial texts must stand for the same numbers.
    card.qtyInitial = typedtext::quantityFieldText(1);
    card.columns = {
        {QStringLiteral("Rate (ex-GST)"), QStringLiteral("rateField"),
         [purchase = m->kind.purchaseRate](const Item &item) {
             return typedtext::priceFieldText(purchase ? item.purchasePrice : item.salePrice);
         }},
        {QStringLiteral("Disc %"), QStringLiteral("discField"),
         [](const Item &) { return typedtext::quantityFieldText(0); }},
    };
    card.footnote = [](const ItemLine &line) {
        return QStringLiteral("GST ") + gstPercentText(line.item.gstRate);
    };
    card.footnoteName = QStringLiteral("lineGstRate");
    card.amountName = QStringLiteral("lineAmount");
    m->editor = goodsform::documentItems([this](QWidget *caller) { return m->actions.pickers.item(caller); },
                                         std::move(card), form);
    column->addWidget(m->editor);
    // Drops the same row from both vectors. Otherwise readLines would compare each later row with
    // its neighbour's texts and write values into the wrong line.
    connect(m->editor, &ItemLinesEditor::removed, this, [this](size_t row) {
        m->lines.erase(m->lines.begin() + long(row));
        m->typed.erase(m->typed.begin() + long(row));
    });
    connect(m->editor, &ItemLinesEditor::changed, this, [this] {
        // Must come before refresh, which computes from m->lines and not from the editor's texts.
        readLines();
        refresh();
    });

    m->totals = new QFrame(form);
    m->totals->setObjectName(QStringLiteral("totalsCard"));
    m->totals->setProperty("card", true);
    auto *totals = new QVBoxLayout(m->totals);
    totals->setContentsMargins(14, 10, 14, 10);
    totals->addWidget(_totalRow(QStringLiteral("Subtotal"), m->subtotal, QStringLiteral("subtotalValue"), m->totals));
    m->gstRow = _totalRow(QStringLiteral("GST"), m->gst, QStringLiteral("gstValue"), m->totals);
    totals->addWidget(m->gstRow);
    m->roundRow = _totalRow(QStringLiteral("Round off"), m->roundOff, QStringLiteral("roundOffValue"), m->totals);
    totals->addWidget(m->roundRow);
    totals->addWidget(divider(m->totals, QStringLiteral("divider")));
    totals->addWidget(_totalRow(QStringLiteral("Total"), m->total, QStringLiteral("totalValue"), m->totals, true));
    column->addWidget(m->totals);

    m->notes = goodsform::addNotes(column, form);
    const int lineHeight = m->notes->fontMetrics().lineSpacing();
    // Between one and three lines of text: with a line spacing of 20 the field is 36 to 76 pixels
    // high.
    m->notes->setMinimumHeight(lineHeight + 16);
    m->notes->setMaximumHeight(lineHeight * 3 + 16);

    addSaveButton(isEditing() ? QStringLiteral("Save changes") : m->kind.saveText);
    // The party comes first; Enter on it saves, as from any field.
    setFirstField(m->partyButton);
}

// As a source, a document gives its party, notes and lines, but not its voucher or date: the new
// order keeps today's date, and with m->document empty the onward button stays hidden.
void OrderFormScreen::loadDocument(int64_t id, bool asSource)
{
    load(documentForEdit(m_context.database(), id), [this, asSource](const std::optional<DocumentForEdit> &doc) {
        // The document can be gone by the time it is read; the form then closes, as there is
        // nothing to edit or copy.
        if (!doc) {
            showMessage(this, QStringLiteral("That document no longer exists"));
            finish();
            return;
        }
        if (!asSource) {
            m->document = doc->voucher;
            m->date = doc->voucher.date;
        }
        m->notes->setPlainText(doc->voucher.notes.value_or(QString()));
        m->party = doc->party;
        m->lines.clear();
        m->typed.clear();
        std::vector<ItemLine> shown;
        for (const auto &[line, item] : doc->lines) {
            m->lines.push_back(OrderFormLine{item, line.qty, line.rate, line.discountPct, line.description});
            shown.push_back(ItemLine{
                .item = item,
                .qtyText = typedtext::quantityFieldText(line.qty),
                .cells = {typedtext::priceFieldText(line.rate), typedtext::quantityFieldText(line.discountPct)}});
            // Recording the texts just made from the loaded numbers marks them as already read, so
            // readLines leaves the exact values alone until the user changes a text.
            m->typed.push_back(_typed(shown.back()));
        }
        // Handed over only once both vectors are filled, so that a readLines run from here on
        // finds a matching entry for each row and does not take loaded lines for new ones.
        m->editor->setLines(std::move(shown));
        m->loaded = true;
        m->onward->setVisible(m->document && m->document->status != QLatin1String("cancelled") && m->actions.onward);
        refresh();
        ready();
    });
}

bool OrderFormScreen::chargesGst() const
{
    return orderChargesGst(m_context.settings());
}

// Worked out afresh on each call and not cached, so refresh and save get the same figures from the
// same lines, party and settings.
GstInvoiceResult OrderFormScreen::computation() const
{
    return computeOrder(m->lines, m->party, m_context.settings());
}

void OrderFormScreen::setParty(const Party &party)
{
    m->party = party;
    // The party also goes into computeOrder, so the amounts are redone along with the button.
    refresh();
}

void OrderFormScreen::addLine(const Item &item)
{
    // m->lines is not touched here; readLines appends the new row when the editor reports a
    // change.
    m->editor->addItem(item);
}

void OrderFormScreen::removeLine(int index)
{
    // Checked before the conversion, because size_t(-1) would become a huge row number.
    if (index >= 0)
        m->editor->removeLine(size_t(index));
}

void OrderFormScreen::setDate(const QDateTime &date)
{
    m->date = date;
    refresh();
}

// Brings m->lines up to date with the editor, row by row. Rows past the end of m->lines are new
// and are appended; for the rest, each text is compared with the one last read.
void OrderFormScreen::readLines()
{
    const std::vector<ItemLine> &shown = m->editor->lines();
    for (size_t i = 0; i < shown.size(); ++i) {
        const QStringList typed = _typed(shown[i]);
        // Appending raises the size by one, so the next new row meets this test again and several
        // can be added in one pass.
        if (i == m->lines.size()) {
            const Item &item = shown[i].item;
            m->lines.push_back(
                OrderFormLine{item, 1.0, m->kind.purchaseRate ? item.purchasePrice : item.salePrice, 0.0, {}});
            m->typed.push_back(typed);
            continue;
        }
        // Only a text typed since is read: the others keep their values as they were loaded or read.
        OrderFormLine &line = m->lines[i];
        // Same order as the texts from _typed, so index f picks the matching number.
        double *values[] = {&line.qty, &line.rate, &line.discountPct};
        for (qsizetype f = 0; f < typed.size(); ++f) {
            if (typed[f] == m->typed[i].value(f))
                continue;
            // Recorded even if it does not parse, so the same text is not tried again on the next
            // change.
            m->typed[i][f] = typed[f];
            const std::optional<double> value = typedtext::parsePrice(typed[f]).number();
            // A text that gives no number, or a quantity below zero, leaves the last good value:
            // with a quantity of 2, typing "-3" keeps 2.
            if (value && (f != 0 || *value >= 0))
                *values[f] = *value;
        }
    }
}

// Redraws everything that depends on the form's state, so any code that changes the party, a date
// or a line must call it afterwards.
void OrderFormScreen::refresh()
{
    goodsform::showPartyOn(m->partyButton, m->party, m->kind.partyPlaceholder);
    showDateOn(m->dateButton, m->date);
    m->dateButton->setText(QStringLiteral("Date: ") + dmy(m->date));
    m->secondDateButton->setText(m->secondDate ? m->kind.secondDatePrefix + dmy(*m->secondDate)
                                               : m->kind.secondDateEmpty);

    const GstInvoiceResult result = computation();
    QStringList amounts;
    for (const GstLineResult &l : result.lines)
        amounts << inr(lineAmount(l));
    m->editor->showAmounts(amounts);
    m->totals->setVisible(!m->lines.empty());
    const double tax = result.taxAmount();
    m->subtotal->setText(inr(result.taxableValue));
    m->gst->setText(inr(tax));
    // Hidden when the settings charge no GST and also when the tax comes to zero, as with no taxed
    // items.
    m->gstRow->setVisible(chargesGst() && tax > 0);
    m->roundOff->setText(inr(result.roundOff));
    // Tested against zero and not for a positive value, since rounding down gives a negative
    // amount that must be shown too.
    m->roundRow->setVisible(result.roundOff != 0);
    m->total->setText(inr(result.grandTotal));
}

void OrderFormScreen::save()
{
    // The busy check keeps a second Save from starting while the first is still being written.
    if (isBusy() || !m->loaded)
        return;
    if (!m->party) {
        showMessage(this, m->kind.noPartyMessage, 4000);
        return;
    }
    const DocumentRows rows =
        orderDocumentRows(m->lines, computation(), m->date, m->party->id, m->notes->toPlainText());
    // Tests the rows that would be written and not m->lines, so an order whose lines yield no rows
    // is refused as well.
    if (rows.lines.empty()) {
        showMessage(this, QStringLiteral("Add at least one item with a quantity"), 4000);
        return;
    }
    // Set only after the checks, so a refused save leaves the form usable.
    setBusy(true);

    const auto failed = [this](std::exception_ptr error) { saveFailed(error); };
    if (m->documentId) {
        onResult(
            updateDocumentVoucher(m_context.database(), *m->documentId, rows.header, rows.lines), this,
            [this] { finish(); }, failed);
        return;
    }
    // The user may be absent, in which case no id is recorded. The source id is passed only on
    // creation; an update leaves it out.
    const std::optional<AppUser> &user = m_context.currentUser().user();
    onResult(
        createNumberedDocument(m_context.database(), m->kind.type, numberingFor(m->kind.type, m_context.settings()),
                               rows.header, rows.lines, user ? std::optional<int64_t>(user->id) : std::nullopt,
                               m->sourceId),
        this, [this](const NumberedDocument &) { finish(); }, failed);
}
