/*
 * Drives the form that records goods moved against one order. The constructor builds the widgets,
 * then loads the order; the load shares out what has already moved, prefills each line with its
 * pending quantity and marks the form loaded. Saving reads the typed quantities back through
 * lines() and creates one numbered document linked to the order. The editor's lines and m->lines
 * are tied by index: each editor line's source is a position in m->lines, so the two must be
 * filled together.
 */
#include "features/orders/dispatch_form_screen.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "core/vouchers/order_progress.h"
#include "data/database/vouchers/document_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/item_lines_editor.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/screen_parts.h"
#include "features/common/goods_line_actions.h"
#include "services/documents/document_rows.h"
#include "services/vouchers/voucher_form_model.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

double DispatchLine::pending() const
{
    return pendingQuantity(ordered, moved);
}

struct DispatchFormScreen::Parts
{
    DispatchFormKind kind;
    int64_t orderId;
    // Empty until a load finds the order; save() needs it for the party.
    std::optional<Voucher> order;
    std::vector<DispatchLine> lines; // as loaded; the editor's lines carry their index as mark
    QDateTime date;
    bool loaded = false;
    QPushButton *dateButton = nullptr;
    ItemLinesEditor *editor = nullptr;
    QPlainTextEdit *notes = nullptr;
};

DispatchFormScreen::DispatchFormScreen(CompanyContext &context, DispatchFormKind kind, int64_t orderId,
                                       std::function<void()> close, QWidget *parent)
    : FormPage(kind.titlePrefix + QStringLiteral("order"), std::move(close), parent, 640), m_context(context),
      m(std::make_unique<Parts>())
{
    // The base initialiser has already read kind.titlePrefix, so kind can be moved from here; code
    // below must use m->kind.
    m->kind = std::move(kind);
    m->orderId = orderId;
    m->date = context.clock().now();
    setObjectName(m->kind.type + QStringLiteral("FormScreen"));
    // The date is held in m, not in an input widget, so it is appended to the values that
    // formValues gathers.
    edits().setValues([this] { return formValues(this) << m->date.toString(Qt::ISODate); });
    // Must come before loadOrder(), whose callback writes to the notes and the editor created
    // here.
    buildBody();
    setLoader([this] { loadOrder(); });
    loadOrder();
}

DispatchFormScreen::~DispatchFormScreen()
{
    // This body runs before m is destroyed, while QObject's own destructor would delete the child
    // widgets only afterwards; the editor's subtitle callback reads m.
    deleteChildrenFirst(this);
}

bool DispatchFormScreen::isLoaded() const
{
    return m->loaded;
}

std::vector<DispatchLine> DispatchFormScreen::lines() const
{
    std::vector<DispatchLine> out;
    for (const ItemLine &shown : m->editor->lines()) {
        // Starts from a copy of the loaded line, so item, rate and order line stay as loaded and
        // only the quantity text comes from the editor.
        DispatchLine line = m->lines[size_t(shown.source)];
        line.qtyText = shown.qtyText;
        out.push_back(std::move(line));
    }
    return out;
}

void DispatchFormScreen::buildBody()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->dateButton = goodsform::addDateRow(column, form);
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        // Without a picked day the date stays as it was. A picked day is stored as its first
        // moment, whereas the initial date carries the current time.
        if (const auto day = pickDay(this, m->date.date()))
            setDate(day->startOfDay());
    });
    column->addWidget(divider(form, QStringLiteral("divider")));
    ItemLinesEditor::Card card;
    card.qtyCaption = m->kind.fieldLabel;
    card.subtitle = [this](const ItemLine &shown) {
        const DispatchLine &d = m->lines[size_t(shown.source)];
        QString text = QStringLiteral("Ordered ") + fmtNum(d.ordered) + QLatin1Char(' ') + d.item.unit;
        if (d.moved > 0)
            text += m->kind.movedText + fmtNum(d.moved);
        return text + QStringLiteral(" · pending ") + fmtNum(d.pending());
    };
    card.subtitleName = QStringLiteral("lineSummary");
    // The order's lines: none added, none removed.
    m->editor = new ItemLinesEditor({QStringLiteral("Items"), {}, {}, m->kind.allDoneText},
                                    {QStringLiteral("itemsHeading"),
                                     {},
                                     QStringLiteral("noItemsText"),
                                     QStringLiteral("lineCard"),
                                     QStringLiteral("allDoneText")},
                                    {}, card, form);
    m->editor->setFixed(true);
    column->addWidget(m->editor);

    m->notes = goodsform::addNotes(column, form);
    m->notes->setPlaceholderText(m->kind.notesHint);
    // The notes box grows from one text line to three, plus 16 pixels: a line spacing of 17 gives
    // 33 to 67.
    const int lineHeight = m->notes->fontMetrics().lineSpacing();
    m->notes->setMinimumHeight(lineHeight + 16);
    m->notes->setMaximumHeight(lineHeight * 3 + 16);
    addSaveButton(m->kind.saveText);
    setDate(m->date);
}

void DispatchFormScreen::setDate(const QDateTime &date)
{
    m->date = date;
    showDateOn(m->dateButton, m->date);
    // Set after showDateOn, so this prefixed text is what the button ends up showing.
    m->dateButton->setText(QStringLiteral("Date: ") + dmy(m->date));
}

void DispatchFormScreen::loadOrder()
{
    load(orderProgress(m_context.database(), m->orderId, m->kind.type), [this](const OrderProgress &progress) {
        // The order may be gone by the time the read returns; the form then closes with a message
        // and never becomes loaded.
        if (!progress.order) {
            showMessage(this, QStringLiteral("That order no longer exists"));
            finish();
            return;
        }
        m->order = progress.order;
        // What was noted on the order goes with the goods unless the user changes it.
        if (m->order->notes && m->notes->toPlainText().isEmpty())
            m->notes->setPlainText(*m->order->notes);
        setTitle(m->kind.titlePrefix +
                 printedDocNo(m->order->number, VoucherTypeDefaults::prefixFor(m->kind.childOf), m->order->docNo));
        std::vector<OrderedLine> ordered;
        for (const auto &[line, item] : progress.lines)
            ordered.push_back(OrderedLine{item.id, line.qty});
        // movedByItem is kept per item, not per line, so an item ordered on two lines needs its
        // total divided between them. The result is indexed like progress.lines, which the loop
        // below relies on.
        const std::vector<double> moved = shareMovedOverLines(ordered, progress.movedByItem);
        bool anyPending = false;
        m->lines.clear();
        std::vector<ItemLine> shown;
        for (size_t i = 0; i < progress.lines.size(); ++i) {
            const auto &[line, item] = progress.lines[i];
            // Lines with nothing pending are kept too, so the form shows the whole order.
            const DispatchLine d{item, line.qty, moved[i], line};
            anyPending = anyPending || d.pending() > 0;
            m->lines.push_back(d);
            shown.push_back(ItemLine{.item = item, .qtyText = fmtNum(d.pending()), .source = int(i)});
        }
        // m->lines has to be complete by now, because the card subtitle looks up each shown line
        // in it by source.
        m->editor->setLines(std::move(shown));
        // The label is found by the object name given to the editor in buildBody(), and the result
        // is used unchecked, so the two names must match. An order without lines also shows this
        // text.
        m->editor->findChild<QLabel *>(QStringLiteral("allDoneText"))->setVisible(!anyPending);
        m->loaded = true;
        if (QWidget *first = m->editor->firstField())
            setFirstField(first);
        ready();
    });
}

void DispatchFormScreen::save()
{
    // Ignores a second press while a save is running, and any press before the order has arrived.
    if (isBusy() || !m->loaded || !m->order)
        return;
    std::vector<DispatchQuantity> moved;
    for (const DispatchLine &l : this->lines())
        moved.push_back({l.orderLine, l.item, typedtext::parseQuantity(l.qtyText).value});
    const DocumentRows rows = dispatchDocumentRows(moved, m->date, m->order->partyId, m->notes->toPlainText());
    // The test is on the rows that dispatchDocumentRows returns, not on the typed lines, which are
    // all passed to it.
    if (rows.lines.empty()) {
        showMessage(this, m->kind.noQuantityText, 4000);
        return;
    }
    setBusy(true);
    onResult(
        createNumberedDocument(m_context.database(), m->kind.type, numberingFor(m->kind.type, m_context.settings()),
                               rows.header, rows.lines, std::nullopt, m->orderId),
        this, [this](const NumberedDocument &) { finish(); }, [this](std::exception_ptr error) { saveFailed(error); });
}
