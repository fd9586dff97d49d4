#pragma once

#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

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
class QStackedWidget;
class QVBoxLayout;

// The words in which the delivery challan and goods received note forms differ.
struct DispatchFormKind
{
    QString type;          // stored and numbered type
    QString childOf;       // the order's type, for its default prefix
    QString titlePrefix;   // "Deliver against "
    QString movedText;     // " · already delivered "
    QString fieldLabel;    // "Delivering now"
    QString allDoneText;
    QString notesHint;
    QString saveText;
    QString noQuantityText;
};

// One order line on the form: what was ordered, what earlier documents of the order already moved (shared
// over the item's lines in order), and the field with the quantity moved now.
struct DispatchLine
{
    Item item;
    double ordered = 0.0;
    double moved = 0.0;
    VoucherLine orderLine{}; // its rate, GST rate, discount and description go to the document
    QLineEdit *field = nullptr;

    double pending() const;
};

// Records goods moving against an order, in as many steps as needed: every item line of the order with
// what is still pending prefilled, saved as one new document linked to the order. Nothing is posted or
// taxed; the document is never edited here.
class DispatchFormScreen : public QWidget
{
    Q_OBJECT
public:
    DispatchFormScreen(CompanyContext &context, DispatchFormKind kind, int64_t orderId, std::function<void()> close,
                       QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    const std::vector<DispatchLine> &lines() const { return m_lines; }
    void setDate(const QDateTime &date);
    void save();

private:
    void buildBody();
    void load();

    CompanyContext &m_context;
    DispatchFormKind m_kind;
    int64_t m_orderId;
    std::function<void()> m_close;
    std::optional<Voucher> m_order;
    std::vector<DispatchLine> m_lines;
    QDateTime m_date;
    bool m_loaded = false;
    bool m_saving = false;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLabel *m_allDone = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    BusyButton *m_saveButton = nullptr;
};
