/*
 * Checks what a caller gets when no printer can be reached: an empty device list, and false from
 * connect and write, through futures that still complete. OffPrinterLink and the system's link
 * must answer alike.
 */
#include "core/platform/printer_link.h"
#include "support/await_future.h"

#include <gtest/gtest.h>

namespace printer_link_test {

TEST(PrinterLink, TheOffLinkListsNothingAndNeverConnects)
{
    OffPrinterLink link;
    EXPECT_FALSE(link.isOn());
    EXPECT_TRUE(testsupport::awaitFuture(link.pairedDevices()).isEmpty());
    EXPECT_FALSE(testsupport::awaitFuture(link.connect("00:11:22:33:44:55")));
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(testsupport::awaitFuture(link.write("ticket")));
}

TEST(PrinterLink, TheComputersLinkWithoutAnAdapterReportsOffCleanly)
{
    const std::unique_ptr<PrinterLink> link = makeSystemPrinterLink();
    // With an adapter on, the answers below would depend on the computer's paired devices.
    if (link->isOn())
        GTEST_SKIP() << "this computer has Bluetooth switched on";
    EXPECT_TRUE(testsupport::awaitFuture(link->pairedDevices()).isEmpty());
    EXPECT_FALSE(testsupport::awaitFuture(link->connect("00:11:22:33:44:55")));
    EXPECT_FALSE(link->isConnected());
    EXPECT_FALSE(testsupport::awaitFuture(link->write("ticket")));
    // Disconnecting must be harmless even though no connection was made.
    link->disconnect();
}

} // namespace printer_link_test
