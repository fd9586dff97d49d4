#pragma once

#include "features/orders/document_kinds.h"

// A delivery against a sales order.
class DeliveryChallanFormScreen : public DispatchFormScreen
{
    Q_OBJECT
public:
    DeliveryChallanFormScreen(CompanyContext &context, int64_t orderId, std::function<void()> close,
                              QWidget *parent = nullptr);
};

// "Delivery Challans": every challan, each turned into a sale with "Convert to Sale" until one is active.
class DeliveryChallanListScreen : public DocumentListScreen
{
    Q_OBJECT
public:
    DeliveryChallanListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
};
