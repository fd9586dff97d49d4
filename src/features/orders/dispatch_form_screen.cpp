#include "features/orders/dispatch_form_screen.h"
#include "features/common/screen_parts.h"

#include "features/manufacturing/goods_line_actions.h"

#include "core/format/typed_number.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/invoice/numbering.h"
#include "core/vouchers/order_progress.h"
#include "data/database/document_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/vouchers/voucher_form_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

double DispatchLine::pending() const
{
    return pendingQuantity(ordered, moved);
}

struct DispatchFormScreen::Parts
{
    DispatchFormKind kind;
    int64_t orderId;
    std::optional<Voucher> order;
    std::vector<DispatchLine> lines;
    QDateTime date;
    bool loaded = false;
    bool saving = false;
    QStackedWidget *pages = nullptr;
    QLabel *title = nullptr;
    QPushButton *dateButton = nullptr;
    QLabel *allDone = nullptr;
    QVBoxLayout *linesLayout = nullptr;
    QPlainTextEdit *notes = nullptr;
    BusyButton *saveButton = nullptr;
};

DispatchFormScreen::DispatchFormScreen(CompanyContext &context, DispatchFormKind kind, int64_t orderId,
                                       std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_context(context), m_close(std::move(close)), m(std::make_unique<Parts>())
{
    m->kind = std::move(kind);
    m->orderId = orderId;
    m->date = context.clock().now();
    setObjectName(m->kind.type + QStringLiteral("FormScreen"));
    buildBody();
    load();
}

DispatchFormScreen::~DispatchFormScreen()
{
    deleteChildrenFirst(this);
}

bool DispatchFormScreen::isLoaded() const
{
    return m->loaded;
}

const std::vector<DispatchLine> &DispatchFormScreen::lines() const
{
    return m->lines;
}

void DispatchFormScreen::buildBody()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m->kind.titlePrefix.trimmed(), this);
    m->title = bar->titleLabel();
    if (m_close) {
        bar->addBackButton(m_close);
    }
    layout->addWidget(bar);
    m->pages = new QStackedWidget(this);
    m->pages->addWidget(makeLoadingPage(m->pages));
    layout->addWidget(m->pages, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(8);
    m->dateButton = goodsform::addDateRow(column, form);
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->date.date()))
            setDate(day->startOfDay());
    });
    auto *divider = new QFrame(form);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    auto *heading = plainLabel(QStringLiteral("itemsHeading"), form, "heading");
    heading->setText(QStringLiteral("Items"));
    column->addWidget(heading);
    m->allDone = plainLabel(QStringLiteral("allDoneText"), form, "secondary");
    m->allDone->setText(m->kind.allDoneText);
    m->allDone->setWordWrap(true);
    m->allDone->hide();
    column->addWidget(m->allDone);
    m->linesLayout = new QVBoxLayout;
    m->linesLayout->setSpacing(8);
    column->addLayout(m->linesLayout);

    m->notes = goodsform::addNotes(column, form);
    m->notes->setPlaceholderText(m->kind.notesHint);
    const int lineHeight = m->notes->fontMetrics().lineSpacing();
    m->notes->setMinimumHeight(lineHeight + 16);
    m->notes->setMaximumHeight(lineHeight * 3 + 16);
    column->addSpacing(8);
    m->saveButton = goodsform::addSaveButton(column, form, m->kind.saveText, [this] { save(); });

    m->pages->addWidget(goodsform::scrolled(form, m->pages));
    m->pages->setCurrentIndex(0);
    setDate(m->date);
}

void DispatchFormScreen::setDate(const QDateTime &date)
{
    m->date = date;
    showDateOn(m->dateButton, m->date);
    m->dateButton->setText(QStringLiteral("Date: ") + dmy(m->date));
}

void DispatchFormScreen::load()
{
    orderProgress(m_context.database(), m->orderId, m->kind.type).then(this, [this](QFuture<OrderProgress> done) {
        if (const auto error = authui::failureOf(done)) {
            showMessage(this, errorText(FailedAction::load, error));
            return;
        }
        const OrderProgress progress = done.result();
        if (!progress.order) {
            showMessage(this, QStringLiteral("That order no longer exists"));
            if (m_close)
                m_close();
            return;
        }
        m->order = progress.order;
        // What was noted on the order goes with the goods unless the user changes it.
        if (m->order->notes && m->notes->toPlainText().isEmpty())
            m->notes->setPlainText(*m->order->notes);
        m->title->setText(m->kind.titlePrefix + printedDocNo(m->order->number,
                                                             VoucherTypeDefaults::prefixFor(m->kind.childOf),
                                                             m->order->docNo));
        std::vector<OrderedLine> ordered;
        for (const auto &[line, item] : progress.lines)
            ordered.push_back(OrderedLine{item.id, line.qty});
        const std::vector<double> moved = shareMovedOverLines(ordered, progress.movedByItem);
        bool anyPending = false;
        for (size_t i = 0; i < progress.lines.size(); ++i) {
            const auto &[line, item] = progress.lines[i];
            DispatchLine d{item, line.qty, moved[i], line};
            anyPending = anyPending || d.pending() > 0;

            auto *card = new QFrame;
            card->setObjectName(QStringLiteral("lineCard"));
            card->setProperty("card", true);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 8, 12, 10);
            cardColumn->setSpacing(4);
            auto *name = plainLabel(QStringLiteral("lineItemName"), card);
            QFont semi = name->font();
            semi.setWeight(QFont::DemiBold);
            name->setFont(semi);
            name->setText(item.name);
            cardColumn->addWidget(name);
            QString text = QStringLiteral("Ordered ") + fmtNum(d.ordered) + QLatin1Char(' ') + item.unit;
            if (d.moved > 0)
                text += m->kind.movedText + fmtNum(d.moved);
            text += QStringLiteral(" · pending ") + fmtNum(d.pending());
            auto *summary = plainLabel(QStringLiteral("lineSummary"), card, "secondary");
            summary->setText(text);
            QFont small = summary->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            summary->setFont(small);
            cardColumn->addWidget(summary);
            auto *caption = plainLabel(QStringLiteral("qtyCaption"), card, "secondary");
            caption->setText(m->kind.fieldLabel);
            caption->setFont(small);
            cardColumn->addWidget(caption);
            auto *fieldRow = new QHBoxLayout;
            d.field = new QLineEdit(fmtNum(d.pending()), card);
            d.field->setObjectName(QStringLiteral("qtyField"));
            d.field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            d.field->setMaximumWidth(220);
            fieldRow->addWidget(d.field);
            auto *unit = plainLabel(QStringLiteral("qtyUnit"), card, "secondary");
            unit->setText(item.unit);
            fieldRow->addWidget(unit);
            fieldRow->addStretch();
            cardColumn->addLayout(fieldRow);
            connect(d.field, &QLineEdit::returnPressed, this, [this] { save(); });
            m->linesLayout->addWidget(card);
            m->lines.push_back(d);
        }
        m->allDone->setVisible(!anyPending);
        m->loaded = true;
        m->pages->setCurrentIndex(1);
        if (!m->lines.empty())
            m->lines.front().field->setFocus();
    });
}

void DispatchFormScreen::save()
{
    if (m->saving || !m->loaded || !m->order)
        return;
    DocumentHeader header;
    std::vector<DocumentLine> lines;
    for (const DispatchLine &l : m->lines) {
        const double qty = typedtext::parseQuantity(l.field->text()).value;
        if (!(qty > 0))
            continue;
        DocumentLine d = dispatchedLine(l.orderLine, l.item, qty);
        header.subtotal += d.taxableValue;
        header.total += d.lineTotal;
        lines.push_back(std::move(d));
    }
    if (lines.empty()) {
        showMessage(this, m->kind.noQuantityText, 4000);
        return;
    }
    m->saving = true;
    m->saveButton->setBusy(true);
    header.date = m->date;
    header.partyId = m->order->partyId;
    const QString notes = m->notes->toPlainText().trimmed();
    if (!notes.isEmpty())
        header.notes = notes;
    createNumberedDocument(m_context.database(), m->kind.type, numberingFor(m->kind.type, m_context.settings()), header,
                           lines, std::nullopt, m->orderId)
        .then(this,
              [this](const NumberedDocument &) {
                  if (m_close)
                      m_close();
              })
        .onFailed(this, [this](const std::exception &e) {
            m->saving = false;
            m->saveButton->setBusy(false);
            showMessage(this, errorText(FailedAction::save, e), 4000);
        });
}
