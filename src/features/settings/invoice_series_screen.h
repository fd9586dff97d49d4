#pragma once

#include "core/invoice/series.h"
#include "core/platform/watch_handle.h"
#include "features/common/column_page.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QComboBox;
class QLineEdit;

// What the series dialog hands back: the fields as typed.
struct SeriesFields
{
    QString voucherType;
    QString name;
    QString prefix;
    QString nextNumber;
};

// "New series" / "Edit series": voucher type, name, prefix and the next number to offer.
class SeriesDialog : public QDialog
{
    Q_OBJECT
public:
    SeriesDialog(const std::optional<InvoiceSeries> &series, QWidget *parent = nullptr);
    SeriesFields fields() const;
    QComboBox *typeField() const { return m_type; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *prefixField() const { return m_prefix; }
    QLineEdit *nextField() const { return m_next; }

private:
    QComboBox *m_type;
    QLineEdit *m_name;
    QLineEdit *m_prefix;
    QLineEdit *m_next;
};

// "Numbering Series": the named numbering lines of sales, purchases and returns, grouped by voucher type, added,
// edited and deleted here; each change rewrites the stored list.
class InvoiceSeriesScreen : public ColumnPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        // The dialog's fields, or none when cancelled. Defaults to SeriesDialog.
        std::function<std::optional<SeriesFields>(QWidget *, const std::optional<InvoiceSeries> &)> editSeries;
        // Whether the user confirms deleting the series. Defaults to the dialog.
        std::function<bool(QWidget *, const InvoiceSeries &)> confirmDelete;
    };

    InvoiceSeriesScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~InvoiceSeriesScreen() override;

    void edit(const std::optional<InvoiceSeries> &series);
    void remove(const InvoiceSeries &series);

private:
    // The column in place of the spinner, the first time something is known of the list.
    void showList();
    void showSeries(const std::vector<InvoiceSeries> &list);
    // Says why the series could not be read, in place of the list.
    void showFailure(std::exception_ptr error);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The voucher types a series may number, in display order, with their labels.
const std::vector<std::pair<QString, QString>> &seriesVoucherTypes();
