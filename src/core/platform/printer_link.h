#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

// A device paired with this computer, as the Bluetooth link reports it: its name (may be empty) and address.
struct ThermalPrinterDevice
{
    QString name;
    QString address;

    bool operator==(const ThermalPrinterDevice &) const = default;
};

// The link to a Bluetooth receipt printer: whether Bluetooth is on, the paired devices, and one connection at
// a time to a printer's serial-port service, to which a ticket's bytes are written. The answers that need the
// radio come later, on the thread that asked; a failure of the link may also come as an exception.
class PrinterLink
{
public:
    virtual ~PrinterLink() = default;

    virtual bool isOn() = 0;
    virtual QFuture<QList<ThermalPrinterDevice>> pairedDevices() = 0;
    virtual bool isConnected() = 0;
    // True once connected to the printer at `address`; false when no connection was made.
    virtual QFuture<bool> connect(const QString &address) = 0;
    // True once every byte has been written; false when the printer did not take them.
    virtual QFuture<bool> write(const QByteArray &bytes) = 0;
    virtual void disconnect() = 0;
};

// A link for a computer without Bluetooth support: always off, no devices, never connects.
class OffPrinterLink : public PrinterLink
{
public:
    bool isOn() override { return false; }
    QFuture<QList<ThermalPrinterDevice>> pairedDevices() override;
    bool isConnected() override { return false; }
    QFuture<bool> connect(const QString &address) override;
    QFuture<bool> write(const QByteArray &bytes) override;
    void disconnect() override {}
};

// The link of this computer: over QtBluetooth when the program was built with it, else an OffPrinterLink.
std::unique_ptr<PrinterLink> makeSystemPrinterLink();
