#pragma once

#include "data/database/manufacturing/jobwork_queries.h"
#include "features/common/tab_list.h"
#include "features/manufacturing/manufacturing_rows.h"

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;

// The job-work challans of one direction ("Sent out" or "Received in"), newest first, each with its state:
// open (orange, red when past its expected return), closed (green) or cancelled (grey). The body of the
// manufacturing home's "Job Work" tab; its "New Challan" button goes in the home's title row.
class JobWorkListScreen : public TabListOf<JobWorkChallanRow>
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QString &direction)> newChallan;
        std::function<void(int64_t challanId)> openChallan;
    };

    JobWorkListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~JobWorkListScreen() override;

    const QString &direction() const;
    void setDirection(const QString &direction);
    bool isLoaded() const;

    static QString subtitleFor(const JobWorkChallanRow &row);

private:
    void watchRows() override;
    void widen();
    void showRows(const std::vector<JobWorkChallanRow> &rows);

    struct Parts;
    std::unique_ptr<Parts> m;
};
