/*
 * Runs the thermal printer service against a fake link, so no printer is needed. The tests set the
 * fake's switches, print one ticket and wait for the future, then compare the returned sentence
 * with what the link recorded. An empty result means the ticket was printed. The last test covers
 * listing paired devices.
 */
#include "services/printing/thermal_printer_service.h"
#include "support/await_future.h"
#include "support/fake_printer_link.h"

#include <gtest/gtest.h>

namespace thermal_printer_service_test {

using testsupport::awaitFuture;
using testsupport::FakePrinterLink;

TEST(ThermalPrinterService, EachOutcomeGivesItsSentenceAndTheLinkIsAlwaysClosed)
{
    // One way a print can go: script prepares the link before the service sees it, and writes is
    // how many tickets the link must have recorded afterwards.
    struct Case
    {
        const char *name;
        std::function<void(FakePrinterLink &)> script;
        std::optional<QString> result;
        int writes;
    };
    const Case cases[] = {
        {"written", [](FakePrinterLink &) {}, std::nullopt, 1},
        {"connect refused", [](FakePrinterLink &l) { l.connectAccepts = false; },
         QStringLiteral("Could not connect to the printer"), 0},
        {"write refused", [](FakePrinterLink &l) { l.writeAccepts = false; },
         QStringLiteral("The printer did not accept the ticket"), 0},
        {"connect failed", [](FakePrinterLink &l) { l.connectFailure = QStringLiteral("Host is down"); },
         QStringLiteral("Printing failed: Host is down"), 0},
        {"write threw", [](FakePrinterLink &l) { l.writeFailure = QStringLiteral("Broken pipe"); },
         QStringLiteral("Printing failed: Broken pipe"), 0},
    };
    for (const Case &c : cases) {
        // A fresh link for each case keeps the counts at one print: one connect, and one
        // disconnect even where connecting was refused or failed.
        FakePrinterLink link;
        c.script(link);
        ThermalPrinterService service(link);
        EXPECT_EQ(awaitFuture(service.printTicket("00:11:22:33:44:55", "ticket")), c.result) << c.name;
        EXPECT_EQ(link.connects, QStringList{"00:11:22:33:44:55"}) << c.name;
        EXPECT_EQ(link.written.size(), c.writes) << c.name;
        EXPECT_EQ(link.disconnects, 1) << c.name;
        EXPECT_FALSE(link.connected) << c.name;
    }
}

TEST(ThermalPrinterService, AConnectedPrinterTakesTheTicketWithoutConnectingAgain)
{
    FakePrinterLink link;
    // With the link already open the given address is not dialled, yet the link is still closed
    // once after the ticket.
    link.connected = true;
    ThermalPrinterService service(link);
    EXPECT_EQ(awaitFuture(service.printTicket("66:77:88:99:AA:BB", "ticket")), std::nullopt);
    EXPECT_TRUE(link.connects.isEmpty());
    EXPECT_EQ(link.written, QList<QByteArray>{"ticket"});
    EXPECT_EQ(link.disconnects, 1);
}

TEST(ThermalPrinterService, PairedDevicesComeInTheLinksOrder)
{
    FakePrinterLink link;
    // The device with an empty name must stay in the list, after the named one.
    link.devices = {{"RPP02N", "66:77:88:99:AA:BB"}, {"", "00:11:22:33:44:55"}};
    ThermalPrinterService service(link);
    EXPECT_TRUE(service.isBluetoothOn());
    EXPECT_EQ(awaitFuture(service.pairedDevices()), link.devices);
}

} // namespace thermal_printer_service_test
