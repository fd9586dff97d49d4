#pragma once

#include "data/database/jobwork_queries.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class BusyButton;
class CompanyContext;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// One job-work challan ("Delivery Challan"): a banner when it is cancelled or overdue, who it went to or came
// from, its dates and purpose, each line with what is still pending, notes, and while it is open "Record
// Return" (create right) and "Cancel challan" (cancel right). Read afresh each time it is shown again.
class JobWorkChallanDetailScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // Opens the return form; `done` is called when it is left, saved or not.
        std::function<void(int64_t challanId, std::function<void()> done)> recordReturn;
        std::function<bool(QWidget *)> confirmCancel;
        std::function<std::optional<QString>(QWidget *)> askReason;
    };

    JobWorkChallanDetailScreen(CompanyContext &context, int64_t challanId, Actions actions, QWidget *parent = nullptr);

    bool isLoaded() const { return m_detail.has_value(); }
    const std::optional<JobWorkChallanDetail> &detail() const { return m_detail; }
    void reload();
    void cancelChallan();

private:
    void showDetail();

    CompanyContext &m_context;
    int64_t m_challanId;
    Actions m_actions;
    std::optional<JobWorkChallanDetail> m_detail;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_missing = nullptr;
};

// Records what came back against a challan: a date, for each line still out the quantity returned and the
// scrap or wastage, and notes.
class JobWorkReturnFormScreen : public QWidget
{
    Q_OBJECT
public:
    JobWorkReturnFormScreen(CompanyContext &context, int64_t challanId, std::function<void()> close,
                            QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    void save();

private:
    struct ReturnLine
    {
        JobWorkDetailLine line;
        QLineEdit *returned = nullptr;
        QLineEdit *scrap = nullptr;
    };
    void load();

    CompanyContext &m_context;
    int64_t m_challanId;
    std::function<void()> m_close;
    QDateTime m_date;
    std::vector<ReturnLine> m_lines;
    bool m_loaded = false;
    bool m_saving = false;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLabel *m_nothingPending = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    BusyButton *m_saveButton = nullptr;
};
