#pragma once

#include "core/platform/watch_handle.h"
#include "core/theme/status_chip_colors.h"
#include "data/database/vouchers/document_queries.h"
#include "features/common/page.h"
#include "services/vouchers/voucher_form_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CompanyContext;
class QHBoxLayout;
class QListWidget;

// The text and colour of a document's status chip.
struct StatusChip
{
    QString text;
    StatusTone tone = StatusTone::waiting;
};

// The words and rules in which the five document lists differ. The order lists (quotations, sales and
// purchase orders) show a total, a status and a row menu; the challan and goods-received lists show where the
// document came from and a button that turns it into an invoice.
struct DocumentListKind
{
    QString type;
    QString title;
    QString emptyText;
    QString defaultPrefix;
    // Order lists.
    QString newText;                               // the new-document button; none when empty
    std::vector<std::pair<QString, QString>> menu; // key and label, "cancel" last
    QString cancelTitle;
    QString cancelButton;
    std::function<StatusChip(const DocumentListRow &)> status;
    // Challan and goods-received lists.
    QString sourceSuffix;
    QString doneChildType;
    QString doneText;
    QString convertText;
    QString invoiceType;
};

// One of the five document lists: the newest documents of one type first, a row opening or acting on its
// document, more read as the list is scrolled to its end.
class DocumentListScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> newDocument;
        // A row menu entry other than "cancel" ("edit", "accept", "deliver", "receive") on a document.
        std::function<void(const QString &key, int64_t id)> menuAction;
        // Opens the invoice form of `type` pre-filled from a challan or goods received note.
        std::function<void(const QString &type, const VoucherPrefill &prefill)> convert;
        // The cancel dialog: the trimmed reason (possibly empty), or none when backed out.
        std::function<std::optional<QString>(QWidget *, const QString &title, const QString &button)> cancelReason;
    };

    // Rows read at first; scrolling to the end reads this many more.
    static constexpr int kPage = 50;

    DocumentListScreen(CompanyContext &context, DocumentListKind kind, Actions actions, QWidget *parent = nullptr);
    ~DocumentListScreen() override;

    QListWidget *list() const;
    const std::vector<DocumentListRow> &rows() const;
    bool isOrderList() const;

    // The row actions, public so that tests reach them as the menu and buttons do.
    void runMenuAction(int64_t id, const QString &key);
    void convert(int64_t id);

private:
    void watchRows();
    void showRows(const std::vector<DocumentListRow> &rows);
    QWidget *rowWidget(const DocumentListRow &row);
    // The total, the status chip and the row menu of an order's row.
    void addOrderParts(QHBoxLayout *layout, const DocumentListRow &row, QWidget *widget);
    void openRow(int row);
    void cancelDocument(int64_t id);

    CompanyContext &m_context;
    struct Parts;
    std::unique_ptr<Parts> m;
};

// The cancel dialog of the order lists: "Reason (optional)", "Back" and the red button.
std::optional<QString> promptCancelReason(QWidget *parent, const QString &title, const QString &button);
