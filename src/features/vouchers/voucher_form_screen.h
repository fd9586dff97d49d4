#pragma once

#include "core/invoice/series.h"
#include "features/common/form_page.h"
#include "features/vouchers/invoice_form_dialogs.h"
#include "services/vouchers/voucher_form_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class PageStack;

// The one screen on which sales, purchases, sales returns and purchase returns are entered: new, edited
// (opened with the saved voucher's id) or pre-filled from an order document. Everything it decides is in
// VoucherForm; the screen shows that state, forwards what the user does, and after a save gives way to the
// invoice preview.
class VoucherFormScreen : public FormPage
{
    Q_OBJECT
public:
    VoucherFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                      std::optional<int64_t> voucherId, std::optional<VoucherPrefill> prefill,
                      std::function<void()> close, VoucherFormDialogs dialogs = {}, QWidget *parent = nullptr);
    ~VoucherFormScreen() override;

    const VoucherForm &form() const;

    // The actions of the screen, public so that tests can reach them the way the buttons do.
    void pickParty();
    void pickItem();
    void addByBarcode(const QString &code);
    void editLine(int index);
    // Removes a line, which Ctrl+Z (or Undo in the message that says so) puts back where it was.
    void removeLine(int index);
    void undoRemoveLine();
    void editDiscount();
    void save();
    void submit() override { save(); }
    // A return copied from its source invoice; a sales return's credit applied to a sale.
    void pickSourceInvoice();
    void pickAppliedReturn();
    // A purchase filled from the supplier's bill, and the bill's date.
    void captureBill();
    void pickBillDate();
    const std::optional<PickedFile> &billFile() const;
    // The colour × size grid of an item sold by variants.
    void pickVariantQuantities(const Item &item);
    // The same grid for a line that came without its size and colour (from a delivery challan or a goods
    // received note): the lines it makes take the line's place. A prefilled form asks for each such line in turn.
    void chooseLineVariants(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Enter in the barcode field is the scanner's end of a code, never a save.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void partySaved(qint64 partyId);
    void itemSaved(qint64 itemId);

private:
    // The form's sections, top to bottom.
    void buildPartyAndDate();
    void buildNumber();
    void buildSupplierBill();
    void buildNotices();
    void buildLines();
    QWidget *buildMoneyBlock();
    QWidget *buildTotals(QWidget *block);
    QWidget *buildSplit(QWidget *block);
    QWidget *buildAmount(QWidget *block);
    QStringList enteredValues() const;
    // The reads the form opens with (again on Retry): the money accounts, and the saved invoice of an edit.
    void load();
    void loadForEdit(int64_t voucherId);
    void loadPrefill(const VoucherPrefill &prefill);
    void maybeSeedNumber();
    void seedDocNo();
    void pickDate();
    void addItem(const Item &item, bool scanned);
    // The grid of `item`, for a new pick or for the line at `lineIndex`.
    void openVariantGrid(const Item &item, std::optional<int> lineIndex);
    void askNextLineVariants();
    void choosePayMode(const QString &mode);
    void saveEdit();
    // Before a purchase is saved: when one of the same supplier, date and total is already in the books (not the
    // one being edited), asks whether this is another purchase, and goes on only on "Save anyway"; on Cancel the
    // save ends. The save button stays busy while it asks.
    void askBeforeSecondEntry(std::function<void()> proceed);
    // Before a purchase filled from a document that is not a bill (a credit note, a proforma…) is saved: asks once
    // whether to save it as a purchase all the same, naming it; goes on only on "Save as purchase". On Cancel the
    // save ends and nothing is written.
    void askBeforeSavingNotABill(std::function<void()> proceed);
    // A save that ran: the preview on success, else the refusal in the message bar.
    void saveEnded(const SaveOutcome &outcome);
    // The form gives way to the preview of the saved voucher.
    void openPreview(int64_t voucherId);
    void applySourceInvoice(const Voucher &source);
    void loadOutstanding();
    void matchSupplier(const BillCaptureResult &result);
    void matchSupplierByName(const BillCaptureResult &result);
    void offerCreateSupplier(const QString &name, const std::optional<QString> &gstin);
    void addCapturedLines(const std::vector<CapturedLine> &lines);
    // While a bill's `count` lines are found and made: the card with Cancel (after a moment, so a short bill shows
    // none), the bill and the save held; Cancel stops the work; once it has ended, all as before.
    void startAddingBillLines(int count);
    void cancelAddingBillLines();
    void endAddingBillLines();
    // The bill a save of this purchase keeps with it, none without one.
    std::optional<invoiceform::BillAttachment> billToAttach() const;
    void refreshBillFields();
    // The bill's total beside the purchase's while they differ, and why the date a bill moved may need changing.
    void refreshBillNotes(const GstInvoiceResult &result);

    // Redraws what follows the state: texts, visibility, totals; the lines and Split rows only when asked, so a
    // field being typed in is never rebuilt under the cursor.
    void refresh(bool lines = false, bool comboRows = false);
    void rebuildLines();
    void rebuildComboRows();
    void refreshTotals(const GstInvoiceResult &result);
    void refreshAccounts();

    CompanyContext &m_context;
    PageStack &m_pages;

    struct Parts;
    std::unique_ptr<Parts> m;
};
