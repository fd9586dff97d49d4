#include "features/manufacturing/bom_form_screen.h"

#include "features/manufacturing/goods_line_actions.h"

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
#include "features/common/page_leave.h"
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
    : QWidget(parent), m_context(context), m_bomId(bomId), m_actions(std::move(actions)),
      m_edits(this, [this] { return formValues(this) + m_outputs->state() + m_components->state(); })
{
    setObjectName(QStringLiteral("bomFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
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
        refreshEstimates();
        m_edits.markClean();
    }
    m_name->setFocus();
}

void BomFormScreen::buildBody()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m_bomId ? QStringLiteral("Edit Recipe") : QStringLiteral("New Recipe"), this);
    if (m_actions.close)
        bar->addBackButton([this] { leave(); });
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
    column->addWidget(goodsform::wrappedText(QStringLiteral("e.g. \"Standard mix\" — lets you keep alternates side by side"),
                            QStringLiteral("nameHelp"), form));
    m_active = new QCheckBox(QStringLiteral("Active"), form);
    m_active->setObjectName(QStringLiteral("activeSwitch"));
    m_active->setChecked(true);
    column->addWidget(m_active);
    column->addWidget(goodsform::wrappedText(QStringLiteral("Inactive recipes stay for history but drop out of the \"make this\" "
                                           "picker"),
                            QStringLiteral("activeHelp"), form));
    column->addWidget(goodsform::divider(form));

    ItemLinesEditor::Actions lineActions = goodsLineActions(m_context.database(), m_actions.pages, false);
    lineActions.chooseVariants = nullptr; // a recipe names items; a production run chooses sizes and colours
    if (m_actions.pickItem)
        lineActions.pickItem = m_actions.pickItem;
    // An output is never offered among the components, nor a component among the outputs.
    lineActions.excluded = [this] { return m_components->itemIds(); };
    m_outputs = new ItemLinesEditor(
        {QStringLiteral("Outputs"), QStringLiteral("Add output"), QStringLiteral("No output item selected yet"),
         QStringLiteral("What one run of this recipe makes. Almost always just one item — add a second only when "
                        "this process unavoidably yields two or more different finished items from the same run "
                        "(e.g. milling raw timber into both first-grade and second-grade planks).")},
        {QStringLiteral("outputsHeading"), QStringLiteral("addOutputButton"), QStringLiteral("noOutputsText"),
         QStringLiteral("outputRow"), QStringLiteral("outputsHelp")},
        lineActions, form);
    // The only output cannot be removed.
    m_outputs->setKeepOne(true);
    column->addWidget(m_outputs);
    column->addWidget(goodsform::divider(form));
    lineActions.excluded = [this] { return m_outputs->itemIds(); };
    m_components = new ItemLinesEditor(
        {QStringLiteral("Components"), QStringLiteral("Add component"), QStringLiteral("No components added yet")},
        {QStringLiteral("componentsHeading"), QStringLiteral("addComponentButton"), QStringLiteral("noComponentsText"),
         QStringLiteral("componentRow")},
        lineActions, form);
    column->addWidget(m_components);
    column->addWidget(goodsform::divider(form));
    for (ItemLinesEditor *editor : {m_outputs, m_components}) {
        connect(editor, &ItemLinesEditor::changed, this, [this] { refreshEstimates(); });
        connect(editor, &ItemLinesEditor::submitted, this, [this] { save(); });
    }

    auto *costsHead = goodsform::wrappedText(QStringLiteral("Typical labour & overhead (per run)"), QStringLiteral("costsHeading"),
                            form, "heading");
    column->addWidget(costsHead);
    column->addWidget(goodsform::wrappedText(QStringLiteral("Filled into a new production run made from this recipe as a starting "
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
        connect(*field, &QLineEdit::returnPressed, this, [this] { save(); });
    }
    column->addLayout(costs);
    column->addWidget(goodsform::divider(form));

    auto *card = new QFrame(form);
    card->setObjectName(QStringLiteral("estimatesCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 10, 14, 10);
    auto *materialRow = new QHBoxLayout;
    materialRow->addWidget(goodsform::wrappedText(QStringLiteral("Material cost"), QStringLiteral("materialCostCaption"), card, nullptr), 1);
    m_materialCost = plainLabel(QStringLiteral("materialCostValue"), card);
    materialRow->addWidget(m_materialCost);
    cardColumn->addLayout(materialRow);
    m_unitCosts = new QVBoxLayout;
    m_unitCosts->setSpacing(4);
    cardColumn->addLayout(m_unitCosts);
    column->addWidget(card);

    m_notes = goodsform::addNotes(column, form);
    column->addSpacing(8);
    m_saveButton = goodsform::addSaveButton(column, form, QStringLiteral("Save Recipe"), [this] { save(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });
    m_pages->addWidget(goodsform::scrolled(form, m_pages));

    m_loadProblem = goodsform::wrappedText({}, QStringLiteral("loadProblemText"), m_pages);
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
            std::vector<ItemLine> components, outputs;
            for (const BomLine &l : bom.lines)
                components.push_back({items[at++], typedtext::quantityFieldText(l.qty, true)});
            for (const BomOutput &o : bom.outputs)
                outputs.push_back({items[at++], typedtext::quantityFieldText(o.qty, true)});
            m_components->setLines(std::move(components));
            m_outputs->setLines(std::move(outputs));
            m_loaded = true;
            refreshEstimates();
            m_pages->setCurrentIndex(1);
            m_edits.markClean();
            m_name->setFocus();
        });
}

void BomFormScreen::leave()
{
    if (m_actions.close)
        m_edits.leave(this, m_actions.close);
}

void BomFormScreen::addComponent(const Item &item)
{
    m_components->addItem(item);
}

void BomFormScreen::addOutput(const Item &item)
{
    m_outputs->addItem(item, m_outputs->isEmpty() ? typedtext::quantityFieldText(1) : QString());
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
    return costOfFormRows(m_components->lines(), m_outputs->lines(), m_labour->text(), m_overhead->text());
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
    const std::vector<ItemLine> &outputs = m_outputs->lines();
    if (outputs.size() <= 1) {
        line(QStringLiteral("Estimated cost / unit"), inr(unitCosts.empty() ? 0.0 : unitCosts.front()),
             QStringLiteral("unitCost"), true);
        return;
    }
    QLabel *heading = goodsform::wrappedText(QStringLiteral("Estimated cost / unit, by output"), QStringLiteral("byOutputHeading"), card,
                            nullptr);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_unitCosts->addWidget(heading);
    for (size_t i = 0; i < outputs.size(); ++i)
        line(outputs[i].item.name, inr(unitCosts[i]), QStringLiteral("outputUnitCost"), false);
    m_unitCosts->addWidget(goodsform::wrappedText(QStringLiteral("Split by each output's relative sale value."),
                                 QStringLiteral("splitNote"), card));
}

QString BomFormScreen::unreadNumber() const
{
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Labour cost"), m_labour},
                                          std::pair{QStringLiteral("Overhead cost"), m_overhead}})
        if (const typedtext::Reading r = typedtext::parseAmount(field->text()); !r.ok())
            return caption + QStringLiteral(": ") + r.message;
    for (const ItemLinesEditor *lines : {m_outputs, m_components})
        if (const QString problem = lines->problem(); !problem.isEmpty())
            return problem;
    return {};
}

void BomFormScreen::save()
{
    if (m_saving || !m_loaded)
        return;
    const QString name = m_name->text().trimmed();
    const QString refusal = name.isEmpty()           ? QStringLiteral("Enter a recipe name")
                            : m_outputs->isEmpty()    ? QStringLiteral("Add at least one output item")
                            : m_components->isEmpty() ? QStringLiteral("Add at least one component")
                                                     : unreadNumber();
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, 4000);
        return;
    }
    m_saving = true;
    m_saveButton->setBusy(true);
    std::vector<BomItemQty> components;
    std::vector<BomItemQty> outputs;
    for (const BomFormRow &r : m_components->lines())
        components.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    for (const BomFormRow &r : m_outputs->lines())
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
