#pragma once

#include "core/items/records.h"
#include "core/vouchers/records.h"

#include "features/common/form_page.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;

// The words in which the delivery challan and goods received note forms differ.
struct DispatchFormKind
{
    QString type;          // stored and numbered type
    QString childOf;       // the order's type, for its default prefix
    QString titlePrefix;   // "Deliver against "
    QString movedText;     // " · already delivered "
    QString fieldLabel;    // "Delivering now"
    QString allDoneText;
    QString notesHint;
    QString saveText;
    QString noQuantityText;
};

// One order line on the form: what was ordered, what earlier documents of the order already moved (shared
// over the item's lines in order), and the quantity typed to move now.
struct DispatchLine
{
    Item item;
    double ordered = 0.0;
    double moved = 0.0;
    VoucherLine orderLine{}; // its rate, GST rate, discount and description go to the document
    QString qtyText{};

    double pending() const;
};

// Records goods moving against an order, in as many steps as needed: every item line of the order with
// what is still pending prefilled, saved as one new document linked to the order. Nothing is posted or
// taxed; the document is never edited here.
class DispatchFormScreen : public FormPage
{
    Q_OBJECT
public:
    DispatchFormScreen(CompanyContext &context, DispatchFormKind kind, int64_t orderId, std::function<void()> close,
                       QWidget *parent = nullptr);
    ~DispatchFormScreen() override;

    bool isLoaded() const;
    // The order's lines with the quantities as typed now.
    std::vector<DispatchLine> lines() const;
    void setDate(const QDateTime &date);
    void save();
    void submit() override { save(); }

private:
    void buildBody();
    void loadOrder();

    CompanyContext &m_context;

    struct Parts;
    std::unique_ptr<Parts> m;
};
