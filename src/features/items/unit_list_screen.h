#pragma once

#include "core/items/records.h"
#include "features/items/item_master_page.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QListWidget;

// "Units": the company's units, all of them, in their list order, kept current by watching the table. A row
// shows the short code, the name over the GST unit code (with " · off" for a switched-off unit, whose name
// shows in the disabled colour), the unit's switch and its delete button. A unit is added with the "Unit"
// button and edited by opening its row (a click or Enter); its switch (or Space on the row) writes at once, and
// its delete button (or the Delete key) deletes at once, without asking, or shows why it cannot. A viewer sees
// the list read-only. Units that cannot be read are said with Retry.
class UnitListScreen : public ItemMasterPage
{
    Q_OBJECT
public:
    UnitListScreen(CompanyContext &context, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~UnitListScreen() override;

    const std::vector<Unit> &units() const;
    // The row of the unit with `code`; -1 when none.
    int rowOf(const QString &code) const;
    QListWidget *list() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void rightsChanged() override;

private:
    void watch();
    void showUnits();
    QWidget *unitRow(const Unit &unit);
    void openEditor(const std::optional<Unit> &unit);
    void setActive(int64_t unitId, bool active);
    void deleteRow(int row);

    struct Parts;
    std::unique_ptr<Parts> m;
};
