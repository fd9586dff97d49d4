#include "services/printing/thermal_printer_service.h"

#include <exception>

namespace {

using Result = std::optional<QString>;

QString _failed(const QString &what) { return QStringLiteral("Printing failed: ") + what; }

} // namespace

QFuture<std::optional<QString>> ThermalPrinterService::printTicket(const QString &address, const QByteArray &bytes)
{
    // The link is the process's own and outlives every ticket, so the steps hold it, not this service; each
    // runs where the link answered (the user-interface thread).
    PrinterLink *link = &m_link;
    const auto close = [link](Result result) -> Result {
        try {
            link->disconnect();
        } catch (const std::exception &) {
            // The ticket's result stands; a link that cannot close has nothing left to say.
        }
        return result;
    };

    QFuture<bool> connected;
    try {
        // A printer connected already takes the ticket on that connection, which is closed afterwards too.
        connected = link->isConnected() ? QtFuture::makeReadyFuture(true) : link->connect(address);
    } catch (const std::exception &error) {
        return QtFuture::makeReadyFuture(close(_failed(QString::fromUtf8(error.what()))));
    }
    // Safe from Qt 6.4's continuation attached while another thread ends its future: the link's futures end on
    // the link's thread, which is this one, so every step of this chain is attached before its future can end.
    return connected
        .then(QtFuture::Launch::Sync,
              [link, bytes](bool ok) -> QFuture<Result> {
                  if (!ok)
                      return QtFuture::makeReadyFuture(Result(QStringLiteral("Could not connect to the printer")));
                  return link->write(bytes).then(QtFuture::Launch::Sync, [](bool written) -> Result {
                      if (!written)
                          return QStringLiteral("The printer did not accept the ticket");
                      return std::nullopt;
                  });
              })
        .unwrap()
        .onFailed([](const std::exception &error) -> Result { return _failed(QString::fromUtf8(error.what())); })
        .onFailed([]() -> Result { return _failed(QStringLiteral("unknown failure")); })
        .onCanceled([]() -> Result { return _failed(QStringLiteral("the link was closed")); })
        .then(QtFuture::Launch::Sync, close);
}
