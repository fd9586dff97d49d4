#include "features/manufacturing/bom_form_screen.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/typed_number.h"
#include "core/manufacturing/bom_costing.h"
#include "data/database/app_database.h"
#include "data/database/manufacturing_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *_text(const QString &text, const QString &name, QWidget *parent, const char *role = "secondary")
{
    QLabel *label = plainLabel(name, parent, role);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

QFrame *_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Each word's first letter upper-cased as it is typed.
QString _capitalised(const QString &text)
{
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

QLineEdit *_moneyField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(typedtext::amountFieldText(0), parent);
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *prefix = new QLabel(QStringLiteral("₹ "), field);
    prefix->setObjectName(name + QStringLiteral("Prefix"));
    prefix->setProperty("role", "secondary");
    field->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
    prefix->move(8, 0);
    prefix->setFixedHeight(field->sizeHint().height());
    return field;
}

} // namespace

BomFormScreen::BomFormScreen(CompanyContext &context, std::optional<int64_t> bomId, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context), m_bomId(bomId), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("bomFormScreen"));
    if (!m_actions.pickItem) {
        m_actions.pickItem = [this](QWidget *caller, const std::set<int64_t> &excludeIds) {
            return pickItem(caller, m_context.database(), excludeIds);
        };
    }
    if (!m_actions.confirmDelete) {
        m_actions.confirmDelete = [](QWidget *parent) {
            return confirm(parent, QStringLiteral("Delete this recipe?"),
                           QStringLiteral("Past production runs made from it keep their own history — only the "
                                          "recipe itself goes away."),
                           QStringLiteral("Delete"), true);
        };
    }
    buildBody();
    if (m_bomId) {
        load(*m_bomId);
    } else {
        m_loaded = true;
        m_pages->setCurrentIndex(1);
        rebuildRows();
    }
}

void BomFormScreen::buildBody()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m_bomId ? QStringLiteral("Edit Recipe") : QStringLiteral("New Recipe"), this);
    if (m_actions.close) {
        bar->addBackButton(m_actions.close);
    }
    if (m_bomId) {
        auto *remove = new QToolButton(bar);
        remove->setObjectName(QStringLiteral("deleteRecipeButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Delete recipe"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::WindowText);
        bar->addTrailing(remove);
        connect(remove, &QToolButton::clicked, this, [this] { deleteRecipe(); });
    }
    layout->addWidget(bar);

    m_pages = new QStackedWidget(this);
    QWidget *loading = makeLoadingPage(m_pages);
    m_pages->addWidget(loading);
    layout->addWidget(m_pages, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);

    column->addWidget(makeFieldCaption(QStringLiteral("Recipe name *"), form));
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("nameField"));
    column->addWidget(m_name);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_name->cursorPosition();
        m_name->setText(_capitalised(text));
        m_name->setCursorPosition(at);
    });
    column->addWidget(_text(QStringLiteral("e.g. \"Standard mix\" — lets you keep alternates side by side"),
                            QStringLiteral("nameHelp"), form));
    m_active = new QCheckBox(QStringLiteral("Active"), form);
    m_active->setObjectName(QStringLiteral("activeSwitch"));
    m_active->setChecked(true);
    column->addWidget(m_active);
    column->addWidget(_text(QStringLiteral("Inactive recipes stay for history but drop out of the \"make this\" "
                                           "picker"),
                            QStringLiteral("activeHelp"), form));
    column->addWidget(_divider(form));

    const auto heading = [&](const QString &text, const QString &name, const QString &buttonText,
                             const QString &buttonName, bool output) {
        auto *row = new QHBoxLayout;
        row->addWidget(_text(text, name, form, "heading"), 1);
        if (!buttonText.isEmpty()) {
            auto *add = new QPushButton(buttonText, form);
            add->setObjectName(buttonName);
            add->setProperty("flat", true);
            add->setAutoDefault(false);
            setGlyphIcon(add, Glyph::add, 18, QPalette::Highlight);
            row->addWidget(add);
            connect(add, &QPushButton::clicked, this, [this, output] { pickInto(output, std::nullopt); });
        }
        column->addLayout(row);
    };
    heading(QStringLiteral("Outputs"), QStringLiteral("outputsHeading"), QStringLiteral("Add output"),
            QStringLiteral("addOutputButton"), true);
    column->addWidget(_text(QStringLiteral("What one run of this recipe makes. Almost always just one item — add a "
                                           "second only when this process unavoidably yields two or more different "
                                           "finished items from the same run (e.g. milling raw timber into both "
                                           "first-grade and second-grade planks)."),
                            QStringLiteral("outputsHelp"), form));
    m_noOutputs = _text(QStringLiteral("No output item selected yet"), QStringLiteral("noOutputsText"), form);
    column->addWidget(m_noOutputs);
    m_outputRows = new QVBoxLayout;
    m_outputRows->setSpacing(6);
    column->addLayout(m_outputRows);
    column->addWidget(_divider(form));

    heading(QStringLiteral("Components"), QStringLiteral("componentsHeading"), QStringLiteral("Add component"),
            QStringLiteral("addComponentButton"), false);
    m_noComponents = _text(QStringLiteral("No components added yet"), QStringLiteral("noComponentsText"), form);
    column->addWidget(m_noComponents);
    m_componentRows = new QVBoxLayout;
    m_componentRows->setSpacing(6);
    column->addLayout(m_componentRows);
    column->addWidget(_divider(form));

    heading(QStringLiteral("Typical labour & overhead (per run)"), QStringLiteral("costsHeading"), {}, {}, false);
    column->addWidget(_text(QStringLiteral("Filled into a new production run made from this recipe as a starting "
                                           "point — still editable per run there."),
                            QStringLiteral("costsHelp"), form));
    auto *costs = new QHBoxLayout;
    for (auto [caption, name, field] : {std::tuple{QStringLiteral("Labour cost"), QStringLiteral("labourField"), &m_labour},
                                        std::tuple{QStringLiteral("Overhead cost"), QStringLiteral("overheadField"), &m_overhead}}) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(makeFieldCaption(caption, form));
        *field = _moneyField(name, form);
        cell->addWidget(*field);
        costs->addLayout(cell, 1);
        connect(*field, &QLineEdit::textChanged, this, [this] { refreshEstimates(); });
    }
    column->addLayout(costs);
    column->addWidget(_divider(form));

    auto *card = new QFrame(form);
    card->setObjectName(QStringLiteral("estimatesCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 10, 14, 10);
    auto *materialRow = new QHBoxLayout;
    materialRow->addWidget(_text(QStringLiteral("Material cost"), QStringLiteral("materialCostCaption"), card, nullptr), 1);
    m_materialCost = plainLabel(QStringLiteral("materialCostValue"), card);
    materialRow->addWidget(m_materialCost);
    cardColumn->addLayout(materialRow);
    m_unitCosts = new QVBoxLayout;
    m_unitCosts->setSpacing(4);
    cardColumn->addLayout(m_unitCosts);
    column->addWidget(card);

    column->addWidget(makeFieldCaption(QStringLiteral("Notes"), form));
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(m_notes);
    column->addSpacing(8);
    m_saveButton = new BusyButton(QStringLiteral("Save Recipe"), QStringLiteral("Saving…"), form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    m_saveButton->setAutoDefault(false);
    setGlyphIcon(m_saveButton, Glyph::check, 18, QPalette::HighlightedText);
    column->addWidget(m_saveButton);
    column->addStretch();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });

    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(authui::makeCentredColumn(form, scroll, 640));
    m_pages->addWidget(scroll);

    m_loadProblem = _text({}, QStringLiteral("loadProblemText"), m_pages);
    m_loadProblem->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_loadProblem);
    m_pages->setCurrentIndex(0);
}

void BomFormScreen::load(int64_t id)
{
    recipeWithItems(m_context.database(), id)
        .then(this, [this](QFuture<std::optional<RecipeWithItems>> done) {
            std::optional<RecipeWithItems> read;
            try {
                read = done.result();
            } catch (...) {
                m_loadProblem->setText(errorText(FailedAction::load, std::current_exception()));
                m_pages->setCurrentIndex(2);
                return;
            }
            if (!read) {
                // Deleted meanwhile (in another window), or one of its items is gone: nothing to edit.
                m_loadProblem->setText(QStringLiteral("That recipe no longer exists"));
                m_pages->setCurrentIndex(2);
                return;
            }
            const BomWithLines &bom = read->first;
            const std::vector<Item> &items = read->second;
            m_name->setText(bom.bom.name);
            m_notes->setPlainText(bom.bom.notes.value_or(QString()));
            m_labour->setText(typedtext::amountFieldText(bom.bom.defaultLabourCost));
            m_overhead->setText(typedtext::amountFieldText(bom.bom.defaultOverheadCost));
            m_active->setChecked(bom.bom.active);
            size_t at = 0;
            for (const BomLine &l : bom.lines)
                m_components.push_back({items[at++], typedtext::quantityFieldText(l.qty, true)});
            for (const BomOutput &o : bom.outputs)
                m_outputs.push_back({items[at++], typedtext::quantityFieldText(o.qty, true)});
            m_loaded = true;
            rebuildRows();
            m_pages->setCurrentIndex(1);
        });
}

QWidget *BomFormScreen::rowWidget(bool output, size_t index)
{
    const BomFormRow &row = output ? m_outputs[index] : m_components[index];
    auto *widget = new QWidget;
    widget->setObjectName(output ? QStringLiteral("outputRow") : QStringLiteral("componentRow"));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *itemButton = new QPushButton(widget);
    itemButton->setObjectName(QStringLiteral("rowItemButton"));
    itemButton->setAutoDefault(false);
    itemButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    itemButton->setText(itemButton->fontMetrics().elidedText(row.item.name, Qt::ElideRight, 300).replace(
        QLatin1Char('&'), QStringLiteral("&&")));
    itemButton->setToolTip(row.item.name);
    layout->addWidget(itemButton, 3);
    connect(itemButton, &QPushButton::clicked, this, [this, output, index] { pickInto(output, index); });
    auto *qtyCell = new QHBoxLayout;
    auto *field = new QLineEdit(row.qtyText, widget);
    field->setObjectName(QStringLiteral("qtyField"));
    field->setPlaceholderText(QStringLiteral("Qty"));
    field->setToolTip(QStringLiteral("Qty"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    qtyCell->addWidget(field, 1);
    QLabel *unit = plainLabel(QStringLiteral("qtyUnit"), widget, "secondary");
    unit->setText(row.item.unit);
    unit->setMinimumWidth(unit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    qtyCell->addWidget(unit);
    layout->addLayout(qtyCell, 2);
    connect(field, &QLineEdit::textEdited, this, [this, output, index](const QString &text) {
        (output ? m_outputs : m_components)[index].qtyText = text;
        refreshEstimates();
    });
    auto *remove = new QToolButton(widget);
    remove->setObjectName(QStringLiteral("removeRowButton"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    setGlyphIcon(remove, Glyph::close, 16, QPalette::WindowText);
    // The only output cannot be removed.
    remove->setEnabled(!output || m_outputs.size() > 1);
    layout->addWidget(remove);
    connect(remove, &QToolButton::clicked, this, [this, output, index] {
        auto &rows = output ? m_outputs : m_components;
        if (index < rows.size() && (!output || rows.size() > 1)) {
            rows.erase(rows.begin() + static_cast<long>(index));
            rebuildRows();
        }
    });
    return widget;
}

void BomFormScreen::rebuildRows()
{
    for (QVBoxLayout *rows : {m_outputRows, m_componentRows}) {
        while (QLayoutItem *item = rows->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    for (size_t i = 0; i < m_outputs.size(); ++i)
        m_outputRows->addWidget(rowWidget(true, i));
    for (size_t i = 0; i < m_components.size(); ++i)
        m_componentRows->addWidget(rowWidget(false, i));
    m_noOutputs->setVisible(m_outputs.empty());
    m_noComponents->setVisible(m_components.empty());
    refreshEstimates();
}

void BomFormScreen::pickInto(bool output, std::optional<size_t> row)
{
    // An output is never offered among the components, nor a component among the outputs.
    std::set<int64_t> exclude;
    for (const BomFormRow &r : output ? m_components : m_outputs)
        exclude.insert(r.item.id);
    m_actions.pickItem(this, exclude).then(this, [this, output, row](QFuture<std::optional<Item>> done) {
        std::optional<Item> item;
        try {
            item = done.result();
        } catch (...) {
            return;
        }
        if (!item)
            return;
        auto &rows = output ? m_outputs : m_components;
        if (row && *row < rows.size()) {
            rows[*row].item = *item;
            rebuildRows();
        } else if (output) {
            addOutput(*item);
        } else {
            addComponent(*item);
        }
    });
}

void BomFormScreen::addComponent(const Item &item)
{
    m_components.push_back({item, QString()});
    rebuildRows();
}

void BomFormScreen::addOutput(const Item &item)
{
    m_outputs.push_back({item, m_outputs.empty() ? typedtext::quantityFieldText(1) : QString()});
    rebuildRows();
}

RunCost costOfFormRows(const std::vector<BomFormRow> &inputs, const std::vector<BomFormRow> &outputs,
                       const QString &labourText, const QString &overheadText)
{
    std::vector<RunCostInput> in;
    for (const BomFormRow &r : inputs)
        in.push_back({typedtext::parseQuantity(r.qtyText).value, r.item.purchasePrice});
    std::vector<JointCostOutput> out;
    for (const BomFormRow &r : outputs)
        out.push_back({typedtext::parseQuantity(r.qtyText).value, r.item.salePrice});
    return costProductionRun(in, out, typedtext::parseAmount(labourText).value,
                             typedtext::parseAmount(overheadText).value);
}

RunCost BomFormScreen::estimate() const
{
    return costOfFormRows(m_components, m_outputs, m_labour->text(), m_overhead->text());
}

double BomFormScreen::estimatedMaterialCost() const
{
    return estimate().material;
}

std::vector<double> BomFormScreen::estimatedOutputUnitCosts() const
{
    return estimate().unitCosts;
}

void BomFormScreen::refreshEstimates()
{
    m_materialCost->setText(inr(estimatedMaterialCost()));
    // Nothing here is the sender of what called this: the old lines go at once.
    while (QLayoutItem *item = m_unitCosts->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<double> unitCosts = estimatedOutputUnitCosts();
    QWidget *card = m_materialCost->parentWidget();
    const auto line = [&](const QString &caption, const QString &value, const QString &name, bool bold) {
        auto *row = new QWidget(card);
        row->setObjectName(name);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel *left = plainLabel(name + QStringLiteral("Caption"), row);
        left->setText(caption);
        QLabel *right = plainLabel(name + QStringLiteral("Value"), row);
        right->setText(value);
        if (bold) {
            QFont f = right->font();
            f.setBold(true);
            right->setFont(f);
        }
        h->addWidget(left, 1);
        h->addWidget(right);
        m_unitCosts->addWidget(row);
    };
    if (m_outputs.size() <= 1) {
        line(QStringLiteral("Estimated cost / unit"), inr(unitCosts.empty() ? 0.0 : unitCosts.front()),
             QStringLiteral("unitCost"), true);
        return;
    }
    QLabel *heading = _text(QStringLiteral("Estimated cost / unit, by output"), QStringLiteral("byOutputHeading"), card,
                            nullptr);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_unitCosts->addWidget(heading);
    for (size_t i = 0; i < m_outputs.size(); ++i)
        line(m_outputs[i].item.name, inr(unitCosts[i]), QStringLiteral("outputUnitCost"), false);
    m_unitCosts->addWidget(_text(QStringLiteral("Split by each output's relative sale value."),
                                 QStringLiteral("splitNote"), card));
}

QString BomFormScreen::unreadNumber() const
{
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Labour cost"), m_labour},
                                          std::pair{QStringLiteral("Overhead cost"), m_overhead}})
        if (const typedtext::Reading r = typedtext::parseAmount(field->text()); !r.ok())
            return caption + QStringLiteral(": ") + r.message;
    for (const std::vector<BomFormRow> *rows : {&m_outputs, &m_components})
        for (const BomFormRow &row : *rows)
            if (const typedtext::Reading r = typedtext::parseQuantity(row.qtyText); !r.ok())
                return row.item.name + QStringLiteral(": ") + r.message;
    return {};
}

void BomFormScreen::save()
{
    if (m_saving || !m_loaded)
        return;
    const QString name = m_name->text().trimmed();
    const QString refusal = name.isEmpty()           ? QStringLiteral("Enter a recipe name")
                            : m_outputs.empty()      ? QStringLiteral("Add at least one output item")
                            : m_components.empty()   ? QStringLiteral("Add at least one component")
                                                     : unreadNumber();
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, 4000);
        return;
    }
    m_saving = true;
    m_saveButton->setBusy(true);
    std::vector<BomItemQty> components;
    std::vector<BomItemQty> outputs;
    for (const BomFormRow &r : m_components)
        components.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    for (const BomFormRow &r : m_outputs)
        outputs.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    const QString notes = m_notes->toPlainText().trimmed();
    saveBom(m_context.database(), m_bomId, name, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
            m_active->isChecked(), typedtext::parseAmount(m_labour->text()).value,
            typedtext::parseAmount(m_overhead->text()).value, components,
            outputs)
        .then(this,
              [this](const std::optional<QString> &refused) {
                  if (!refused) {
                      if (m_actions.close)
                          m_actions.close();
                      return;
                  }
                  m_saving = false;
                  m_saveButton->setBusy(false);
                  showMessage(this, *refused, 4000);
              })
        .onFailed(this, [this](const std::exception &e) {
            // A failure the store raises (a name over 120 characters, a database error): the input stays.
            m_saving = false;
            m_saveButton->setBusy(false);
            showMessage(this, errorText(FailedAction::save, e), 4000);
        });
}

void BomFormScreen::deleteRecipe()
{
    if (!m_bomId || !m_actions.confirmDelete(this))
        return;
    deleteBom(m_context.database(), *m_bomId)
        .then(this, [this] {
            if (m_actions.close)
                m_actions.close();
        })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::remove, e), 4000); });
}
