#pragma once

#include "features/common/variant_grid_sheet.h"
#include "services/vouchers/invoice_extras.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPushButton;

// One line of a source invoice offered for return: the checklist's title and second line.
struct ChecklistOption
{
    QString title;
    QString subtitle;
};

// "Select items to return": a check box per source line, all ticked at first, a Select all / Deselect all
// toggle and the add button. It answers with the ticked positions in ascending order.
class LineChecklistSheet : public QDialog
{
    Q_OBJECT
public:
    LineChecklistSheet(const QString &title, const std::vector<ChecklistOption> &options, QWidget *parent = nullptr);
    std::vector<int> chosen() const { return {m_checked.begin(), m_checked.end()}; }

signals:
    void chose(const std::vector<int> &positions);

private:
    void showState();

    std::set<int> m_checked;
    std::vector<QCheckBox *> m_boxes;
    QPushButton *m_toggle;
    QPushButton *m_add;
};

// "Apply <label>": the amount to apply, started at the cap; Apply answers with the typed text.
class ApplyReturnDialog : public QDialog
{
    Q_OBJECT
public:
    ApplyReturnDialog(const QString &label, double usable, double cap, QWidget *parent = nullptr);

signals:
    void applied(const QString &text);

private:
    QLineEdit *m_field;
};

// The invoice form's extra dialogs as one seam, like VoucherFormDialogs: each opens without blocking and
// answers once, or not at all when dismissed (`confirm` asks and answers at once).
struct InvoiceExtrasDialogs
{
    std::function<bool(QWidget *, const QString &title, const QString &text, const QString &action)> confirm;
    std::function<void(QWidget *, const QString &title, const std::vector<ChecklistOption> &,
                       std::function<void(const std::vector<int> &)>)>
        checklist;
    std::function<void(QWidget *, const QString &label, double usable, double cap, std::function<void(const QString &)>)>
        applyAmount;
    std::function<void(QWidget *, const VariantGrid &, std::function<void(const VariantGridAnswer &)>)> variantGrid;
    std::function<void(QWidget *, const QDate &, std::function<void(const QDate &)>)> billDate;

    InvoiceExtrasDialogs();
};
