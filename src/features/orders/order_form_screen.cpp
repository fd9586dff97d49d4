#include "features/orders/order_form_screen.h"
#include "features/common/screen_parts.h"

#include "features/manufacturing/goods_line_actions.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/platform/clock.h"
#include "core/format/money.h"
#include "core/invoice/numbering.h"
#include "core/settings/settings_readers.h"
#include "data/database/document_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"
#include "services/vouchers/voucher_form_model.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

std::optional<QString> _setting(const SettingsMap &settings, const char *key)
{
    const QString value = settings.value(QString::fromLatin1(key)).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

QLabel *_small(const QString &text, const QString &name, QWidget *parent, const char *role = "secondary")
{
    QLabel *label = plainLabel(name, parent, role);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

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

} // namespace

struct OrderFormScreen::Parts
{
    OrderFormKind kind;
    std::optional<int64_t> documentId;
    std::optional<int64_t> sourceId;
    Actions actions;
    std::optional<Voucher> document;
    std::optional<Party> party;
    std::vector<OrderFormLine> lines;
    QDateTime date;
    std::optional<QDate> secondDate;
    bool loaded = false;
    bool saving = false;
    QStackedWidget *pages = nullptr;
    QLabel *title = nullptr;
    QPushButton *onward = nullptr;
    QPushButton *partyButton = nullptr;
    QPushButton *dateButton = nullptr;
    QPushButton *secondDateButton = nullptr;
    QLabel *noLines = nullptr;
    QVBoxLayout *linesLayout = nullptr;
    std::vector<QLabel *> lineAmounts;
    QFrame *totals = nullptr;
    QLabel *subtotal = nullptr;
    QWidget *gstRow = nullptr;
    QLabel *gst = nullptr;
    QWidget *roundRow = nullptr;
    QLabel *roundOff = nullptr;
    QLabel *total = nullptr;
    QPlainTextEdit *notes = nullptr;
    BusyButton *saveButton = nullptr;
};

OrderFormScreen::OrderFormScreen(CompanyContext &context, OrderFormKind kind, std::optional<int64_t> documentId,
                                 std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m(std::make_unique<Parts>())
{
    m->kind = std::move(kind);
    m->documentId = documentId;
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
        m->actions.pickers.item = [this](QWidget *caller) { return pickItem(caller, m_context.database()); };
    }
    buildBody();
    if (m->documentId)
        loadDocument(*m->documentId, false);
    else if (m->sourceId)
        loadDocument(*m->sourceId, true);
    else {
        m->loaded = true;
        m->pages->setCurrentIndex(1);
        refresh();
    }
}

OrderFormScreen::~OrderFormScreen()
{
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(isEditing() ? m->kind.editTitle : m->kind.newTitle, this);
    m->title = bar->titleLabel();
    if (m->actions.close) {
        bar->addBackButton(m->actions.close);
    }
    m->onward = new QPushButton(m->kind.actionText, bar);
    m->onward->setObjectName(m->kind.actionName);
    m->onward->setProperty("flat", true);
    m->onward->setAutoDefault(false);
    setGlyphIcon(m->onward, m->kind.actionGlyph, 18, QPalette::Highlight);
    m->onward->hide();
    bar->addTrailing(m->onward);
    connect(m->onward, &QPushButton::clicked, this, [this] {
        if (m->document && m->actions.onward)
            m->actions.onward(*m->document);
    });
    layout->addWidget(bar);

    m->pages = new QStackedWidget(this);
    m->pages->addWidget(makeLoadingPage(m->pages));
    layout->addWidget(m->pages, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(8);

    m->partyButton = new QPushButton(form);
    m->partyButton->setObjectName(QStringLiteral("partyButton"));
    m->partyButton->setAutoDefault(false);
    setGlyphIcon(m->partyButton, Glyph::person, 18, QPalette::ButtonText);
    column->addWidget(m->partyButton);
    connect(m->partyButton, &QPushButton::clicked, this, [this] { pickPartyFromSheet(); });

    std::tie(m->dateButton, m->secondDateButton) =
        goodsform::addDatePair(column, form, QStringLiteral("secondDateButton"));
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->date.date()))
            setDate(day->startOfDay());
    });
    connect(m->secondDateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->secondDate.value_or(m->date.date()))) {
            m->secondDate = *day;
            refresh();
        }
    });

    column->addWidget(goodsform::divider(form));
    auto *heading = new QHBoxLayout;
    auto *itemsLabel = plainLabel(QStringLiteral("itemsHeading"), form, "heading");
    itemsLabel->setText(QStringLiteral("Items"));
    heading->addWidget(itemsLabel);
    heading->addStretch();
    auto *add = new QPushButton(QStringLiteral("Add item"), form);
    add->setObjectName(QStringLiteral("addItemButton"));
    add->setProperty("flat", true);
    add->setAutoDefault(false);
    setGlyphIcon(add, Glyph::add, 18, QPalette::Highlight);
    heading->addWidget(add);
    column->addLayout(heading);
    connect(add, &QPushButton::clicked, this, [this] { pickItemFromSheet(); });

    m->noLines = plainLabel(QStringLiteral("noItemsText"), form, "secondary");
    m->noLines->setText(QStringLiteral("No items added yet"));
    m->noLines->setAlignment(Qt::AlignCenter);
    m->noLines->setContentsMargins(0, 16, 0, 16);
    column->addWidget(m->noLines);
    m->linesLayout = new QVBoxLayout;
    m->linesLayout->setSpacing(8);
    column->addLayout(m->linesLayout);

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
    totals->addWidget(goodsform::divider(m->totals));
    totals->addWidget(_totalRow(QStringLiteral("Total"), m->total, QStringLiteral("totalValue"), m->totals, true));
    column->addWidget(m->totals);

    m->notes = goodsform::addNotes(column, form);
    const int lineHeight = m->notes->fontMetrics().lineSpacing();
    m->notes->setMinimumHeight(lineHeight + 16);
    m->notes->setMaximumHeight(lineHeight * 3 + 16);

    column->addSpacing(8);
    m->saveButton = goodsform::addSaveButton(
        column, form, isEditing() ? QStringLiteral("Save changes") : m->kind.saveText, [this] { save(); });

    m->pages->addWidget(goodsform::scrolled(form, m->pages));
    m->pages->setCurrentIndex(0);
}

void OrderFormScreen::loadDocument(int64_t id, bool asSource)
{
    documentForEdit(m_context.database(), id).then(this, [this, asSource](QFuture<std::optional<DocumentForEdit>> done) {
        if (const auto error = authui::failureOf(done)) {
            showMessage(this, errorText(FailedAction::load, error));
            return;
        }
        const std::optional<DocumentForEdit> doc = done.result();
        if (!doc) {
            showMessage(this, QStringLiteral("That document no longer exists"));
            if (m->actions.close)
                m->actions.close();
            return;
        }
        if (!asSource) {
            m->document = doc->voucher;
            m->date = doc->voucher.date;
        }
        m->notes->setPlainText(doc->voucher.notes.value_or(QString()));
        m->party = doc->party;
        for (const auto &[line, item] : doc->lines)
            m->lines.push_back(OrderFormLine{item, line.qty, line.rate, line.discountPct, line.description});
        m->loaded = true;
        m->onward->setVisible(m->document && m->document->status != QLatin1String("cancelled") && m->actions.onward);
        rebuildLines();
        m->pages->setCurrentIndex(1);
    });
}

bool OrderFormScreen::chargesGst() const
{
    return businessRegistrationType(m_context.settings()) == GstRegistrationType::regular;
}

GstInvoiceResult OrderFormScreen::computation() const
{
    const SettingsMap &settings = m_context.settings();
    const SupplyType supply =
        supplyTypeFor(m->party ? m->party->gstin : std::nullopt, m->party ? m->party->stateCode : std::nullopt,
                      _setting(settings, "gstin"), _setting(settings, "state_code"));
    const bool gst = chargesGst();
    std::vector<GstLineInput> inputs;
    inputs.reserve(m->lines.size());
    for (const OrderFormLine &l : m->lines)
        inputs.push_back(GstLineInput{l.qty, l.rate, gst ? l.item.gstRate : 0.0, l.discountPct});
    return computeInvoice(inputs, supply);
}

void OrderFormScreen::setParty(const Party &party)
{
    m->party = party;
    refresh();
}

void OrderFormScreen::addLine(const Item &item)
{
    m->lines.push_back(OrderFormLine{item, 1.0, m->kind.purchaseRate ? item.purchasePrice : item.salePrice, 0.0, {}});
    rebuildLines();
}

void OrderFormScreen::removeLine(int index)
{
    if (index < 0 || index >= static_cast<int>(m->lines.size()))
        return;
    m->lines.erase(m->lines.begin() + index);
    rebuildLines();
}

void OrderFormScreen::setDate(const QDateTime &date)
{
    m->date = date;
    refresh();
}

void OrderFormScreen::pickPartyFromSheet()
{
    m->actions.pickers.party(this, m_context.database(), m->kind.partyType)
        .then(this, [this](QFuture<std::optional<Party>> done) {
            if (authui::failureOf(done))
                return;
            if (const std::optional<Party> party = done.result())
                setParty(*party);
        });
}

void OrderFormScreen::pickItemFromSheet()
{
    m->actions.pickers.item(this).then(this, [this](QFuture<std::optional<Item>> done) {
        if (authui::failureOf(done))
            return;
        if (const std::optional<Item> item = done.result())
            addLine(*item);
    });
}

void OrderFormScreen::rebuildLines()
{
    while (QLayoutItem *item = m->linesLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m->lineAmounts.clear();
    for (size_t i = 0; i < m->lines.size(); ++i) {
        const OrderFormLine &line = m->lines[i];
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("lineCard"));
        card->setProperty("card", true);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 8, 12, 10);
        cardColumn->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *name = plainLabel(QStringLiteral("lineItemName"), card);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        name->setText(line.item.name);
        name->setToolTip(line.item.name);
        auto *amount = plainLabel(QStringLiteral("lineAmount"), card);
        m->lineAmounts.push_back(amount);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("removeLineButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove this line"));
        setGlyphIcon(remove, Glyph::remove, 16, QPalette::WindowText);
        top->addWidget(name, 1);
        top->addWidget(amount);
        top->addWidget(remove);
        cardColumn->addLayout(top);
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(static_cast<int>(i)); });

        auto *fields = new QGridLayout;
        fields->setHorizontalSpacing(8);
        fields->setVerticalSpacing(2);
        const auto addField = [&](int col, const QString &caption, const QString &objectName, const QString &text,
                                  const QString &suffix, std::function<bool(double)> apply) {
            auto *cap = _small(caption, objectName + QStringLiteral("Caption"), card);
            auto *field = new QLineEdit(text, card);
            field->setObjectName(objectName);
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            QWidget *cell = field;
            if (!suffix.isEmpty()) {
                cell = new QWidget(card);
                auto *h = new QHBoxLayout(cell);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(4);
                h->addWidget(field, 1);
                QLabel *unit = _small(suffix, objectName + QStringLiteral("Suffix"), cell);
                // Units of up to four letters take one width, so the fields of all lines line up.
                unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
                h->addWidget(unit);
            }
            fields->addWidget(cap, 0, col);
            fields->addWidget(cell, 1, col);
            fields->setColumnStretch(col, 1);
            // A text that does not read as a number (or would be refused) leaves the line's value as it was.
            connect(field, &QLineEdit::textEdited, this, [this, apply](const QString &typed) {
                if (const std::optional<double> value = typedtext::parsePrice(typed).number(); value && apply(*value))
                    refresh();
            });
            connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
        };
        addField(0, QStringLiteral("Qty"), QStringLiteral("qtyField"), typedtext::quantityFieldText(line.qty), line.item.unit,
                 [this, i](double v) {
                     if (v < 0)
                         return false;
                     m->lines[i].qty = v;
                     return true;
                 });
        addField(1, QStringLiteral("Rate (ex-GST)"), QStringLiteral("rateField"), typedtext::priceFieldText(line.rate),
                 {}, [this, i](double v) {
                     m->lines[i].rate = v;
                     return true;
                 });
        addField(2, QStringLiteral("Disc %"), QStringLiteral("discField"),
                 typedtext::quantityFieldText(line.discountPct), {}, [this, i](double v) {
                     m->lines[i].discountPct = v;
                     return true;
                 });
        cardColumn->addLayout(fields);
        cardColumn->addWidget(_small(QStringLiteral("GST %1%").arg(QString::number(line.item.gstRate, 'f', 0)),
                                     QStringLiteral("lineGstRate"), card));
        m->linesLayout->addWidget(card);
    }
    refresh();
}

void OrderFormScreen::showParty()
{
    const QString text = m->party ? m->party->name : m->kind.partyPlaceholder;
    m->partyButton->setText(m->partyButton->fontMetrics()
                                .elidedText(text, Qt::ElideRight, 520)
                                .replace(QLatin1Char('&'), QStringLiteral("&&")));
    m->partyButton->setToolTip(text);
}

void OrderFormScreen::refresh()
{
    showParty();
    showDateOn(m->dateButton, m->date);
    m->dateButton->setText(QStringLiteral("Date: ") + dmy(m->date));
    m->secondDateButton->setText(m->secondDate ? m->kind.secondDatePrefix + dmy(*m->secondDate)
                                               : m->kind.secondDateEmpty);

    const GstInvoiceResult result = computation();
    for (size_t i = 0; i < m->lineAmounts.size() && i < result.lines.size(); ++i) {
        const GstLineResult &l = result.lines[i];
        m->lineAmounts[i]->setText(inr(r2(l.taxableValue + r2(l.cgst + l.sgst + l.igst))));
    }
    m->noLines->setVisible(m->lines.empty());
    m->totals->setVisible(!m->lines.empty());
    const double tax = r2(result.cgst + result.sgst + result.igst);
    m->subtotal->setText(inr(result.taxableValue));
    m->gst->setText(inr(tax));
    m->gstRow->setVisible(chargesGst() && tax > 0);
    m->roundOff->setText(inr(result.roundOff));
    m->roundRow->setVisible(result.roundOff != 0);
    m->total->setText(inr(result.grandTotal));
}

void OrderFormScreen::save()
{
    if (m->saving || !m->loaded)
        return;
    if (!m->party) {
        showMessage(this, m->kind.noPartyMessage, 4000);
        return;
    }
    const GstInvoiceResult result = computation();
    std::vector<DocumentLine> lines;
    for (size_t i = 0; i < m->lines.size(); ++i) {
        const OrderFormLine &l = m->lines[i];
        if (!(l.qty > 0))
            continue;
        const GstLineResult &r = result.lines[i];
        DocumentLine d;
        d.itemId = l.item.id;
        d.description = l.description;
        d.qty = l.qty;
        d.rate = r.rate;
        d.discountPct = l.discountPct;
        d.gstRate = r.gstRate;
        d.taxableValue = r.taxableValue;
        d.cgst = r.cgst;
        d.sgst = r.sgst;
        d.igst = r.igst;
        d.lineTotal = r2(r2(r.cgst + r.sgst + r.igst) + r.taxableValue);
        d.unitCode = l.item.unit;
        d.unitFactor = 1.0;
        d.baseQty = l.qty;
        lines.push_back(std::move(d));
    }
    if (lines.empty()) {
        showMessage(this, QStringLiteral("Add at least one item with a quantity"), 4000);
        return;
    }
    m->saving = true;
    m->saveButton->setBusy(true);
    DocumentHeader header;
    header.date = m->date;
    header.partyId = m->party->id;
    header.subtotal = result.taxableValue;
    header.taxAmount = r2(result.cgst + result.sgst + result.igst);
    header.roundOff = result.roundOff;
    header.total = result.grandTotal;
    const QString notes = m->notes->toPlainText().trimmed();
    if (!notes.isEmpty())
        header.notes = notes;

    const auto failed = [this](const std::exception &e) {
        m->saving = false;
        m->saveButton->setBusy(false);
        showMessage(this, errorText(FailedAction::save, e), 4000);
    };
    if (m->documentId) {
        updateDocumentVoucher(m_context.database(), *m->documentId, header, lines)
            .then(this,
                  [this] {
                      if (m->actions.close)
                          m->actions.close();
                  })
            .onFailed(this, failed);
        return;
    }
    const std::optional<AppUser> &user = m_context.currentUser().user();
    createNumberedDocument(m_context.database(), m->kind.type, numberingFor(m->kind.type, m_context.settings()), header,
                           lines, user ? std::optional<int64_t>(user->id) : std::nullopt, m->sourceId)
        .then(this,
              [this](const NumberedDocument &) {
                  if (m->actions.close)
                      m->actions.close();
              })
        .onFailed(this, failed);
}
