/*
 * Shows one item, new or stored, for editing and saves it. The constructor builds the fields,
 * starts the watches on units, groups, barcodes and settings, and then reads the item; these
 * arrive in no fixed order and meet in the shared Parts struct, from which the refresh methods
 * redraw the pickers. The chosen unit, bundle unit, GST rate and group live in that struct and not
 * in the boxes, because the boxes are refilled whenever a watch reports. Saving runs from submit()
 * through checkFields() and request() to saveItem(), and a stored item ends in finishSave().
 */
#include "features/items/item_form_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/money.h"
#include "core/format/typed_number.h"
#include "core/items/barcode_code39.h"
#include "core/items/item_groups.h"
#include "core/platform/clock.h"
#include "core/settings/settings_map.h"
#include "core/settings/settings_readers.h"
#include "data/database/store/settings_queries.h"
#include "data/database/items/item_barcode_queries.h"
#include "data/database/items/item_group_queries.h"
#include "data/database/items/item_queries.h"
#include "data/database/items/item_variant_queries.h"
#include "data/database/items/unit_queries.h"
#include "features/common/busy_button.h"
#include "features/common/field_error.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/items/item_form_parts.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_variant_section.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNameMax = 120;

// Blank text becomes no value, so an optional column is left unset instead of holding an empty
// string: "  " gives none, " A1 " gives "A1".
std::optional<QString> _textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// Passes the work on to the variant section, so the key's form is decided in one place.
QString ItemFormScreen::_cellKey(const QString &colour, const QString &size)
{
    return ItemVariantSection::cellKey(colour, size);
}

// The database, user and clock are held by reference and must outlive the screen. The constructor
// fills the first six members by designated initialisers, which C++ accepts only in declaration
// order, so keep the two in step.
struct ItemFormScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    const Clock &clock;
    std::optional<int64_t> itemId;
    QString suggestedName;
    Actions actions;
    // The item as last read or saved, and empty for a new one. request() takes the id from here,
    // not from itemId.
    std::optional<Item> item{};
    // Stays false until read() has filled the form; _save() does nothing before that.
    bool loaded = false;
    sql::WatchHandle unitsWatch{};
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle groupMapWatch{};
    sql::WatchHandle barcodesWatch{};
    sql::WatchHandle settingsWatch{};
    QStringList units{};
    std::vector<ItemGroup> groups{};
    // An empty optional means the watch has not reported yet, which differs from a reported map
    // without this item.
    std::optional<ItemIdMap> groupMap{};
    std::optional<ItemIdMap> barcodes{};
    SettingsMap settings{};
    bool groupCopied = false;
    bool barcodeCopied = false;
    // The unit a new item starts with; chooseUnit() falls back to the same code.
    QString unit = QStringLiteral("PCS");
    // None while the bundle switch is off or no bundle unit has been picked.
    std::optional<QString> altUnit{};
    // In percent, so 18 means a factor of 1.18 on the price.
    double gstRate = 18;
    // None stands for "No group".
    std::optional<QString> groupId{};
    // The sale price as the form showed it on opening, so an unchanged field saves the stored price as it was.
    QString shownSalePrice{};
    QLabel *readOnlyNote{};
    QLineEdit *name{};
    FieldError *nameError{};
    QLineEdit *code{};
    QComboBox *group{};
    QLineEdit *barcode{};
    FieldError *barcodeError{};
    QPlainTextEdit *description{};
    QComboBox *unitBox{};
    QComboBox *gstBox{};
    QCheckBox *service{};
    QWidget *variantsRow{};
    QCheckBox *hasVariants{};
    QCheckBox *bundle{};
    QWidget *bundleRow{};
    QComboBox *altUnitBox{};
    QLabel *factorCaption{};
    QLineEdit *factor{};
    QLabel *factorSuffix{};
    FieldError *factorError{};
    QLineEdit *hsn{};
    QLineEdit *salePrice{};
    QLineEdit *purchasePrice{};
    QLineEdit *mrp{};
    QCheckBox *inclusive{};
    QWidget *stockRow{};
    QLineEdit *opening{};
    QLineEdit *minStock{};
    ItemVariantSection *variants{};
};

// The base class is initialised before `m`, so actions.close is read while `actions` is still
// whole; the move into Parts comes afterwards.
ItemFormScreen::ItemFormScreen(CompanyContext &context, std::optional<int64_t> itemId, const QString &suggestedName,
                               Actions actions, QWidget *parent)
    : FormPage(itemId ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"), actions.close, parent, 680),
      m(new Parts{.db = context.database(),
                  .user = context.currentUser(),
                  .clock = context.clock(),
                  .itemId = itemId,
                  .suggestedName = suggestedName,
                  .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("itemFormScreen"));
    // The typed texts, switches, the colour and size lists and the pickers' choices (read from what they chose, not
    // from the boxes, whose lists fill in later).
    edits().setValues([this] {
        // This runs later, when the values are asked for. It reads m->variants, which is created
        // further down, so it must not be called before then.
        return formValues(this, false) + m->variants->colours() + m->variants->sizes() +
               QStringList{m->unit, m->altUnit.value_or(QString()), QString::number(m->gstRate),
                           m->groupId.value_or(QString())};
    });
    // A new item has no stored barcode or group to copy.
    m->groupCopied = m->barcodeCopied = !m->itemId;
    column()->setSpacing(10);
    m->readOnlyNote = wrappedLabel(manageItemsRefusal() + QLatin1Char('.'), form(), "secondary", "readOnlyNote");
    column()->addWidget(m->readOnlyNote);
    buildIdentity();
    buildUnits();
    buildBundle();
    buildPrices();
    m->variants = new ItemVariantSection(m->db, m->actions.pickCopySource, form());
    column()->addWidget(m->variants);
    connect(m->variants, &ItemVariantSection::copyAsked, this, &ItemFormScreen::_copyFromAnotherItem);
    addSaveButton(QStringLiteral("Save Item"), false);
    setFirstField(m->name);

    // The signal covers later changes of user or rights; the direct call below sets the state for
    // the present one. Both need the fields to exist already.
    connect(&m->user, &auth::CurrentUser::changed, this, &ItemFormScreen::applyRights);
    applyRights();
    // No watch has reported yet, so the pickers start with little more than the current choice and
    // grow as the lists arrive.
    refreshUnitPickers();
    refreshGroupPicker();
    refreshGstPicker();

    // A report replaces the list but not the choice: m->unit stays, and unitChoices() offers it
    // even when it is no longer active.
    m->unitsWatch = watchUnits(m->db, this, true, [this](const std::vector<Unit> &units) {
        m->units.clear();
        for (const Unit &unit : units)
            m->units << unit.code;
        refreshUnitPickers();
    });
    // m->groupId is kept when its group is missing from the report; the picker then shows blank
    // until a report contains it.
    m->groupsWatch = watchItemGroups(m->db, this, [this](const std::vector<ItemGroup> &groups) {
        m->groups = groups;
        refreshGroupPicker();
    });
    // The map may arrive before or after the item. Both this callback and fill() call
    // copyMapEntries(), so whichever comes last does the copying.
    m->groupMapWatch = watchItemGroupMap(m->db, this, [this](const ItemIdMap &map) {
        m->groupMap = map;
        copyMapEntries();
    });
    m->barcodesWatch = watchItemBarcodes(m->db, this, [this](const ItemIdMap &map) {
        m->barcodes = map;
        copyMapEntries();
    });
    // The GST slabs come from the settings, so the rate picker is refilled on each report while
    // the chosen rate stays.
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        refreshGstPicker();
    });
    setLoader([this] { read(); });
    // Comes last because read() writes to the fields and, for a new item, finishes at once.
    read();
}

// The watches are cancelled first, so no report reaches a form being taken apart. The children go
// next, while this class's members still exist: left to the base destructor they would go later,
// and a signal from one could run a handler that uses `m`.
ItemFormScreen::~ItemFormScreen()
{
    for (sql::WatchHandle *w :
         {&m->unitsWatch, &m->groupsWatch, &m->groupMapWatch, &m->barcodesWatch, &m->settingsWatch})
        w->cancel();
    deleteChildrenFirst(this);
}

// Name, code, group, barcode (with its generate and label buttons) and description.
void ItemFormScreen::buildIdentity()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->name = makeTextField(form, QStringLiteral("nameField"), kNameMax);
    QVBoxLayout *nameBlock = itemform::block(form, QStringLiteral("Item name *"), m->name);
    m->nameError = new FieldError(m->name, nameBlock);
    column->addLayout(nameBlock);

    m->code = itemform::lineField(form, QStringLiteral("codeField"));
    column->addLayout(
        itemform::block(form, QStringLiteral("Item code"), m->code,
                        QStringLiteral("Your own reference/SKU, e.g. \"RICE-001\" — optional, separate from the "
                                       "barcode below.")));

    m->group = new QComboBox(form);
    m->group->setObjectName(QStringLiteral("groupField"));
    column->addLayout(itemform::block(form, QStringLiteral("Group"), m->group));
    // activated comes from the user's own pick, not from a refill, so redrawing the picker can't
    // change m->groupId.
    connect(m->group, &QComboBox::activated, this, [this](int index) {
        const QString value = m->group->itemData(index).toString();
        if (value != itemform::addEntryValue()) {
            m->groupId = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
            return;
        }
        // The "+ Add group…" entry is not a choice. The refill puts the picker back on the
        // previous group, which stays if the editor never calls back with an id.
        refreshGroupPicker();
        if (allowed())
            showItemGroupEditor(this, m->db, m->user, m->clock, std::nullopt, [this](const QString &id) {
                // The new id can arrive before the groups watch reports it. The picker then shows
                // blank, and the refresh after that report selects it.
                m->groupId = id;
                refreshGroupPicker();
            });
    });

    m->barcode = itemform::lineField(form, QStringLiteral("barcodeField"));
    // The caption and note are laid out by hand here because itemform::block() takes a single
    // widget, and this field shares its row with a button.
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(6);
    barcodeRow->addWidget(m->barcode, 1);
    auto *generate = new QToolButton(form);
    generate->setObjectName(QStringLiteral("generateBarcodeButton"));
    generate->setToolTip(QStringLiteral("Generate a barcode for this item"));
    setGlyphIcon(generate, Glyph::refresh, 20, QPalette::Highlight);
    barcodeRow->addWidget(generate);
    auto *barcodeBlock = new QVBoxLayout;
    barcodeBlock->setSpacing(3);
    barcodeBlock->addWidget(makeFieldCaption(QStringLiteral("Barcode"), form));
    barcodeBlock->addLayout(barcodeRow);
    barcodeBlock->addWidget(makeFieldNote(
        QStringLiteral("Scan an existing product barcode, type one, or leave blank and generate one to print."), form));
    m->barcodeError = new FieldError(m->barcode, barcodeBlock);
    column->addLayout(barcodeBlock);
    connect(generate, &QToolButton::clicked, this, &ItemFormScreen::generateBarcode);
    auto *printLabel = new QPushButton(QStringLiteral("Print barcode label"), form);
    printLabel->setObjectName(QStringLiteral("printLabelButton"));
    printLabel->setProperty("flat", true);
    printLabel->setAutoDefault(false);
    setGlyphIcon(printLabel, Glyph::printer, 18, QPalette::Highlight);
    // A new item has no stored name to print, so it gets no label button; printBarcodeLabel()
    // checks for the item as well.
    printLabel->setVisible(m->itemId.has_value());
    column->addWidget(printLabel, 0, Qt::AlignLeft);
    connect(printLabel, &QPushButton::clicked, this, &ItemFormScreen::printBarcodeLabel);

    m->description = new QPlainTextEdit(form);
    m->description->setObjectName(QStringLiteral("descriptionField"));
    m->description->setPlaceholderText(QStringLiteral("Printed under the item on every bill. Editable per invoice."));
    // Tab moves on to the next field instead of being typed into the text.
    m->description->setTabChangesFocus(true);
    // Two text lines in the current font, plus 18 pixels for the frame and margins around them.
    m->description->setFixedHeight(m->description->fontMetrics().lineSpacing() * 2 + 18);
    column->addLayout(itemform::block(form, QStringLiteral("Description"), m->description));
}

// Unit and GST rate side by side, then the service and size-and-colour switches.
void ItemFormScreen::buildUnits()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    auto *unitRow = new QHBoxLayout;
    unitRow->setSpacing(12);
    m->unitBox = new QComboBox(form);
    m->unitBox->setObjectName(QStringLiteral("unitField"));
    m->gstBox = new QComboBox(form);
    m->gstBox->setObjectName(QStringLiteral("gstField"));
    unitRow->addLayout(itemform::block(form, QStringLiteral("Unit"), m->unitBox), 1);
    unitRow->addLayout(itemform::block(form, QStringLiteral("GST %"), m->gstBox), 1);
    column->addLayout(unitRow);
    // One handler serves both unit boxes; the last argument tells it which choice to change.
    connect(m->unitBox, &QComboBox::activated, this, [this](int index) { chooseUnit(m->unitBox, index, false); });
    connect(m->gstBox, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m->gstBox->itemData(index);
        // An entry without a value falls back to the rate a new item starts with.
        m->gstRate = value.isValid() ? value.toDouble() : 18;
    });

    m->service =
        itemform::switchRow(form, column, QStringLiteral("This is a service"), QStringLiteral("serviceSwitch"),
                            QStringLiteral("No stock tracked — billable only. Turn this on for job-work charges or any "
                                           "other service line."));
    // The doubled ampersand shows as one; a single one would mark a shortcut key. The row is kept
    // in variantsRow so that updateVisibility() can hide the switch together with its note.
    m->hasVariants =
        itemform::switchRow(form, column, QStringLiteral("Sold by size && colour"), QStringLiteral("variantsSwitch"),
                            QStringLiteral("A garment/footwear-style item — pick which sizes and colours it comes in "
                                           "below, and stock is tracked for each one separately. Price, HSN and GST "
                                           "stay the same across every size/colour of this item."),
                            &m->variantsRow);
    connect(m->service, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);
    connect(m->hasVariants, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);
}

// The bundle unit: its switch, then its picker and factor with a note.
void ItemFormScreen::buildBundle()
{
    QVBoxLayout *column = this->column();
    m->bundle = itemform::switchRow(form(), column, QStringLiteral("Also sold/bought in a bundle unit"),
                                    QStringLiteral("bundleSwitch"),
                                    QStringLiteral("e.g. purchase by the BOX, sell by the PCS"));
    // Picker, factor and note sit in one widget, so a single call hides them all.
    m->bundleRow = new QWidget(form());
    auto *bundleColumn = new QVBoxLayout(m->bundleRow);
    bundleColumn->setContentsMargins(0, 0, 0, 0);
    bundleColumn->setSpacing(4);
    auto *bundleFields = new QHBoxLayout;
    bundleFields->setSpacing(12);
    m->altUnitBox = new QComboBox(m->bundleRow);
    m->altUnitBox->setObjectName(QStringLiteral("bundleUnitField"));
    bundleFields->addLayout(itemform::block(m->bundleRow, QStringLiteral("Bundle unit"), m->altUnitBox), 1);
    auto *factorBlock = new QVBoxLayout;
    factorBlock->setSpacing(3);
    // Caption and suffix are created empty because refreshUnitPickers() writes both from the
    // chosen units.
    m->factorCaption = makeFieldCaption(QString(), m->bundleRow);
    // The caption contains a unit code, so plain text keeps a code that looks like markup from
    // being rendered as such.
    m->factorCaption->setTextFormat(Qt::PlainText);
    factorBlock->addWidget(m->factorCaption);
    auto *factorRow = new QHBoxLayout;
    m->factor = itemform::lineField(m->bundleRow, QStringLiteral("bundleFactorField"));
    itemform::setDecimalInput(m->factor);
    m->factorCaption->setBuddy(m->factor);
    m->factorSuffix = plainLabel(QString(), m->bundleRow);
    factorRow->addWidget(m->factor, 1);
    factorRow->addWidget(m->factorSuffix);
    factorBlock->addLayout(factorRow);
    m->factorError = new FieldError(m->factor, factorBlock);
    bundleFields->addLayout(factorBlock, 1);
    bundleColumn->addLayout(bundleFields);
    bundleColumn->addWidget(makeFieldNote(QStringLiteral("Either unit can be picked on a bill for this item: buy in "
                                                         "bundles and sell piece by piece, or the other way round."),
                                          m->bundleRow));
    column->addWidget(m->bundleRow);
    // Switching off forgets the bundle unit but leaves the factor's text in place. request()
    // ignores that text without a bundle unit, and it is there again if the switch goes back on.
    connect(m->bundle, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            m->altUnit.reset();
            m->factorError->clear();
        }
        refreshUnitPickers();
        updateVisibility();
    });
    connect(m->altUnitBox, &QComboBox::activated, this, [this](int index) { chooseUnit(m->altUnitBox, index, true); });
}

// HSN, the prices, MRP and whether the sale price includes GST, then the opening stock and low-stock level.
void ItemFormScreen::buildPrices()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->hsn = itemform::lineField(form, QStringLiteral("hsnField"), QStringLiteral("Shown on GST invoices"));
    column->addLayout(itemform::block(form, QStringLiteral("HSN/SAC code"), m->hsn));
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    m->salePrice = itemform::lineField(form, QStringLiteral("salePriceField"),
                                       QStringLiteral("Optional — leave blank if not sold yet"));
    m->purchasePrice = itemform::lineField(form, QStringLiteral("purchasePriceField"));
    // Prices take no minus sign, while the two stock fields below do.
    itemform::setDecimalInput(m->salePrice);
    itemform::setDecimalInput(m->purchasePrice);
    priceRow->addLayout(itemform::block(form, QStringLiteral("Sale price"), m->salePrice), 1);
    priceRow->addLayout(itemform::block(form, QStringLiteral("Purchase price"), m->purchasePrice), 1);
    column->addLayout(priceRow);
    m->mrp = itemform::lineField(form, QStringLiteral("mrpField"),
                                 QStringLiteral("Optional — printed on the bill when set"));
    column->addLayout(itemform::block(form, QStringLiteral("MRP"), m->mrp));
    m->inclusive = itemform::switchRow(form, column, QStringLiteral("Sale price includes GST"),
                                       QStringLiteral("inclusiveSwitch"), QString());

    // Both stock fields share this widget because updateVisibility() shows or hides them together.
    m->stockRow = new QWidget(form);
    auto *stockFields = new QHBoxLayout(m->stockRow);
    stockFields->setContentsMargins(0, 0, 0, 0);
    stockFields->setSpacing(12);
    m->opening = itemform::lineField(m->stockRow, QStringLiteral("openingStockField"));
    m->minStock = itemform::lineField(m->stockRow, QStringLiteral("minStockField"));
    itemform::setDecimalInput(m->opening, true);
    itemform::setDecimalInput(m->minStock, true);
    stockFields->addLayout(itemform::block(m->stockRow, QStringLiteral("Opening stock"), m->opening), 1);
    stockFields->addLayout(itemform::block(m->stockRow, QStringLiteral("Low stock alert at"), m->minStock), 1);
    column->addWidget(m->stockRow);
}

// A new item needs no database read, so it is complete at once. A stored one is filled first and
// its variant lists are read after that, because that read needs m->item.
void ItemFormScreen::read()
{
    if (!m->itemId) {
        m->name->setText(m->suggestedName);
        m->opening->setText(QStringLiteral("0"));
        m->loaded = true;
        m->variants->showEmpty();
        updateVisibility();
        ready();
        return;
    }
    load(itemById(m->db, *m->itemId), [this](const std::optional<Item> &item) {
        if (!item) {
            // m->loaded stays false here, so a form whose item is gone can't be saved.
            showError(QStringLiteral("That item no longer exists"));
            return;
        }
        fill(*item);
        _loadVariantData();
    });
}

// Asked afresh at each use and not remembered, so a change of rights counts at once, even between
// opening the form and saving it.
bool ItemFormScreen::allowed() const
{
    return m->user.can(auth::Permission::manageItems);
}

void ItemFormScreen::applyRights()
{
    const bool can = allowed();
    m->readOnlyNote->setVisible(!can);
    saveButton()->setVisible(can);
    // Everything but the note reads as it is; nothing can be changed.
    for (QWidget *w : form()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != m->readOnlyNote)
            w->setEnabled(can);
}

// Puts the stored item into the fields and Parts. The choices must be set before the refresh calls
// at the end, since the pickers are drawn from them.
void ItemFormScreen::fill(const Item &item)
{
    m->item = item;
    m->name->setText(item.name);
    m->code->setText(item.code.value_or(QString()));
    m->description->setPlainText(item.description.value_or(QString()));
    m->hsn->setText(item.hsnCode.value_or(QString()));
    m->unit = item.unit;
    m->gstRate = item.gstRate;
    m->inclusive->setChecked(item.salePriceInclusive);
    // The stored price is without GST, and an inclusive item shows it with GST added: 100 at 18%
    // shows as 118. request() does the reverse.
    const double shown = item.salePriceInclusive ? r2(item.salePrice * (1 + item.gstRate / 100)) : item.salePrice;
    m->shownSalePrice = itemform::plainNumber(shown);
    m->salePrice->setText(m->shownSalePrice);
    m->purchasePrice->setText(itemform::plainNumber(item.purchasePrice));
    // A missing MRP shows as blank, not "0", and request() reads blank back as none. The low-stock
    // level and bundle factor are shown the same way.
    m->mrp->setText(item.mrp ? itemform::plainNumber(*item.mrp) : QString());
    m->opening->setText(itemform::plainNumber(item.openingStock));
    m->minStock->setText(item.minStock ? itemform::plainNumber(*item.minStock) : QString());
    m->service->setChecked(item.isService);
    m->hasVariants->setChecked(item.hasVariants);
    // Set before the switch, because turning the switch on redraws the unit pickers from
    // m->altUnit.
    m->altUnit = item.altUnit;
    m->bundle->setChecked(item.altUnit.has_value());
    m->factor->setText(item.altUnitFactor ? itemform::plainNumber(*item.altUnitFactor) : QString());
    m->loaded = true;
    refreshUnitPickers();
    refreshGstPicker();
    copyMapEntries();
    // toggled is not emitted for a switch that already had the right state, so the visibility is
    // set here in any case.
    updateVisibility();
    ready();
}

// An existing item's barcode and group are copied from the maps once, the first time each is known; later
// changes of the maps do not overwrite what the user typed.
void ItemFormScreen::copyMapEntries()
{
    // Nothing can be looked up without an id. fill() calls this again once the item is known.
    if (!m->item)
        return;
    // What the books fill in later is a starting value, not a change of the user's.
    const bool edited = edits().edited();
    if (!m->barcodeCopied && m->barcodes) {
        m->barcodeCopied = true;
        // An item without an entry in the map gets an empty field, and below, no group.
        m->barcode->setText(m->barcodes->value(m->item->id).value_or(QString()));
    }
    if (!m->groupCopied && m->groupMap) {
        m->groupCopied = true;
        m->groupId = m->groupMap->value(m->item->id);
        refreshGroupPicker();
    }
    // Marked clean only if nothing had been changed before the copy. Otherwise the user's own
    // changes would stop counting as edits.
    if (!edited)
        edits().markClean();
}

// The stored colours, sizes and openings, read whatever the item's switch says, so the lists are ready when it is
// turned on. Without them a save would replace the lists with empty ones, so a failed read fails the page.
void ItemFormScreen::_loadVariantData()
{
    load(
        itemVariantLists(m->db, m->item->id),
        [this](const ItemVariantLists &stored) {
            // Colours and sizes are part of the compared values, so showing the stored ones would
            // look like an edit. The state is therefore taken before they are shown and restored
            // after.
            const bool edited = edits().edited();
            m->variants->showStored(stored);
            if (!edited)
                edits().markClean();
        },
        1);
}

// Handles a pick in either unit box, `bundle` saying which. A real code is taken at once, while "+
// Add unit…" opens the editor, which gets the same `choose` to call with the new code.
void ItemFormScreen::chooseUnit(QComboBox *box, int index, bool bundle)
{
    const QString value = box->itemData(index).toString();
    // Captures by value because the unit editor may call it after this method has returned.
    const auto choose = [this, bundle](const QString &code) {
        // An empty code clears the bundle unit, but the main unit can't be empty and becomes PCS.
        if (bundle)
            m->altUnit = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        else
            m->unit = code.isEmpty() ? QStringLiteral("PCS") : code;
        // Both pickers are redrawn whichever was used, since the bundle picker leaves out the main
        // unit and the factor's suffix names it.
        refreshUnitPickers();
    };
    if (value != itemform::addEntryValue()) {
        choose(value);
        return;
    }
    // Takes the box off the "+ Add unit…" entry and back to the unit still in force, also when the
    // user may not add one.
    refreshUnitPickers();
    if (allowed())
        showUnitEditor(this, m->db, m->user, std::nullopt, choose);
}

void ItemFormScreen::refreshUnitPickers()
{
    // The main picker excludes nothing; the bundle picker below leaves out the main unit, as a
    // bundle of itself makes no sense.
    itemform::fillUnitPicker(m->unitBox, itemform::unitChoices(m->units, QString(), m->unit), m->unit);
    const QString bundle = m->altUnit.value_or(QString());
    itemform::fillUnitPicker(m->altUnitBox, itemform::unitChoices(m->units, m->unit, bundle), bundle);
    // With BOX and PCS the row reads "1 BOX =", the factor, then "PCS". Without a bundle unit it
    // begins "1 bundle =".
    m->factorCaption->setText(QStringLiteral("1 ") + m->altUnit.value_or(QStringLiteral("bundle")) +
                              QStringLiteral(" ="));
    m->factorSuffix->setText(m->unit);
}

void ItemFormScreen::refreshGroupPicker()
{
    itemform::fillGroupPicker(m->group, m->groups, m->groupId);
}

// fillGstPicker() adds m->gstRate when the slabs lack it, so an item keeps a rate the settings no
// longer list.
void ItemFormScreen::refreshGstPicker()
{
    itemform::fillGstPicker(m->gstBox, gstRateSlabsFromSettings(m->settings), m->gstRate);
}

// Service wins over sizes and colours: with both switches on, the stock row and the variant
// section are both hidden. Hiding changes no value, so what was typed is back when the switch is
// turned off again.
void ItemFormScreen::updateVisibility()
{
    const bool service = m->service->isChecked();
    const bool variants = m->hasVariants->isChecked();
    m->variantsRow->setVisible(!service);
    m->stockRow->setVisible(!service && !variants);
    m->variants->setVisible(!service && variants);
    m->bundleRow->setVisible(m->bundle->isChecked());
}

void ItemFormScreen::_copyFromAnotherItem()
{
    m->variants->copyFromAnotherItem(m->item ? std::optional<int64_t>(m->item->id) : std::nullopt);
}

// ---- barcode

void ItemFormScreen::generateBarcode()
{
    // A stored item uses its id. A new one has none, so it takes the last six digits of the
    // clock's milliseconds: 1700000123456 gives 123456.
    const qint64 number = m->item ? m->item->id : m->clock.now().toMSecsSinceEpoch() % 1000000;
    // Six digits is a minimum width: id 42 gives "I000042", and id 1234567 keeps all its digits as
    // "I1234567".
    m->barcode->setText(QStringLiteral("I%1").arg(number, 6, 10, QLatin1Char('0')));
    m->barcodeError->clear();
}

// Takes the barcode as typed, even if not yet saved, but the name from the stored item, so a
// changed name reaches the label only after a save.
void ItemFormScreen::printBarcodeLabel()
{
    const QString code = m->barcode->text().trimmed();
    if (!m->item || code.isEmpty() || !isCode39Encodable(code)) {
        showMessage(this, QStringLiteral("Enter a valid barcode first"));
        return;
    }
    // The callback is optional; without one the button does nothing for a valid barcode.
    if (m->actions.openBarcodeLabel)
        m->actions.openBarcodeLabel(m->item->name, code);
}

// ---- save

void ItemFormScreen::submit()
{
    _save();
}

// Checks all the fields before returning, so the user sees the problems together and not one per
// attempt. Focus goes to the first bad field in the order name, barcode, factor.
bool ItemFormScreen::checkFields()
{
    m->nameError->clear();
    m->factorError->clear();
    QWidget *firstBad = nullptr;
    // Keeps the first field it is given and ignores later ones when deciding the focus.
    const auto refuse = [&firstBad](FieldError *error, const QString &text) {
        error->show(text);
        firstBad = firstBad ? firstBad : error->field();
    };
    if (m->name->text().trimmed().isEmpty())
        refuse(m->nameError, QStringLiteral("Name is required"));
    const QString barcode = m->barcode->text().trimmed();
    // An empty barcode is allowed; only a typed one must fit Code 39, which the label is printed
    // in.
    if (!barcode.isEmpty() && !isCode39Encodable(barcode))
        refuse(m->barcodeError, QStringLiteral("Use only letters, digits, space, - or ."));
    const std::optional<double> factor = typedtext::parseQuantity(m->factor->text()).number();
    // The factor counts only while the bundle switch is on. A factor of zero is refused as well as
    // a missing one, since a bundle must hold some of the main unit.
    if (m->bundle->isChecked() && !(factor && *factor > 0))
        refuse(m->factorError, QStringLiteral("Enter how many ") + m->unit + QStringLiteral(" per bundle"));
    if (firstBad)
        firstBad->setFocus();
    return !firstBad;
}

// Turns the fields and Parts into what saveItem() takes, without changing either. It checks
// nothing itself, so checkFields() must have passed first.
ItemSaveRequest ItemFormScreen::request() const
{
    const bool service = m->service->isChecked();
    const bool variants = m->hasVariants->isChecked();
    ItemSaveRequest request;
    // No id asks for a new item; an id names the stored one to change.
    request.id = m->item ? std::optional<int64_t>(m->item->id) : std::nullopt;
    ItemsChanges &row = request.row;
    row.name = m->name->text().trimmed();
    row.code = _textOrNone(m->code->text());
    row.description = _textOrNone(m->description->toPlainText());
    row.unit = m->unit;
    row.hsnCode = _textOrNone(m->hsn->text());
    row.gstRate = m->gstRate;
    const bool inclusive = m->inclusive->isChecked();
    // With the inclusive switch on, the typed price contains GST and is divided down to the price
    // without it: 118 at 18% becomes 100.
    double salePrice = typedtext::parsePrice(m->salePrice->text()).value;
    if (inclusive)
        salePrice /= (1 + m->gstRate / 100);
    // Reopened and saved unchanged, an item keeps its stored price exactly (the field shows it rounded).
    if (m->item && m->item->salePriceInclusive && inclusive && m->gstRate == m->item->gstRate &&
        m->salePrice->text() == m->shownSalePrice)
        salePrice = m->item->salePrice;
    // A stored 33.33 at 18% shows as 39.33, which divides back to about 33.3305. Without the check
    // above, each such save could shift the price.
    row.salePrice = salePrice;
    row.salePriceInclusive = inclusive;
    row.purchasePrice = typedtext::parsePrice(m->purchasePrice->text()).value;
    // Services carry no stock, and sized items have openings per size and colour, sent below. Text
    // left in the hidden field is ignored in both cases.
    row.openingStock = service || variants ? 0.0 : typedtext::parseQuantity(m->opening->text()).value;
    // Only a service drops the level; an item with sizes and colours keeps it although the field
    // is hidden.
    row.minStock = service ? std::nullopt : typedtext::parseQuantity(m->minStock->text()).number();
    row.mrp = m->mrp->text().trimmed().isEmpty() ? std::nullopt : typedtext::parsePrice(m->mrp->text()).number();
    // Needs the switch on, a unit picked, and one that differs from the main unit. The last can
    // fail when the main unit is changed to the bundle's: with BOX as both, no bundle is saved.
    const bool altUnit = m->bundle->isChecked() && m->altUnit && *m->altUnit != m->unit;
    row.altUnit = altUnit ? m->altUnit : std::nullopt;
    // Unit and factor go together, so a factor is not sent without its unit.
    row.altUnitFactor = altUnit ? typedtext::parseQuantity(m->factor->text()).number() : std::nullopt;
    row.isService = service;
    row.hasVariants = variants;
    request.groupId = m->groupId;
    request.barcode = m->barcode->text().trimmed();
    // The lists are sent only once they have been read. Before that the section does not yet hold
    // the stored ones.
    if (variants && m->variants->isLoaded()) {
        request.writeVariants = true;
        request.colours = m->variants->colours();
        request.sizes = m->variants->sizes();
        request.openings = m->variants->openings();
    }
    return request;
}

void ItemFormScreen::_save()
{
    // A second press during a save is ignored, and so is one before the item is read, when the
    // fields would still be blank and could overwrite stored values.
    if (isBusy() || !m->loaded)
        return;
    // Hiding the save button is not relied on alone: the rights are checked again at the moment of
    // saving.
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    // Comes before setBusy(), so a refused form stays open for correction.
    if (!checkFields())
        return;
    // Must come before request(), which reads the lists, so that what the section commits here is
    // part of this save.
    if (m->hasVariants->isChecked() && m->variants->isLoaded())
        m->variants->commitInputs();

    setBusy(true);
    onResult(
        saveItem(m->db, request()), this,
        [this](const ItemSaveResult &result) {
            setBusy(false);
            // A barcode held by another item comes back as a normal result, not as an exception.
            // The form stays open with its values, and the message names the holder.
            if (result.barcodeHolder) {
                m->barcodeError->show(QStringLiteral("Already used by ") + *result.barcodeHolder);
                m->barcode->setFocus();
                return;
            }
            if (result.item)
                finishSave(*result.item);
        },
        [this](std::exception_ptr error) {
            // Gives saveFailed() the name field's error display and its caption, keyed by "name".
            saveFailed(error, {{QStringLiteral("name"), m->nameError}},
                       {{QStringLiteral("name"), QStringLiteral("Name")}});
        });
}

// Keeps the saved item first, so request() would from now on name its id and not ask for a new
// item. Both signals are emitted before finish() is called.
void ItemFormScreen::finishSave(const Item &item)
{
    m->item = item;
    emit saved(item.id);
    emit savedItem(item);
    finish();
}

// True once the item's own fields are filled; the variant lists of a stored item arrive later, so
// ask variantsLoaded() for those.
bool ItemFormScreen::isLoaded() const
{
    return m->loaded;
}
bool ItemFormScreen::variantsLoaded() const
{
    return m->variants->isLoaded();
}
bool ItemFormScreen::isEdited()
{
    return edits().edited();
}
// Returned by reference, as are the sizes and cells below, so a caller that needs the list after
// the screen is gone must copy it.
const QStringList &ItemFormScreen::colours() const
{
    return m->variants->colours();
}
const QStringList &ItemFormScreen::sizes() const
{
    return m->variants->sizes();
}
const QHash<QString, QString> &ItemFormScreen::cells() const
{
    return m->variants->cells();
}
