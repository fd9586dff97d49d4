#include "features/manufacturing/bom_form_screen.h"
#include "features/common/screen_parts.h"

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
#include "features/common/when_done.h"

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

struct BomFormScreen::Parts
{
    std::optional<int64_t> bomId;
    Actions actions;
    bool loaded = false;
    bool saving = false;
    QStackedWidget *pages = nullptr;
    QLabel *loadProblem = nullptr;
    QLineEdit *name = nullptr;
    QCheckBox *active = nullptr;
    ItemLinesEditor *outputs = nullptr;
    ItemLinesEditor *components = nullptr;
    QLineEdit *labour = nullptr;
    QLineEdit *overhead = nullptr;
    QLabel *materialCost = nullptr;
    QVBoxLayout *unitCosts = nullptr;
    QPlainTextEdit *notes = nullptr;
    BusyButton *saveButton = nullptr;
};

BomFormScreen::BomFormScreen(CompanyContext &context, std::optional<int64_t> bomId, Actions actions, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_edits(this, [this] { return formValues(this) + m->outputs->state() + m->components->state(); }),
      m(std::make_unique<Parts>())
{
    m->bomId = bomId;
    m->actions = std::move(actions);
    setObjectName(QStringLiteral("bomFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    if (!m->actions.confirmDelete) {
        m->actions.confirmDelete = [](QWidget *parent) {
            return confirm(parent, QStringLiteral("Delete this recipe?"),
                           QStringLiteral("Past production runs made from it keep their own history — only the "
                                          "recipe itself goes away."),
                           QStringLiteral("Delete"), true);
        };
    }
    buildBody();
    if (m->bomId) {
        load(*m->bomId);
    } else {
        m->loaded = true;
        m->pages->setCurrentIndex(1);
        refreshEstimates();
        m_edits.markClean();
    }
    m->name->setFocus();
}

BomFormScreen::~BomFormScreen()
{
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m->bomId ? QStringLiteral("Edit Recipe") : QStringLiteral("New Recipe"), this);
    if (m->actions.close)
        bar->addBackButton([this] { leave(); });
    if (m->bomId) {
        auto *remove = new QToolButton(bar);
        remove->setObjectName(QStringLiteral("deleteRecipeButton"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Delete recipe"));
        setGlyphIcon(remove, Glyph::remove, 20, QPalette::WindowText);
        bar->addTrailing(remove);
        connect(remove, &QToolButton::clicked, this, [this] { deleteRecipe(); });
    }
    layout->addWidget(bar);

    m->pages = new QStackedWidget(this);
    QWidget *loading = makeLoadingPage(m->pages);
    m->pages->addWidget(loading);
    layout->addWidget(m->pages, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);

    column->addWidget(makeFieldCaption(QStringLiteral("Recipe name *"), form));
    m->name = new QLineEdit(form);
    m->name->setObjectName(QStringLiteral("nameField"));
    column->addWidget(m->name);
    connect(m->name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m->name->cursorPosition();
        m->name->setText(_capitalised(text));
        m->name->setCursorPosition(at);
    });
    column->addWidget(goodsform::wrappedText(QStringLiteral("e.g. \"Standard mix\" — lets you keep alternates side by side"),
                            QStringLiteral("nameHelp"), form));
    m->active = new QCheckBox(QStringLiteral("Active"), form);
    m->active->setObjectName(QStringLiteral("activeSwitch"));
    m->active->setChecked(true);
    column->addWidget(m->active);
    column->addWidget(goodsform::wrappedText(QStringLiteral("Inactive recipes stay for history but drop out of the \"make this\" "
                                           "picker"),
                            QStringLiteral("activeHelp"), form));
    column->addWidget(goodsform::divider(form));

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
        [this] { refreshEstimates(); }, [this] { save(); });
    m->outputs = editors.outputs;
    m->components = editors.inputs;

    auto *costsHead = goodsform::wrappedText(QStringLiteral("Typical labour & overhead (per run)"), QStringLiteral("costsHeading"),
                            form, "heading");
    column->addWidget(costsHead);
    column->addWidget(goodsform::wrappedText(QStringLiteral("Filled into a new production run made from this recipe as a starting "
                                           "point — still editable per run there."),
                            QStringLiteral("costsHelp"), form));
    auto *costs = new QHBoxLayout;
    for (auto [caption, name, field] :
         {std::tuple{QStringLiteral("Labour cost"), QStringLiteral("labourField"), &m->labour},
          std::tuple{QStringLiteral("Overhead cost"), QStringLiteral("overheadField"), &m->overhead}}) {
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
    m->materialCost = plainLabel(QStringLiteral("materialCostValue"), card);
    materialRow->addWidget(m->materialCost);
    cardColumn->addLayout(materialRow);
    m->unitCosts = new QVBoxLayout;
    m->unitCosts->setSpacing(4);
    cardColumn->addLayout(m->unitCosts);
    column->addWidget(card);

    m->notes = goodsform::addNotes(column, form);
    column->addSpacing(8);
    m->saveButton = goodsform::addSaveButton(column, form, QStringLiteral("Save Recipe"), [this] { save(); });
    connect(m->name, &QLineEdit::returnPressed, this, [this] { save(); });
    m->pages->addWidget(goodsform::scrolled(form, m->pages));

    m->loadProblem = goodsform::wrappedText({}, QStringLiteral("loadProblemText"), m->pages);
    m->loadProblem->setAlignment(Qt::AlignCenter);
    m->pages->addWidget(m->loadProblem);
    m->pages->setCurrentIndex(0);
}

void BomFormScreen::load(int64_t id)
{
    whenDone(recipeWithItems(m_context.database(), id), this, [this](QFuture<std::optional<RecipeWithItems>> done) {
        std::optional<RecipeWithItems> read;
        try {
            read = done.result();
        } catch (...) {
            m->loadProblem->setText(errorText(FailedAction::load, std::current_exception()));
            m->pages->setCurrentIndex(2);
            return;
        }
        if (!read) {
            // Deleted meanwhile (in another window), or one of its items is gone: nothing to edit.
            m->loadProblem->setText(QStringLiteral("That recipe no longer exists"));
            m->pages->setCurrentIndex(2);
            return;
        }
        const BomWithLines &bom = read->first;
        const std::vector<Item> &items = read->second;
        m->name->setText(bom.bom.name);
        m->notes->setPlainText(bom.bom.notes.value_or(QString()));
        m->labour->setText(typedtext::amountFieldText(bom.bom.defaultLabourCost));
        m->overhead->setText(typedtext::amountFieldText(bom.bom.defaultOverheadCost));
        m->active->setChecked(bom.bom.active);
        size_t at = 0;
        std::vector<ItemLine> components, outputs;
        for (const BomLine &l : bom.lines)
            components.push_back({items[at++], typedtext::quantityFieldText(l.qty, true)});
        for (const BomOutput &o : bom.outputs)
            outputs.push_back({items[at++], typedtext::quantityFieldText(o.qty, true)});
        m->components->setLines(std::move(components));
        m->outputs->setLines(std::move(outputs));
        m->loaded = true;
        refreshEstimates();
        m->pages->setCurrentIndex(1);
        m_edits.markClean();
        m->name->setFocus();
    });
}

void BomFormScreen::leave()
{
    if (m->actions.close)
        m_edits.leave(this, m->actions.close);
}

void BomFormScreen::addComponent(const Item &item)
{
    m->components->addItem(item);
}

void BomFormScreen::addOutput(const Item &item)
{
    m->outputs->addItem(item, m->outputs->isEmpty() ? typedtext::quantityFieldText(1) : QString());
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
    return costOfFormRows(m->components->lines(), m->outputs->lines(), m->labour->text(), m->overhead->text());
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
    // Nothing here is the sender of what called this: the old lines go at once.
    while (QLayoutItem *item = m->unitCosts->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<double> unitCosts = estimatedOutputUnitCosts();
    QWidget *card = m->materialCost->parentWidget();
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
        m->unitCosts->addWidget(row);
    };
    const std::vector<ItemLine> &outputs = m->outputs->lines();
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
    m->unitCosts->addWidget(heading);
    for (size_t i = 0; i < outputs.size(); ++i)
        line(outputs[i].item.name, inr(unitCosts[i]), QStringLiteral("outputUnitCost"), false);
    m->unitCosts->addWidget(goodsform::wrappedText(QStringLiteral("Split by each output's relative sale value."),
                                                   QStringLiteral("splitNote"), card));
}

QString BomFormScreen::unreadNumber() const
{
    for (const auto &[caption, field] :
         {std::pair{QStringLiteral("Labour cost"), m->labour}, std::pair{QStringLiteral("Overhead cost"), m->overhead}})
        if (const typedtext::Reading r = typedtext::parseAmount(field->text()); !r.ok())
            return caption + QStringLiteral(": ") + r.message;
    for (const ItemLinesEditor *lines : {m->outputs, m->components})
        if (const QString problem = lines->problem(); !problem.isEmpty())
            return problem;
    return {};
}

void BomFormScreen::save()
{
    if (m->saving || !m->loaded)
        return;
    const QString name = m->name->text().trimmed();
    const QString refusal = name.isEmpty()             ? QStringLiteral("Enter a recipe name")
                            : m->outputs->isEmpty()    ? QStringLiteral("Add at least one output item")
                            : m->components->isEmpty() ? QStringLiteral("Add at least one component")
                                                       : unreadNumber();
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, 4000);
        return;
    }
    m->saving = true;
    m->saveButton->setBusy(true);
    std::vector<BomItemQty> components;
    std::vector<BomItemQty> outputs;
    for (const BomFormRow &r : m->components->lines())
        components.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    for (const BomFormRow &r : m->outputs->lines())
        outputs.push_back({r.item.id, typedtext::parseQuantity(r.qtyText).value});
    const QString notes = m->notes->toPlainText().trimmed();
    onResult(
        saveBom(m_context.database(), m->bomId, name, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
                m->active->isChecked(), typedtext::parseAmount(m->labour->text()).value,
                typedtext::parseAmount(m->overhead->text()).value, components, outputs),
        this,
        [this](const std::optional<QString> &refused) {
            if (!refused) {
                if (m->actions.close)
                    m->actions.close();
                return;
            }
            m->saving = false;
            m->saveButton->setBusy(false);
            showMessage(this, *refused, 4000);
        },
        [this](std::exception_ptr error) {
            // A failure the store raises (a name over 120 characters, a database error): the input stays.
            m->saving = false;
            m->saveButton->setBusy(false);
            showMessage(this, errorText(FailedAction::save, error), 4000);
        });
}

void BomFormScreen::deleteRecipe()
{
    if (!m->bomId || !m->actions.confirmDelete(this))
        return;
    onResult(
        deleteBom(m_context.database(), *m->bomId), this,
        [this] {
            if (m->actions.close)
                m->actions.close();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::remove, error), 4000); });
}
