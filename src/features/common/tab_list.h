#pragma once

#include "core/platform/watch_handle.h"
#include "features/common/list_page.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class CompanyContext;
class QPushButton;
class QVBoxLayout;

// A list that is the body of a home tab of records (the manufacturing home's recipes, production runs, job-work
// challans): its rows, and
// its "New …" button, which the home puts in its title row and shows only for a role that may create vouchers
// and when the list has a form to open ("offered"). A click on it runs `create` for such a role. A failed read goes
// to the page holding the list (its "Could not load: …" with Retry), which reads the rows again by `watchRows`.
class TabList : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        QString newText;
        QString newName;
        QString listName;
        QString emptyText;
    };
    // Rows read at first; scrolling to the end reads this many more.
    static constexpr int kPage = 50;

    TabList(CompanyContext &context, const Texts &texts, std::function<void()> create, QWidget *parent = nullptr);

    QPushButton *createButton() const { return m_create; }
    // Where a failed read goes, and what is told when rows have been shown; without `failed` a failure is said in
    // place of the rows.
    void onRead(std::function<void()> shown, std::function<void(std::exception_ptr)> failed);
    // Reads the rows (again), from the watch's start.
    virtual void watchRows() = 0;

protected:
    CompanyContext &context() const { return m_context; }
    RowList *rowList() const { return m_list; }
    // The column the rows stand in, for what stands above them.
    QVBoxLayout *column() const { return m_column; }
    // How many rows are read; scrolling to the end of as many rows reads a page more through `widen`.
    int limit() const { return m_limit; }
    void pageBy(std::function<size_t()> shown, std::function<void()> widen);
    void resetLimit() { m_limit = kPage; }
    // The watch's two ends: the rows read (`fill` adds them to the list), and a failed read.
    void fillRows(const std::function<void()> &fill);
    void readFailed(std::exception_ptr error);

private:
    CompanyContext &m_context;
    QPushButton *m_create = nullptr;
    RowList *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
    int m_limit = kPage;
    std::function<void()> m_shown;
    std::function<void(std::exception_ptr)> m_failed;
};

// A tab list of stored records of type `Row` (each with its `id`), read through a watch: the rows shown last,
// one watch at a time (ended when the list goes), and a click on a row handed to `open` with the row's id.
template <class Row> class TabListOf : public TabList
{
public:
    const std::vector<Row> &rows() const { return m_rows; }
    // What a click on the row at `index` does; nothing for an index off the rows or a list with no `open`.
    void openRow(int index)
    {
        if (index >= 0 && size_t(index) < m_rows.size() && m_open)
            m_open(m_rows[size_t(index)].id);
    }

protected:
    TabListOf(CompanyContext &context, const Texts &texts, std::function<void()> create,
              std::function<void(int64_t id)> open, QWidget *parent)
        : TabList(context, texts, std::move(create), parent), m_open(std::move(open))
    {
        rowList()->onOpen([this](int row) { openRow(row); });
    }
    ~TabListOf() override { m_watch.cancel(); }

    // Ends the watch running, then starts the one `start` makes.
    void rewatch(const std::function<sql::WatchHandle()> &start)
    {
        m_watch.cancel();
        m_watch = start();
    }
    // Keeps `rows` and shows them in the list, each drawn by `rowWidget`.
    void setRows(const std::vector<Row> &rows, const std::function<QWidget *(const Row &)> &rowWidget)
    {
        m_rows = rows;
        fillRows([this, &rowWidget] {
            for (const Row &row : m_rows)
                rowList()->addRow(rowWidget(row), row.id);
        });
    }
    // Forgets the rows kept (the list itself is cleared apart).
    void forgetRows() { m_rows.clear(); }

private:
    std::function<void(int64_t id)> m_open;
    sql::WatchHandle m_watch{};
    std::vector<Row> m_rows{};
};
