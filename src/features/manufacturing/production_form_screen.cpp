/*
 * Records a new production run: output and input lines, labour and overhead, date, notes and, when
 * there is a cost, who is owed or which account paid. buildBody() makes the widgets once; later
 * changes to lines, costs, party or date lead to refresh(), which works the cost figures out again
 * from the typed text. A recipe may fill the form and stays in Parts, so that its quantities can
 * be rescaled and its id saved with the run. save() checks the form step by step before it marks
 * the page busy and writes the voucher.
 */
#include "features/manufacturing/production_form_screen.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/manufacturing/bom_costing.h"
#include "core/platform/clock.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/screen_parts.h"
#include "features/common/when_done.h"
#include "features/common/goods_line_actions.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The form's reads: the money accounts (what Retry reads again), and the recipe picked to fill from.
constexpr int kRecipeRead = 1;

// With three outputs, the first "Chair", and a recipe named "Standard", this gives "Chair + 2 more
// — Standard"; with one output it gives "Chair — Standard".
QString _recipeTitle(const BomListRow &row)
{
    if (row.outputCount > 1)
        return row.outputItemName + QStringLiteral(" + ") + QString::number(row.outputCount - 1) +
               QStringLiteral(" more — ") + row.name;
    return row.outputItemName + QStringLiteral(" — ") + row.name;
}

// The quantity is that of the one output named in the title. Two outputs add "(+ 1 more output)",
// three add "(+ 2 more outputs)".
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

// The form's state and the widgets refresh() updates. The widget pointers are null until
// buildBody() has run.
struct ProductionFormScreen::Parts
{
    Actions actions{};
    QDateTime date{};
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *inputs = nullptr;
    // The recipe as it was read, not as edited in the form. Rescaling multiplies these quantities,
    // and save() takes the id from here.
    std::optional<BomWithLines> recipe{};
    QString recipeLabel{};
    // Kept when "Not paid yet" is unticked, so ticking it again brings the party back; save() uses
    // it only while the box is ticked.
    std::optional<Party> party{};
    std::vector<Account> accounts{};
    // The chosen account itself; the combo box only mirrors it. That lets the choice survive the
    // box being emptied and filled again.
    std::optional<int64_t> accountId{};
    bool accountsLoaded = false;
    bool recipesLoaded = false;
    std::vector<BomListRow> recipes{};
    sql::WatchHandle recipesWatch{};
    QPushButton *recipeButton = nullptr;
    QPushButton *rescaleButton = nullptr;
    // Optional because the fields can be made only in buildBody(), when the form and its column
    // are at hand. Everything that dereferences it must run later.
    std::optional<goodsform::RunCostFields> costs{};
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
};

// The defaults for pickParty and pickRecipe fill in only what the caller left empty. buildBody()
// must follow them, as it passes pickParty on to the party button, and refresh() must follow
// buildBody(), as it touches widgets from all over the form.
ProductionFormScreen::ProductionFormScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : FormPage(QStringLiteral("New Production Run"), actions.close, parent, 640), m_context(context),
      m(new Parts{.actions = std::move(actions), .date = context.clock().now()})
{
    setObjectName(QStringLiteral("productionFormScreen"));
    if (!m->actions.pickParty)
        m->actions.pickParty = [this](QWidget *caller) { return pickParty(caller, m_context.database()); };
    if (!m->actions.pickRecipe) {
        m->actions.pickRecipe = [](QWidget *caller, const std::vector<BomListRow> &recipes) {
            return pickFromList<BomListRow>(caller, QStringLiteral("Select recipe"), recipes, _recipeTitle,
                                            _recipeSubtitle,
                                            QStringLiteral("No active recipes yet — add one from Recipes first"));
        };
    }
    // An id of 0 stands for no party or no recipe. The function reads the two line editors, so it
    // may be called only after buildBody() has made them.
    edits().setValues([this] {
        // The paid-from list fills in later; the date, the party and the recipe are the form's own.
        return formValues(this, false) + m->outputs->state() + m->inputs->state()
               << m->date.toString(Qt::ISODate) << QString::number(m->party ? m->party->id : 0)
               << QString::number(m->recipe ? m->recipe->bom.id : 0);
    });
    buildBody();
    refresh();
    // The first step: a recipe to fill from, or the first output.
    setFirstField(m->recipeButton);
    ready();
    setLoader([this] { loadAccounts(); });
    loadAccounts();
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
    // The watch's callbacks write to m and show messages on this page, so it is stopped before the
    // widgets and then m go away.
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

// Also what Retry runs, so it may be called more than once and has to leave the user's earlier
// choice standing.
void ProductionFormScreen::loadAccounts()
{
    // The accounts a cost may be paid from; without them a run's cost could not name where it was paid from.
    load(invoiceform::moneyAccounts(m_context.database()), [this](const std::vector<Account> &accounts) {
        m->accounts = accounts;
        m->accountsLoaded = true;
        // Emptied first, or a second reading would list each account twice.
        m->paidFrom->clear();
        for (const Account &a : m->accounts)
            m->paidFrom->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
        // The first account is only a starting value; an account already chosen is kept. The
        // refresh() below then selects the matching entry in the box.
        if (!m->accountId && !m->accounts.empty())
            m->accountId = m->accounts.front().id;
        refresh();
        showContent();
    });
}

void ProductionFormScreen::buildBody()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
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
    column->addWidget(divider(form, QStringLiteral("divider")));

    // The stock line actions come first, then the caller's own pickItem and chooseVariants replace
    // them where given.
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
        [this] { refresh(); });
    // Stored before the cost fields are made, since the refresh() those fields call reads both
    // editors.
    m->outputs = editors.outputs;
    m->inputs = editors.inputs;
    m->costs.emplace(column, form, [this] { refresh(); });
    buildSettlement(column);

    m->dateButton = makeDateButton(QStringLiteral("dateButton"), form);
    m->dateButton->setAutoDefault(false);
    column->addWidget(m->dateButton, 0, Qt::AlignLeft);
    // Closing the picker without a day changes nothing. A picked day is stored as its start,
    // whereas the form opens with the clock's current time.
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->date.date())) {
            m->date = day->startOfDay();
            refresh();
        }
    });
    column->addWidget(makeFieldCaption(QStringLiteral("Notes"), form));
    m->notes = makeTextField(form, QStringLiteral("notesField"));
    column->addWidget(m->notes);
    buildCostCard(column);
    addSaveButton(QStringLiteral("Save Production Run"));
}

// Builds both ways to settle a cost, a party to owe or an account to pay from. refresh() shows one
// or the other, and the whole block only while there is a cost.
void ProductionFormScreen::buildSettlement(QVBoxLayout *column)
{
    m->settlement = new QWidget(form());
    m->settlement->setObjectName(QStringLiteral("settlement"));
    auto *settle = new QVBoxLayout(m->settlement);
    settle->setContentsMargins(0, 0, 0, 0);
    m->notPaid = new QCheckBox(QStringLiteral("Not paid yet"), m->settlement);
    m->notPaid->setObjectName(QStringLiteral("notPaidSwitch"));
    settle->addWidget(m->notPaid);
    settle->addWidget(
        wrappedLabel(QStringLiteral("Keeps the labour/overhead cost on a party's account instead of cash"),
                     m->settlement, "secondary", QStringLiteral("notPaidHelp")));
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
    // activated is emitted for a choice by the user and not for setCurrentIndex(), so refilling
    // the box or refresh() selecting an entry never overwrites accountId.
    connect(m->paidFrom, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m->accountId = m->paidFrom->itemData(index).toLongLong();
    });
    column->addWidget(m->settlement);
}

void ProductionFormScreen::buildCostCard(QVBoxLayout *column)
{
    auto *card = new QFrame(form());
    card->setObjectName(QStringLiteral("costCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 10, 14, 10);
    // Each tuple carries the address of a label pointer in Parts, which the loop fills so that
    // refresh() can set the figures later.
    for (auto [caption, name, value] :
         {std::tuple{QStringLiteral("Material cost"), QStringLiteral("materialCost"), &m->materialCost},
          std::tuple{QStringLiteral("Labour + overhead"), QStringLiteral("runCost"), &m->runCost}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(wrappedLabel(caption, card, nullptr, name + QStringLiteral("Caption")), 1);
        *value = plainLabel(name + QStringLiteral("Value"), card);
        row->addWidget(*value);
        cardColumn->addLayout(row);
    }
    cardColumn->addWidget(divider(card, QStringLiteral("divider")));
    // Left empty here; refresh() has showUnitCosts() fill it from the current output lines.
    m->unitCosts = new QVBoxLayout;
    cardColumn->addLayout(m->unitCosts);
    column->addWidget(card);
}

void ProductionFormScreen::addInput(const Item &item)
{
    m->inputs->addItem(item);
}

void ProductionFormScreen::addOutput(const Item &item)
{
    // The first output starts at a quantity of 1; further ones start blank, for the user to type
    // how much of each was made.
    m->outputs->addItem(item, m->outputs->isEmpty() ? typedtext::quantityFieldText(1) : QString());
}

void ProductionFormScreen::setParty(const Party &party)
{
    m->party = party;
    refresh();
}

// Works in two steps, picking a row and then reading that recipe with its items. The form changes
// only in applyRecipe(), so closing the picker or a failure in either step leaves the typed lines
// alone.
void ProductionFormScreen::chooseRecipe()
{
    // The watch also delivers inactive recipes, which are left out of the choice here.
    std::vector<BomListRow> active;
    for (const BomListRow &r : m->recipes)
        if (r.active)
            active.push_back(r);
    // Shared by the picker and the recipe read: an error shows as a message over the form, not in
    // place of it.
    const auto failed = [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); };
    onResult(
        m->actions.pickRecipe(this, active), this,
        [this, failed](const std::optional<BomListRow> &picked) {
            if (!picked)
                return;
            // The recipe picked last is the one filled in.
            load(
                recipeWithItems(m_context.database(), picked->id),
                [this](const std::optional<RecipeWithItems> &found) {
                    if (!found) {
                        // Deleted meanwhile, or one of its items is gone: the recipe form would not open it either.
                        showMessage(this, QStringLiteral("That recipe no longer exists"), 4000);
                        return;
                    }
                    const BomWithLines &bom = found->first;
                    // Named after the first output, with the number of others: three outputs
                    // starting with "Chair" give "Chair +2". The name is looked up by item id
                    // among the items read.
                    QString label;
                    for (const Item &item : found->second)
                        if (!bom.outputs.empty() && item.id == bom.outputs.front().itemId)
                            label = item.name;
                    if (bom.outputs.size() > 1)
                        label += QStringLiteral(" +") + QString::number(bom.outputs.size() - 1);
                    applyRecipe(bom, found->second, label);
                },
                kRecipeRead, failed);
        },
        failed);
}

void ProductionFormScreen::applyRecipe(const BomWithLines &bom, const std::vector<Item> &items, const QString &label)
{
    // The items come in the recipe's order, components first, all or none, as the recipe form reads them: a
    // recipe short of an item is refused as a whole, never filled in part.
    if (items.size() != bom.lines.size() + bom.outputs.size()) {
        showMessage(this, QStringLiteral("That recipe no longer exists"), 4000);
        return;
    }
    // Stored only after the count check above, so a refused recipe replaces neither the earlier
    // one nor its lines.
    m->recipe = bom;
    m->recipeLabel = label;
    // Each line keeps the recipe line it came from, so that rescaling finds it after a split by size and colour.
    goodsform::fillFromRecipe(bom, items, {m->outputs, m->inputs}, *m->costs);
    // A recipe fixes the outputs' items; inputs stay free.
    m->outputs->setFixed(true);
    refresh();
}

// Scales every recipe quantity by what was typed for the first output. A recipe making 10 with 25
// typed gives a factor of 2.5, so an input of 4 becomes 10. The recipe's own figures are
// multiplied, not the form's, so pressing the button twice does not scale twice.
void ProductionFormScreen::rescaleFromRecipe()
{
    if (!m->recipe || m->recipe->outputs.empty())
        return;
    const double recipeQty = m->recipe->outputs.front().qty;
    // The quantity is the divisor below, so a recipe with 0 for its first output cannot be scaled.
    if (recipeQty == 0)
        return;
    // The first output as typed, over all its sizes and colours, against the recipe's.
    double made = 0;
    // source is the index of the recipe line a form line came from, so 0 means the first output,
    // and all its sizes and colours are added up.
    for (const ItemLine &line : m->outputs->lines())
        if (line.source == 0)
            made += typedtext::parseQuantity(line.qtyText).value;
    const double factor = made / recipeQty;
    // A recipe line split over sizes and colours shares its scaled quantity as the typed quantities share it
    // (evenly when none reads).
    const auto rescale = [factor](ItemLinesEditor *editor, const auto &recipeLines) {
        // Works on a copy and hands it back in one go, so the shares are taken from the typed
        // quantities and not from ones already rewritten. A line whose source matches no recipe
        // line keeps its quantity.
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
                // A recipe quantity of 8 at factor 2.5 is 20; lines typed as 3 and 1 share it as
                // 15 and 5. With nothing typed on either, each gets 10.
                const double share = parts.size() == 1 ? 1.0
                                     : typed > 0       ? typedtext::parseQuantity(lines[i].qtyText).value / typed
                                                       : 1.0 / double(parts.size());
                lines[i].qtyText = typedtext::quantityFieldText(recipeLines[r].qty * factor * share);
            }
        }
        editor->setLines(std::move(lines));
    };
    // The first output comes back to about what was typed, while the other outputs and the inputs
    // are replaced by the recipe's proportions.
    rescale(m->outputs, m->recipe->outputs);
    rescale(m->inputs, m->recipe->lines);
    // Scaled from the recipe's defaults, so amounts typed by hand are replaced.
    m->costs->labour->setText(typedtext::amountFieldText(m->recipe->bom.defaultLabourCost * factor));
    m->costs->overhead->setText(typedtext::amountFieldText(m->recipe->bom.defaultOverheadCost * factor));
    refresh();
}

// Calculated afresh from the text on each call; nothing is cached, so the figures cannot lag
// behind the fields.
RunCost ProductionFormScreen::cost() const
{
    return costOfFormRows(m->inputs->lines(), m->outputs->lines(), m->costs->labour->text(),
                          m->costs->overhead->text());
}

double ProductionFormScreen::materialCost() const
{
    return cost().material;
}

// Read from the two fields alone, without costing the lines. Above zero, it is what makes
// refresh() show the settlement block.
double ProductionFormScreen::runCost() const
{
    return typedtext::parseAmount(m->costs->labour->text()).value +
           typedtext::parseAmount(m->costs->overhead->text()).value;
}

std::vector<double> ProductionFormScreen::outputUnitCosts() const
{
    return cost().unitCosts;
}

// The one place where the widgets are brought in line with the state. It changes no stored choice,
// so it can be called after any edit, in any order.
void ProductionFormScreen::refresh()
{
    m->recipeButton->setText(m->recipe ? QStringLiteral("Recipe: ") + m->recipe->bom.name + QStringLiteral(" (") +
                                             m->recipeLabel + QStringLiteral(")")
                                       : QStringLiteral("Fill from a recipe (optional)"));
    m->rescaleButton->setVisible(m->recipe.has_value());
    const bool costs = runCost() > 0;
    m->settlement->setVisible(costs);
    m->partyButton->setVisible(m->notPaid->isChecked());
    goodsform::showPartyOn(m->partyButton, m->party, QStringLiteral("Select party *"));
    // The row also stays hidden while there are no accounts to offer, such as before they have
    // been read.
    m->paidFromRow->setVisible(!m->notPaid->isChecked() && !m->accounts.empty());
    for (int i = 0; i < m->paidFrom->count(); ++i)
        if (m->accountId && m->paidFrom->itemData(i).toLongLong() == *m->accountId)
            m->paidFrom->setCurrentIndex(i);
    showDateOn(m->dateButton, m->date);
    // Set after showDateOn() so that the button ends up with this date format.
    m->dateButton->setText(dmy(m->date));
    m->materialCost->setText(inr(materialCost()));
    m->runCost->setText(inr(runCost()));
    // Titles are taken in the editor's order, from the same lines the unit costs are worked out
    // from, so the two lists go together.
    QStringList titles;
    for (const ItemLine &line : m->outputs->lines())
        titles << line.title();
    goodsform::showUnitCosts(m->unitCosts, m->materialCost->parentWidget(),
                             {QStringLiteral("Unit cost of output"), QStringLiteral("Unit cost, by output"), true},
                             titles, outputUnitCosts());
}

// Each check that fails shows one message and returns before anything is written, leaving the form
// as typed.
void ProductionFormScreen::save()
{
    // Stops a second press from writing the same run twice while the first is still being saved.
    if (isBusy())
        return;
    // A number that does not read, or a line still waiting for its size and colour, is named; never dropped.
    QString problem = m->costs->unread();
    // Only the first problem is named: the cost fields come first, then the outputs, then the
    // inputs.
    for (const ItemLinesEditor *lines : {m->outputs, m->inputs})
        if (problem.isEmpty())
            problem = lines->problem();
    if (!problem.isEmpty()) {
        showMessage(this, problem, 4000);
        return;
    }
    // The lines with a quantity above zero, as the run stores them.
    const auto quantities = [](const ItemLinesEditor *lines) {
        // Lines with 5, 0 and 2 give two entries, 5 and 2. The checks for an empty list below
        // therefore also catch a form whose lines are all zero.
        std::vector<BomItemQty> out;
        for (const BomFormRow &r : lines->lines())
            if (const double q = typedtext::parseQuantity(r.qtyText).value; q > 0)
                out.push_back({r.item.id, q, r.variantId});
        return out;
    };
    NewProductionRun run;
    run.outputs = quantities(m->outputs);
    if (run.outputs.empty()) {
        showMessage(this, QStringLiteral("Add at least one output with a quantity above zero"), 4000);
        return;
    }
    run.inputs = quantities(m->inputs);
    if (run.inputs.empty()) {
        showMessage(this, QStringLiteral("Add at least one input with a quantity"), 4000);
        return;
    }
    run.labourCost = typedtext::parseAmount(m->costs->labour->text()).value;
    run.overheadCost = typedtext::parseAmount(m->costs->overhead->text()).value;
    // Without a cost, neither a party nor an account is saved, even if "Not paid yet" was ticked
    // before the amounts were cleared.
    const bool costs = run.labourCost + run.overheadCost > 0;
    if (costs && m->notPaid->isChecked() && !m->party) {
        showMessage(this, QStringLiteral("Select who the cost is owed to"), 4000);
        return;
    }
    run.date = m->date;
    // The id is saved even when the lines were edited after filling; it tells which recipe the run
    // started from.
    if (m->recipe)
        run.bomId = m->recipe->bom.id;
    if (const std::optional<AppUser> &user = m_context.currentUser().user())
        run.createdBy = user->id;
    const QString notes = m->notes->text().trimmed();
    if (!notes.isEmpty())
        run.notes = notes;
    // Either a party or an account is set, never both. The party can be dereferenced because the
    // check above has refused a ticked box without one.
    if (costs && m->notPaid->isChecked())
        run.partyId = m->party->id;
    else if (costs)
        run.paymentAccountId = m->accountId;
    // Set before the write starts, so the isBusy() check at the top holds from then on.
    setBusy(true);
    onResult(
        createProductionVoucher(m_context.database(), run), this, [this](int64_t) { finish(); },
        [this](std::exception_ptr error) { saveFailed(error); });
}
