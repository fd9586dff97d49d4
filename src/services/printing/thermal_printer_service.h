#pragma once

#include "core/platform/printer_link.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

// Sends tickets to a Bluetooth receipt printer over the computer's printer link, one ticket at a time:
// connect (unless a printer is connected already), write, and always disconnect afterwards, also after a
// failure. Holds nothing but the link, which lives as long as the process.
class ThermalPrinterService
{
public:
    explicit ThermalPrinterService(PrinterLink &link) : m_link(link) {}

    bool isBluetoothOn() { return m_link.isOn(); }
    // The paired devices in the order the link gives them.
    QFuture<QList<ThermalPrinterDevice>> pairedDevices() { return m_link.pairedDevices(); }

    // Nothing when the ticket was written, else the sentence for the user: "Could not connect to the
    // printer", "The printer did not accept the ticket", or "Printing failed: " and the link's failure.
    QFuture<std::optional<QString>> printTicket(const QString &address, const QByteArray &bytes);

private:
    PrinterLink &m_link;
};
