#include "features/items/item_form_screen.h"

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

ItemFormScreen::ItemFormScreen(AppDatabase &db, auth::CurrentUser &user, const Clock &clock,
                               std::optional<int64_t> itemId, const QString &suggestedName, Actions actions,
                               QWidget *parent)
    : QWidget(parent), m_db(db), m_user(user), m_clock(clock), m_itemId(itemId), m_suggestedName(suggestedName),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("itemFormScreen"));
    new EscapeOverride(this, [this] { leave(); });
    // A new item has no stored barcode or group to copy, and no colours to load.
    m_groupCopied = m_barcodeCopied = !m_itemId;
    m_variantsLoaded = !m_itemId;
    buildForm();
    // The page given focus by the navigator hands it to the name.
    setFocusProxy(m_name);

    m_unitsWatch = watchUnits(m_db, this, true, [this](const std::vector<Unit> &units) {
        m_units = units;
        refreshUnitPickers();
    });
    m_groupsWatch = watchItemGroups(m_db, this, [this](const std::vector<ItemGroup> &groups) {
        m_groups = groups;
        refreshGroupPicker();
    });
    m_groupMapWatch = watchItemGroupMap(m_db, this, [this](const ItemIdMap &map) {
        m_groupMap = map;
        copyMapEntries();
    });
    m_barcodesWatch = watchItemBarcodes(m_db, this, [this](const ItemIdMap &map) {
        m_barcodes = map;
        copyMapEntries();
    });
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        refreshGstPicker();
    });

    if (m_itemId) {
        m_stack->setCurrentIndex(0);
        itemById(m_db, *m_itemId)
            .then(this,
                  [this](const std::optional<Item> &item) {
                      if (!item) {
                          m_loadError->setText(QStringLiteral("That item no longer exists"));
                          m_stack->setCurrentWidget(m_loadError);
                          return;
                      }
                      fill(*item);
                      _loadVariantData();
                  })
            .onFailed(this, [this] {
                m_loadError->setText(errorText(FailedAction::load, std::current_exception()));
                m_stack->setCurrentWidget(m_loadError);
            });
    } else {
        m_name->setText(suggestedName);
        m_opening->setText(QStringLiteral("0"));
        m_loaded = true;
        m_stack->setCurrentWidget(m_formPage);
        updateVisibility();
        m_edits.markClean();
        m_name->setFocus();
    }
}

void ItemFormScreen::leave()
{
    if (!m_actions.close || m_saveButton->isBusy())
        return;
    m_edits.leave(this, [this] { m_actions.close(); });
}

ItemFormScreen::~ItemFormScreen()
{
    for (sql::WatchHandle *w : {&m_unitsWatch, &m_groupsWatch, &m_groupMapWatch, &m_barcodesWatch, &m_settingsWatch})
        w->cancel();
}

void ItemFormScreen::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m_itemId ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"), this);
    if (m_actions.close)
        bar->addBackButton([this] { leave(); });
    layout->addWidget(bar);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(makeLoadingPage(m_stack));
    m_loadError = new QLabel(m_stack);
    m_loadError->setObjectName(QStringLiteral("loadError"));
    m_loadError->setTextFormat(Qt::PlainText);
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_loadError->setProperty("role", "error");
    m_stack->addWidget(m_loadError);
    layout->addWidget(m_stack, 1);

    m_form = new QWidget;
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_readOnlyNote = _note(manageItemsRefusal() + QLatin1Char('.'), m_form);
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    column->addWidget(m_readOnlyNote);

    // 1. Name.
    m_name = _field(m_form, QStringLiteral("nameField"));
    m_name->setMaxLength(kNameMax);
    auto *nameBlock = _block(m_form, QStringLiteral("Item name *"), m_name);
    m_nameError = new FieldError(m_name, nameBlock);
    column->addLayout(nameBlock);

    // 2. Code.
    m_code = _field(m_form, QStringLiteral("codeField"));
    column->addLayout(_block(m_form, QStringLiteral("Item code"), m_code,
                             QStringLiteral("Your own reference/SKU, e.g. \"RICE-001\" — optional, separate from the "
                                            "barcode below.")));

    // 3. Group.
    m_group = new QComboBox(m_form);
    m_group->setObjectName(QStringLiteral("groupField"));
    column->addLayout(_block(m_form, QStringLiteral("Group"), m_group));
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        const QString value = m_group->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshGroupPicker();
            if (!allowed())
                return;
            showItemGroupEditor(this, m_db, m_user, m_clock, std::nullopt, [this](const QString &id) {
                m_groupId = id;
                refreshGroupPicker();
            });
            return;
        }
        m_groupId = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    });

    // 4. Barcode, with its generate button; 5. the label button for a saved item.
    m_barcode = _field(m_form, QStringLiteral("barcodeField"));
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(6);
    barcodeRow->addWidget(m_barcode, 1);
    auto *generate = new QToolButton(m_form);
    generate->setObjectName(QStringLiteral("generateBarcodeButton"));
    generate->setToolTip(QStringLiteral("Generate a barcode for this item"));
    setGlyphIcon(generate, Glyph::refresh, 20, QPalette::Highlight);
    barcodeRow->addWidget(generate);
    auto *barcodeBlock = new QVBoxLayout;
    barcodeBlock->setSpacing(3);
    barcodeBlock->addWidget(_caption(QStringLiteral("Barcode"), m_form));
    barcodeBlock->addLayout(barcodeRow);
    barcodeBlock->addWidget(_note(QStringLiteral("Scan an existing product barcode, type one, or leave blank and "
                                                 "generate one to print."),
                                  m_form));
    m_barcodeError = new FieldError(m_barcode, barcodeBlock);
    column->addLayout(barcodeBlock);
    connect(generate, &QToolButton::clicked, this, &ItemFormScreen::generateBarcode);
    m_printLabel = new QPushButton(QStringLiteral("Print barcode label"), m_form);
    m_printLabel->setObjectName(QStringLiteral("printLabelButton"));
    m_printLabel->setProperty("flat", true);
    setGlyphIcon(m_printLabel, Glyph::printer, 18, QPalette::Highlight);
    m_printLabel->setVisible(m_itemId.has_value());
    column->addWidget(m_printLabel, 0, Qt::AlignLeft);
    connect(m_printLabel, &QPushButton::clicked, this, &ItemFormScreen::printBarcodeLabel);

    // 6. Description.
    m_description = new QPlainTextEdit(m_form);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Printed under the item on every bill. Editable per invoice."));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 18);
    column->addLayout(_block(m_form, QStringLiteral("Description"), m_description));

    // 7. Unit and GST.
    auto *unitRow = new QHBoxLayout;
    unitRow->setSpacing(12);
    m_unitBox = new QComboBox(m_form);
    m_unitBox->setObjectName(QStringLiteral("unitField"));
    m_gstBox = new QComboBox(m_form);
    m_gstBox->setObjectName(QStringLiteral("gstField"));
    unitRow->addLayout(_block(m_form, QStringLiteral("Unit"), m_unitBox), 1);
    unitRow->addLayout(_block(m_form, QStringLiteral("GST %"), m_gstBox), 1);
    column->addLayout(unitRow);
    connect(m_unitBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_unitBox->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshUnitPickers();
            if (!allowed())
                return;
            showUnitEditor(this, m_db, m_user, std::nullopt, [this](const QString &code) {
                m_unit = code;
                refreshUnitPickers();
            });
            return;
        }
        m_unit = value.isEmpty() ? QStringLiteral("PCS") : value;
        refreshUnitPickers();
    });
    connect(m_gstBox, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_gstBox->itemData(index);
        m_gstRate = value.isValid() ? value.toDouble() : 18;
    });

    // 8. Service; 9. size and colour.
    m_service = new QCheckBox(QStringLiteral("This is a service"), m_form);
    m_service->setObjectName(QStringLiteral("serviceSwitch"));
    column->addWidget(_switch(m_form, m_service,
                              QStringLiteral("No stock tracked — billable only. Turn this on for job-work charges or "
                                             "any other service line.")));
    m_variants = new QCheckBox(QStringLiteral("Sold by size && colour"), m_form);
    m_variants->setObjectName(QStringLiteral("variantsSwitch"));
    m_variantsRow = _switch(m_form, m_variants,
                            QStringLiteral("A garment/footwear-style item — pick which sizes and colours it comes in "
                                           "below, and stock is tracked for each one separately. Price, HSN and GST "
                                           "stay the same across every size/colour of this item."));
    column->addWidget(m_variantsRow);
    connect(m_service, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);
    connect(m_variants, &QCheckBox::toggled, this, &ItemFormScreen::updateVisibility);

    // 10. Bundle unit.
    m_bundle = new QCheckBox(QStringLiteral("Also sold/bought in a bundle unit"), m_form);
    m_bundle->setObjectName(QStringLiteral("bundleSwitch"));
    column->addWidget(_switch(m_form, m_bundle, QStringLiteral("e.g. purchase by the BOX, sell by the PCS")));
    m_bundleRow = new QWidget(m_form);
    auto *bundleColumn = new QVBoxLayout(m_bundleRow);
    bundleColumn->setContentsMargins(0, 0, 0, 0);
    bundleColumn->setSpacing(4);
    auto *bundleFields = new QHBoxLayout;
    bundleFields->setSpacing(12);
    m_altUnitBox = new QComboBox(m_bundleRow);
    m_altUnitBox->setObjectName(QStringLiteral("bundleUnitField"));
    bundleFields->addLayout(_block(m_bundleRow, QStringLiteral("Bundle unit"), m_altUnitBox), 1);
    auto *factorBlock = new QVBoxLayout;
    factorBlock->setSpacing(3);
    m_factorCaption = _caption(QString(), m_bundleRow);
    factorBlock->addWidget(m_factorCaption);
    auto *factorRow = new QHBoxLayout;
    m_factor = _field(m_bundleRow, QStringLiteral("bundleFactorField"));
    _decimal(m_factor);
    m_factorCaption->setBuddy(m_factor);
    m_factorSuffix = _caption(QString(), m_bundleRow);
    factorRow->addWidget(m_factor, 1);
    factorRow->addWidget(m_factorSuffix);
    factorBlock->addLayout(factorRow);
    m_factorError = new FieldError(m_factor, factorBlock);
    bundleFields->addLayout(factorBlock, 1);
    bundleColumn->addLayout(bundleFields);
    bundleColumn->addWidget(_note(QStringLiteral("Either unit can be picked on a bill for this item: buy in bundles and "
                                                 "sell piece by piece, or the other way round."),
                                  m_bundleRow));
    column->addWidget(m_bundleRow);
    connect(m_bundle, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            m_altUnit.reset();
            m_factorError->clear();
        }
        refreshUnitPickers();
        updateVisibility();
    });
    connect(m_altUnitBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_altUnitBox->itemData(index).toString();
        if (value == kAddSentinel) {
            refreshUnitPickers();
            if (!allowed())
                return;
            showUnitEditor(this, m_db, m_user, std::nullopt, [this](const QString &code) {
                m_altUnit = code;
                refreshUnitPickers();
            });
            return;
        }
        m_altUnit = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        refreshUnitPickers();
    });

    // 11. HSN; 12. prices; 13. MRP; 14. GST included.
    m_hsn = _field(m_form, QStringLiteral("hsnField"), QStringLiteral("Shown on GST invoices"));
    column->addLayout(_block(m_form, QStringLiteral("HSN/SAC code"), m_hsn));
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    m_salePrice = _field(m_form, QStringLiteral("salePriceField"), QStringLiteral("Optional — leave blank if not sold yet"));
    m_purchasePrice = _field(m_form, QStringLiteral("purchasePriceField"));
    _decimal(m_salePrice);
    _decimal(m_purchasePrice);
    priceRow->addLayout(_block(m_form, QStringLiteral("Sale price"), m_salePrice), 1);
    priceRow->addLayout(_block(m_form, QStringLiteral("Purchase price"), m_purchasePrice), 1);
    column->addLayout(priceRow);
    m_mrp = _field(m_form, QStringLiteral("mrpField"), QStringLiteral("Optional — printed on the bill when set"));
    column->addLayout(_block(m_form, QStringLiteral("MRP"), m_mrp));
    m_inclusive = new QCheckBox(QStringLiteral("Sale price includes GST"), m_form);
    m_inclusive->setObjectName(QStringLiteral("inclusiveSwitch"));
    column->addWidget(_switch(m_form, m_inclusive, QString()));

    // 15. Opening stock and the low-stock level.
    m_stockRow = new QWidget(m_form);
    auto *stockFields = new QHBoxLayout(m_stockRow);
    stockFields->setContentsMargins(0, 0, 0, 0);
    stockFields->setSpacing(12);
    m_opening = _field(m_stockRow, QStringLiteral("openingStockField"));
    m_minStock = _field(m_stockRow, QStringLiteral("minStockField"));
    _decimal(m_opening, true);
    _decimal(m_minStock, true);
    stockFields->addLayout(_block(m_stockRow, QStringLiteral("Opening stock"), m_opening), 1);
    stockFields->addLayout(_block(m_stockRow, QStringLiteral("Low stock alert at"), m_minStock), 1);
    column->addWidget(m_stockRow);

    // 16. Sizes and colours.
    m_variantSection = new QFrame(m_form);
    m_variantSection->setObjectName(QStringLiteral("variantSection"));
    m_variantSection->setProperty("card", true);
    auto *section = new QVBoxLayout(m_variantSection);
    section->setContentsMargins(14, 10, 14, 12);
    m_variantStack = new QStackedWidget(m_variantSection);
    m_variantStack->addWidget(makeLoadingPage(m_variantStack, 160));
    auto *sectionBody = new QWidget(m_variantStack);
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
    m_gridCaption = _caption(QStringLiteral("Opening stock"), sectionBody);
    bodyColumn->addWidget(m_gridCaption);
    m_gridScroll = new QScrollArea(sectionBody);
    m_gridScroll->setObjectName(QStringLiteral("openingGrid"));
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyColumn->addWidget(m_gridScroll);
    m_variantStack->addWidget(sectionBody);
    section->addWidget(m_variantStack);
    column->addWidget(m_variantSection);

    // 17. Save.
    column->addSpacing(8);
    m_saveButton = new BusyButton(QStringLiteral("Save Item"), QStringLiteral("Saving…"), m_form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    m_saveButton->setAutoDefault(false);
    column->addWidget(m_saveButton);
    column->addStretch();
    connect(m_saveButton, &QPushButton::clicked, this, &ItemFormScreen::_save);

    // Enter in a one-line field saves; the chip inputs take Enter for themselves.
    for (QLineEdit *field : {m_name, m_code, m_barcode, m_factor, m_hsn, m_salePrice, m_purchasePrice, m_mrp, m_opening,
                             m_minStock})
        connect(field, &QLineEdit::returnPressed, this, &ItemFormScreen::_save);

    m_formPage = [this] {
        auto *page = new QWidget(m_stack);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("formScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *host = new QWidget(scroll);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(24, 16, 24, 24);
        m_form->setParent(host);
        m_form->setMaximumWidth(680);
        row->addStretch();
        row->addWidget(m_form, 1);
        row->addStretch();
        scroll->setWidget(host);
        pageLayout->addWidget(scroll);
        return page;
    }();
    m_stack->addWidget(m_formPage);

    connect(&m_user, &auth::CurrentUser::changed, this, &ItemFormScreen::applyRights);
    applyRights();
    refreshUnitPickers();
    refreshGroupPicker();
    refreshGstPicker();
    _variantStockGrid();
    m_variantStack->setCurrentIndex(m_variantsLoaded ? 1 : 0);
}

void ItemFormScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first field has the focus when the page comes up, whatever the page stack gave it.
    if (!m_shownOnce && m_loaded) {
        m_shownOnce = true;
        m_name->setFocus();
    }
}

bool ItemFormScreen::allowed() const
{
    return m_user.can(auth::Permission::manageItems);
}

void ItemFormScreen::applyRights()
{
    const bool can = allowed();
    m_readOnlyNote->setVisible(!can);
    m_saveButton->setVisible(can);
    // Everything but the note reads as it is; nothing can be changed.
    for (QWidget *w : m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != m_readOnlyNote)
            w->setEnabled(can);
}

void ItemFormScreen::fill(const Item &item)
{
    m_item = item;
    m_name->setText(item.name);
    m_code->setText(item.code.value_or(QString()));
    m_description->setPlainText(item.description.value_or(QString()));
    m_hsn->setText(item.hsnCode.value_or(QString()));
    m_unit = item.unit;
    m_gstRate = item.gstRate;
    m_inclusive->setChecked(item.salePriceInclusive);
    const double shown = item.salePriceInclusive ? r2(item.salePrice * (1 + item.gstRate / 100)) : item.salePrice;
    m_shownSalePrice = _plain(shown);
    m_salePrice->setText(m_shownSalePrice);
    m_purchasePrice->setText(_plain(item.purchasePrice));
    m_mrp->setText(item.mrp ? _plain(*item.mrp) : QString());
    m_opening->setText(_plain(item.openingStock));
    m_minStock->setText(item.minStock ? _plain(*item.minStock) : QString());
    m_service->setChecked(item.isService);
    m_variants->setChecked(item.hasVariants);
    m_altUnit = item.altUnit;
    m_bundle->setChecked(item.altUnit.has_value());
    m_factor->setText(item.altUnitFactor ? _plain(*item.altUnitFactor) : QString());
    m_loaded = true;
    refreshUnitPickers();
    refreshGstPicker();
    copyMapEntries();
    updateVisibility();
    m_stack->setCurrentWidget(m_formPage);
    m_edits.markClean();
    m_name->setFocus();
}

// An existing item's barcode and group are copied from the maps once, the first time each is known; later
// changes of the maps do not overwrite what the user typed.
void ItemFormScreen::copyMapEntries()
{
    if (!m_item)
        return;
    // What the books fill in later is a starting value, not a change of the user's.
    const bool edited = m_edits.edited();
    if (!m_barcodeCopied && m_barcodes) {
        m_barcodeCopied = true;
        m_barcode->setText(m_barcodes->value(m_item->id).value_or(QString()));
    }
    if (!m_groupCopied && m_groupMap) {
        m_groupCopied = true;
        m_groupId = m_groupMap->value(m_item->id);
        refreshGroupPicker();
    }
    if (!edited)
        m_edits.markClean();
}

void ItemFormScreen::_loadVariantData()
{
    struct Loaded
    {
        std::vector<ItemColour> colours;
        std::vector<ItemSize> sizes;
    };
    auto loaded = std::make_shared<Loaded>();
    const int64_t id = m_item->id;
    AppDatabase &db = m_db;
    itemColorsFor(db, id)
        .then(this,
              [&db, loaded, id](const std::vector<ItemColour> &colours) {
                  loaded->colours = colours;
                  return itemSizesFor(db, id);
              })
        .unwrap()
        .then(this,
              [&db, loaded, id](const std::vector<ItemSize> &sizes) {
                  loaded->sizes = sizes;
                  return itemVariantsFor(db, id);
              })
        .unwrap()
        .then(this,
              [this, loaded](const std::vector<ItemVariant> &variants) {
                  QStringList colours, sizes;
                  for (const ItemColour &c : loaded->colours)
                      colours << c.name;
                  for (const ItemSize &s : loaded->sizes)
                      sizes << s.name;
                  for (const ItemVariant &v : variants)
                      m_cells.insert(_cellKey(v.color.value_or(QString()), v.size.value_or(QString())),
                                     _plain(v.openingStock));
                  m_variantsLoaded = true;
                  const bool edited = m_edits.edited();
                  setLists(colours, sizes);
                  if (!edited)
                      m_edits.markClean();
                  m_variantStack->setCurrentIndex(1);
                  emit ready();
              })
        .onFailed(this, [this] {
            // The lists stay unloaded: saving would replace them with empty ones, so the section says why.
            showMessage(this, errorText(FailedAction::load, std::current_exception()));
        });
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
    fillBox(m_unitBox, unitChoices(m_units, QString(), m_unit), m_unit);
    fillBox(m_altUnitBox, unitChoices(m_units, m_unit, m_altUnit.value_or(QString())), m_altUnit.value_or(QString()));
    m_factorCaption->setText(QStringLiteral("1 ") + m_altUnit.value_or(QStringLiteral("bundle")) + QStringLiteral(" ="));
    m_factorSuffix->setText(m_unit);
}

void ItemFormScreen::refreshGroupPicker()
{
    const QSignalBlocker block(m_group);
    m_group->clear();
    m_group->addItem(QStringLiteral("No group"), QString());
    for (const ItemGroup &g : m_groups)
        m_group->addItem(QString(g.name), g.id);
    m_group->addItem(kAddGroup, kAddSentinel);
    QFont smaller = m_group->font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.92);
    m_group->setItemData(m_group->count() - 1, smaller, Qt::FontRole);
    if (!m_groupId)
        m_group->setCurrentIndex(0);
    else
        _select(m_group, std::any_of(m_groups.begin(), m_groups.end(), [this](const ItemGroup &g) {
                    return g.id == *m_groupId;
                }) ? QVariant(*m_groupId) : QVariant());
}

void ItemFormScreen::refreshGstPicker()
{
    QList<double> rates = gstRateSlabsFromSettings(m_settings);
    if (!rates.contains(m_gstRate)) {
        rates << m_gstRate;
        std::sort(rates.begin(), rates.end());
    }
    const QSignalBlocker block(m_gstBox);
    m_gstBox->clear();
    for (double rate : rates)
        m_gstBox->addItem(gstRateLabel(rate), rate);
    _select(m_gstBox, m_gstRate);
}

void ItemFormScreen::updateVisibility()
{
    const bool service = m_service->isChecked();
    const bool variants = m_variants->isChecked();
    m_variantsRow->setVisible(!service);
    m_stockRow->setVisible(!service && !variants);
    m_variantSection->setVisible(!service && variants);
    m_bundleRow->setVisible(m_bundle->isChecked());
}

// ---- sizes and colours

QWidget *ItemFormScreen::_chipEditor(const QString &label, bool colours)
{
    auto *host = new QWidget(m_form);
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
    (colours ? m_colourChips : m_sizeChips) = chips;
    (colours ? m_colourInput : m_sizeInput) = input;
    // Enter and leaving the field both commit what was typed.
    connect(input, &QLineEdit::editingFinished, this, [this, colours] { _commitChipInput(colours); });
    return host;
}

void ItemFormScreen::_commitChipInput(bool colours)
{
    QLineEdit *input = colours ? m_colourInput : m_sizeInput;
    const QString text = input->text().trimmed();
    input->clear();
    QStringList &list = colours ? m_colours : m_sizes;
    if (text.isEmpty() || list.contains(text, Qt::CaseSensitive))
        return;
    list << text;
    rebuildChips(colours);
    _variantStockGrid();
}

void ItemFormScreen::rebuildChips(bool colours)
{
    QWidget *chips = colours ? m_colourChips : m_sizeChips;
    QLineEdit *input = colours ? m_colourInput : m_sizeInput;
    auto *flow = static_cast<FlowLayout *>(chips->layout());
    for (QToolButton *old : chips->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        flow->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    flow->removeWidget(input);
    const QStringList &list = colours ? m_colours : m_sizes;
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
            (colours ? m_colours : m_sizes).removeAll(value);
            rebuildChips(colours);
            _variantStockGrid();
        });
    }
    flow->addWidget(input);
    chips->updateGeometry();
}

void ItemFormScreen::setLists(const QStringList &colours, const QStringList &sizes)
{
    m_colours = colours;
    m_sizes = sizes;
    rebuildChips(true);
    rebuildChips(false);
    _variantStockGrid();
}

void ItemFormScreen::_variantStockGrid()
{
    const bool any = !m_colours.isEmpty() || !m_sizes.isEmpty();
    m_gridCaption->setVisible(any);
    m_gridScroll->setVisible(any);
    if (QWidget *old = m_gridScroll->takeWidget()) {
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
    const QStringList rows = m_colours.isEmpty() ? QStringList{QString()} : m_colours;
    const QStringList columns = m_sizes.isEmpty() ? QStringList{QString()} : m_sizes;
    for (int c = 0; c < columns.size(); ++c) {
        auto *head = _caption(m_sizes.isEmpty() ? QStringLiteral("Qty") : columns[c], grid);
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
            if (!m_cells.contains(key))
                m_cells.insert(key, QStringLiteral("0"));
            auto *cell = new QLineEdit(m_cells.value(key), grid);
            cell->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(c));
            cell->setAccessibleName(QStringLiteral("Opening stock ") + rows[r] + QLatin1Char(' ') + columns[c]);
            cell->setFixedWidth(72);
            cell->setAlignment(Qt::AlignCenter);
            cell->setEnabled(allowed());
            _decimal(cell, true);
            connect(cell, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_cells[key] = text; });
            connect(cell, &QLineEdit::returnPressed, this, &ItemFormScreen::_save);
            layout->addWidget(cell, r + 1, c + 1);
        }
    }
    layout->setColumnStretch(columns.size() + 1, 1);
    m_gridScroll->setWidget(grid);
    m_gridScroll->setFixedHeight(grid->sizeHint().height() + 18);
}

void ItemFormScreen::_copyFromAnotherItem()
{
    const std::optional<int64_t> except = m_item ? std::optional<int64_t>(m_item->id) : std::nullopt;
    variantItems(m_db, except)
        .then(this,
              [this](const std::vector<Item> &items) {
                  if (items.empty()) {
                      showMessage(this, QStringLiteral("No other size/colour item to copy from yet"));
                      return;
                  }
                  std::optional<int64_t> chosen;
                  if (m_actions.pickCopySource) {
                      chosen = m_actions.pickCopySource(items);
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
                  auto colours = std::make_shared<QStringList>();
                  AppDatabase &db = m_db;
                  itemColorsFor(db, source)
                      .then(this,
                            [&db, colours, source](const std::vector<ItemColour> &rows) {
                                for (const ItemColour &c : rows)
                                    *colours << c.name;
                                return itemSizesFor(db, source);
                            })
                      .unwrap()
                      .then(this,
                            [this, colours](const std::vector<ItemSize> &rows) {
                                QStringList sizes;
                                for (const ItemSize &s : rows)
                                    sizes << s.name;
                                // Cells stay as typed: matching names show their earlier text again.
                                setLists(*colours, sizes);
                            })
                      .onFailed(this, [this] {
                          showMessage(this, errorText(FailedAction::load, std::current_exception()));
                      });
              })
        .onFailed(this, [this] { showMessage(this, errorText(FailedAction::load, std::current_exception())); });
}

// ---- barcode

void ItemFormScreen::generateBarcode()
{
    const qint64 number = m_item ? m_item->id : m_clock.now().toMSecsSinceEpoch() % 1000000;
    m_barcode->setText(QStringLiteral("I%1").arg(number, 6, 10, QLatin1Char('0')));
    m_barcodeError->clear();
}

void ItemFormScreen::printBarcodeLabel()
{
    const QString code = m_barcode->text().trimmed();
    if (!m_item || code.isEmpty() || !isCode39Encodable(code)) {
        showMessage(this, QStringLiteral("Enter a valid barcode first"));
        return;
    }
    if (m_actions.openBarcodeLabel)
        m_actions.openBarcodeLabel(m_item->name, code);
}

// ---- save

void ItemFormScreen::_save()
{
    if (m_saveButton->isBusy() || !m_loaded)
        return;
    if (!allowed()) {
        showMessage(this, manageItemsRefusal());
        return;
    }
    m_nameError->clear();
    m_factorError->clear();
    QWidget *firstBad = nullptr;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_nameError->show(QStringLiteral("Name is required"));
        firstBad = m_name;
    }
    const QString barcode = m_barcode->text().trimmed();
    if (!barcode.isEmpty() && !isCode39Encodable(barcode)) {
        m_barcodeError->show(QStringLiteral("Use only letters, digits, space, - or ."));
        firstBad = firstBad ? firstBad : m_barcode;
    }
    const bool bundle = m_bundle->isChecked();
    const std::optional<double> factor = typedtext::parseQuantity(m_factor->text()).number();
    if (bundle && !(factor && *factor > 0)) {
        m_factorError->show(QStringLiteral("Enter how many ") + m_unit + QStringLiteral(" per bundle"));
        firstBad = firstBad ? firstBad : m_factor;
    }
    if (firstBad) {
        firstBad->setFocus();
        return;
    }

    const bool service = m_service->isChecked();
    const bool variants = m_variants->isChecked();
    ItemSaveRequest request;
    request.id = m_item ? std::optional<int64_t>(m_item->id) : std::nullopt;
    ItemsChanges &row = request.row;
    row.name = name;
    row.code = _textOrNone(m_code->text());
    row.description = _textOrNone(m_description->toPlainText());
    row.unit = m_unit;
    row.hsnCode = _textOrNone(m_hsn->text());
    row.gstRate = m_gstRate;
    const bool inclusive = m_inclusive->isChecked();
    double salePrice = typedtext::parsePrice(m_salePrice->text()).value;
    if (inclusive)
        salePrice /= (1 + m_gstRate / 100);
    // Reopened and saved unchanged, an item keeps its stored price exactly (the field shows it rounded).
    if (m_item && m_item->salePriceInclusive && inclusive && m_gstRate == m_item->gstRate &&
        m_salePrice->text() == m_shownSalePrice)
        salePrice = m_item->salePrice;
    row.salePrice = salePrice;
    row.salePriceInclusive = inclusive;
    row.purchasePrice = typedtext::parsePrice(m_purchasePrice->text()).value;
    row.openingStock = service || variants ? 0.0 : typedtext::parseQuantity(m_opening->text()).value;
    row.minStock = service ? std::nullopt : typedtext::parseQuantity(m_minStock->text()).number();
    row.mrp = m_mrp->text().trimmed().isEmpty() ? std::nullopt : typedtext::parsePrice(m_mrp->text()).number();
    const bool altUnit = bundle && m_altUnit && *m_altUnit != m_unit;
    row.altUnit = altUnit ? m_altUnit : std::nullopt;
    row.altUnitFactor = altUnit ? factor : std::nullopt;
    row.isService = service;
    row.hasVariants = variants;
    request.groupId = m_groupId;
    request.barcode = barcode;
    if (variants && m_variantsLoaded) {
        // What was typed without Enter counts too.
        _commitChipInput(true);
        _commitChipInput(false);
        request.writeVariants = true;
        request.colours = m_colours;
        request.sizes = m_sizes;
        const QStringList rows = m_colours.isEmpty() ? QStringList{QString()} : m_colours;
        const QStringList columns = m_sizes.isEmpty() ? QStringList{QString()} : m_sizes;
        for (const QString &colour : rows)
            for (const QString &size : columns) {
                const auto cell = m_cells.constFind(_cellKey(colour, size));
                if (cell == m_cells.constEnd())
                    continue;
                request.openings.push_back({colour.isEmpty() ? std::nullopt : std::optional<QString>(colour),
                                            size.isEmpty() ? std::nullopt : std::optional<QString>(size),
                                            typedtext::parseQuantity(*cell).value});
            }
    }

    m_saveButton->setBusy(true);
    saveItem(m_db, request)
        .then(this,
              [this](const ItemSaveResult &result) {
                  m_saveButton->setBusy(false);
                  if (result.barcodeHolder) {
                      m_barcodeError->show(QStringLiteral("Already used by ") + *result.barcodeHolder);
                      m_barcode->setFocus();
                      return;
                  }
                  if (result.item)
                      finishSave(*result.item);
              })
        .onFailed(this, [this] {
            // Runs inside Qt's catch-all, so the failure is the current exception.
            m_saveButton->setBusy(false);
            const std::exception_ptr error = std::current_exception();
            const QList<FieldMessage> fields = fieldMessages(error, {{QStringLiteral("name"), QStringLiteral("Name")}});
            for (const FieldMessage &message : fields)
                if (message.field == QLatin1String("name")) {
                    m_nameError->show(message.text);
                    m_name->setFocus();
                }
            showMessage(this, fields.isEmpty() ? errorText(FailedAction::save, error)
                                               : failurePrefix(FailedAction::save) + fields.first().text);
        });
}

void ItemFormScreen::finishSave(const Item &item)
{
    m_item = item;
    emit saved(item.id);
    emit savedItem(item);
    if (m_actions.close)
        m_actions.close();
}
