#pragma once

#include "features/orders/document_kinds.h"

// Goods received against a purchase order.
class GrnFormScreen : public DispatchFormScreen
{
    Q_OBJECT
public:
    GrnFormScreen(CompanyContext &context, int64_t orderId, std::function<void()> close, QWidget *parent = nullptr);
};

// "GRN — Goods Received": every goods received note, each turned into a purchase with "Convert to Purchase"
// until one is active.
class GrnListScreen : public DocumentListScreen
{
    Q_OBJECT
public:
    GrnListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
};
