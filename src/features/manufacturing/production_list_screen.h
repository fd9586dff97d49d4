#pragma once

#include "data/database/manufacturing_queries.h"
#include "data/sql/watch_hub.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QPushButton;

// The production runs, newest first, with their outputs; cancelled runs greyed and struck through. The body
// of the manufacturing home's "Production" tab; its "New Production" button goes in the home's title row.
class ProductionListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> newRun;
        std::function<void(int64_t voucherId)> openRun;
    };
    // Runs read at first; scrolling to the end reads this many more.
    static constexpr int kPage = 50;

    ProductionListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~ProductionListScreen() override;

    // "New Production", shown only to a role that may create vouchers and when a form is there to open.
    QPushButton *createButton() const;
    const std::vector<ProductionListRow> &rows() const;
    void openRow(int index);

    static QString titleFor(const ProductionListRow &row);
    static QString subtitleFor(const ProductionListRow &row);

private:
    void watchRows();
    void showRows(const std::vector<ProductionListRow> &rows);

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};
