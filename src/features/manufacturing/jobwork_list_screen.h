#pragma once

#include "data/database/jobwork_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QPushButton;

// The job-work challans of one direction ("Sent out" or "Received in"), newest first, each with its state:
// open (orange, red when past its expected return), closed (green) or cancelled (grey). The body of the
// manufacturing home's "Job Work" tab; its "New Challan" button goes in the home's title row.
class JobWorkListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QString &direction)> newChallan;
        std::function<void(int64_t challanId)> openChallan;
    };

    // Challans read at first; scrolling to the end reads this many more.
    static constexpr int kPage = 50;

    JobWorkListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~JobWorkListScreen() override;

    QPushButton *createButton() const;
    const QString &direction() const;
    void setDirection(const QString &direction);
    const std::vector<JobWorkChallanRow> &rows() const;
    bool isLoaded() const;
    void openRow(int index);

    static QString subtitleFor(const JobWorkChallanRow &row);

private:
    void watchRows();
    void widen();
    void showRows(const std::vector<JobWorkChallanRow> &rows);

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};
