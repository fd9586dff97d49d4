#pragma once

#include "data/database/jobwork_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <vector>

class CompanyContext;
class QButtonGroup;
class QLabel;
class QPushButton;
class RowList;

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

    QPushButton *createButton() const { return m_create; }
    const QString &direction() const { return m_direction; }
    void setDirection(const QString &direction);
    const std::vector<JobWorkChallanRow> &rows() const { return m_rows; }
    bool isLoaded() const { return m_loaded; }
    void openRow(int index);

    static QString subtitleFor(const JobWorkChallanRow &row);

private:
    void watchRows();
    void widen();
    void showRows(const std::vector<JobWorkChallanRow> &rows);

    CompanyContext &m_context;
    Actions m_actions;
    sql::WatchHandle m_watch;
    QString m_direction = QStringLiteral("sent");
    int m_limit = kPage;
    std::vector<JobWorkChallanRow> m_rows;
    bool m_loaded = false;
    QPushButton *m_create = nullptr;
    QPushButton *m_sent = nullptr;
    QPushButton *m_received = nullptr;
    RowList *m_list = nullptr;
};
