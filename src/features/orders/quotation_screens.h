#pragma once

#include "features/orders/document_kinds.h"

// Where a quotation stands: open until a sales order is made from it, accepted while one is active.
enum class QuoStatus
{
    open,
    accepted,
    cancelled,
};

QuoStatus quoStatusOf(const QString &status, const std::set<QString> &childTypes);
QString quoStatusText(QuoStatus status);
StatusTone quoStatusTone(QuoStatus status);

class QuotationFormScreen : public OrderFormScreen
{
    Q_OBJECT
public:
    QuotationFormScreen(CompanyContext &context, std::optional<int64_t> quotationId, Actions actions,
                        QWidget *parent = nullptr);
};

class QuotationListScreen : public DocumentListScreen
{
    Q_OBJECT
public:
    QuotationListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
};
