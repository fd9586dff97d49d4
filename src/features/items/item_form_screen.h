#pragma once

#include "core/items/records.h"
#include "features/common/form_page.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QComboBox;
struct ItemSaveRequest;

// "Add Item" / "Edit Item": one item of the item master with its units, GST rate, prices, group, barcode and
// opening stock, or, for an item sold by size and colour, its colours, sizes and the opening stock of each
// combination. The sale price is stored without GST; with "Sale price includes GST" on, the field holds the
// price with GST and is converted on save (and back on opening). Saving writes everything in one transaction,
// emits `saved` with the item's id and closes; a barcode another item holds, a field rule or a failed write
// keeps the form open with what was typed. A user who may not manage items sees the form read-only.
class ItemFormScreen : public FormPage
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
    ItemFormScreen(CompanyContext &context, std::optional<int64_t> itemId, const QString &suggestedName,
                   Actions actions, QWidget *parent = nullptr);
    ~ItemFormScreen() override;

    // The key of one opening-stock cell: the colour, the character 1 and the size (empty for none).
    static QString _cellKey(const QString &colour, const QString &size);

    bool isLoaded() const;
    bool variantsLoaded() const;
    // Whether the user changed anything since the form was filled (leaving then asks "Discard changes?").
    bool isEdited();
    const QStringList &colours() const;
    const QStringList &sizes() const;
    const QHash<QString, QString> &cells() const;

    void submit() override;
    void _save();
    void _copyFromAnotherItem();
    void generateBarcode();
    void printBarcodeLabel();

signals:
    void saved(qint64 id);
    void savedItem(const Item &item);

private:
    void buildIdentity();
    void buildUnits();
    void buildBundle();
    void buildPrices();
    void read();
    void fill(const Item &item);
    void copyMapEntries();
    void _loadVariantData();
    void chooseUnit(QComboBox *box, int index, bool bundle);
    void refreshUnitPickers();
    void refreshGroupPicker();
    void refreshGstPicker();
    void updateVisibility();
    void applyRights();
    bool allowed() const;
    // The field rules; false (with the first refused field focused) when one refuses.
    bool checkFields();
    ItemSaveRequest request() const;
    void finishSave(const Item &item);

    struct Parts;
    std::unique_ptr<Parts> m;
};
