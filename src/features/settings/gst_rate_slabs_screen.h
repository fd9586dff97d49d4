#pragma once

#include "core/platform/watch_handle.h"
#include "features/common/column_page.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// "GST Rates": the company's list of GST percentages offered when an item's tax slab is chosen, with a way to
// add a rate and to remove any but the last. Each change is stored at once under "gst_rate_slabs", as the whole
// list: the page shows its spinner until the stored list is read, so a change never starts from a list that is
// not the stored one.
class GstRateSlabsScreen : public ColumnPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // The text typed into "Add GST rate"; none when cancelled. Defaults to the dialog.
        std::function<std::optional<QString>(QWidget *)> askRate;
    };

    GstRateSlabsScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~GstRateSlabsScreen() override;

    void add();
    void remove(double rate);
    const QList<double> &rates() const;

private:
    void watchRates();
    void showRates(const QList<double> &rates);
    void store(const QList<double> &rates);

    struct Parts;
    std::unique_ptr<Parts> m;
};
