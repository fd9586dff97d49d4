#pragma once

#include "features/orders/document_kinds.h"

// Where a purchase order stands: open; received once an active goods received note names it; billed while an
// active purchase names it.
enum class PoStatus
{
    open,
    received,
    billed,
    cancelled,
};

PoStatus poStatusOf(const QString &status, const std::set<QString> &childTypes);
QString poStatusText(PoStatus status);
StatusTone poStatusTone(PoStatus status);

class PurchaseOrderFormScreen : public OrderFormScreen
{
    Q_OBJECT
public:
    PurchaseOrderFormScreen(CompanyContext &context, std::optional<int64_t> orderId, Actions actions,
                            QWidget *parent = nullptr);
};

class PurchaseOrderListScreen : public DocumentListScreen
{
    Q_OBJECT
public:
    PurchaseOrderListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
};
