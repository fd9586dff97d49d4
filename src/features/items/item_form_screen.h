#pragma once

#include "core/items/item_groups.h"
#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"
#include "data/tables/items_table.h"
#include "data/tables/units_table.h"
#include "features/common/page_leave.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class BusyButton;
class Clock;
class FieldError;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
namespace auth {
class CurrentUser;
}

// "Add Item" / "Edit Item": one item of the item master with its units, GST rate, prices, group, barcode and
// opening stock, or, for an item sold by size and colour, its colours, sizes and the opening stock of each
// combination. The sale price is stored without GST; with "Sale price includes GST" on, the field holds the
// price with GST and is converted on save (and back on opening). Saving writes everything in one transaction,
// emits `saved` with the item's id and closes; a barcode another item holds, a field rule or a failed write
// keeps the form open with what was typed. A user who may not manage items sees the form read-only.
class ItemFormScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void(const QString &name, const QString &code)> openBarcodeLabel;
        // Seam for the "Copy sizes & colours from" list: the chosen item's id, or none; the dialog when empty.
        std::function<std::optional<int64_t>(const std::vector<Item> &items)> pickCopySource;
    };

    // With an item id the item is read first; without one a new item starts, named `suggestedName`.
    ItemFormScreen(AppDatabase &db, auth::CurrentUser &user, const Clock &clock, std::optional<int64_t> itemId,
                   const QString &suggestedName, Actions actions, QWidget *parent = nullptr);
    ~ItemFormScreen() override;

    // The key of one opening-stock cell: the colour, the character 1 and the size (empty for none).
    static QString _cellKey(const QString &colour, const QString &size);
    // "Exempt (0%)" for 0, else the rate rounded to a whole number (halves away from zero) and "%".
    static QString gstRateLabel(double rate);
    // The codes a unit picker offers: the active units but `excluded`, then `current` when it is not one of
    // them (an inactive or deleted unit an item still names).
    static QStringList unitChoices(const std::vector<Unit> &active, const QString &excluded, const QString &current);

    bool isLoaded() const { return m_loaded; }
    bool variantsLoaded() const { return m_variantsLoaded; }
    // Whether the user changed anything since the form was filled (leaving then asks "Discard changes?").
    bool isEdited() const { return m_edits.edited(); }
    const QStringList &colours() const { return m_colours; }
    const QStringList &sizes() const { return m_sizes; }
    const QHash<QString, QString> &cells() const { return m_cells; }

    void _save();
    void _copyFromAnotherItem();
    void generateBarcode();
    void printBarcodeLabel();

signals:
    void saved(qint64 id);
    void savedItem(const Item &item);
    // After the item (and, for an existing item, its colours, sizes and variants) has been shown.
    void ready();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void fill(const Item &item);
    void copyMapEntries();
    void _loadVariantData();
    void refreshUnitPickers();
    void refreshGroupPicker();
    void refreshGstPicker();
    void updateVisibility();
    void applyRights();
    bool allowed() const;
    QWidget *_chipEditor(const QString &label, bool colours);
    void _commitChipInput(bool colours);
    void rebuildChips(bool colours);
    void _variantStockGrid();
    void setLists(const QStringList &colours, const QStringList &sizes);
    void finishSave(const Item &item);
    // Leaves, asking "Discard changes?" first when something was typed.
    void leave();

    AppDatabase &m_db;
    auth::CurrentUser &m_user;
    const Clock &m_clock;
    std::optional<int64_t> m_itemId;
    QString m_suggestedName;
    Actions m_actions;
    std::optional<Item> m_item;
    bool m_loaded = false;
    bool m_shownOnce = false;

    sql::WatchHandle m_unitsWatch;
    sql::WatchHandle m_groupsWatch;
    sql::WatchHandle m_groupMapWatch;
    sql::WatchHandle m_barcodesWatch;
    sql::WatchHandle m_settingsWatch;
    std::vector<Unit> m_units;
    std::vector<ItemGroup> m_groups;
    std::optional<ItemIdMap> m_groupMap;
    std::optional<ItemIdMap> m_barcodes;
    SettingsMap m_settings;
    bool m_groupCopied = false;
    bool m_barcodeCopied = false;

    QString m_unit = QStringLiteral("PCS");
    std::optional<QString> m_altUnit;
    double m_gstRate = 18;
    std::optional<QString> m_groupId;
    // The sale price as the form showed it on opening, so an unchanged field saves the stored price as it was.
    QString m_shownSalePrice;

    QStringList m_colours;
    QStringList m_sizes;
    QHash<QString, QString> m_cells;
    bool m_variantsLoaded = false;

    QStackedWidget *m_stack = nullptr;
    QLabel *m_loadError = nullptr;
    QWidget *m_formPage = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QLineEdit *m_name = nullptr;
    FieldError *m_nameError = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_group = nullptr;
    QLineEdit *m_barcode = nullptr;
    FieldError *m_barcodeError = nullptr;
    QPushButton *m_printLabel = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QComboBox *m_unitBox = nullptr;
    QComboBox *m_gstBox = nullptr;
    QCheckBox *m_service = nullptr;
    QWidget *m_variantsRow = nullptr;
    QCheckBox *m_variants = nullptr;
    QCheckBox *m_bundle = nullptr;
    QWidget *m_bundleRow = nullptr;
    QComboBox *m_altUnitBox = nullptr;
    QLabel *m_factorCaption = nullptr;
    QLineEdit *m_factor = nullptr;
    QLabel *m_factorSuffix = nullptr;
    FieldError *m_factorError = nullptr;
    QLineEdit *m_hsn = nullptr;
    QLineEdit *m_salePrice = nullptr;
    QLineEdit *m_purchasePrice = nullptr;
    QLineEdit *m_mrp = nullptr;
    QCheckBox *m_inclusive = nullptr;
    QWidget *m_stockRow = nullptr;
    QLineEdit *m_opening = nullptr;
    QLineEdit *m_minStock = nullptr;
    QWidget *m_variantSection = nullptr;
    QStackedWidget *m_variantStack = nullptr;
    QWidget *m_colourChips = nullptr;
    QWidget *m_sizeChips = nullptr;
    QLineEdit *m_colourInput = nullptr;
    QLineEdit *m_sizeInput = nullptr;
    QLabel *m_gridCaption = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    BusyButton *m_saveButton = nullptr;
    // The typed texts, switches, the colour and size lists and the pickers' choices (read from what they chose, not
    // from the boxes, whose lists fill in later).
    EditGuard m_edits{this, [this] {
        return formValues(this, false) + m_colours + m_sizes +
               QStringList{m_unit, m_altUnit.value_or(QString()), QString::number(m_gstRate),
                           m_groupId.value_or(QString())};
    }};
};
