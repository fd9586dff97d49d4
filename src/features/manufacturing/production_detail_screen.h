#pragma once

#include "data/database/manufacturing/manufacturing_queries.h"
#include "features/common/record_page.h"

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// One production run: a red card when it is cancelled, its number and date, the outputs added to stock with
// their unit costs, the inputs consumed, labour, overhead and their total, notes, and "Cancel this run" for
// a role with the cancel right.
class ProductionDetailScreen : public RecordPageOf<ProductionVoucherDetail>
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
    ~ProductionDetailScreen() override;

    // What "Cancel this run" does.
    void cancelRun();

private:
    void showDetail() override;

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};
