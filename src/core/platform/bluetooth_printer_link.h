#pragma once

#include "core/platform/printer_link.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QBluetoothLocalDevice;
class QBluetoothSocket;

// The receipt-printer link over QtBluetooth: the local adapter for whether Bluetooth is on, a classic
// discovery filtered by pairing status for the paired devices, and an RFCOMM socket to the printer's
// serial-port service for the ticket. Without an adapter (or without a Bluetooth service on the computer)
// it reports off, lists nothing and never connects.
class BluetoothPrinterLink : public QObject, public PrinterLink
{
    Q_OBJECT
public:
    // How long a connection or a write may take before it counts as failed.
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kWriteTimeoutMs = 30000;

    explicit BluetoothPrinterLink(QObject *parent = nullptr);
    ~BluetoothPrinterLink() override;

    bool isOn() override;
    QFuture<QList<ThermalPrinterDevice>> pairedDevices() override;
    bool isConnected() override;
    QFuture<bool> connect(const QString &address) override;
    QFuture<bool> write(const QByteArray &bytes) override;
    void disconnect() override;

private:
    QBluetoothLocalDevice &localDevice();

    std::unique_ptr<QBluetoothLocalDevice> m_local;
    QPointer<QBluetoothSocket> m_socket;
};
