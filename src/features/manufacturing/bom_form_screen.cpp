/*
 * Edits a recipe: what one run makes, what it uses up, its typical labour and overhead, and a live
 * cost estimate. The constructor builds the widgets first; a stored recipe is then read and filled
 * in by loadRecipe(), while a new one is ready at once. Changes to the lines or cost fields lead
 * to refreshEstimates(), which recomputes from the texts on screen. save() accepts nothing until
 * the form is loaded, checks the fields in a fixed order and hands ids and parsed quantities to
 * saveBom(). A refusal leaves the form open with its input.
 */
#include "features/manufacturing/bom_form_screen.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/manufacturing/bom_costing.h"
#include "data/database/manufacturing/manufacturing_queries.h"
#include "features/common/company_context.h"
#include "features/common/dialogs.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/screen_parts.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/common/goods_line_actions.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each word's first letter upper-cased as it is typed.
QString _capitalised(const QString &text)
{
    // Only a letter directly after a space or at the start changes: "standard mix" becomes
    // "Standard Mix", while "2nd grade" becomes "2nd Grade", since the digit already ends the
    // word's start. Characters are replaced one for one, so the length stays the same and the
    // caller can restore the cursor position.
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

} // namespace

// The widget pointers are filled by buildBody() and buildCosts(); the widgets themselves belong to
// their Qt parents.
struct BomFormScreen::Parts
{
    // Empty for a new recipe; saveBom() gets it as it is, and without it there is no delete
    // button.
    std::optional<int64_t> bomId;
    Actions actions{};
    // Set once the fields hold the recipe; save() refuses before that.
    bool loaded = false;
    QLineEdit *name = nullptr;
    QCheckBox *active = nullptr;
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *components = nullptr;
    // Optional because the fields need their column and form, which exist only when buildCosts()
    // runs; it must not be dereferenced earlier.
    std::optional<goodsform::RunCostFields> costs{};
    QLabel *materialCost = nullptr;
    QVBoxLayout *unitCosts = nullptr;
    QPlainTextEdit *notes = nullptr;
};

// The base class is initialised before m, so `actions.close` is read before `actions` is moved
// from. Swapping that use to after the move would pass on a moved-from function.
BomFormScreen::BomFormScreen(CompanyContext &context, std::optional<int64_t> bomId, Actions actions, QWidget *parent)
    : FormPage(bomId ? QStringLiteral("Edit Recipe") : QStringLiteral("New Recipe"), actions.close, parent, 640),
      m_context(context), m(new Parts{.bomId = bomId, .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("bomFormScreen"));
    // Filled in when the caller gave no question of its own, so deleteRecipe() can call it without
    // checking.
    if (!m->actions.confirmDelete) {
        m->actions.confirmDelete = [](QWidget *caller) {
            return confirm(caller, QStringLiteral("Delete this recipe?"),
                           QStringLiteral("Past production runs made from it keep their own history — only the "
                                          "recipe itself goes away."),
                           QStringLiteral("Delete"), true);
        };
    }
    // The lines are the form's own, beside what its fields hold.
    edits().setValues([this] { return formValues(this) + m->outputs->state() + m->components->state(); });
    // The values function set above reads both line editors, which exist only after this call.
    buildBody();
    if (m->bomId) {
        setLoader([this] { loadRecipe(*m->bomId); });
        loadRecipe(*m->bomId);
    } else {
        // Nothing has to be read, so the form counts as loaded at once, and the estimate card is
        // filled before the form is shown as ready.
        m->loaded = true;
        refreshEstimates();
        ready();
    }
}

BomFormScreen::~BomFormScreen()
{
    // The lambdas connected to the children use m, so the children are deleted before m goes.
    deleteChildrenFirst(this);
}

bool BomFormScreen::isLoaded() const
{
    return m->loaded;
}

const std::vector<BomFormRow> &BomFormScreen::components() const
{
    return m->components->lines();
}

const std::vector<BomFormRow> &BomFormScreen::outputs() const
{
    return m->outputs->lines();
}

void BomFormScreen::buildBody()
{
    if (m->bomId) {
        auto *remove = new QToolButton(titleBar());
        remove->setObjectName(QStringLiteral("deleteRecipeButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Delete recipe"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::WindowText);
        titleBar()->addTrailing(remove);
        connect(remove, &QToolButton::clicked, this, [this] { deleteRecipe(); });
    }

    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->addWidget(makeFieldCaption(QStringLiteral("Recipe name *"), form));
    m->name = makeTextField(form, QStringLiteral("nameField"));
    column->addWidget(m->name);
    // textEdited fires for typing only, not for setText(), so the rewrite below does not call
    // itself and a loaded name keeps its stored capitals. setText() moves the cursor to the end,
    // hence saving and restoring it: without that, typing in the middle of a name would jump.
    connect(m->name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m->name->cursorPosition();
        m->name->setText(_capitalised(text));
        m->name->setCursorPosition(at);
    });
    column->addWidget(wrappedLabel(QStringLiteral("e.g. \"Standard mix\" — lets you keep alternates side by side"),
                                   form, "secondary", QStringLiteral("nameHelp")));
    m->active = new QCheckBox(QStringLiteral("Active"), form);
    m->active->setObjectName(QStringLiteral("activeSwitch"));
    // Start value for a new recipe; loadRecipe() overwrites it with the stored one.
    m->active->setChecked(true);
    column->addWidget(m->active);
    column->addWidget(
        wrappedLabel(QStringLiteral("Inactive recipes stay for history but drop out of the \"make this\" picker"), form,
                     "secondary", QStringLiteral("activeHelp")));
    column->addWidget(divider(form, QStringLiteral("divider")));

    ItemLinesEditor::Actions lineActions = goodsLineActions(m_context.database(), m->actions.pages, false);
    lineActions.chooseVariants = nullptr; // a recipe names items; a production run chooses sizes and colours
    if (m->actions.pickItem)
        lineActions.pickItem = m->actions.pickItem;
    const goodsform::OutputsAndInputs editors = goodsform::addOutputsAndInputs(
        column, form, lineActions,
        {{QStringLiteral("Outputs"), QStringLiteral("Add output"), QStringLiteral("No output item selected yet"),
          QStringLiteral("What one run of this recipe makes. Almost always just one item — add a second only when "
                         "this process unavoidably yields two or more different finished items from the same run "
                         "(e.g. milling raw timber into both first-grade and second-grade planks).")},
         {QStringLiteral("outputsHeading"), QStringLiteral("addOutputButton"), QStringLiteral("noOutputsText"),
          QStringLiteral("outputRow"), QStringLiteral("outputsHelp")}},
        {{QStringLiteral("Components"), QStringLiteral("Add component"), QStringLiteral("No components added yet")},
         {QStringLiteral("componentsHeading"), QStringLiteral("addComponentButton"), QStringLiteral("noComponentsText"),
          QStringLiteral("componentRow")}},
        [this] { refreshEstimates(); });
    // The change callback given above ends in refreshEstimates(), which needs these two pointers
    // as well as the cost fields and card from buildCosts(). The first refresh therefore comes
    // from the constructor or loadRecipe(), after the whole body is built.
    m->outputs = editors.outputs;
    m->components = editors.inputs;
    buildCosts(column);
    m->notes = goodsform::addNotes(column, form);
    addSaveButton(QStringLiteral("Save Recipe"));
    setFirstField(m->name);
}

void BomFormScreen::buildCosts(QVBoxLayout *column)
{
    QWidget *form = this->form();
    column->addWidget(wrappedLabel(QStringLiteral("Typical labour & overhead (per run)"), form, "heading",
                                   QStringLiteral("costsHeading")));
    column->addWidget(wrappedLabel(QStringLiteral("Filled into a new production run made from this recipe as a "
                                                  "starting point — still editable per run there."),
                                   form, "secondary", QStringLiteral("costsHelp")));
    // Adds its fields to the column right here, so the position of this call is also their
    // position on screen.
    m->costs.emplace(column, form, [this] { refreshEstimates(); });
    column->addWidget(divider(form, QStringLiteral("divider")));

    auto *card = new QFrame(form);
    card->setObjectName(QStringLiteral("estimatesCard"));
    card->setProperty("card", true);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 10, 14, 10);
    auto *materialRow = new QHBoxLayout;
    materialRow->addWidget(
        wrappedLabel(QStringLiteral("Material cost"), card, nullptr, QStringLiteral("materialCostCaption")), 1);
    m->materialCost = plainLabel(QStringLiteral("materialCostValue"), card);
    materialRow->addWidget(m->materialCost);
    cardColumn->addLayout(materialRow);
    // Left empty here; refreshEstimates() has its lines written on each change.
    m->unitCosts = new QVBoxLayout;
    m->unitCosts->setSpacing(4);
    cardColumn->addLayout(m->unitCosts);
    column->addWidget(card);
}

// Fills the fields, then sets `loaded`, then refreshes the estimate and shows the form, so save()
// cannot write a half-filled recipe.
void BomFormScreen::loadRecipe(int64_t id)
{
    load(recipeWithItems(m_context.database(), id), [this](const std::optional<RecipeWithItems> &read) {
        if (!read) {
            // Deleted meanwhile (in another window), or one of its items is gone: nothing to edit.
            showEmpty(QStringLiteral("That recipe no longer exists"));
            // `loaded` stays false on this path, which keeps save() from writing an empty form
            // over the id.
            return;
        }
        const BomWithLines &bom = read->first;
        m->name->setText(bom.bom.name);
        m->notes->setPlainText(bom.bom.notes.value_or(QString()));
        m->active->setChecked(bom.bom.active);
        goodsform::fillFromRecipe(bom, read->second, {m->outputs, m->components}, *m->costs);
        m->loaded = true;
        refreshEstimates();
        ready();
    });
}

void BomFormScreen::addComponent(const Item &item)
{
    m->components->addItem(item);
}

// The first output starts at quantity 1, so a single-item recipe can be costed without typing;
// further outputs start blank, as their share of the run has to be entered.
void BomFormScreen::addOutput(const Item &item)
{
    m->outputs->addItem(item, m->outputs->isEmpty() ? typedtext::quantityFieldText(1) : QString());
}

// Turns the typed rows into the costing's input: components count at purchase price, outputs carry
// their sale price. A component with "2" typed and a purchase price of 50 goes in as {2, 50}, an
// output with "10" and a sale price of 30 as {10, 30}. Row order is kept. Whether a text could be
// read is not checked, so the estimate can run in the middle of typing; save() does that check
// through unreadNumber().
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

// Nothing is cached: each call parses the current texts again, so the result matches what is on
// screen.
RunCost BomFormScreen::estimate() const
{
    return costOfFormRows(m->components->lines(), m->outputs->lines(), m->costs->labour->text(),
                          m->costs->overhead->text());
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
    m->materialCost->setText(inr(estimatedMaterialCost()));
    // Collected in the order of the output rows, the order in which costOfFormRows() passes them
    // on, because names and unit costs are matched by position.
    QStringList names;
    for (const ItemLine &line : m->outputs->lines())
        names << line.item.name;
    goodsform::showUnitCosts(
        m->unitCosts, m->materialCost->parentWidget(),
        {QStringLiteral("Estimated cost / unit"), QStringLiteral("Estimated cost / unit, by output")}, names,
        estimatedOutputUnitCosts());
}

// Gives the first complaint found, the cost fields first, then outputs, then components; an empty
// string means the numbers can be read.
QString BomFormScreen::unreadNumber() const
{
    if (const QString cost = m->costs->unread(); !cost.isEmpty())
        return cost;
    for (const ItemLinesEditor *lines : {m->outputs, m->components})
        if (const QString problem = lines->problem(); !problem.isEmpty())
            return problem;
    return {};
}

void BomFormScreen::save()
{
    // Blocks a second save while one runs, and any save of a recipe that was not read.
    if (isBusy() || !m->loaded)
        return;
    const QString name = m->name->text().trimmed();
    // The chain stops at the first problem, so the user sees one message at a time: name, outputs,
    // components, then numbers. An empty string lets the save go on.
    const QString refusal = name.isEmpty()             ? QStringLiteral("Enter a recipe name")
                            : m->outputs->isEmpty()    ? QStringLiteral("Add at least one output item")
                            : m->components->isEmpty() ? QStringLiteral("Add at least one component")
                                                       : unreadNumber();
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, 4000);
        return;
    }
    setBusy(true);
    // Only item ids and quantities are stored; the prices serve the estimate alone. The texts
    // passed unreadNumber() above, so their parsed values can be used directly.
    std::vector<BomItemQty> components;
    std::vector<BomItemQty> outputs;
    for (const BomFormRow &r : m->components->lines())
        components.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    for (const BomFormRow &r : m->outputs->lines())
        outputs.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    // Blank notes are stored as none rather than as an empty text; loadRecipe() turns none back
    // into an empty field.
    const QString notes = m->notes->toPlainText().trimmed();
    onResult(
        saveBom(m_context.database(), m->bomId, name, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
                m->active->isChecked(), typedtext::parseAmount(m->costs->labour->text()).value,
                typedtext::parseAmount(m->costs->overhead->text()).value, components, outputs),
        this,
        [this](const std::optional<QString> &refused) {
            // An empty result means saved. A sentence is a refusal by the store: busy is lifted so
            // that the user can correct the input and save again.
            if (!refused) {
                finish();
                return;
            }
            setBusy(false);
            showMessage(this, *refused, 4000);
        },
        // A failure the store raises (a name over 120 characters, a database error): the input stays.
        [this](std::exception_ptr error) { saveFailed(error); });
}

// Does nothing for a recipe that was never stored or when the question is declined. Success leaves
// through finish(), like a save; a failure is reported and the form stays open.
void BomFormScreen::deleteRecipe()
{
    if (!m->bomId || !m->actions.confirmDelete(this))
        return;
    onResult(
        deleteBom(m_context.database(), *m->bomId), this, [this] { finish(); },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error), 4000); });
}
