/*
 * Prints a voucher's ticket from a title bar button, in steps that do not block the window.
 * print() takes the printer address from the settings; without one it shows a dialog that can lead
 * to the printer screen. With one, the ticket's bytes are built from the database and handed to
 * the printer service, and a single closing step reports the outcome. m_printing spans the whole
 * chain, from before the build starts until that closing step.
 */
#include "features/vouchers/thermal_print_action.h"

#include "core/auth/user_role.h"
#include "core/printing/thermal_ticket.h"
#include "data/database/vouchers/printer_queries.h"
#include "features/common/company_context.h"
#include "features/common/dialog_buttons.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/routes.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"
#include "services/printing/thermal_printer_service.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ThermalPrintButton::ThermalPrintButton(CompanyContext &context, PageStack &pages, int64_t voucherId, QWidget *parent)
    : QToolButton(parent), m_context(context), m_pages(pages), m_voucherId(voucherId)
{
    setObjectName(QStringLiteral("thermalPrintButton"));
    setToolTip(QStringLiteral("Print on receipt printer"));
    setAccessibleName(QStringLiteral("Print on receipt printer"));
    setAutoRaise(true);
    setGlyphIcon(this, Glyph::bluetoothAudio, 22);
    connect(this, &QToolButton::clicked, this, &ThermalPrintButton::print);
}

// The flag and the enabled state change together here. print() tests the flag as well, because a
// disabled button stops clicks but not direct calls.
void ThermalPrintButton::setPrinting(bool printing)
{
    m_printing = printing;
    setEnabled(!printing);
}

void ThermalPrintButton::print()
{
    if (m_printing)
        return;
    // One copy of the settings supplies the address, the paper width and the ticket, so a change
    // made meanwhile cannot mix old and new values.
    const SettingsMap settings = m_context.settings();
    const QString address = settings.value(QStringLiteral("thermal_printer_mac"));
    if (address.isEmpty()) {
        askToSetUp();
        return;
    }
    setPrinting(true);
    showMessage(this, QStringLiteral("Printing…"), MessageBar::kShortMs);
    ThermalPrinterService *printer = &m_context.printer();
    // A step stopped on the way only ends the busy state. whenDone passes on no stopped future, so a stop comes
    // through as an empty value.
    using Outcome = std::optional<std::optional<QString>>;
    // Both ways of finishing end here. The outer optional is empty when the job was stopped, and
    // then nothing is shown. Otherwise the inner one holds the printer's message, or is empty when
    // the ticket was sent. A failure is rethrown by result() and becomes an error text.
    const auto ended = [this](QFuture<Outcome> done) {
        setPrinting(false);
        try {
            if (const Outcome outcome = done.result())
                showMessage(this, outcome->value_or(QStringLiteral("Sent to the printer")));
        } catch (...) {
            showMessage(this, errorText(FailedAction::print, std::current_exception()));
        }
    };
    // A read of the books ends with its bytes or its failure; it is not cancelled.
    whenDone(buildThermalTicket(m_context.database(), settings, m_voucherId, paperWidthFromSettings(settings)), this,
             [this, printer, address, ended](QFuture<QByteArray> built) {
                 QFuture<Outcome> printed;
                 try {
                     // Safe on Qt 6.4: the printer's futures end on this thread, where these steps are attached.
                     printed = printer->printTicket(address, built.result())
                                   .then(QtFuture::Launch::Sync,
                                         [](const std::optional<QString> &result) { return Outcome(result); })
                                   .onCanceled([] { return Outcome(); });
                 } catch (...) {
                     // built.result() throws when the ticket could not be built. Wrapping that in
                     // a failed future sends it through the same closing step, which also enables
                     // the button again.
                     printed = QtFuture::makeExceptionalFuture<Outcome>(std::current_exception());
                 }
                 whenDone(printed, this, ended);
             });
}

// open() returns at once, so the dialog lives on the heap and deletes itself when closed.
void ThermalPrintButton::askToSetUp()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("noPrinterDialog"));
    dialog->setWindowTitle(QStringLiteral("No receipt printer set up"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("No receipt printer set up"), dialog);
    title->setProperty("role", "dialogTitle");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto *text = new QLabel(
        QStringLiteral("Pair a 58mm/80mm Bluetooth receipt printer once, then every bill can print straight to it."),
        dialog);
    text->setObjectName(QStringLiteral("noPrinterText"));
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    layout->addWidget(text);
    QPushButton *setUp = addDialogButtons(dialog, layout, QStringLiteral("Not now"), QStringLiteral("notNowButton"),
                                          QStringLiteral("Set up printer"), QStringLiteral("setUpPrinterButton"));
    // The button may be gone or hidden by the time the dialog is answered, hence the guarded
    // pointer and the visibility test. The dialog is accepted first, so it is closed before
    // another page opens.
    connect(setUp, &QPushButton::clicked, dialog, [dialog, self = QPointer<ThermalPrintButton>(this)] {
        dialog->accept();
        if (self && self->isVisible())
            self->openSetUp();
    });
    setUp->setFocus();
    dialog->open();
}

void ThermalPrintButton::openSetUp()
{
    // The printer screen writes company settings: it needs the same right as the home menu's entry.
    if (!m_context.currentUser().can(auth::Permission::manageSettings)) {
        showMessage(this, QStringLiteral("Only the owner can set up the receipt printer"));
        return;
    }
    m_pages.open(route::ReceiptPrinter{});
}
