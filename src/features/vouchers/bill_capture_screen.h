#pragma once

#include "core/import/import_readers.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/platform/supplier_bill_capture.h"
#include "features/common/form_page.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class PageStack;

// The read text as the review shows it: at most 4,000 characters, then "\n…".
QString billTextShown(const QString &rawText);
// A bill line's second line: "10 KG × ₹12.50 − 5% · GST 18%" (its discount when it has one); a GST rate the line
// took from the bill's totals says so ("GST 18% (from the bill's totals)"), one not read says "GST not read", and a
// line whose figures do not check ends "  (check this)".
QString billLineSubtitle(const CapturedLine &line);
// The note above the item rows, which says why rows marked "check this" start unticked when there are any.
QString billLinesNote(const CapturedBill &bill);
// The sentence above "Use this" that names the rows that do not check and says how many item rows were left out
// ("2 rows do not check and are not added unless you tick them: Steel Almirah; Office Chair. 1 item row of the bill
// was left out."); empty when every row checks and none was left out. Past ten rows it names the first ten and
// counts the rest ("…; Tie rod and 24 more.").
QString billLinesCheckText(const CapturedBill &bill);
// The line under the file card of a bill that was read: "3 field(s) found and 2 item row(s). Check them …".
QString billFieldsFoundText(const CapturedBill &bill);
// The bill's problems, one a line ("Left out — Total: Amount too large: …", "Total: ₹1,250.00 is not the taxable
// value and tax added up (₹1,180.00)"); empty when there is none. Of the item rows left out the first ten are
// named and the rest counted on a last line ("…and 240 more"); every other problem is said.
QString billProblemsText(const CapturedBill &bill);

// "Read supplier bill": what was read from a supplier's bill, for the user to check before the purchase is
// filled from it. Item rows whose figures check start ticked; the others start unticked, marked "check this". The
// rows are a list painted a row at a time (BillLinesView), so a bill of tens of thousands of rows opens at once. It
// answers once: with the kept values ("Use this"), the file alone ("Attach the file only") or nothing ("Cancel", or
// going back; going back after an edit asks "Discard changes?" first). Enter is "Use this".
class BillCaptureScreen : public FormPage
{
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<BillCaptureResult> &)>;
    using DatePicker = std::function<void(QWidget *, const QDate &, std::function<void(const QDate &)>)>;

    BillCaptureScreen(PickedFile file, CapturedBill bill, std::optional<QString> notice, Done done,
                      DatePicker pickDate = {}, QWidget *parent = nullptr);
    // A screen closed without an answer (its page stack closed) answers nothing.
    ~BillCaptureScreen() override;
    // Runs after the answer, to close the page.
    std::function<void()> closePage;

    // What "Use this" hands back now.
    BillCaptureResult result() const;
    // "Use this": answers with the kept values and closes.
    void submit() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addFileCard();
    void addNote(const std::optional<QString> &notice);
    void addInvoiceFields();
    void addSupplierCard();
    void addFigures();
    void addLines();
    void addReadText();
    void addButtons();
    void showState();
    // Hands `answer` to the caller, once.
    void answer(const std::optional<BillCaptureResult> &given);
    // Answers, then closes the page.
    void answerAndClose(const std::optional<BillCaptureResult> &given);

    DatePicker m_pickDate;
    struct Parts;
    std::unique_ptr<Parts> m;
};

// The bill capture of the purchase form: asks for the file, refuses an old .xls file, reads the file away from
// the window (a file above 64 MiB is not read) under a reading page ("billReadingPage") whose Cancel abandons
// the read and answers nothing, and opens the review page over the caller. A read is abandoned too when its
// page or the caller goes, and when the program is quitting, so no read outlives the window.
class FileBillCapture : public SupplierBillCapture
{
public:
    using Chooser = std::function<std::optional<PickedFile>(QWidget *, const QString &)>;
    // Reads the chosen file; runs away from the window under the read's cancel flag (readBillFile).
    using Reader = std::function<BillRead(const PickedFile &, const BillReadContext &)>;

    explicit FileBillCapture(PageStack &pages, Chooser choose = {}, BillCaptureScreen::DatePicker pickDate = {},
                             Reader read = {});
    QFuture<std::optional<BillCaptureResult>> capture(QWidget *parent, const BillReadContext &context) override;

private:
    PageStack &m_pages;
    Chooser m_choose;
    BillCaptureScreen::DatePicker m_pickDate;
    Reader m_read;
};
