#include "features/items/item_form_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/typed_number.h"
#include "core/format/money.h"
#include "core/items/barcode_code39.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "data/database/app_database.h"
#include "data/database/item_barcode_queries.h"
#include "data/database/item_group_queries.h"
#include "data/database/item_queries.h"
#include "data/database/item_variant_queries.h"
#include "data/database/settings_queries.h"
#include "data/database/unit_queries.h"
#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/field_error.h"
#include "features/common/flow_layout.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/items/item_groups_screen.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kNameMax = 120;
constexpr int kColourMax = 60;
constexpr int kSizeMax = 30;
const QString kAddUnit = QStringLiteral("+ Add unit…");
const QString kAddGroup = QStringLiteral("+ Add group…");
// The value of the "+ Add …" entries: no unit code or group id starts with a control character.
const QString kAddSentinel = QString(QChar(2)) + QStringLiteral("add");

QLabel *_caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *_note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", "secondary");
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QLineEdit *_field(QWidget *parent, const QString &name, const QString &placeholder = {})
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    return field;
}

void _decimal(QLineEdit *field, bool negative = false)
{
    static const QRegularExpression positive(QStringLiteral("\\s*\\d*([.]\\d*)?\\s*"));
    static const QRegularExpression signedNumber(QStringLiteral("\\s*-?\\d*([.]\\d*)?\\s*"));
    field->setValidator(new QRegularExpressionValidator(negative ? signedNumber : positive, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

// A caption above a field, and the field's message line under it when asked for.
QVBoxLayout *_block(QWidget *parent, const QString &caption, QWidget *field, const QString &help = {})
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(3);
    auto *label = _caption(caption, parent);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    if (!help.isEmpty())
        layout->addWidget(_note(help, parent));
    return layout;
}

// A switch with its explanation under it.
QWidget *_switch(QWidget *parent, QCheckBox *box, const QString &subtitle)
{
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    column->addWidget(box);
    if (!subtitle.isEmpty())
        column->addWidget(_note(subtitle, host));
    return host;
}

// A number written without grouping: "1500", "2.5", "0".
QString _plain(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

std::optional<QString> _textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Chooses the entry whose data is `value`, or none.
void _select(QComboBox *box, const QVariant &value)
{
    box->setCurrentIndex(value.isValid() ? box->findData(value) : -1);
}

} // namespace

QString ItemFormScreen::_cellKey(const QString &colour, const QString &size)
{
    return colour + QChar(1) + size;
}

QString ItemFormScreen::gstRateLabel(double rate)
{
    if (rate == 0)
        return QStringLiteral("Exempt (0%)");
    return QString::number(std::llround(rate)) + QLatin1Char('%');
}

QStringList ItemFormScreen::unitChoices(const std::vector<Unit> &active, const QString &excluded, const QString &current)
{
    QStringList codes;
    for (const Unit &u : active)
        if (u.code != excluded)
            codes << u.code;
    if (!current.trimmed().isEmpty() && std::none_of(active.begin(), active.end(), [&](const Unit &u) {
            return u.code == current;
        }))
        codes << current;
    return codes;
}

struct ItemFormScreen::Parts
{
    AppDatabase &db;
    auth::CurrentUser &user;
    const Clock &clock;
    std::optional<int64_t> itemId;
    QString suggestedName;
    Actions actions;
    std::optional<Item> item{};
    bool loaded = false;
    bool shownOnce = false;
    sql::WatchHandle unitsWatch{};
    sql::WatchHandle groupsWatch{};
    sql::WatchHandle groupMapWatch{};
    sql::WatchHandle barcodesWatch{};
    sql::WatchHandle settingsWatch{};
    std::vector<Unit> units{};
    std::vector<ItemGroup> groups{};
    std::optional<ItemIdMap> groupMap{};
    std::optional<ItemIdMap> barcodes{};
    SettingsMap settings{};
    bool groupCopied = false;
    bool barcodeCopied = false;
    QString unit = QStringLiteral("PCS");
    std::optional<QString> altUnit{};
    double gstRate = 18;
    std::optional<QString> groupId{};
    // The sale price as the form showed it on opening, so an unchanged field saves the stored price as it was.
    QString shownSalePrice{};
    QStringList colours{};
    QStringList sizes{};
    QHash<QString, QString> cells{};
    bool variantsLoaded = false;
    QStackedWidget *stack{};
    QLabel *loadError{};
    QWidget *formPage{};
    QWidget *form{};
    QLabel *readOnlyNote{};
    QLineEdit *name{};
    FieldError *nameError{};
    QLineEdit *code{};
    QComboBox *group{};
    QLineEdit *barcode{};
    FieldError *barcodeError{};
    QPushButton *printLabel{};
    QPlainTextEdit *description{};
    QComboBox *unitBox{};
    QComboBox *gstBox{};
    QCheckBox *service{};
    QWidget *variantsRow{};
    QCheckBox *variants{};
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
    QWidget *variantSection{};
    QStackedWidget *variantStack{};
    QWidget *colourChips{};
    QWidget *sizeChips{};
    QLineEdit *colourInput{};
    QLineEdit *sizeInput{};
    QLabel *gridCaption{};
    QScrollArea *gridScroll{};
    BusyButton *saveButton{};
    // The typed texts, switches, the colour and size lists and the pickers' choices (read from what they chose, not
    // from the boxes, whose lists fill in later).
    EditGuard edits;
};

ItemFormScreen::ItemFormScreen(CompanyContext &context, std::optional<int64_t> itemId, const QString &suggestedName,
                               Actions actions, QWidget *parent)
    : QWidget(parent),
      m(new Parts{.db = context.database(),
                  .user = context.currentUser(),
                  .clock = context.clock(),
                  .itemId = itemId,
                  .suggestedName = suggestedName,
                  .actions = std::move(actions),
                  .edits{this, [this] {
                             return formValues(this, false) + m->colours + m->sizes +
                                    QStringList{m->unit, m->altUnit.value_or(QString()), QString::number(m->gstRate),
                                                m->groupId.value_or(QString())};
                         }}})
{
    setObjectName(QStringLiteral("itemFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    // A new item has no stored barcode or group to copy, and no colours to load.
    m->groupCopied = m->barcodeCopied = !m->itemId;
    m->variantsLoaded = !m->itemId;
    buildForm();
    // The page given focus by the navigator hands it to the name.
    setFocusProxy(m->name);

    m->unitsWatch = watchUnits(m->db, this, true, [this](const std::vector<Unit> &units) {
        m->units = units;
        refreshUnitPickers();
    });
    m->groupsWatch = watchItemGroups(m->db, this, [this](const std::vector<ItemGroup> &groups) {
        m->groups = groups;
        refreshGroupPicker();
    });
    m->groupMapWatch = watchItemGroupMap(m->db, this, [this](const ItemIdMap &map) {
        m->groupMap = map;
        copyMapEntries();
    });
    m->barcodesWatch = watchItemBarcodes(m->db, this, [this](const ItemIdMap &map) {
        m->barcodes = map;
        copyMapEntries();
    });
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        refreshGstPicker();
    });

    if (m->itemId) {
        m->stack->setCurrentIndex(0);
        onResult(
            itemById(m->db, *m->itemId), this,
            [this](const std::optional<Item> &item) {
                if (!item) {
                    m->loadError->setText(QStringLiteral("That item no longer exists"));
                    m->stack->setCurrentWidget(m->loadError);
                    return;
                }
                fill(*item);
                _loadVariantData();
            },
            [this](std::exception_ptr error) {
                m->loadError->setText(errorText(FailedAction::load, error));
                m->stack->setCurrentWidget(m->loadError);
            });
    } else {
        m->name->setText(suggestedName);
        m->opening->setText(QStringLiteral("0"));
        m->loaded = true;
        m->stack->setCurrentWidget(m->formPage);
        updateVisibility();
        m->edits.markClean();
        m->name->setFocus();
    }
}

void ItemFormScreen::leave()
{
    if (!m->actions.close || m->saveButton->isBusy())
        return;
    m->edits.leave(this, [this] { m->actions.close(); });
}

ItemFormScreen::~ItemFormScreen()
{
    for (sql::WatchHandle *w :
         {&m->unitsWatch, &m->groupsWatch, &m->groupMapWatch, &m->barcodesWatch, &m->settingsWatch})
        w->cancel();
    deleteChildrenFirst(this);
}

void ItemFormScreen::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m->itemId ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"), this);
    if (m->actions.close)
        bar->addBackButton([this] { leave(); });
    layout->addWidget(bar);

    m->stack = new QStackedWidget(this);
    m->stack->addWidget(makeLoadingPage(m->stack));
    m->loadError = new QLabel(m->stack);
    m->loadError->setObjectName(QStringLiteral("loadError"));
    m->loadError->setTextFormat(Qt::PlainText);
    m->loadError->setAlignment(Qt::AlignCenter);
    m->loadError->setWordWrap(true);
    m->loadError->setProperty("role", "error");
    m->stack->addWidget(m->loadError);
    layout->addWidget(m->stack, 1);

    m->form = new QWidget;
    auto *column = new QVBoxLayout(m->form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m->readOnlyNote = _note(manageItemsRefusal() + QLatin1Char('.'), m->form);
    m->readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    column->addWidget(m->readOnlyNote);

    // 1. Name.
    m->name = _field(m->form, QStringLiteral("nameField"));
    m->name->setMaxLength(kNameMax);
    auto *nameBlock = _block(m->form, QStringLiteral("Item name *"), m->name);
    m->nameError = new FieldError(m->name, nameBlock);
    column->addLayout(nameBlock);

    // 2. Code.
    m->code = _field(m->form, QStringLiteral("codeField"));
    column->addLayout(_block(m->form, QStringLiteral("Item code"), m->code,
                             QStringLiteral("Your own reference/SKU, e.g. \"RICE-001\" — optional, separate from the "
                                            "barcode below.")));

    // 3. Group.
    m->group = new QComboBox(m->form);
    m->group->setObjectName(QStringLiteral("groupField"));
    column->addLayout(_block(m->form, QStringLiteral("Group"), m->group));
    connect(m->group, &QComboBox::activated, this, [this](int index) {
        const QString value = m->group->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshGroupPicker();
            if (!allowed())
                return;
            showItemGroupEditor(this, m->db, m->user, m->clock, std::nullopt, [this](const QString &id) {
                m->groupId = id;
                refreshGroupPicker();
            });
            return;
        }
        m->groupId = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    });

    // 4. Barcode, with its generate button; 5. the label button for a saved item.
    m->barcode = _field(m->form, QStringLiteral("barcodeField"));
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(6);
    barcodeRow->addWidget(m->barcode, 1);
    auto *generate = new QToolButton(m->form);
    generate->setObjectName(QStringLiteral("generateBarcodeButton"));
    generate->setToolTip(QStringLiteral("Generate a barcode for this item"));
    setGlyphIcon(generate, Glyph::refresh, 20, QPalette::Highlight);
    barcodeRow->addWidget(generate);
    auto *barcodeBlock = new QVBoxLayout;
    barcodeBlock->setSpacing(3);
    barcodeBlock->addWidget(_caption(QStringLiteral("Barcode"), m->form));
    barcodeBlock->addLayout(barcodeRow);
    barcodeBlock->addWidget(_note(QStringLiteral("Scan an existing product barcode, type one, or leave blank and "
                                                 "generate one to print."),
                                  m->form));
    m->barcodeError = new FieldError(m->barcode, barcodeBlock);
    column->addLayout(barcodeBlock);
    connect(generate, &QToolButton::clicked, this, &ItemFormScreen::generateBarcode);
    m->printLabel = new QPushButton(QStringLiteral("Print barcode label"), m->form);
    m->printLabel->setObjectName(QStringLiteral("printLabelButton"));
    m->printLabel->setProperty("flat", true);
    setGlyphIcon(m->printLabel, Glyph::printer, 18, QPalette::Highlight);
    m->printLabel->setVisible(m->itemId.has_value());
    column->addWidget(m->printLabel, 0, Qt::AlignLeft);
    connect(m->printLabel, &QPushButton::clicked, this, &ItemFormScreen::printBarcodeLabel);

    // 6. Description.
    m->description = new QPlainTextEdit(m->form);
    m->description->setObjectName(QStringLiteral("descriptionField"));
    m->description->setPlaceholderText(QStringLiteral("Printed under the item on every bill. Editable per invoice."));
    m->description->setTabChangesFocus(true);
    m->description->setFixedHeight(m->description->fontMetrics().lineSpacing() * 2 + 18);
    column->addLayout(_block(m->form, QStringLiteral("Description"), m->description));

    // 7. Unit and GST.
    auto *unitRow = new QHBoxLayout;
    unitRow->setSpacing(12);
    m->unitBox = new QComboBox(m->form);
    m->unitBox->setObjectName(QStringLiteral("unitField"));
    m->gstBox = new QComboBox(m->form);
    m->gstBox->setObjectName(QStringLiteral("gstField"));
    unitRow->addLayout(_block(m->form, QStringLiteral("Unit"), m->unitBox), 1);
    unitRow->addLayout(_block(m->form, QStringLiteral("GST %"), m->gstBox), 1);
    column->addLayout(unitRow);
    connect(m->unitBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m->unitBox->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshUnitPickers();
            if (!allowed())
                return;
            showUnitEditor(this, m->db, m->user, std::nullopt, [this](const QString &code) {
                m->unit = code;
                refreshUnitPickers();
            });
            return;
        }
        m->unit = value.isEmpty() ? QStringLiteral("PCS") : value;
        refreshUnitPickers();
    });
    connect(m->gstBox, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m->gstBox->itemData(index);
        m->gstRate = value.isValid() ? value.toDouble() : 18;
    });

    // 8. Service; 9. size and colour.
    m->service = new QCheckBox(QStringLiteral("This is a service"), m->form);
    m->service->setObjectName(QStringLiteral("serviceSwitch"));
    column->addWidget(_switch(m->form, m->service,
                              QStringLiteral("No stock tracked — billable only. Turn this on for job-work charges or "
                                             "any other service line.")));
    m->variants = new QCheckBox(QStringLiteral("Sold by size && colour"), m->form);
    m->variants->setObjectName(QStringLiteral("variantsSwitch"));
    m->variantsRow = _switch(m->form, m->variants,
                             QStringLiteral("A garment/footwear-style item — pick which sizes and colours it comes in "
                                            "below, and stock is tracked for each one separately. Price, HSN and GST "
                                            "stay the same across every size/colour of this item."));
    column->addWidget(m->variantsRow);
    connect(m->service, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);
    connect(m->variants, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);

    // 10. Bundle unit.
    m->bundle = new QCheckBox(QStringLiteral("Also sold/bought in a bundle unit"), m->form);
    m->bundle->setObjectName(QStringLiteral("bundleSwitch"));
    column->addWidget(_switch(m->form, m->bundle, QStringLiteral("e.g. purchase by the BOX, sell by the PCS")));
    m->bundleRow = new QWidget(m->form);
    auto *bundleColumn = new QVBoxLayout(m->bundleRow);
    bundleColumn->setContentsMargins(0, 0, 0, 0);
    bundleColumn->setSpacing(4);
    auto *bundleFields = new QHBoxLayout;
    bundleFields->setSpacing(12);
    m->altUnitBox = new QComboBox(m->bundleRow);
    m->altUnitBox->setObjectName(QStringLiteral("bundleUnitField"));
    bundleFields->addLayout(_block(m->bundleRow, QStringLiteral("Bundle unit"), m->altUnitBox), 1);
    auto *factorBlock = new QVBoxLayout;
    factorBlock->setSpacing(3);
    m->factorCaption = _caption(QString(), m->bundleRow);
    factorBlock->addWidget(m->factorCaption);
    auto *factorRow = new QHBoxLayout;
    m->factor = _field(m->bundleRow, QStringLiteral("bundleFactorField"));
    _decimal(m->factor);
    m->factorCaption->setBuddy(m->factor);
    m->factorSuffix = _caption(QString(), m->bundleRow);
    factorRow->addWidget(m->factor, 1);
    factorRow->addWidget(m->factorSuffix);
    factorBlock->addLayout(factorRow);
    m->factorError = new FieldError(m->factor, factorBlock);
    bundleFields->addLayout(factorBlock, 1);
    bundleColumn->addLayout(bundleFields);
    bundleColumn->addWidget(
        _note(QStringLiteral("Either unit can be picked on a bill for this item: buy in bundles and "
                             "sell piece by piece, or the other way round."),
              m->bundleRow));
    column->addWidget(m->bundleRow);
    connect(m->bundle, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            m->altUnit.reset();
            m->factorError->clear();
        }
        refreshUnitPickers();
        updateVisibility();
    });
    connect(m->altUnitBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m->altUnitBox->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshUnitPickers();
            if (!allowed())
                return;
            showUnitEditor(this, m->db, m->user, std::nullopt, [this](const QString &code) {
                m->altUnit = code;
                refreshUnitPickers();
            });
            return;
        }
        m->altUnit = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        refreshUnitPickers();
    });

    // 11. HSN; 12. prices; 13. MRP; 14. GST included.
    m->hsn = _field(m->form, QStringLiteral("hsnField"), QStringLiteral("Shown on GST invoices"));
    column->addLayout(_block(m->form, QStringLiteral("HSN/SAC code"), m->hsn));
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    m->salePrice =
        _field(m->form, QStringLiteral("salePriceField"), QStringLiteral("Optional — leave blank if not sold yet"));
    m->purchasePrice = _field(m->form, QStringLiteral("purchasePriceField"));
    _decimal(m->salePrice);
    _decimal(m->purchasePrice);
    priceRow->addLayout(_block(m->form, QStringLiteral("Sale price"), m->salePrice), 1);
    priceRow->addLayout(_block(m->form, QStringLiteral("Purchase price"), m->purchasePrice), 1);
    column->addLayout(priceRow);
    m->mrp = _field(m->form, QStringLiteral("mrpField"), QStringLiteral("Optional — printed on the bill when set"));
    column->addLayout(_block(m->form, QStringLiteral("MRP"), m->mrp));
    m->inclusive = new QCheckBox(QStringLiteral("Sale price includes GST"), m->form);
    m->inclusive->setObjectName(QStringLiteral("inclusiveSwitch"));
    column->addWidget(_switch(m->form, m->inclusive, QString()));

    // 15. Opening stock and the low-stock level.
    m->stockRow = new QWidget(m->form);
    auto *stockFields = new QHBoxLayout(m->stockRow);
    stockFields->setContentsMargins(0, 0, 0, 0);
    stockFields->setSpacing(12);
    m->opening = _field(m->stockRow, QStringLiteral("openingStockField"));
    m->minStock = _field(m->stockRow, QStringLiteral("minStockField"));
    _decimal(m->opening, true);
    _decimal(m->minStock, true);
    stockFields->addLayout(_block(m->stockRow, QStringLiteral("Opening stock"), m->opening), 1);
    stockFields->addLayout(_block(m->stockRow, QStringLiteral("Low stock alert at"), m->minStock), 1);
    column->addWidget(m->stockRow);

    // 16. Sizes and colours.
    m->variantSection = new QFrame(m->form);
    m->variantSection->setObjectName(QStringLiteral("variantSection"));
    m->variantSection->setProperty("card", true);
    auto *section = new QVBoxLayout(m->variantSection);
    section->setContentsMargins(14, 10, 14, 12);
    m->variantStack = new QStackedWidget(m->variantSection);
    m->variantStack->addWidget(makeLoadingPage(m->variantStack, 160));
    auto *sectionBody = new QWidget(m->variantStack);
    auto *bodyColumn = new QVBoxLayout(sectionBody);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = _caption(QStringLiteral("Sizes & colours"), sectionBody);
    title->setProperty("role", "section");
    header->addWidget(title, 1);
    auto *copy = new QPushButton(QStringLiteral("Copy from another item"), sectionBody);
    copy->setObjectName(QStringLiteral("copyListsButton"));
    copy->setProperty("flat", true);
    setGlyphIcon(copy, Glyph::copy, 18, QPalette::Highlight);
    header->addWidget(copy);
    bodyColumn->addLayout(header);
    connect(copy, &QPushButton::clicked, this, &ItemFormScreen::_copyFromAnotherItem);
    bodyColumn->addWidget(_chipEditor(QStringLiteral("Colours"), true));
    bodyColumn->addWidget(_chipEditor(QStringLiteral("Sizes"), false));
    m->gridCaption = _caption(QStringLiteral("Opening stock"), sectionBody);
    bodyColumn->addWidget(m->gridCaption);
    m->gridScroll = new QScrollArea(sectionBody);
    m->gridScroll->setObjectName(QStringLiteral("openingGrid"));
    m->gridScroll->setFrameShape(QFrame::NoFrame);
    m->gridScroll->setWidgetResizable(true);
    m->gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyColumn->addWidget(m->gridScroll);
    m->variantStack->addWidget(sectionBody);
    section->addWidget(m->variantStack);
    column->addWidget(m->variantSection);

    // 17. Save.
    column->addSpacing(8);
    m->saveButton = new BusyButton(QStringLiteral("Save Item"), QStringLiteral("Saving…"), m->form);
    m->saveButton->setObjectName(QStringLiteral("saveButton"));
    m->saveButton->setProperty("filled", true);
    m->saveButton->setAutoDefault(false);
    column->addWidget(m->saveButton);
    column->addStretch();
    connect(m->saveButton, &QPushButton::clicked, this, &ItemFormScreen::_save);

    // Enter in a one-line field saves; the chip inputs take Enter for themselves.
    for (QLineEdit *field : {m->name, m->code, m->barcode, m->factor, m->hsn, m->salePrice, m->purchasePrice, m->mrp,
                             m->opening, m->minStock})
        connect(field, &QLineEdit::returnPressed, this, &ItemFormScreen::_save);

    m->formPage = [this] {
        auto *page = new QWidget(m->stack);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("formScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *host = new QWidget(scroll);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(24, 16, 24, 24);
        m->form->setParent(host);
        m->form->setMaximumWidth(680);
        row->addStretch();
        row->addWidget(m->form, 1);
        row->addStretch();
        scroll->setWidget(host);
        pageLayout->addWidget(scroll);
        return page;
    }();
    m->stack->addWidget(m->formPage);

    connect(&m->user, &auth::CurrentUser::changed, this, &ItemFormScreen::applyRights);
    applyRights();
    refreshUnitPickers();
    refreshGroupPicker();
    refreshGstPicker();
    _variantStockGrid();
    m->variantStack->setCurrentIndex(m->variantsLoaded ? 1 : 0);
}

void ItemFormScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first field has the focus when the page comes up, whatever the page stack gave it.
    if (!m->shownOnce && m->loaded) {
        m->shownOnce = true;
        m->name->setFocus();
    }
}

bool ItemFormScreen::allowed() const
{
    return m->user.can(auth::Permission::manageItems);
}

void ItemFormScreen::applyRights()
{
    const bool can = allowed();
    m->readOnlyNote->setVisible(!can);
    m->saveButton->setVisible(can);
    // Everything but the note reads as it is; nothing can be changed.
    for (QWidget *w : m->form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != m->readOnlyNote)
            w->setEnabled(can);
}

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
    const double shown = item.salePriceInclusive ? r2(item.salePrice * (1 + item.gstRate / 100)) : item.salePrice;
    m->shownSalePrice = _plain(shown);
    m->salePrice->setText(m->shownSalePrice);
    m->purchasePrice->setText(_plain(item.purchasePrice));
    m->mrp->setText(item.mrp ? _plain(*item.mrp) : QString());
    m->opening->setText(_plain(item.openingStock));
    m->minStock->setText(item.minStock ? _plain(*item.minStock) : QString());
    m->service->setChecked(item.isService);
    m->variants->setChecked(item.hasVariants);
    m->altUnit = item.altUnit;
    m->bundle->setChecked(item.altUnit.has_value());
    m->factor->setText(item.altUnitFactor ? _plain(*item.altUnitFactor) : QString());
    m->loaded = true;
    refreshUnitPickers();
    refreshGstPicker();
    copyMapEntries();
    updateVisibility();
    m->stack->setCurrentWidget(m->formPage);
    m->edits.markClean();
    m->name->setFocus();
}

// An existing item's barcode and group are copied from the maps once, the first time each is known; later
// changes of the maps do not overwrite what the user typed.
void ItemFormScreen::copyMapEntries()
{
    if (!m->item)
        return;
    // What the books fill in later is a starting value, not a change of the user's.
    const bool edited = m->edits.edited();
    if (!m->barcodeCopied && m->barcodes) {
        m->barcodeCopied = true;
        m->barcode->setText(m->barcodes->value(m->item->id).value_or(QString()));
    }
    if (!m->groupCopied && m->groupMap) {
        m->groupCopied = true;
        m->groupId = m->groupMap->value(m->item->id);
        refreshGroupPicker();
    }
    if (!edited)
        m->edits.markClean();
}

void ItemFormScreen::_loadVariantData()
{
    // The lists stay unloaded on a failure: saving would replace them with empty ones, so the section says why.
    onResult(
        itemVariantLists(m->db, m->item->id), this,
        [this](const ItemVariantLists &loaded) {
            QStringList colours, sizes;
            for (const ItemColour &c : loaded.colours)
                colours << c.name;
            for (const ItemSize &s : loaded.sizes)
                sizes << s.name;
            for (const ItemVariant &v : loaded.variants)
                m->cells.insert(_cellKey(v.color.value_or(QString()), v.size.value_or(QString())),
                                _plain(v.openingStock));
            m->variantsLoaded = true;
            const bool edited = m->edits.edited();
            setLists(colours, sizes);
            if (!edited)
                m->edits.markClean();
            m->variantStack->setCurrentIndex(1);
            emit ready();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void ItemFormScreen::refreshUnitPickers()
{
    const auto fillBox = [this](QComboBox *box, const QStringList &codes, const QString &current) {
        const QSignalBlocker block(box);
        box->clear();
        for (const QString &code : codes)
            box->addItem(code, code);
        box->addItem(kAddUnit, kAddSentinel);
        QFont smaller = box->font();
        smaller.setPointSizeF(smaller.pointSizeF() * 0.92);
        box->setItemData(box->count() - 1, smaller, Qt::FontRole);
        _select(box, codes.contains(current) ? QVariant(current) : QVariant());
    };
    fillBox(m->unitBox, unitChoices(m->units, QString(), m->unit), m->unit);
    fillBox(m->altUnitBox, unitChoices(m->units, m->unit, m->altUnit.value_or(QString())),
            m->altUnit.value_or(QString()));
    m->factorCaption->setText(QStringLiteral("1 ") + m->altUnit.value_or(QStringLiteral("bundle")) +
                              QStringLiteral(" ="));
    m->factorSuffix->setText(m->unit);
}

void ItemFormScreen::refreshGroupPicker()
{
    const QSignalBlocker block(m->group);
    m->group->clear();
    m->group->addItem(QStringLiteral("No group"), QString());
    for (const ItemGroup &g : m->groups)
        m->group->addItem(QString(g.name), g.id);
    m->group->addItem(kAddGroup, kAddSentinel);
    QFont smaller = m->group->font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.92);
    m->group->setItemData(m->group->count() - 1, smaller, Qt::FontRole);
    if (!m->groupId)
        m->group->setCurrentIndex(0);
    else
        _select(m->group, std::any_of(m->groups.begin(), m->groups.end(),
                                      [this](const ItemGroup &g) { return g.id == *m->groupId; })
                              ? QVariant(*m->groupId)
                              : QVariant());
}

void ItemFormScreen::refreshGstPicker()
{
    QList<double> rates = gstRateSlabsFromSettings(m->settings);
    if (!rates.contains(m->gstRate)) {
        rates << m->gstRate;
        std::sort(rates.begin(), rates.end());
    }
    const QSignalBlocker block(m->gstBox);
    m->gstBox->clear();
    for (double rate : rates)
        m->gstBox->addItem(gstRateLabel(rate), rate);
    _select(m->gstBox, m->gstRate);
}

void ItemFormScreen::updateVisibility()
{
    const bool service = m->service->isChecked();
    const bool variants = m->variants->isChecked();
    m->variantsRow->setVisible(!service);
    m->stockRow->setVisible(!service && !variants);
    m->variantSection->setVisible(!service && variants);
    m->bundleRow->setVisible(m->bundle->isChecked());
}

// ---- sizes and colours

QWidget *ItemFormScreen::_chipEditor(const QString &label, bool colours)
{
    auto *host = new QWidget(m->form);
    host->setObjectName(colours ? QStringLiteral("colourEditor") : QStringLiteral("sizeEditor"));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_caption(label, host));
    auto *chips = new QWidget(host);
    auto *flow = new FlowLayout(chips, 6, 6);
    auto *input = new QLineEdit(chips);
    input->setObjectName(colours ? QStringLiteral("colourInput") : QStringLiteral("sizeInput"));
    input->setPlaceholderText(QStringLiteral("Add ") + label + QStringLiteral("…"));
    input->setFixedWidth(130);
    input->setMaxLength(colours ? kColourMax : kSizeMax);
    flow->addWidget(input);
    column->addWidget(chips);
    (colours ? m->colourChips : m->sizeChips) = chips;
    (colours ? m->colourInput : m->sizeInput) = input;
    // Enter and leaving the field both commit what was typed.
    connect(input, &QLineEdit::editingFinished, this, [this, colours] { _commitChipInput(colours); });
    return host;
}

void ItemFormScreen::_commitChipInput(bool colours)
{
    QLineEdit *input = colours ? m->colourInput : m->sizeInput;
    const QString text = input->text().trimmed();
    input->clear();
    QStringList &list = colours ? m->colours : m->sizes;
    if (text.isEmpty() || list.contains(text, Qt::CaseSensitive))
        return;
    list << text;
    rebuildChips(colours);
    _variantStockGrid();
}

void ItemFormScreen::rebuildChips(bool colours)
{
    QWidget *chips = colours ? m->colourChips : m->sizeChips;
    QLineEdit *input = colours ? m->colourInput : m->sizeInput;
    auto *flow = static_cast<FlowLayout *>(chips->layout());
    for (QToolButton *old : chips->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        flow->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    flow->removeWidget(input);
    const QStringList &list = colours ? m->colours : m->sizes;
    for (int i = 0; i < list.size(); ++i) {
        const QString value = list[i];
        auto *chip = new QToolButton(chips);
        chip->setObjectName((colours ? QStringLiteral("colourChip%1") : QStringLiteral("sizeChip%1")).arg(i));
        chip->setText(QString(value).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setToolTip(QStringLiteral("Remove ") + value);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setEnabled(allowed());
        chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 12px; "
                                           "padding: 2px 8px; }"));
        setGlyphIcon(chip, Glyph::close, 14, QPalette::PlaceholderText);
        flow->addWidget(chip);
        connect(chip, &QToolButton::clicked, this, [this, colours, value] {
            (colours ? m->colours : m->sizes).removeAll(value);
            rebuildChips(colours);
            _variantStockGrid();
        });
    }
    flow->addWidget(input);
    chips->updateGeometry();
}

void ItemFormScreen::setLists(const QStringList &colours, const QStringList &sizes)
{
    m->colours = colours;
    m->sizes = sizes;
    rebuildChips(true);
    rebuildChips(false);
    _variantStockGrid();
}

void ItemFormScreen::_variantStockGrid()
{
    const bool any = !m->colours.isEmpty() || !m->sizes.isEmpty();
    m->gridCaption->setVisible(any);
    m->gridScroll->setVisible(any);
    if (QWidget *old = m->gridScroll->takeWidget()) {
        // A cell of the old grid may be running the handler that rebuilds it.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (!any)
        return;
    auto *grid = new QFrame;
    grid->setObjectName(QStringLiteral("openingGridTable"));
    grid->setFrameShape(QFrame::Box);
    grid->setFrameShadow(QFrame::Plain);
    grid->setForegroundRole(QPalette::Mid);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(4);
    const QStringList rows = m->colours.isEmpty() ? QStringList{QString()} : m->colours;
    const QStringList columns = m->sizes.isEmpty() ? QStringList{QString()} : m->sizes;
    for (int c = 0; c < columns.size(); ++c) {
        auto *head = _caption(m->sizes.isEmpty() ? QStringLiteral("Qty") : columns[c], grid);
        QFont bold = head->font();
        bold.setWeight(QFont::DemiBold);
        head->setFont(bold);
        head->setAlignment(Qt::AlignCenter);
        head->setFixedWidth(72);
        layout->addWidget(head, 0, c + 1);
    }
    for (int r = 0; r < rows.size(); ++r) {
        auto *name = _caption(rows[r], grid);
        QFont small = name->font();
        small.setPixelSize(12);
        name->setFont(small);
        layout->addWidget(name, r + 1, 0);
        for (int c = 0; c < columns.size(); ++c) {
            const QString key = _cellKey(rows[r], columns[c]);
            if (!m->cells.contains(key))
                m->cells.insert(key, QStringLiteral("0"));
            auto *cell = new QLineEdit(m->cells.value(key), grid);
            cell->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(c));
            cell->setAccessibleName(QStringLiteral("Opening stock ") + rows[r] + QLatin1Char(' ') + columns[c]);
            cell->setFixedWidth(72);
            cell->setAlignment(Qt::AlignCenter);
            cell->setEnabled(allowed());
            _decimal(cell, true);
            connect(cell, &QLineEdit::textEdited, this, [this, key](const QString &text) { m->cells[key] = text; });
            connect(cell, &QLineEdit::returnPressed, this, &ItemFormScreen::_save);
            layout->addWidget(cell, r + 1, c + 1);
        }
    }
    layout->setColumnStretch(columns.size() + 1, 1);
    m->gridScroll->setWidget(grid);
    m->gridScroll->setFixedHeight(grid->sizeHint().height() + 18);
}

void ItemFormScreen::_copyFromAnotherItem()
{
    const std::optional<int64_t> except = m->item ? std::optional<int64_t>(m->item->id) : std::nullopt;
    onResult(
        variantItems(m->db, except), this,
        [this](const std::vector<Item> &items) {
            if (items.empty()) {
                showMessage(this, QStringLiteral("No other size/colour item to copy from yet"));
                return;
            }
            std::optional<int64_t> chosen;
            if (m->actions.pickCopySource) {
                chosen = m->actions.pickCopySource(items);
            } else {
                QDialog dialog(this);
                dialog.setObjectName(QStringLiteral("copySourceDialog"));
                dialog.setWindowTitle(QStringLiteral("Copy sizes & colours from"));
                auto *column = new QVBoxLayout(&dialog);
                auto *title = _caption(dialog.windowTitle(), &dialog);
                title->setProperty("role", "heading");
                column->addWidget(title);
                auto *list = new QListWidget(&dialog);
                list->setObjectName(QStringLiteral("copySourceList"));
                for (const Item &item : items) {
                    auto *entry = new QListWidgetItem(item.name, list);
                    entry->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item.id));
                }
                list->setCurrentRow(0);
                column->addWidget(list);
                const auto pick = [&](QListWidgetItem *entry) {
                    chosen = entry->data(Qt::UserRole).toLongLong();
                    dialog.accept();
                };
                connect(list, &QListWidget::itemClicked, &dialog, pick);
                connect(list, &QListWidget::itemActivated, &dialog, pick);
                list->setFocus();
                dialog.exec();
            }
            if (!chosen)
                return;
            const int64_t source = *chosen;
            onResult(
                itemVariantLists(m->db, source), this,
                [this](const ItemVariantLists &loaded) {
                    QStringList colours, sizes;
                    for (const ItemColour &c : loaded.colours)
                        colours << c.name;
                    for (const ItemSize &s : loaded.sizes)
                        sizes << s.name;
                    // Cells stay as typed: matching names show their earlier text again.
                    setLists(colours, sizes);
                },
                [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// ---- barcode

void ItemFormScreen::generateBarcode()
{
    const qint64 number = m->item ? m->item->id : m->clock.now().toMSecsSinceEpoch() % 1000000;
    m->barcode->setText(QStringLiteral("I%1").arg(number, 6, 10, QLatin1Char('0')));
    m->barcodeError->clear();
}

void ItemFormScreen::printBarcodeLabel()
{
    const QString code = m->barcode->text().trimmed();
    if (!m->item || code.isEmpty() || !isCode39Encodable(code)) {
        showMessage(this, QStringLiteral("Enter a valid barcode first"));
        return;
    }
    if (m->actions.openBarcodeLabel)
        m->actions.openBarcodeLabel(m->item->name, code);
}

// ---- save

void ItemFormScreen::_save()
{
    if (m->saveButton->isBusy() || !m->loaded)
        return;
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    m->nameError->clear();
    m->factorError->clear();
    QWidget *firstBad = nullptr;
    const QString name = m->name->text().trimmed();
    if (name.isEmpty()) {
        m->nameError->show(QStringLiteral("Name is required"));
        firstBad = m->name;
    }
    const QString barcode = m->barcode->text().trimmed();
    if (!barcode.isEmpty() && !isCode39Encodable(barcode)) {
        m->barcodeError->show(QStringLiteral("Use only letters, digits, space, - or ."));
        firstBad = firstBad ? firstBad : m->barcode;
    }
    const bool bundle = m->bundle->isChecked();
    const std::optional<double> factor = typedtext::parseQuantity(m->factor->text()).number();
    if (bundle && !(factor && *factor > 0)) {
        m->factorError->show(QStringLiteral("Enter how many ") + m->unit + QStringLiteral(" per bundle"));
        firstBad = firstBad ? firstBad : m->factor;
    }
    if (firstBad) {
        firstBad->setFocus();
        return;
    }

    const bool service = m->service->isChecked();
    const bool variants = m->variants->isChecked();
    ItemSaveRequest request;
    request.id = m->item ? std::optional<int64_t>(m->item->id) : std::nullopt;
    ItemsChanges &row = request.row;
    row.name = name;
    row.code = _textOrNone(m->code->text());
    row.description = _textOrNone(m->description->toPlainText());
    row.unit = m->unit;
    row.hsnCode = _textOrNone(m->hsn->text());
    row.gstRate = m->gstRate;
    const bool inclusive = m->inclusive->isChecked();
    double salePrice = typedtext::parsePrice(m->salePrice->text()).value;
    if (inclusive)
        salePrice /= (1 + m->gstRate / 100);
    // Reopened and saved unchanged, an item keeps its stored price exactly (the field shows it rounded).
    if (m->item && m->item->salePriceInclusive && inclusive && m->gstRate == m->item->gstRate &&
        m->salePrice->text() == m->shownSalePrice)
        salePrice = m->item->salePrice;
    row.salePrice = salePrice;
    row.salePriceInclusive = inclusive;
    row.purchasePrice = typedtext::parsePrice(m->purchasePrice->text()).value;
    row.openingStock = service || variants ? 0.0 : typedtext::parseQuantity(m->opening->text()).value;
    row.minStock = service ? std::nullopt : typedtext::parseQuantity(m->minStock->text()).number();
    row.mrp = m->mrp->text().trimmed().isEmpty() ? std::nullopt : typedtext::parsePrice(m->mrp->text()).number();
    const bool altUnit = bundle && m->altUnit && *m->altUnit != m->unit;
    row.altUnit = altUnit ? m->altUnit : std::nullopt;
    row.altUnitFactor = altUnit ? factor : std::nullopt;
    row.isService = service;
    row.hasVariants = variants;
    request.groupId = m->groupId;
    request.barcode = barcode;
    if (variants && m->variantsLoaded) {
        // What was typed without Enter counts too.
        _commitChipInput(true);
        _commitChipInput(false);
        request.writeVariants = true;
        request.colours = m->colours;
        request.sizes = m->sizes;
        const QStringList rows = m->colours.isEmpty() ? QStringList{QString()} : m->colours;
        const QStringList columns = m->sizes.isEmpty() ? QStringList{QString()} : m->sizes;
        for (const QString &colour : rows)
            for (const QString &size : columns) {
                const auto cell = m->cells.constFind(_cellKey(colour, size));
                if (cell == m->cells.constEnd())
                    continue;
                request.openings.push_back({colour.isEmpty() ? std::nullopt : std::optional<QString>(colour),
                                            size.isEmpty() ? std::nullopt : std::optional<QString>(size),
                                            typedtext::parseQuantity(*cell).value});
            }
    }

    m->saveButton->setBusy(true);
    onResult(
        saveItem(m->db, request), this,
        [this](const ItemSaveResult &result) {
            m->saveButton->setBusy(false);
            if (result.barcodeHolder) {
                m->barcodeError->show(QStringLiteral("Already used by ") + *result.barcodeHolder);
                m->barcode->setFocus();
                return;
            }
            if (result.item)
                finishSave(*result.item);
        },
        [this](std::exception_ptr error) {
            m->saveButton->setBusy(false);
            const QList<FieldMessage> fields = fieldMessages(error, {{QStringLiteral("name"), QStringLiteral("Name")}});
            for (const FieldMessage &message : fields)
                if (message.field == QLatin1String("name")) {
                    m->nameError->show(message.text);
                    m->name->setFocus();
                }
            showMessage(this, fields.isEmpty() ? errorText(FailedAction::save, error)
                                               : failurePrefix(FailedAction::save) + fields.first().text);
        });
}

void ItemFormScreen::finishSave(const Item &item)
{
    m->item = item;
    emit saved(item.id);
    emit savedItem(item);
    if (m->actions.close)
        m->actions.close();
}

bool ItemFormScreen::isLoaded() const { return m->loaded; }
bool ItemFormScreen::variantsLoaded() const { return m->variantsLoaded; }
bool ItemFormScreen::isEdited() const { return m->edits.edited(); }
const QStringList &ItemFormScreen::colours() const { return m->colours; }
const QStringList &ItemFormScreen::sizes() const { return m->sizes; }
const QHash<QString, QString> &ItemFormScreen::cells() const { return m->cells; }
