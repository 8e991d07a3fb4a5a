// The UEFI road as a whole, and above all its ways out.
#include <libfdt.h>

#include "efi/tables/boot_seed.h"
#include "efi/tables/cpu_state.h"
#include "efi/tables/display_info.h"
#include "efi/tables/memreserve.h"
#include "efi/tables/tpm_log.h"
#include "efi/uefi/config_tables.h"
#include "tests/efi/fake/devices.h"
#include "tests/support/device_tree.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

const std::string entering = line("Entering in SVC mode with MMU enabled");

TEST(Main, WrongSignatureIsRefusedInSilence) {
    FakeFirmware firmware;
    firmware.system_table->Hdr.Signature ^= uint64_t{1} << 56;
    EXPECT_EQ(firmware.boot(), EFI_INVALID_PARAMETER);
    EXPECT_EQ(firmware.calls.size(), 0);
}

TEST(Main, ProcessorWithoutLpaeIsRefused) {
    for (uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
        FakeFirmware firmware;
        firmware.id_mmfr0 = 0x10201150 | vmsa;
        if (vmsa >= 5 && vmsa <= 7) {
            EXPECT_EQ(firmware.boot(), EFI_SUCCESS);
            continue;
        }
        EXPECT_EQ(firmware.boot(), EFI_UNSUPPORTED);
        EXPECT_EQ(firmware.console(),
                  entering + line("ERROR: This LPAE kernel is not supported by your CPU"));
        EXPECT_TRUE(firmware.tables.empty() && firmware.pools.empty());
    }
}

TEST(Main, RecordsTheProcessorAtEntryAndAfterTheExit) {
    FakeFirmware firmware;
    firmware.cpsr = 0x1a;
    firmware.set_load_options(u"quiet");
    firmware.before["SetVirtualAddressMap"] = [&] {
        firmware.cpsr = 0xda, firmware.hsctlr = 0x1234;
    };
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(firmware.console(), line("Entering in HYP mode with MMU disabled"));
    EXPECT_EQ(firmware.pool_contents(firmware.table(cpu_state_table_guid)),
              bytes_of_words({0x1a, 0x30c50830, 0xda, 0x1234}));
    EXPECT_EQ(firmware.pool_contents(firmware.table(memreserve_config_table_guid)), Bytes(16));
}

TEST(Main, EachFailureHasItsMessagesAndItsStatus) {
    const std::string not_exited = line("ERROR: Failed to update FDT and exit boot services");
    const std::string exiting = line("Exiting boot services...");
    const struct {
        const char* service;
        size_t nth;
        std::string last_messages;
        EFI_STATUS status = EFI_DEVICE_ERROR;
    } cases[] = {
        {"AllocatePool", 0, entering + line("ERROR: allocate_pool() failed")},
        {"InstallConfigurationTable", 0,
         entering + line("ERROR: install_configuration_table() failed")},
        {"HandleProtocol", 0, entering + line("ERROR: Failed to get loaded image protocol")},
        {"AllocatePool", 1,
         entering + line("ERROR: getting command line via LOADED_IMAGE_PROTOCOL"),
         EFI_OUT_OF_RESOURCES},
        {"AllocatePool", 2, entering + line("ERROR: Failed to parse options")},
        {"AllocatePages", 0,
         line("ERROR: Unable to allocate memory for uncompressed kernel.") +
             line("ERROR: Failed to relocate kernel"),
         EFI_NOT_FOUND},
        {"Open", 0,
         line("ERROR: Failed to open file: tree") + line("ERROR: Failed to load device tree!")},
        {"GetMemoryMap", 1, line("ERROR: Unable to retrieve UEFI memory map.") + not_exited},
        {"AllocatePages", 3,
         exiting + line("ERROR: Unable to allocate memory for new device tree.") + not_exited,
         EFI_LOAD_ERROR},
        {"GetMemoryMap", 2, exiting + line("ERROR: Exit boot services failed.") + not_exited,
         EFI_LOAD_ERROR},
        // The boot goes on without these.
        {"LoadFile", 1, line("ERROR: Failed to load initrd!") + exiting, EFI_SUCCESS},
        {"AllocatePool", 4, line("ERROR: Failed to allocate memreserve entry!") + exiting,
         EFI_SUCCESS},
        {"InstallConfigurationTable", 1,
         line("ERROR: Failed to install memreserve config table!") + exiting, EFI_SUCCESS},
    };
    for (const auto& [service, nth, last_messages, status] : cases) {
        FakeFirmware firmware;
        FakeVolume volume({{u"tree", make_tree({})}});
        FakeInitrd initrd(noise(100));
        firmware.set_load_options(u"dtb=tree");
        firmware.fail(service, EFI_DEVICE_ERROR, nth);
        EXPECT_EQ(firmware.boot(), status) << service << " " << nth;
        EXPECT_THAT(firmware.console(), EndsWith(last_messages));
    }
}

// A machine on which the stub has something to do at every step.
struct FullMachine {
    explicit FullMachine(const std::u16string& options) {
        firmware.set_load_options(options);
        firmware.memory_map.resize(30,
                                   runtime_region(0x30000000, 1));  // Too many for the first guess.
        firmware.variables = {
            {u"SecureBoot", {{1}}}, {u"SetupMode", {{0}}}, {u"MokSBStateRT", {{1}}}};
        firmware.key_is_pressed = true;
        firmware.set_table(EFI_DTB_TABLE_GUID, firmware.place(make_tree({})));
        firmware.set_table(boot_seed_table_guid,
                           firmware.place_in_pool(bytes_of_words({4, 0x5eed})));
        tpm.set_log(1, {Bytes(32)});
    }

    FakeFirmware firmware;
    FakeVolume volume{
        {{u"tree", make_tree({memory_node("/memory", {1, 2})})}, {u"more", noise(5000)}}};
    FakeInitrd initrd{noise(9000)};
    FakeGraphics graphics{{graphics_mode(640, 480), graphics_mode(800, 600)}};
    FakeRng rng;
    FakeTpm tpm;
    FakePciDevice bridge{1, 0x0604};
};

TEST(Main, LateFailureFreesLastFirstAndLeavesTheOtherTables) {
    FullMachine machine(u"dtb=tree");
    FakeFirmware& firmware = machine.firmware;
    std::vector<std::string> freed;
    std::map<uint64_t, std::string> names;
    firmware.before["ExitBootServices"] = [&] {
        const std::map<uint64_t, const char*> by_size = {
            {0x2000000, "window"}, {0x200000, "new tree"}, {0x3000, "initrd"}, {0x1000, "files"},
            {64, "display"},       {9, "command line"},    {38 * 48, "map"}};
        for (const auto& [address, bytes] : firmware.pages)
            names[address] = by_size.at(bytes);
        for (const auto& [address, pool] : firmware.pools)
            names[address] = by_size.contains(pool.bytes) ? by_size.at(pool.bytes) : "a table";
        firmware.releases.clear();
    };
    firmware.fail("ExitBootServices");

    EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR);
    for (const FakeFirmware::Release& release : firmware.releases)
        freed.push_back(names[release.address]);
    EXPECT_THAT(freed, ElementsAre("new tree", "map", "initrd", "files", "window", "display",
                                   "command line"));
    for (const EFI_GUID& guid :
         {cpu_state_table_guid, tpm_log_copy_table_guid, boot_seed_table_guid,
          memreserve_config_table_guid, EFI_DTB_TABLE_GUID})
        EXPECT_TRUE(firmware.table(guid));
}

// What is allocated besides the installed tables, each of which must still be there.
size_t pools_besides_tables(const FakeFirmware& firmware) {
    size_t count = firmware.pools.size();
    for (const auto& [guid, table] : firmware.tables) {
        if (guid != EFI_DTB_TABLE_GUID) {
            EXPECT_TRUE(firmware.pools.contains(address_of(table)));
            --count;
        }
    }
    return count;
}

void expect_sound_handover(const FullMachine& machine) {
    const FakeFirmware& firmware = machine.firmware;
    const auto& [image_address, tree_address, tree_bytes] = firmware.handover;
    Properties chosen = properties_of(pointer_to(tree_address), "/chosen");
    EXPECT_EQ(tree_bytes, fdt_totalsize(pointer_to(tree_address)));
    EXPECT_TRUE(firmware.pools.contains(number_in(chosen["kavro,uefi-mmap-start"])));
    EXPECT_EQ(number_in(chosen["kavro,uefi-mmap-size"]), 30 * 48);
    EXPECT_EQ(firmware.pages.at(image_address - 0x5000), 0x2000000);
    EXPECT_EQ(firmware.pages.at(tree_address), 0x200000);

    const bool has_files =
        firmware.console().find("Using DTB from command line") != std::string::npos;
    const bool has_initrd = chosen.contains("kavro,initrd-start");
    if (has_initrd) {
        const uint32_t start = number_in(chosen["kavro,initrd-start"]);
        EXPECT_EQ(bytes_at(start, number_in(chosen["kavro,initrd-end"]) - start),
                  machine.initrd.contents);
    } else {
        EXPECT_THAT(firmware.console(), HasSubstr("ERROR: Failed to load initrd!"));
    }
    EXPECT_EQ(firmware.pages.size(), 2 + has_files + has_initrd);
    EXPECT_EQ(pools_besides_tables(firmware), 3) << "the command line and the two maps";
}

void expect_clean_return(const FakeFirmware& firmware) {
    EXPECT_THAT(firmware.console(), HasSubstr("ERROR: "));
    EXPECT_TRUE(firmware.pages.empty());
    EXPECT_FALSE(firmware.table(display_info_table_guid));
    EXPECT_EQ(pools_besides_tables(firmware), firmware.count("ExitBootServices") > 0 ? 1 : 0)
        << "only a final map that the exit was tried with";
}

TEST(Main, SurvivesTheFailureOfEachFirmwareCallInTurn) {
    size_t handovers = 0;
    for (const std::u16string video : {u"auto", u"list"}) {
        const std::u16string options =
            u"dtb=tree dtb=more efi=debug,disable_early_pci_dma video=efifb:" + video;
        // The last run, in which no call is left to fail, is the undisturbed boot.
        for (size_t call = 0, calls = 0; call <= calls; ++call) {
            FullMachine machine(options);
            FakeFirmware& firmware = machine.firmware;
            firmware.failing_call = call;
            firmware.before["ExitBootServices"] = [&] {
                firmware.map_key += firmware.count("ExitBootServices") == 0;
            };
            const EFI_STATUS status = firmware.boot();
            calls = firmware.calls.size();

            SCOPED_TRACE("call " + std::to_string(call) + ", " +
                         (call < calls ? firmware.calls[call] : "none"));
            handovers += succeeded(status);
            if (succeeded(status))
                expect_sound_handover(machine);
            else
                expect_clean_return(firmware);
            if (call == calls) {
                EXPECT_EQ(firmware.tables.size(), 6);
                EXPECT_EQ(machine.bridge.command & 4, 0);
            }
        }
    }
    EXPECT_GT(handovers, 100);
}

}  // namespace
