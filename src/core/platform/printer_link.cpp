/*
 * Answers for a computer without Bluetooth with futures that are already finished, so a caller
 * waits for nothing, and chooses the link at compile time by VARNELO_HAVE_BLUETOOTH.
 */
#include "core/platform/printer_link.h"

#ifdef VARNELO_HAVE_BLUETOOTH
#include "core/platform/bluetooth_printer_link.h"
#endif

QFuture<QList<ThermalPrinterDevice>> OffPrinterLink::pairedDevices()
{
    return QtFuture::makeReadyFuture(QList<ThermalPrinterDevice>());
}

QFuture<bool> OffPrinterLink::connect(const QString &) { return QtFuture::makeReadyFuture(false); }

QFuture<bool> OffPrinterLink::write(const QByteArray &) { return QtFuture::makeReadyFuture(false); }

std::unique_ptr<PrinterLink> makeSystemPrinterLink()
{
#ifdef VARNELO_HAVE_BLUETOOTH
    return std::make_unique<BluetoothPrinterLink>();
#else
    return std::make_unique<OffPrinterLink>();
#endif
}
