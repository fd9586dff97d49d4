#include "features/manufacturing/production_form_screen.h"
#include "features/common/screen_parts.h"

#include "features/manufacturing/goods_line_actions.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/typed_number.h"
#include "core/manufacturing/bom_costing.h"
#include "core/platform/clock.h"
#include "data/database/app_database.h"
#include "data/database/invoice_form_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/common/pickers.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Nothing in the layout is the sender of what called this: the old lines go at once.
void _clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QString _recipeTitle(const BomListRow &row)
{
    if (row.outputCount > 1)
        return row.outputItemName + QStringLiteral(" + ") + QString::number(row.outputCount - 1) +
               QStringLiteral(" more — ") + row.name;
    return row.outputItemName + QStringLiteral(" — ") + row.name;
}

QString _recipeSubtitle(const BomListRow &row)
{
    QString text = QStringLiteral("Makes ") + qty(row.outputQty);
    if (row.outputCount > 1) {
        const int64_t more = row.outputCount - 1;
        text += QStringLiteral(" (+ ") + QString::number(more) + QStringLiteral(" more output") +
                (more >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(")");
    }
    return text;
}

} // namespace

struct ProductionFormScreen::Parts
{
    Actions actions;
    QDateTime date;
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *inputs = nullptr;
    std::optional<BomWithLines> recipe;
    QString recipeLabel;
    std::optional<Party> party;
    std::vector<Account> accounts;
    std::optional<int64_t> accountId;
    bool accountsLoaded = false;
    bool recipesLoaded = false;
    std::vector<BomListRow> recipes;
    sql::WatchHandle recipesWatch;
    bool saving = false;
    QPushButton *recipeButton = nullptr;
    QPushButton *rescaleButton = nullptr;
    QLineEdit *labour = nullptr;
    QLineEdit *overhead = nullptr;
    QWidget *settlement = nullptr;
    QCheckBox *notPaid = nullptr;
    QPushButton *partyButton = nullptr;
    QWidget *paidFromRow = nullptr;
    QComboBox *paidFrom = nullptr;
    QPushButton *dateButton = nullptr;
    QLineEdit *notes = nullptr;
    QLabel *materialCost = nullptr;
    QLabel *runCost = nullptr;
    QVBoxLayout *unitCosts = nullptr;
    BusyButton *saveButton = nullptr;
};

ProductionFormScreen::ProductionFormScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_edits(this,
              [this] {
                  // The paid-from list fills in later; the date and the party are the form's own.
                  return formValues(this, false) + m->outputs->state() + m->inputs->state()
                         << m->date.toString(Qt::ISODate) << QString::number(m->party ? m->party->id : 0)
                         << QString::number(m->recipe ? m->recipe->bom.id : 0);
              }),
      m(std::make_unique<Parts>())
{
    m->actions = std::move(actions);
    m->date = context.clock().now();
    setObjectName(QStringLiteral("productionFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    if (!m->actions.pickParty)
        m->actions.pickParty = [this](QWidget *caller) { return pickParty(caller, m_context.database()); };
    if (!m->actions.pickRecipe) {
        m->actions.pickRecipe = [](QWidget *caller, const std::vector<BomListRow> &recipes) {
            return pickFromList<BomListRow>(caller, QStringLiteral("Select recipe"), recipes, _recipeTitle,
                                            _recipeSubtitle,
                                            QStringLiteral("No active recipes yet — add one from Recipes first"));
        };
    }
    buildBody();
    refresh();
    m_edits.markClean();
    // The first step: a recipe to fill from, or the first output.
    m->recipeButton->setFocus();
    whenDone(invoiceform::moneyAccounts(m_context.database()), this, [this](QFuture<std::vector<Account>> done) {
        try {
            m->accounts = done.result();
        } catch (...) {
            showMessage(this, errorText(FailedAction::load, std::current_exception()));
            return;
        }
        m->accountsLoaded = true;
        m->paidFrom->clear();
        for (const Account &a : m->accounts)
            m->paidFrom->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
        if (!m->accountId && !m->accounts.empty())
            m->accountId = m->accounts.front().id;
        refresh();
    });
    // The recipes the picker offers, kept up to date.
    m->recipesWatch = watchBoms(
        m_context.database(), this,
        [this](const std::vector<BomListRow> &rows) {
            m->recipes = rows;
            m->recipesLoaded = true;
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

ProductionFormScreen::~ProductionFormScreen()
{
    m->recipesWatch.cancel();
    deleteChildrenFirst(this);
}

const std::vector<BomFormRow> &ProductionFormScreen::outputs() const
{
    return m->outputs->lines();
}

const std::vector<BomFormRow> &ProductionFormScreen::inputs() const
{
    return m->inputs->lines();
}

bool ProductionFormScreen::hasRecipe() const
{
    return m->recipe.has_value();
}

bool ProductionFormScreen::moneyAccountsLoaded() const
{
    return m->accountsLoaded;
}

bool ProductionFormScreen::recipesLoaded() const
{
    return m->recipesLoaded;
}

void ProductionFormScreen::buildBody()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("New Production Run"), this);
    if (m->actions.close)
        bar->addBackButton([this] { leave(); });
    layout->addWidget(bar);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    m->recipeButton = new QPushButton(form);
    m->recipeButton->setObjectName(QStringLiteral("recipeButton"));
    m->recipeButton->setAutoDefault(false);
    setGlyphIcon(m->recipeButton, Glyph::book, 18, QPalette::ButtonText);
    column->addWidget(m->recipeButton);
    connect(m->recipeButton, &QPushButton::clicked, this, [this] { chooseRecipe(); });
    m->rescaleButton = new QPushButton(QStringLiteral("Rescale to output quantity"), form);
    m->rescaleButton->setObjectName(QStringLiteral("rescaleButton"));
    m->rescaleButton->setProperty("flat", true);
    m->rescaleButton->setAutoDefault(false);
    setGlyphIcon(m->rescaleButton, Glyph::redo, 18, QPalette::Highlight);
    column->addWidget(m->rescaleButton, 0, Qt::AlignLeft);
    connect(m->rescaleButton, &QPushButton::clicked, this, [this] { rescaleFromRecipe(); });
    column->addWidget(goodsform::divider(form));

    ItemLinesEditor::Actions lineActions = goodsLineActions(m_context.database(), m->actions.pages, true);
    if (m->actions.pickItem)
        lineActions.pickItem = m->actions.pickItem;
    if (m->actions.chooseVariants)
        lineActions.chooseVariants = m->actions.chooseVariants;
    const goodsform::OutputsAndInputs editors = goodsform::addOutputsAndInputs(
        column, form, lineActions,
        {{QStringLiteral("Outputs"), QStringLiteral("Add output"), QStringLiteral("No output item selected yet")},
         {QStringLiteral("outputsHeading"), QStringLiteral("addOutputButton"), QStringLiteral("noOutputsText"),
          QStringLiteral("outputRow")}},
        {{QStringLiteral("Inputs consumed"), QStringLiteral("Add input"), QStringLiteral("No inputs added yet")},
         {QStringLiteral("inputsHeading"), QStringLiteral("addInputButton"), QStringLiteral("noInputsText"),
          QStringLiteral("inputRow")}},
        [this] { refresh(); }, [this] { save(); });
    m->outputs = editors.outputs;
    m->inputs = editors.inputs;

    auto *costs = new QHBoxLayout;
    for (auto [caption, name, field] :
         {std::tuple{QStringLiteral("Labour cost"), QStringLiteral("labourField"), &m->labour},
          std::tuple{QStringLiteral("Overhead cost"), QStringLiteral("overheadField"), &m->overhead}}) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(makeFieldCaption(caption, form));
        *field = new QLineEdit(typedtext::amountFieldText(0), form);
        (*field)->setObjectName(name);
        (*field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *prefix = new QLabel(QStringLiteral("₹ "), *field);
        prefix->setObjectName(name + QStringLiteral("Prefix"));
        prefix->setProperty("role", "secondary");
        (*field)->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
        prefix->move(8, 0);
        prefix->setFixedHeight((*field)->sizeHint().height());
        cell->addWidget(*field);
        costs->addLayout(cell, 1);
        connect(*field, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(*field, &QLineEdit::returnPressed, this, [this] { save(); });
    }
    column->addLayout(costs);

    m->settlement = new QWidget(form);
    m->settlement->setObjectName(QStringLiteral("settlement"));
    auto *settle = new QVBoxLayout(m->settlement);
    settle->setContentsMargins(0, 0, 0, 0);
    m->notPaid = new QCheckBox(QStringLiteral("Not paid yet"), m->settlement);
    m->notPaid->setObjectName(QStringLiteral("notPaidSwitch"));
    settle->addWidget(m->notPaid);
    settle->addWidget(
        goodsform::wrappedText(QStringLiteral("Keeps the labour/overhead cost on a party's account instead of cash"),
                               QStringLiteral("notPaidHelp"), m->settlement));
    connect(m->notPaid, &QCheckBox::toggled, this, [this] { refresh(); });
    m->partyButton = goodsform::addPartyButton(settle, m->settlement, m->actions.pickParty,
                                               [this](const Party &party) { setParty(party); });
    m->paidFromRow = new QWidget(m->settlement);
    auto *paidFrom = new QVBoxLayout(m->paidFromRow);
    paidFrom->setContentsMargins(0, 0, 0, 0);
    paidFrom->addWidget(makeFieldCaption(QStringLiteral("Paid from"), m->paidFromRow));
    m->paidFrom = new QComboBox(m->paidFromRow);
    m->paidFrom->setObjectName(QStringLiteral("paidFromBox"));
    paidFrom->addWidget(m->paidFrom);
    settle->addWidget(m->paidFromRow);
    connect(m->paidFrom, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m->accountId = m->paidFrom->itemData(index).toLongLong();
    });
    column->addWidget(m->settlement);

    m->dateButton = makeDateButton(QStringLiteral("dateButton"), form);
    m->dateButton->setAutoDefault(false);
    column->addWidget(m->dateButton, 0, Qt::AlignLeft);
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->date.date())) {
            m->date = day->startOfDay();
            refresh();
        }
    });
    column->addWidget(makeFieldCaption(QStringLiteral("Notes"), form));
    m->notes = new QLineEdit(form);
    m->notes->setObjectName(QStringLiteral("notesField"));
    connect(m->notes, &QLineEdit::returnPressed, this, [this] { save(); });
    column->addWidget(m->notes);

    auto *card = new QFrame(form);
    card->setObjectName(QStringLiteral("costCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 10, 14, 10);
    for (auto [caption, name, value] :
         {std::tuple{QStringLiteral("Material cost"), QStringLiteral("materialCost"), &m->materialCost},
          std::tuple{QStringLiteral("Labour + overhead"), QStringLiteral("runCost"), &m->runCost}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(goodsform::wrappedText(caption, name + QStringLiteral("Caption"), card, nullptr), 1);
        *value = plainLabel(name + QStringLiteral("Value"), card);
        row->addWidget(*value);
        cardColumn->addLayout(row);
    }
    cardColumn->addWidget(goodsform::divider(card));
    m->unitCosts = new QVBoxLayout;
    cardColumn->addLayout(m->unitCosts);
    column->addWidget(card);

    m->saveButton = goodsform::addSaveButton(column, form, QStringLiteral("Save Production Run"), [this] { save(); });

    layout->addWidget(goodsform::scrolled(form, this), 1);
}

void ProductionFormScreen::leave()
{
    if (m->actions.close)
        m_edits.leave(this, m->actions.close);
}

void ProductionFormScreen::addInput(const Item &item)
{
    m->inputs->addItem(item);
}

void ProductionFormScreen::addOutput(const Item &item)
{
    m->outputs->addItem(item, m->outputs->isEmpty() ? typedtext::quantityFieldText(1) : QString());
}

void ProductionFormScreen::setParty(const Party &party)
{
    m->party = party;
    refresh();
}

void ProductionFormScreen::chooseRecipe()
{
    std::vector<BomListRow> active;
    for (const BomListRow &r : m->recipes)
        if (r.active)
            active.push_back(r);
    whenDone(m->actions.pickRecipe(this, active), this, [this](QFuture<std::optional<BomListRow>> done) {
        std::optional<BomListRow> picked;
        try {
            picked = done.result();
        } catch (...) {
            return;
        }
        if (!picked)
            return;
        whenDone(recipeWithItems(m_context.database(), picked->id), this,
                 [this](QFuture<std::optional<RecipeWithItems>> read) {
                     std::optional<RecipeWithItems> found;
                     try {
                         found = read.result();
                     } catch (...) {
                         showMessage(this, errorText(FailedAction::load, std::current_exception()));
                         return;
                     }
                     if (!found) {
                         // Deleted meanwhile, or one of its items is gone: the recipe form would not open it either.
                         showMessage(this, QStringLiteral("That recipe no longer exists"), 4000);
                         return;
                     }
                     const BomWithLines &bom = found->first;
                     QString label;
                     for (const Item &item : found->second)
                         if (!bom.outputs.empty() && item.id == bom.outputs.front().itemId)
                             label = item.name;
                     if (bom.outputs.size() > 1)
                         label += QStringLiteral(" +") + QString::number(bom.outputs.size() - 1);
                     applyRecipe(bom, found->second, label);
                 });
    });
}

void ProductionFormScreen::applyRecipe(const BomWithLines &bom, const std::vector<Item> &items, const QString &label)
{
    // The items come in the recipe's order, components first, all or none, as the recipe form reads them: a
    // recipe short of an item is refused as a whole, never filled in part.
    if (items.size() != bom.lines.size() + bom.outputs.size()) {
        showMessage(this, QStringLiteral("That recipe no longer exists"), 4000);
        return;
    }
    m->recipe = bom;
    m->recipeLabel = label;
    // Each line keeps the recipe line it came from, so that rescaling finds it after a split by size and colour.
    std::vector<ItemLine> outputs, inputs;
    size_t at = 0;
    for (size_t i = 0; i < bom.lines.size(); ++i)
        inputs.push_back({items[at++], typedtext::quantityFieldText(bom.lines[i].qty, true), {}, {}, int(i)});
    for (size_t i = 0; i < bom.outputs.size(); ++i)
        outputs.push_back({items[at++], typedtext::quantityFieldText(bom.outputs[i].qty, true), {}, {}, int(i)});
    m->outputs->setLines(std::move(outputs));
    m->inputs->setLines(std::move(inputs));
    // A recipe fixes the outputs' items; inputs stay free.
    m->outputs->setFixed(true);
    m->labour->setText(typedtext::amountFieldText(bom.bom.defaultLabourCost));
    m->overhead->setText(typedtext::amountFieldText(bom.bom.defaultOverheadCost));
    refresh();
}

void ProductionFormScreen::rescaleFromRecipe()
{
    if (!m->recipe || m->recipe->outputs.empty())
        return;
    const double recipeQty = m->recipe->outputs.front().qty;
    if (recipeQty == 0)
        return;
    // The first output as typed, over all its sizes and colours, against the recipe's.
    double made = 0;
    for (const ItemLine &line : m->outputs->lines())
        if (line.source == 0)
            made += typedtext::parseQuantity(line.qtyText).value;
    const double factor = made / recipeQty;
    // A recipe line split over sizes and colours shares its scaled quantity as the typed quantities share it
    // (evenly when none reads).
    const auto rescale = [factor](ItemLinesEditor *editor, const auto &recipeLines) {
        std::vector<ItemLine> lines = editor->lines();
        for (size_t r = 0; r < recipeLines.size(); ++r) {
            std::vector<size_t> parts;
            double typed = 0;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].source == int(r)) {
                    parts.push_back(i);
                    typed += typedtext::parseQuantity(lines[i].qtyText).value;
                }
            for (size_t i : parts) {
                const double share = parts.size() == 1 ? 1.0
                                     : typed > 0   ? typedtext::parseQuantity(lines[i].qtyText).value / typed
                                                   : 1.0 / double(parts.size());
                lines[i].qtyText = typedtext::quantityFieldText(recipeLines[r].qty * factor * share);
            }
        }
        editor->setLines(std::move(lines));
    };
    rescale(m->outputs, m->recipe->outputs);
    rescale(m->inputs, m->recipe->lines);
    m->labour->setText(typedtext::amountFieldText(m->recipe->bom.defaultLabourCost * factor));
    m->overhead->setText(typedtext::amountFieldText(m->recipe->bom.defaultOverheadCost * factor));
    refresh();
}

RunCost ProductionFormScreen::cost() const
{
    return costOfFormRows(m->inputs->lines(), m->outputs->lines(), m->labour->text(), m->overhead->text());
}

double ProductionFormScreen::materialCost() const
{
    return cost().material;
}

double ProductionFormScreen::runCost() const
{
    return typedtext::parseAmount(m->labour->text()).value + typedtext::parseAmount(m->overhead->text()).value;
}

std::vector<double> ProductionFormScreen::outputUnitCosts() const
{
    return cost().unitCosts;
}

void ProductionFormScreen::refresh()
{
    m->recipeButton->setText(m->recipe ? QStringLiteral("Recipe: ") + m->recipe->bom.name + QStringLiteral(" (") +
                                             m->recipeLabel + QStringLiteral(")")
                                       : QStringLiteral("Fill from a recipe (optional)"));
    m->rescaleButton->setVisible(m->recipe.has_value());
    const bool costs = runCost() > 0;
    m->settlement->setVisible(costs);
    m->partyButton->setVisible(m->notPaid->isChecked());
    m->partyButton->setText(m->party ? QString(m->party->name).replace(QLatin1Char('&'), QStringLiteral("&&"))
                                     : QStringLiteral("Select party *"));
    m->paidFromRow->setVisible(!m->notPaid->isChecked() && !m->accounts.empty());
    for (int i = 0; i < m->paidFrom->count(); ++i)
        if (m->accountId && m->paidFrom->itemData(i).toLongLong() == *m->accountId)
            m->paidFrom->setCurrentIndex(i);
    showDateOn(m->dateButton, m->date);
    m->dateButton->setText(dmy(m->date));
    m->materialCost->setText(inr(materialCost()));
    m->runCost->setText(inr(runCost()));
    _clear(m->unitCosts);
    QWidget *card = m->materialCost->parentWidget();
    const std::vector<double> unitCosts = outputUnitCosts();
    const auto line = [&](const QString &caption, double amount, const QString &name, bool bold) {
        auto *row = new QWidget(card);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel *left = plainLabel(name + QStringLiteral("Caption"), row);
        left->setText(left->fontMetrics().elidedText(caption, Qt::ElideRight, 360));
        QLabel *right = plainLabel(name + QStringLiteral("Value"), row);
        right->setText(inr(amount));
        if (bold) {
            QFont f = left->font();
            f.setBold(true);
            left->setFont(f);
            right->setFont(f);
        }
        h->addWidget(left, 1);
        h->addWidget(right);
        m->unitCosts->addWidget(row);
    };
    const std::vector<ItemLine> &outputs = m->outputs->lines();
    if (outputs.size() >= 2) {
        QLabel *heading = goodsform::wrappedText(QStringLiteral("Unit cost, by output"), QStringLiteral("byOutputHeading"), card, nullptr);
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
        m->unitCosts->addWidget(heading);
        for (size_t i = 0; i < outputs.size(); ++i)
            line(outputs[i].title(), unitCosts[i], QStringLiteral("outputUnitCost"), false);
        m->unitCosts->addWidget(goodsform::wrappedText(QStringLiteral("Split by each output's relative sale value."),
                                                       QStringLiteral("splitNote"), card));
    } else {
        line(QStringLiteral("Unit cost of output"), unitCosts.empty() ? 0.0 : unitCosts.front(),
             QStringLiteral("unitCost"), true);
    }
}

void ProductionFormScreen::save()
{
    if (m->saving)
        return;
    // A number that does not read is named, never taken as 0.
    for (const auto &[caption, field] :
         {std::pair{QStringLiteral("Labour cost"), m->labour}, std::pair{QStringLiteral("Overhead cost"), m->overhead}})
        if (const typedtext::Reading r = typedtext::parseAmount(field->text()); !r.ok()) {
            showMessage(this, caption + QStringLiteral(": ") + r.message, 4000);
            return;
        }
    // A number that does not read, or a line still waiting for its size and colour, is named; never dropped.
    for (const ItemLinesEditor *lines : {m->outputs, m->inputs})
        if (const QString problem = lines->problem(); !problem.isEmpty()) {
            showMessage(this, problem, 4000);
            return;
        }
    NewProductionRun run;
    for (const BomFormRow &r : m->outputs->lines())
        if (const double q = typedtext::parseQuantity(r.qtyText).value; q > 0)
            run.outputs.push_back({r.item.id, q, r.variantId});
    if (run.outputs.empty()) {
        showMessage(this, QStringLiteral("Add at least one output with a quantity above zero"), 4000);
        return;
    }
    for (const BomFormRow &r : m->inputs->lines())
        if (const double q = typedtext::parseQuantity(r.qtyText).value; q > 0)
            run.inputs.push_back({r.item.id, q, r.variantId});
    if (run.inputs.empty()) {
        showMessage(this, QStringLiteral("Add at least one input with a quantity"), 4000);
        return;
    }
    run.labourCost = typedtext::parseAmount(m->labour->text()).value;
    run.overheadCost = typedtext::parseAmount(m->overhead->text()).value;
    const bool costs = run.labourCost + run.overheadCost > 0;
    if (costs && m->notPaid->isChecked() && !m->party) {
        showMessage(this, QStringLiteral("Select who the cost is owed to"), 4000);
        return;
    }
    run.date = m->date;
    if (m->recipe)
        run.bomId = m->recipe->bom.id;
    if (const std::optional<AppUser> &user = m_context.currentUser().user())
        run.createdBy = user->id;
    const QString notes = m->notes->text().trimmed();
    if (!notes.isEmpty())
        run.notes = notes;
    if (costs && m->notPaid->isChecked())
        run.partyId = m->party->id;
    else if (costs)
        run.paymentAccountId = m->accountId;
    goodsform::saveThen(this, createProductionVoucher(m_context.database(), run), m->saveButton, m->saving,
                        m->actions.close);
}
