/*
 * Turns the signals of QtBluetooth objects into futures that end once. Discovery, connecting and
 * writing each start an operation, tie its possible endings to one shared result and return that
 * result's future without waiting, so outcomes arrive later through the event loop. A connection
 * attempt replaces the socket in m_socket, which the connection check, writing and disconnecting
 * then use. Writing needs an established connection; without one it yields false at once.
 */
#include "core/platform/bluetooth_printer_link.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QPromise>
#include <QTimer>

#include <stdexcept>

namespace {

// A promise that is finished once, by whichever of its signals comes first.
template <class T> class _OnceResult
{
public:
    _OnceResult() { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }
    bool done() const { return *m_done; }
    void finish(const T &value) const
    {
        // Several endings can be signalled for one operation, such as an error and then a
        // disconnection; the first decides and the rest are ignored.
        if (*m_done)
            return;
        *m_done = true;
        m_promise->addResult(value);
        m_promise->finish();
    }
    void fail(const QString &text) const
    {
        if (*m_done)
            return;
        *m_done = true;
        m_promise->setException(std::make_exception_ptr(std::runtime_error(text.toStdString())));
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise = std::make_shared<QPromise<T>>();
    // Shared by all copies: each lambda captures its own copy of this object, and a plain bool
    // would let each of them finish the promise again.
    std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
};

} // namespace

BluetoothPrinterLink::BluetoothPrinterLink(QObject *parent) : QObject(parent) {}

BluetoothPrinterLink::~BluetoothPrinterLink() { disconnect(); }

QBluetoothLocalDevice &BluetoothPrinterLink::localDevice()
{
    // The adapter object is created on first use and then kept for later calls.
    if (!m_local)
        m_local = std::make_unique<QBluetoothLocalDevice>();
    return *m_local;
}

bool BluetoothPrinterLink::isOn()
{
    QBluetoothLocalDevice &local = localDevice();
    return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QFuture<QList<ThermalPrinterDevice>> BluetoothPrinterLink::pairedDevices()
{
    if (!isOn())
        return QtFuture::makeReadyFuture(QList<ThermalPrinterDevice>());
    _OnceResult<QList<ThermalPrinterDevice>> result;
    auto *agent = new QBluetoothDeviceDiscoveryAgent(this);
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, this, [this, agent, result] {
        QList<ThermalPrinterDevice> devices;
        for (const QBluetoothDeviceInfo &info : agent->discoveredDevices()) {
            // Discovery also finds devices that were never paired, so each one is checked against
            // the local adapter.
            if (localDevice().pairingStatus(info.address()) != QBluetoothLocalDevice::Unpaired)
                devices.append({info.name(), info.address().toString()});
        }
        result.finish(devices);
        // Deletion is deferred because this runs inside a signal of the agent itself.
        agent->deleteLater();
    });
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [agent, result] {
        result.fail(agent->errorString());
        agent->deleteLater();
    });
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, [agent, result] {
        result.fail(QStringLiteral("The search for devices was stopped"));
        agent->deleteLater();
    });
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    return result.future();
}

bool BluetoothPrinterLink::isConnected()
{
    return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QFuture<bool> BluetoothPrinterLink::connect(const QString &address)
{
    const QBluetoothAddress target(address);
    // Text that does not parse as a Bluetooth address gives a null address, and the current
    // connection is then left untouched.
    if (target.isNull() || !isOn())
        return QtFuture::makeReadyFuture(false);
    disconnect();
    _OnceResult<bool> result;
    auto *socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    m_socket = socket;
    QObject::connect(socket, &QBluetoothSocket::connected, this, [result] { result.finish(true); });
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, this, [result] { result.finish(false); });
    QObject::connect(socket, &QBluetoothSocket::disconnected, this, [result] { result.finish(false); });
    // Replacing or dropping the socket destroys it, so an attempt still waiting ends as false here
    // at the latest.
    QObject::connect(socket, &QObject::destroyed, this, [result] { result.finish(false); });
    QTimer::singleShot(kConnectTimeoutMs, socket, [result] { result.finish(false); });
    socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    return result.future();
}

QFuture<bool> BluetoothPrinterLink::write(const QByteArray &bytes)
{
    if (!isConnected())
        return QtFuture::makeReadyFuture(false);
    QBluetoothSocket *socket = m_socket;
    _OnceResult<bool> result;
    // Bytes may be reported in portions: for 1000 bytes, reports of 600 and 400 leave 400, then 0,
    // and only then does the write succeed.
    auto remaining = std::make_shared<qint64>(bytes.size());
    QObject::connect(socket, &QBluetoothSocket::bytesWritten, this, [result, remaining](qint64 written) {
        *remaining -= written;
        if (*remaining <= 0)
            result.finish(true);
    });
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, this, [result] { result.finish(false); });
    QObject::connect(socket, &QBluetoothSocket::disconnected, this, [result] { result.finish(false); });
    QObject::connect(socket, &QObject::destroyed, this, [result] { result.finish(false); });
    QTimer::singleShot(kWriteTimeoutMs, socket, [result] { result.finish(false); });
    // An empty write would bring no bytesWritten signal and wait for the timeout, so it succeeds
    // at once. A socket that accepts only part of the bytes counts as a failure.
    if (bytes.isEmpty())
        result.finish(true);
    else if (socket->write(bytes) != bytes.size())
        result.finish(false);
    return result.future();
}

void BluetoothPrinterLink::disconnect()
{
    if (!m_socket)
        return;
    QBluetoothSocket *socket = m_socket;
    // Cleared before disconnecting, so handlers run by the socket's signals already see no
    // connection and a nested call returns early.
    m_socket = nullptr;
    socket->disconnectFromService();
    socket->deleteLater();
}
