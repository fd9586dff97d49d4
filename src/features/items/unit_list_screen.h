#pragma once

#include "data/sql/watch_hub.h"
#include "data/tables/units_table.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;

// The units as a table: code, name, GST unit code (with " · off" for a switched-off unit), the active switch
// and a delete button. A switched-off unit's name shows in the disabled colour. Editable only for a user who
// may manage items.
class UnitTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        codeColumn,
        nameColumn,
        uqcColumn,
        activeColumn,
        deleteColumn,
        columnCount_
    };

    explicit UnitTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setUnits(std::vector<Unit> units);
    void setEditable(bool editable);
    const Unit &unitAt(int row) const { return m_units.at(static_cast<size_t>(row)); }
    int rowOf(const QString &code) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // The switch of a unit was flipped.
    void activeToggled(int64_t unitId, bool active);

private:
    std::vector<Unit> m_units;
    bool m_editable = false;
};

// "Units": the company's units, all of them, in their list order, kept current by watching the table. A unit
// is added with the "Unit" button and edited by opening its row (Enter or a double click); its switch writes
// at once, and its delete button deletes at once, without asking, or shows why it cannot. A viewer sees the
// list read-only.
class UnitListScreen : public QWidget
{
    Q_OBJECT
public:
    UnitListScreen(CompanyContext &context, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~UnitListScreen() override;

    UnitTableModel *model() const;

private:
    void showUnits(const std::vector<Unit> &units);
    void applyRights();
    bool allowed() const;
    void openEditor(const std::optional<Unit> &unit);
    void setActive(int64_t unitId, bool active);
    void deleteRow(int row);

    struct Parts;
    std::unique_ptr<Parts> m;
};
