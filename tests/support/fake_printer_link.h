#pragma once

#include "core/platform/printer_link.h"

#include <QByteArray>
#include <QList>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

// A receipt-printer link that answers as a test scripts it and keeps what it was asked: the addresses it was
// asked to connect to, the bytes written and how often it was disconnected. A scripted failure of connect
// comes as a failed future, one of write is thrown at the call. A held scan answers when the test says.
class FakePrinterLink : public PrinterLink
{
public:
    bool on = true;
    QList<ThermalPrinterDevice> devices;
    std::optional<QString> devicesFailure;
    bool holdScan = false;
    bool connected = false;
    bool connectAccepts = true;
    bool holdConnect = false;
    std::optional<QString> connectFailure;
    bool writeAccepts = true;
    std::optional<QString> writeFailure;

    QStringList connects;
    QList<QByteArray> written;
    int disconnects = 0;

    bool isOn() override { return on; }

    QFuture<QList<ThermalPrinterDevice>> pairedDevices() override
    {
        if (devicesFailure)
            return failed<QList<ThermalPrinterDevice>>(*devicesFailure);
        if (holdScan) {
            m_scan = std::make_unique<QPromise<QList<ThermalPrinterDevice>>>();
            m_scan->start();
            return m_scan->future();
        }
        return QtFuture::makeReadyFuture(devices);
    }
    // Answers a held scan with the scripted devices.
    void finishScan()
    {
        if (!m_scan)
            return;
        m_scan->addResult(devices);
        m_scan->finish();
        m_scan.reset();
    }

    bool isConnected() override { return connected; }

    QFuture<bool> connect(const QString &address) override
    {
        connects.append(address);
        if (connectFailure)
            return failed<bool>(*connectFailure);
        if (holdConnect) {
            m_connect = std::make_unique<QPromise<bool>>();
            m_connect->start();
            return m_connect->future();
        }
        connected = connectAccepts;
        return QtFuture::makeReadyFuture(connectAccepts);
    }
    // Answers a held connection as scripted.
    void finishConnect()
    {
        if (!m_connect)
            return;
        connected = connectAccepts;
        m_connect->addResult(connectAccepts);
        m_connect->finish();
        m_connect.reset();
    }

    QFuture<bool> write(const QByteArray &bytes) override
    {
        if (writeFailure)
            throw std::runtime_error(writeFailure->toStdString());
        if (writeAccepts)
            written.append(bytes);
        return QtFuture::makeReadyFuture(writeAccepts);
    }

    void disconnect() override
    {
        ++disconnects;
        connected = false;
    }

private:
    template <class T> static QFuture<T> failed(const QString &text)
    {
        QPromise<T> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error(text.toStdString())));
        promise.finish();
        return promise.future();
    }

    std::unique_ptr<QPromise<QList<ThermalPrinterDevice>>> m_scan;
    std::unique_ptr<QPromise<bool>> m_connect;
};

} // namespace testsupport
