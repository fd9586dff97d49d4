#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/platform/supplier_bill_capture.h"
#include "features/vouchers/invoice_extras_dialogs.h"
#include "features/common/search_sheet.h"
#include "features/vouchers/voucher_dialogs.h"
#include "services/vouchers/voucher_form_model.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The line editor: the unit switch (items with a second unit), quantity, the stock badge, price, discount and
// description. OK ends it with the edited texts; Cancel or closing it with nothing.
class LineEditorDialog : public QDialog
{
    Q_OBJECT
public:
    LineEditorDialog(const FormLine &line, const StockBadge &badge, bool sellSide, QWidget *parent = nullptr);
    const LineEditor &editor() const { return m_editor; }

signals:
    void edited(const std::optional<LineEditor> &editor);

protected:
    void done(int result) override;

private:
    void chooseUnit(const QString &unit);

    FormLine m_line;
    bool m_sellSide;
    LineEditor m_editor;
    bool m_reported = false;
    QLabel *m_qtyLabel;
    QLabel *m_priceLabel;
    QLineEdit *m_qty;
    QLineEdit *m_price;
    QLineEdit *m_discount;
    QPlainTextEdit *m_description;
};

// The invoice-discount dialog: amount or percent, and the value. Apply ends it with the typed text and kind.
class DiscountDialog : public QDialog
{
    Q_OBJECT
public:
    DiscountDialog(double value, bool isPercent, QWidget *parent = nullptr);

signals:
    void applied(const QString &text, bool isPercent);

private:
    void showKind();

    bool m_percent;
    QLabel *m_label;
    QLineEdit *m_field;
};

// The form's dialogs as one seam, so the screen can be driven without windows of its own in tests. Each
// opens without blocking and answers once through its callback.
struct VoucherFormDialogs
{
    std::function<void(QWidget *, const SearchSheetOptions &, std::function<void(const SearchAnswer &)>)> search =
        showSearchSheet;
    std::function<void(QWidget *, const FormLine &, const StockBadge &, bool, std::function<void(const std::optional<LineEditor> &)>)>
        editLine;
    std::function<void(QWidget *, double, bool, std::function<void(const QString &, bool)>)> discount;
    std::function<void(QWidget *, const QDate &, std::function<void(const QDate &)>)> pickDate;
    std::function<std::optional<QString>(QWidget *, const ReasonPrompt &)> reason = promptReason;
    // Returns, applied returns, the variant grid and the supplier's bill.
    InvoiceExtrasDialogs extras{};
    std::shared_ptr<SupplierBillCapture> billCapture;

    VoucherFormDialogs();
};
