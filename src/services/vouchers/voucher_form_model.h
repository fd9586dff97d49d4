#pragma once

#include "core/accounting/posting.h"
#include "core/accounting/records.h"
#include "core/gst/gst_engine.h"
#include "core/invoice/numbering.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "core/settings/settings_map.h"
#include "core/vouchers/records.h"
#include "core/vouchers/source_charge.h"
#include "data/database/vouchers/document_queries.h"
#include "data/database/vouchers/invoice_extras_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class AppDatabase;
struct AuditUser;

// The invoice form without its widgets: the state of one sale, purchase or return being entered, how its
// lines are added and edited, its tax and totals, its payment modes, and the checked saves of a new invoice
// and of an edit. The screen shows this state and forwards what the user does; tests drive it directly.

// One line of an order document handed to the form.
struct VoucherPrefillLine
{
    std::optional<QString> description{};
    double discountPct = 0;
    int64_t itemId = 0;
    double qty = 0;
    double rate = 0;
    std::optional<QString> unitCode{};
};

// A new sale or purchase pre-filled from a delivery challan or goods received note.
struct VoucherPrefill
{
    std::optional<int64_t> partyId{};
    int64_t sourceVoucherId = 0;
    std::vector<VoucherPrefillLine> lines{};
    std::optional<QString> notes{}; // the document's notes, kept on the bill
};
Q_DECLARE_METATYPE(VoucherPrefill)

// The prefill that turns a delivery challan or goods received note into a bill: its party, its id as the source,
// its notes and every line with its quantity, rate, discount, description and unit.
VoucherPrefill prefillFromDocument(const DocumentForEdit &document);

// The shortest decimal form with at least one decimal place: 10 gives "10.0", 12.5 gives "12.5".
QString shortestDecimal(double x);
// A whole number without decimals ("10"), any other in its shortest decimal form ("12.5").
QString fmtNum(double x);
// A number with two decimals, as the amount and price fields are filled ("1180.00"): rounded to the paisa by
// the money rule (r2, halves away from zero), so 99.995 reads "100.00" as ₹100.00 does everywhere else.
QString twoDecimals(double x);

// One invoice line while the form is open. The item is a snapshot taken when the line was made.
struct FormLine
{
    Item item{};
    double qty = 1;
    double rate = 0;
    double discountPct = 0;
    std::optional<QString> description{};
    QString unitCode{};
    std::optional<int64_t> itemVariantId{};
    std::optional<QString> color{};
    std::optional<QString> size{};
    // On a return, a line copied from its source invoice: what the source charged for it.
    std::optional<SourceCharge> charge{};

    // A saved line as the form edits it: its unit the item's own when the line names none.
    static FormLine fromSaved(const invoiceform::SavedInvoiceLine &saved);
    // "Red / M", "Red", or empty.
    QString variantLabel() const;
    // The factor from the line's unit to the item's own unit.
    double unitFactor() const;
    // "Shirt · Red / M" (the name alone without a variant).
    QString cardTitle() const;
    // "2 PCS × ₹450.00 − 10.0% · GST 5%".
    QString cardSubtitle() const;
    // "Shirt (Red / M): 2 PCS x ₹450.00 (10.0% off)", as the edit's change list compares lines.
    QString summary() const;
    // A line of an item sold by size and colour that does not say which yet (one made from an order document):
    // it cannot be saved until the variant grid has split it.
    bool awaitsVariant() const { return item.hasVariants && !itemVariantId; }
};

// The line editor's working texts, from opening to OK.
struct LineEditor
{
    QString qtyText;
    QString priceText;
    QString discountText;
    QString description;
    QString unit;
    // The figures behind the texts as last written into the fields (on opening, or by a change of unit): a
    // field still showing that text gives back the figure itself, not its two-decimal reading, so a price of
    // 99.995 shown as "100.00" and left alone stays 99.995.
    double shownQty = 0;
    QString shownQtyText;
    double shownPrice = 0;
    QString shownPriceText;

    static LineEditor open(const FormLine &line);
    // Choosing the other unit reprices from the catalogue price for the side; the quantity text stays.
    void chooseUnit(const QString &unit, const FormLine &line, bool sellSide);
    // Writes the texts into the line: a text left as it was written keeps its figure exactly, unreadable
    // quantity or price keep the old value, the discount reads 0 when unreadable and is held to 0 … 100.
    void applyTo(FormLine &line) const;
    QString qtyLabel() const { return QStringLiteral("Quantity (") + unit + QStringLiteral(")"); }
    QString priceLabel() const { return QStringLiteral("Price per ") + unit + QStringLiteral(" (ex-GST)"); }
};

// The stock badge of the line editor: "Available: -3 PCS", red below zero.
struct StockBadge
{
    QString text;
    bool negative = false;
};
StockBadge stockBadge(double stock, const QString &unit);

// One row of the Split editor: a money account and the typed amount.
struct ComboRow
{
    std::optional<int64_t> accountId{};
    QString amount{};
};

// The search sheet's answer: an entry (its index in the list given), the "none" entry, the add-new entry with
// the trimmed search text, or nothing when the sheet was dismissed.
struct SearchDismissed
{
};
struct SearchChosen
{
    int index = 0;
};
struct SearchNone
{
};
struct SearchAddNew
{
    QString text;
};
using SearchAnswer = std::variant<SearchDismissed, SearchChosen, SearchNone, SearchAddNew>;

// The sheet's filter: the query lower-cased but not trimmed, matched as a part of the label or of the second
// searched text. An empty query keeps everything.
bool searchMatches(const QString &query, const QString &label, const QString &searchText = {});
// `Add "tea" as a new item`, or "Add new item" for a blank query.
QString addNewEntryText(const QString &query, const QString &noun);
// The text shown in place of an empty list.
QString emptyListText(bool noEntries, const QString &query);
// The second line of an item in the item sheet: "A12 · ₹100.00 · GST 18%".
QString itemPickerSubtitle(const Item &item, bool sellSide);

// A refusal of a save: the sentence and how long the message stays.
struct SaveRefusal
{
    QString text;
    int durationMs = 4000;
    bool operator==(const SaveRefusal &) const = default;
};

// The Split rows as payments, or the sentence that stops the save.
struct ComboResolution
{
    std::vector<PaymentLine> lines{};
    std::optional<QString> refusal{};
};

// One row of the totals card.
struct TotalsRow
{
    QString label;
    QString amount;
    bool bold = false;
};

// The line under the party row about the supply: the warning card when the seller's state is not set, else
// the inter- or intra-state line (only with a party and tax charged).
struct SupplyNotice
{
    enum Kind
    {
        none,
        stateNotSet,
        interState,
        intraState,
    };
    Kind kind = none;
    QString text{};
};

// The invoice discount a bill applies: a percentage or an amount.
struct InvoiceDiscount
{
    double value = 0;
    bool isPercent = false;
};

// What a scanned or picked item did to the lines.
enum class LineAddition
{
    added,       // a new line at the end
    merged,      // one more on an existing line
    variantGrid, // an item sold by colour and size: its quantities are entered in the grid
};

class VoucherForm
{
public:
    explicit VoucherForm(QString type = QStringLiteral("sale"), QDateTime now = {});

    // The state, as the screen shows it.
    QString type;
    std::optional<Party> party{};
    QDateTime date;
    std::vector<FormLine> lines{};
    QString docNo{};
    QString paid{};
    QString notes{};
    QString supplierInvoiceNo{};
    std::optional<QDateTime> supplierInvoiceDate{};
    double discountValue = 0;
    bool discountIsPercent = false;
    // A return copied from its source: the source's invoice discount, and whether the return takes it over
    // (from the copy until another discount is applied in the dialog).
    std::optional<SourceDiscount> sourceDiscount{};
    bool followsSourceDiscount = false;
    std::vector<Account> moneyAccounts{};
    std::optional<int64_t> moneyAccountId{};
    QString payMode = QStringLiteral("credit");
    std::vector<ComboRow> comboRows{};
    std::optional<int64_t> sourceVoucherId{};
    std::optional<QString> sourceLabel{};
    std::optional<int64_t> prefillSourceId{};
    std::optional<int64_t> appliedReturnId{};
    std::optional<QString> appliedReturnLabel{};
    double appliedReturnAmount = 0;
    std::optional<QString> seriesId{};
    bool numberSeeded = false;
    // Editing: the voucher as loaded, and the line summaries and party name as loaded.
    std::optional<Voucher> loaded{};
    QStringList loadedLineSummaries{};
    QString loadedPartyLabel = QStringLiteral("Cash");

    bool isEdit() const { return loaded.has_value(); }
    bool isSale() const { return type == QLatin1String("sale"); }
    bool isPurchase() const { return type == QLatin1String("purchase"); }
    bool isReturn() const;
    bool sellSide() const;
    QString title() const;
    // "customer" on the sell side, else "supplier".
    QString partyKind() const;

    // Tax and totals.
    bool chargesTax(const SettingsMap &settings) const;
    SupplyType supplyType(const SettingsMap &settings) const;
    // The lines as the engine takes them: each at its item's GST rate when tax is charged, else 0.
    std::vector<GstLineInput> lineInputs(const SettingsMap &settings) const;
    // The engine's result for the lines and the invoice discount; on a return that takes its source's discount,
    // every line still as copied is credited what the source charged for it.
    GstInvoiceResult compute(const SettingsMap &settings) const;
    // The invoice discount the bill applies: the one set in the dialog, or, while a return takes its source's,
    // the source's percentage or its amount's share by the value of the return's lines.
    InvoiceDiscount invoiceDiscount() const;
    double collectible(double grandTotal) const;
    std::vector<TotalsRow> totalsRows(const GstInvoiceResult &result, bool interState, bool chargesTax) const;
    // "Add invoice discount" / "Edit invoice discount".
    QString discountButtonText() const;
    SupplyNotice supplyNotice(const SettingsMap &settings) const;
    // The "Issued as" card of a sale that charges no tax: kind and line; none when tax is charged.
    std::optional<std::pair<QString, QString>> issuedAsCard(const SettingsMap &settings) const;

    // Lines.
    LineAddition addPickedItem(const Item &item);
    LineAddition addScannedItem(const Item &item);
    void removeLine(int index);
    // The first line that awaits its size and colour, if any.
    std::optional<int> lineAwaitingVariant() const;
    // Puts the grid's lines in the place of the line at `index`, in their order.
    void replaceLine(int index, std::vector<FormLine> replacements);
    double cataloguePrice(const Item &item) const;

    // Money accounts and payment modes.
    void setMoneyAccounts(std::vector<Account> accounts);
    std::optional<int64_t> cashAccountId() const;
    std::vector<Account> bankAccounts() const;
    std::vector<Account> visibleMoneyAccounts() const;
    void choosePayMode(const QString &mode, double grandTotal);
    void addComboRow();
    void removeComboRow(int index);
    double comboTotal() const;
    ComboResolution resolveComboLines(double grandTotal) const;
    // Applies the discount dialog's answer: empty or unreadable 0, a percentage held to 0 … 100. A return keeps
    // taking its source's discount while the answer is that discount unchanged.
    void applyDiscount(const QString &text, bool isPercent);

    // Texts that follow the state.
    QString partyButtonText() const;
    QString numberHelp(NumberingMode mode) const;
    QString saveCaption(double grandTotal) const;
    QString amountLabel() const;
    QString amountHelp() const;
    QString accountLabel() const;
    bool showsAmountField() const;

    // The amount paid (clamped to 0 … grand total; the grand total for a sale without a party) and the payment
    // account of a save.
    std::pair<double, std::optional<int64_t>> payment(const ComboResolution &resolved, double grandTotal) const;

    // Filling the form.
    void applySaved(const invoiceform::SavedInvoice &saved);
    void applyPrefill(const VoucherPrefill &prefill, const std::optional<Party> &party, const std::vector<Item> &items);

    // The rows a save writes.
    std::vector<VoucherLinesChanges> lineRows(const GstInvoiceResult &result, bool chargesTax) const;
    // The change list of an edit against the voucher as loaded.
    nlohmann::ordered_json editChanges(const GstInvoiceResult &result, double amountPaid) const;
};

// A save: the new or edited voucher's id, or the refusal that stopped it (nothing written). Neither, for a form
// without lines.
struct SaveOutcome
{
    std::optional<int64_t> voucherId{};
    std::optional<SaveRefusal> refusal{};
    // The voucher was saved without the bill it was to be saved with: the file could not be copied.
    bool billNotAttached = false;
};

// The same on the database's worker, for the screen (the form and settings are copied).
// A purchase given a supplier's bill is saved with it (BillCopyForSave): the file's copy and the voucher are kept
// together or not at all.
[[nodiscard]] QFuture<SaveOutcome>
saveNewInvoice(AppDatabase &db, const VoucherForm &form, const SettingsMap &settings, std::optional<int64_t> userId,
               const std::optional<invoiceform::BillAttachment> &bill = std::nullopt);
[[nodiscard]] QFuture<std::optional<SaveRefusal>> checkInvoiceEdit(AppDatabase &db, const VoucherForm &form,
                                                                   const SettingsMap &settings, bool canEdit);
[[nodiscard]] QFuture<SaveOutcome>
saveInvoiceEdit(AppDatabase &db, const VoucherForm &form, const SettingsMap &settings, bool canEdit,
                const AuditUser &user, const QString &reason,
                const std::optional<invoiceform::BillAttachment> &bill = std::nullopt);
// The prefill's party and the items its lines name.
struct PrefillData
{
    std::optional<Party> party{};
    std::vector<Item> items{};
};
[[nodiscard]] QFuture<PrefillData> loadPrefillData(AppDatabase &db, const VoucherPrefill &prefill);
