#pragma once

#include "core/gst/gst_engine.h"
#include "core/parties/records.h"
#include "core/vouchers/records.h"
#include "features/common/form_page.h"
#include "features/common/icons.h"
#include "services/documents/document_rows.h"

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class AppDatabase;
class CompanyContext;

// The words in which the quotation, sales order and purchase order forms differ.
struct OrderFormKind
{
    QString type;
    QString newTitle;
    QString editTitle;
    QString partyPlaceholder;
    QString partyType;
    QString noPartyMessage;
    QString secondDateEmpty;
    QString secondDatePrefix;
    bool purchaseRate = false;
    QString actionText;
    Glyph actionGlyph = Glyph::check;
    QString actionName;
    QString saveText;
};

// How the order forms choose a party and an item; the searchable sheets unless a caller gives others.
struct OrderFormPickers
{
    std::function<QFuture<std::optional<Party>>(QWidget *, AppDatabase &, const QString &partyType)> party;
    std::function<QFuture<std::optional<Item>>(QWidget *)> item;
};

// A quotation, sales order or purchase order: new, edited, or (a sales order) made from a quotation. The
// party comes from the party sheet, lines from the item sheet; GST is worked out on every change (only for a
// regular registration) and the document is numbered by its type when first saved, never renumbered. A
// quantity, rate or discount that does not read (or a negative quantity) leaves the line's last good value.
class OrderFormScreen : public FormPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // The title row's action on a saved document that is not cancelled: accept, deliver or receive it.
        std::function<void(const Voucher &)> onward;
        OrderFormPickers pickers{};
    };

    OrderFormScreen(CompanyContext &context, OrderFormKind kind, std::optional<int64_t> documentId,
                    std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent = nullptr);
    ~OrderFormScreen() override;

    bool isEditing() const;
    bool isLoaded() const;
    const std::optional<Party> &party() const;
    const std::vector<OrderFormLine> &lines() const;
    // The latest computation, as a save would store it.
    GstInvoiceResult computation() const;
    bool chargesGst() const;

    // What the pickers and buttons do, public so that tests reach them as the buttons do.
    void setParty(const Party &party);
    void addLine(const Item &item);
    void removeLine(int index);
    void setDate(const QDateTime &date);
    void save();
    void submit() override { save(); }

private:
    void buildBody();
    void loadDocument(int64_t id, bool asSource);
    // Reads the lines' typed texts into their values.
    void readLines();
    void refresh();

    CompanyContext &m_context;

    struct Parts;
    std::unique_ptr<Parts> m;
};
