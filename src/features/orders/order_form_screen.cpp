#include "features/orders/order_form_screen.h"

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

OrderFormScreen::OrderFormScreen(CompanyContext &context, OrderFormKind kind, std::optional<int64_t> documentId,
                                 std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)), m_documentId(documentId),
      m_sourceId(documentId ? std::nullopt : fromQuotationId), m_actions(std::move(actions)),
      m_date(context.clock().now())
{
    setObjectName(m_kind.type + QStringLiteral("FormScreen"));
    if (!m_actions.pickers.party) {
        m_actions.pickers.party = [](QWidget *caller, AppDatabase &db, const QString &type) {
            return pickParty(caller, db, type);
        };
    }
    if (!m_actions.pickers.item) {
        m_actions.pickers.item = [this](QWidget *caller) { return pickItem(caller, m_context.database()); };
    }
    buildBody();
    if (m_documentId)
        loadDocument(*m_documentId, false);
    else if (m_sourceId)
        loadDocument(*m_sourceId, true);
    else {
        m_loaded = true;
        m_pages->setCurrentIndex(1);
        refresh();
    }
}

void OrderFormScreen::buildBody()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(isEditing() ? m_kind.editTitle : m_kind.newTitle, this);
    m_title = bar->titleLabel();
    if (m_actions.close) {
        bar->addBackButton(m_actions.close);
    }
    m_onward = new QPushButton(m_kind.actionText, bar);
    m_onward->setObjectName(m_kind.actionName);
    m_onward->setProperty("flat", true);
    m_onward->setAutoDefault(false);
    setGlyphIcon(m_onward, m_kind.actionGlyph, 18, QPalette::Highlight);
    m_onward->hide();
    bar->addTrailing(m_onward);
    connect(m_onward, &QPushButton::clicked, this, [this] {
        if (m_document && m_actions.onward)
            m_actions.onward(*m_document);
    });
    layout->addWidget(bar);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(makeLoadingPage(m_pages));
    layout->addWidget(m_pages, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(8);

    m_partyButton = new QPushButton(form);
    m_partyButton->setObjectName(QStringLiteral("partyButton"));
    m_partyButton->setAutoDefault(false);
    setGlyphIcon(m_partyButton, Glyph::person, 18, QPalette::ButtonText);
    column->addWidget(m_partyButton);
    connect(m_partyButton, &QPushButton::clicked, this, [this] { pickPartyFromSheet(); });

    std::tie(m_dateButton, m_secondDateButton) =
        goodsform::addDatePair(column, form, QStringLiteral("secondDateButton"));
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m_date.date()))
            setDate(day->startOfDay());
    });
    connect(m_secondDateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m_secondDate.value_or(m_date.date()))) {
            m_secondDate = *day;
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

    m_noLines = plainLabel(QStringLiteral("noItemsText"), form, "secondary");
    m_noLines->setText(QStringLiteral("No items added yet"));
    m_noLines->setAlignment(Qt::AlignCenter);
    m_noLines->setContentsMargins(0, 16, 0, 16);
    column->addWidget(m_noLines);
    m_linesLayout = new QVBoxLayout;
    m_linesLayout->setSpacing(8);
    column->addLayout(m_linesLayout);

    m_totals = new QFrame(form);
    m_totals->setObjectName(QStringLiteral("totalsCard"));
    m_totals->setProperty("card", true);
    auto *totals = new QVBoxLayout(m_totals);
    totals->setContentsMargins(14, 10, 14, 10);
    totals->addWidget(_totalRow(QStringLiteral("Subtotal"), m_subtotal, QStringLiteral("subtotalValue"), m_totals));
    m_gstRow = _totalRow(QStringLiteral("GST"), m_gst, QStringLiteral("gstValue"), m_totals);
    totals->addWidget(m_gstRow);
    m_roundRow = _totalRow(QStringLiteral("Round off"), m_roundOff, QStringLiteral("roundOffValue"), m_totals);
    totals->addWidget(m_roundRow);
    totals->addWidget(goodsform::divider(m_totals));
    totals->addWidget(_totalRow(QStringLiteral("Total"), m_total, QStringLiteral("totalValue"), m_totals, true));
    column->addWidget(m_totals);

    m_notes = goodsform::addNotes(column, form);
    const int lineHeight = m_notes->fontMetrics().lineSpacing();
    m_notes->setMinimumHeight(lineHeight + 16);
    m_notes->setMaximumHeight(lineHeight * 3 + 16);

    column->addSpacing(8);
    m_saveButton = goodsform::addSaveButton(column, form,
                                            isEditing() ? QStringLiteral("Save changes") : m_kind.saveText,
                                            [this] { save(); });

    m_pages->addWidget(goodsform::scrolled(form, m_pages));
    m_pages->setCurrentIndex(0);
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
            if (m_actions.close)
                m_actions.close();
            return;
        }
        if (!asSource) {
            m_document = doc->voucher;
            m_date = doc->voucher.date;
        }
        m_notes->setPlainText(doc->voucher.notes.value_or(QString()));
        m_party = doc->party;
        for (const auto &[line, item] : doc->lines)
            m_lines.push_back(OrderFormLine{item, line.qty, line.rate, line.discountPct, line.description});
        m_loaded = true;
        m_onward->setVisible(m_document && m_document->status != QLatin1String("cancelled") && m_actions.onward);
        rebuildLines();
        m_pages->setCurrentIndex(1);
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
        supplyTypeFor(m_party ? m_party->gstin : std::nullopt, m_party ? m_party->stateCode : std::nullopt,
                      _setting(settings, "gstin"), _setting(settings, "state_code"));
    const bool gst = chargesGst();
    std::vector<GstLineInput> inputs;
    inputs.reserve(m_lines.size());
    for (const OrderFormLine &l : m_lines)
        inputs.push_back(GstLineInput{l.qty, l.rate, gst ? l.item.gstRate : 0.0, l.discountPct});
    return computeInvoice(inputs, supply);
}

void OrderFormScreen::setParty(const Party &party)
{
    m_party = party;
    refresh();
}

void OrderFormScreen::addLine(const Item &item)
{
    m_lines.push_back(OrderFormLine{item, 1.0, m_kind.purchaseRate ? item.purchasePrice : item.salePrice, 0.0, {}});
    rebuildLines();
}

void OrderFormScreen::removeLine(int index)
{
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return;
    m_lines.erase(m_lines.begin() + index);
    rebuildLines();
}

void OrderFormScreen::setDate(const QDateTime &date)
{
    m_date = date;
    refresh();
}

void OrderFormScreen::pickPartyFromSheet()
{
    m_actions.pickers.party(this, m_context.database(), m_kind.partyType)
        .then(this, [this](QFuture<std::optional<Party>> done) {
            if (authui::failureOf(done))
                return;
            if (const std::optional<Party> party = done.result())
                setParty(*party);
        });
}

void OrderFormScreen::pickItemFromSheet()
{
    m_actions.pickers.item(this).then(this, [this](QFuture<std::optional<Item>> done) {
        if (authui::failureOf(done))
            return;
        if (const std::optional<Item> item = done.result())
            addLine(*item);
    });
}

void OrderFormScreen::rebuildLines()
{
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_lineAmounts.clear();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const OrderFormLine &line = m_lines[i];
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
        m_lineAmounts.push_back(amount);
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
                     m_lines[i].qty = v;
                     return true;
                 });
        addField(1, QStringLiteral("Rate (ex-GST)"), QStringLiteral("rateField"), typedtext::priceFieldText(line.rate), {},
                 [this, i](double v) {
                     m_lines[i].rate = v;
                     return true;
                 });
        addField(2, QStringLiteral("Disc %"), QStringLiteral("discField"), typedtext::quantityFieldText(line.discountPct), {},
                 [this, i](double v) {
                     m_lines[i].discountPct = v;
                     return true;
                 });
        cardColumn->addLayout(fields);
        cardColumn->addWidget(_small(QStringLiteral("GST %1%").arg(QString::number(line.item.gstRate, 'f', 0)),
                                     QStringLiteral("lineGstRate"), card));
        m_linesLayout->addWidget(card);
    }
    refresh();
}

void OrderFormScreen::showParty()
{
    const QString text = m_party ? m_party->name : m_kind.partyPlaceholder;
    m_partyButton->setText(m_partyButton->fontMetrics().elidedText(text, Qt::ElideRight, 520).replace(
        QLatin1Char('&'), QStringLiteral("&&")));
    m_partyButton->setToolTip(text);
}

void OrderFormScreen::refresh()
{
    showParty();
    showDateOn(m_dateButton, m_date);
    m_dateButton->setText(QStringLiteral("Date: ") + dmy(m_date));
    m_secondDateButton->setText(m_secondDate ? m_kind.secondDatePrefix + dmy(*m_secondDate) : m_kind.secondDateEmpty);

    const GstInvoiceResult result = computation();
    for (size_t i = 0; i < m_lineAmounts.size() && i < result.lines.size(); ++i) {
        const GstLineResult &l = result.lines[i];
        m_lineAmounts[i]->setText(inr(r2(l.taxableValue + r2(l.cgst + l.sgst + l.igst))));
    }
    m_noLines->setVisible(m_lines.empty());
    m_totals->setVisible(!m_lines.empty());
    const double tax = r2(result.cgst + result.sgst + result.igst);
    m_subtotal->setText(inr(result.taxableValue));
    m_gst->setText(inr(tax));
    m_gstRow->setVisible(chargesGst() && tax > 0);
    m_roundOff->setText(inr(result.roundOff));
    m_roundRow->setVisible(result.roundOff != 0);
    m_total->setText(inr(result.grandTotal));
}

void OrderFormScreen::save()
{
    if (m_saving || !m_loaded)
        return;
    if (!m_party) {
        showMessage(this, m_kind.noPartyMessage, 4000);
        return;
    }
    const GstInvoiceResult result = computation();
    std::vector<DocumentLine> lines;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const OrderFormLine &l = m_lines[i];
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
    m_saving = true;
    m_saveButton->setBusy(true);
    DocumentHeader header;
    header.date = m_date;
    header.partyId = m_party->id;
    header.subtotal = result.taxableValue;
    header.taxAmount = r2(result.cgst + result.sgst + result.igst);
    header.roundOff = result.roundOff;
    header.total = result.grandTotal;
    const QString notes = m_notes->toPlainText().trimmed();
    if (!notes.isEmpty())
        header.notes = notes;

    const auto failed = [this](const std::exception &e) {
        m_saving = false;
        m_saveButton->setBusy(false);
        showMessage(this, errorText(FailedAction::save, e), 4000);
    };
    if (m_documentId) {
        updateDocumentVoucher(m_context.database(), *m_documentId, header, lines)
            .then(this, [this] {
                if (m_actions.close)
                    m_actions.close();
            })
            .onFailed(this, failed);
        return;
    }
    const std::optional<AppUser> &user = m_context.currentUser().user();
    createNumberedDocument(m_context.database(), m_kind.type, numberingFor(m_kind.type, m_context.settings()), header,
                           lines, user ? std::optional<int64_t>(user->id) : std::nullopt, m_sourceId)
        .then(this, [this](const NumberedDocument &) {
            if (m_actions.close)
                m_actions.close();
        })
        .onFailed(this, failed);
}
