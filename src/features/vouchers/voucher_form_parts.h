#pragma once

// What the voucher form holds while it is open: its state and the widgets it refreshes. Shared by the
// form's sources (voucher_form_screen.cpp loads, picks and saves, voucher_form_sections.cpp lays the form out
// and draws its state, voucher_form_extras.cpp copies, captures and looks up); nothing outside the form
// includes it.

#include "core/platform/watch_handle.h"
#include "features/vouchers/voucher_form_screen.h"

#include <atomic>
#include <memory>

class BusyButton;
class InvoiceLinesView;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the form says of a purchase filled from a document that is not a bill: "Read from a credit note, not a
// bill".
QString notABillText(BillKind kind);

struct VoucherFormScreen::Parts
{
    VoucherFormDialogs dialogs{};
    VoucherForm form{};
    // The saved voucher an edit opened with.
    std::optional<int64_t> voucherId{};
    std::optional<VoucherPrefill> prefill{};
    SettingsMap settings{};
    bool settingsLoaded = false;
    std::optional<std::vector<InvoiceSeries>> series{};
    bool updating = false;
    sql::WatchHandle settingsWatch{};
    sql::WatchHandle seriesWatch{};
    QPushButton *partyButton = nullptr;
    QPushButton *dateButton = nullptr;
    QLabel *sourceLine = nullptr;
    QPushButton *sourceButton = nullptr;
    QLabel *outstandingLine = nullptr;
    std::optional<double> outstanding{};
    QPushButton *applyReturnButton = nullptr;
    std::optional<PickedFile> billFile{};
    // The total of the bill last read in, while it is compared with the purchase's own.
    std::optional<double> billTotal{};
    // The voucher date a bill moved: the bill's date and the date the form had before any bill moved it.
    struct BillDateMove
    {
        QDate billDate;
        QDate before;
    };
    std::optional<BillDateMove> billDateMove{};
    QLabel *billDateNote = nullptr;
    // What the values read in last came from when it was not a bill (a credit note…), said under the bill's card; and
    // whether the user, asked at a save, said to save it as a purchase all the same.
    struct NotABill
    {
        BillKind kind;
        bool accepted = false;
    };
    std::optional<NotABill> notABill{};
    QLabel *notABillNote = nullptr;
    // The supplier's invoice number and bill date a bill gave as guesses, marked until changed or accepted.
    bool invoiceNoGuess = false;
    bool billDateGuess = false;
    QWidget *invoiceGuessRow = nullptr;
    QWidget *dateGuessRow = nullptr;
    QLabel *billTotalNote = nullptr;
    QPushButton *billDateButton = nullptr;
    QPushButton *uploadButton = nullptr;
    QFrame *billCard = nullptr;
    QLabel *billIcon = nullptr;
    QLabel *billName = nullptr;
    QLabel *billSize = nullptr;
    QWidget *seriesRow = nullptr;
    QLabel *seriesLabel = nullptr;
    QComboBox *seriesCombo = nullptr;
    QLabel *numberLabel = nullptr;
    QLineEdit *numberField = nullptr;
    QLabel *numberHelp = nullptr;
    QWidget *supplierRow = nullptr;
    QLineEdit *supplierField = nullptr;
    QFrame *issuedCard = nullptr;
    QLabel *issuedKind = nullptr;
    QLabel *issuedText = nullptr;
    QFrame *stateCard = nullptr;
    QLabel *supplyLine = nullptr;
    // While a bill's lines are found and made on the database's worker: the flag Cancel sets, and the card that
    // says so once the work has run a moment.
    std::shared_ptr<std::atomic<bool>> billLinesCancel{};
    QFrame *billLinesCard = nullptr;
    QLabel *billLinesText = nullptr;
    QPushButton *billLinesCancelButton = nullptr;
    InvoiceLinesView *linesView = nullptr;
    QLineEdit *barcodeField = nullptr;
    QWidget *moneyBlock = nullptr;
    QFrame *totalsCard = nullptr;
    QGridLayout *totalsGrid = nullptr;
    QPushButton *discountButton = nullptr;
    QWidget *modeRow = nullptr;
    QButtonGroup *modes = nullptr;
    QFrame *comboCard = nullptr;
    QLabel *comboHeading = nullptr;
    QVBoxLayout *comboRowsLayout = nullptr;
    QPushButton *addComboRow = nullptr;
    QLabel *covered = nullptr;
    QLabel *onAccountLabel = nullptr;
    QLabel *onAccount = nullptr;
    QLabel *overNote = nullptr;
    QWidget *amountBlock = nullptr;
    QLabel *paidLabel = nullptr;
    QLineEdit *paidField = nullptr;
    QLabel *paidHelp = nullptr;
    QLabel *accountLabel = nullptr;
    QComboBox *accountCombo = nullptr;
    QLineEdit *notesField = nullptr;
    BusyButton *saveButton = nullptr;
    // The lines removed, the last at the back, each with the place it had: Ctrl+Z or Undo puts the last one back.
    struct RemovedLine
    {
        int index = 0;
        FormLine line;
        // Which removal it was, so the Undo of an older message puts back nothing another undo took back.
        int serial = 0;
        // The source invoice the lines were copied from then: lines copied from another replaced them all.
        std::optional<int64_t> source{};
    };
    std::vector<RemovedLine> removedLines{};
    int removals = 0;
};
