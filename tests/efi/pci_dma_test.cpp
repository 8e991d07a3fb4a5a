#include "efi/exit/pci_dma.h"

#include "tests/efi/fake/devices.h"

namespace {

using testing::ElementsAre;

constexpr uint16_t bridge = 0x0604, vga = 0x0300, other_display = 0x0380, network = 0x0200;

TEST(PciDma, DisconnectsBehindBridgesAndThenStopsTheBridges) {
    FakeFirmware firmware;
    FakePciDevice root_bridge(0, bridge), idle_bridge(0, bridge, 0x0103), on_bus_0(0, network);
    FakePciDevice inner_bridge(1, bridge), screen(2, vga), accelerator(2, other_display);
    firmware.before["DisconnectController"] = [&] { EXPECT_EQ(firmware.count("Pci.Write"), 0); };

    quiesce_pci_dma();
    EXPECT_THAT(firmware.disconnected, ElementsAre(inner_bridge.handle, accelerator.handle));
    EXPECT_EQ(root_bridge.command, 0x0103);
    EXPECT_EQ(inner_bridge.command, 0x0103);
    EXPECT_EQ(firmware.count("Pci.Write"), 2);
    EXPECT_TRUE(firmware.pools.empty());
}

TEST(PciDma, GoesOnAsFarAsItCan) {
    const std::string cannot_locate = line("ERROR: Failed to locate PCI I/O handles'");
    const struct {
        const char* service;
        size_t nth;
        std::string messages;
        size_t disconnected, stopped;
        EFI_STATUS answer = EFI_DEVICE_ERROR;
    } cases[] = {
        {"LocateHandle", 0, "", 0, 0, EFI_NOT_FOUND},
        {"LocateHandle", 0, cannot_locate, 0, 0},
        {"AllocatePool", 0, line("ERROR: Failed to allocate memory for 'pci_handle'"), 0, 0},
        {"LocateHandle", 1, cannot_locate, 0, 0},
        {"GetLocation", 0, "", 1, 2},
        {"Pci.Write", 0, line("ERROR: Failed to disable PCI busmastering"), 2, 1},
    };
    for (const auto& [service, nth, messages, disconnected, stopped, answer] : cases) {
        FakeFirmware firmware;
        FakePciDevice first(1, bridge), second(1, bridge);
        firmware.fail(service, answer, nth);
        quiesce_pci_dma();
        EXPECT_EQ(firmware.console(), messages);
        EXPECT_EQ(firmware.disconnected.size(), disconnected) << service;
        EXPECT_EQ((first.command == 0x0103) + (second.command == 0x0103), stopped) << service;
    }
}

}  // namespace
