#pragma once

#include "data/database/manufacturing_queries.h"

#include <QWidget>

#include <functional>
#include <optional>

class CompanyContext;
class QScrollArea;
class QStackedWidget;

// One production run: a red card when it is cancelled, its number and date, the outputs added to stock with
// their unit costs, the inputs consumed, labour, overhead and their total, notes, and "Cancel this run" for
// a role with the cancel right.
class ProductionDetailScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // The two questions before cancelling; the app's dialogs unless a caller gives others.
        std::function<bool(QWidget *)> confirmCancel;
        std::function<std::optional<QString>(QWidget *)> askReason;
    };

    ProductionDetailScreen(CompanyContext &context, int64_t voucherId, Actions actions, QWidget *parent = nullptr);

    bool isLoaded() const { return m_detail.has_value(); }
    const std::optional<ProductionVoucherDetail> &detail() const { return m_detail; }
    // What "Cancel this run" does.
    void cancelRun();

private:
    void reload();
    void showDetail();

    CompanyContext &m_context;
    int64_t m_voucherId;
    Actions m_actions;
    std::optional<ProductionVoucherDetail> m_detail;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_scroll = nullptr;
};
