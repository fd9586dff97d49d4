#pragma once

#include "features/orders/document_kinds.h"

// Where a sales order stands: open; delivered once an active delivery challan names it; invoiced while an
// active sale names it.
enum class SoStatus
{
    open,
    delivered,
    invoiced,
    cancelled,
};

SoStatus soStatusOf(const QString &status, const std::set<QString> &childTypes);
QString soStatusText(SoStatus status);
StatusTone soStatusTone(SoStatus status);

class SalesOrderFormScreen : public OrderFormScreen
{
    Q_OBJECT
public:
    // The order to edit wins over the quotation to make one from.
    SalesOrderFormScreen(CompanyContext &context, std::optional<int64_t> orderId,
                         std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent = nullptr);
};

class SalesOrderListScreen : public DocumentListScreen
{
    Q_OBJECT
public:
    SalesOrderListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
};
