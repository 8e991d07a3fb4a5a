// The kernel's tree, the exit from boot services and the runtime map.
#include <libfdt.h>

#include "efi/exit/exit_boot_services.h"
#include "efi/exit/runtime_map.h"
#include "efi/options/options.h"
#include "efi/uefi/config_tables.h"
#include "tests/efi/fake/firmware.h"
#include "tests/support/device_tree.h"

namespace {

using Addresses = std::vector<uint64_t>;

class Exit : public testing::Test {
protected:
    void boot_from(const Bytes& source) {
        firmware.set_table(EFI_DTB_TABLE_GUID, firmware.place(source));
        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    }

    [[nodiscard]] const void* tree() const { return pointer_to(firmware.handover.tree_address); }
    [[nodiscard]] Properties chosen() const { return properties_of(tree(), "/chosen"); }

    // The map as the kernel finds it.
    [[nodiscard]] Bytes final_map() const {
        return bytes_at(number_in(chosen()["kavro,uefi-mmap-start"]),
                        number_in(chosen()["kavro,uefi-mmap-size"]));
    }

    static Addresses virtual_addresses_in(const Bytes& map) {
        Addresses addresses;
        for (size_t offset = 0; offset < map.size(); offset += 48)
            addresses.push_back(word_at(map, offset + 16));
        return addresses;
    }

    void add_runtime_regions() {
        firmware.memory_map.insert(
            firmware.memory_map.end(),
            {runtime_region(0x3f000000, 16), runtime_region(0x3f234000, 3),
             runtime_region(0x50000000, 0x400), runtime_region(0x50600000, 1)});
    }

    static inline const Addresses physical = {0, 0x3f000000, 0x3f234000, 0x50000000, 0x50600000};
    FakeFirmware firmware;
};

TEST_F(Exit, EmptyTreeGetsCellCountsAndChosen) {
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(properties_of(tree(), "/"),
              (Properties{{"#address-cells", cells({2})}, {"#size-cells", cells({2})}}));

    const uint32_t map = number_in(chosen()["kavro,uefi-mmap-start"]);
    EXPECT_EQ(
        chosen(),
        (Properties{{"kavro,uefi-system-table", cells({0, address_of(firmware.system_table)})},
                    {"kavro,uefi-mmap-start", cells({0, map})},
                    {"kavro,uefi-mmap-size", cells({48})},
                    {"kavro,uefi-mmap-desc-size", cells({48})},
                    {"kavro,uefi-mmap-desc-ver", cells({1})}}));
    EXPECT_EQ(word_at(final_map(), 8), FakeFirmware::ram_start);
    EXPECT_EQ(firmware.handover.tree_bytes, fdt_totalsize(tree()));
    EXPECT_LT(firmware.handover.tree_bytes, 512) << "it is packed";
    EXPECT_EQ(firmware.virtual_map, Bytes{}) << "the call is made even without a runtime region";
}

TEST_F(Exit, SourceTreeKeepsAllButItsReservations) {
    const Node memory = memory_node("/memory", {1, 2});
    boot_from(make_tree({memory,
                         {"/chosen",
                          {{"bootargs", text("its own")},
                           {"kavro,initrd-end", cells({7})},
                           {"kavro,uefi-mmap-start", {1, 2, 3}}}}},
                        3));
    EXPECT_EQ(fdt_num_mem_rsv(tree()), 0);
    EXPECT_EQ(properties_of(tree(), "/memory"), memory.properties);
    EXPECT_EQ(chosen()["bootargs"], text("its own"));
    EXPECT_EQ(chosen()["kavro,initrd-end"], cells({7}));
    EXPECT_EQ(chosen()["kavro,uefi-mmap-start"].size(), 8);
}

TEST_F(Exit, CommandLineAndInitrdReplaceTheSources) {
    const Bytes source = make_tree({{"/chosen", {{"bootargs", text("its own")}}}});
    Bytes built(new_tree_room);
    ASSERT_TRUE(build_tree(built.data(), {source.data(), 0, "ours", 0xfffff000, 0x2000}));
    Properties properties = properties_of(built.data(), "/chosen");
    EXPECT_EQ(properties["bootargs"], text("ours"));
    EXPECT_EQ(properties["kavro,initrd-start"], cells({0, 0xfffff000}));
    EXPECT_EQ(properties["kavro,initrd-end"], cells({1, 0x1000}));
}

TEST(FirmwareTree, IsIgnoredIfItsHeaderIsInvalid) {
    const Bytes sound = make_tree({});
    for (const Bytes& source :
         {Bytes(64), skewed(sound, {.reservations = 1}), skewed(sound, {.structure = 1})}) {
        FakeFirmware firmware;
        firmware.set_table(EFI_DTB_TABLE_GUID, firmware.place(source));
        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_THAT(firmware.console(),
                    testing::HasSubstr(
                        line("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...") +
                        line("Generating empty DTB")));
    }
}

TEST_F(Exit, UnusableSourceTreeFailsTheBuild) {
    const Bytes sound = make_tree({memory_node("/memory", {1, 2})});
    const auto of_size = [](size_t bytes) {
        return make_tree({{"/", {{"filler", Bytes(bytes)}}}});
    };
    // Large enough that libfdt, left to itself, would set about reordering its blocks.
    Bytes endless_reservations = of_size(1000);
    fdt_set_off_mem_rsvmap(endless_reservations.data(), (endless_reservations.size() - 8) & ~7U);

    const std::string invalid_header = line("ERROR: Device Tree header not valid!");
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes(64), invalid_header},
        {skewed(sound, {.reservations = 2}), invalid_header},
        {skewed(sound, {.structure = 2}), invalid_header},
        {slice(sound, 0, sound.size() - 1), line("ERROR: Truncated device tree! foo!")},
        {endless_reservations, ""},
        {of_size(new_tree_room), ""},
        {of_size(new_tree_room - 200), ""},  // It fits, but /chosen does not.
    };
    for (const auto& [source, complaint] : cases) {
        firmware.console_pieces.clear();
        uint32_t new_tree = 0;
        EXPECT_EQ(build_tree_and_exit(nullptr, {source.data(), uint32_t(source.size())}, new_tree),
                  EFI_LOAD_ERROR);
        EXPECT_EQ(firmware.console(), line("Exiting boot services...") + complaint +
                                          line("ERROR: Unable to construct new device tree."));
        EXPECT_TRUE(firmware.pools.empty() && firmware.pages.empty());
    }
}

TEST_F(Exit, RuntimeRegionsGetAlignedAddressesInMapOrder) {
    add_runtime_regions();
    firmware.set_table(EFI_PROPERTIES_TABLE_GUID, firmware.place(bytes_of_words({0, 16, ~1U, 0})));
    firmware.set_table(EFI_RT_PROPERTIES_TABLE_GUID, firmware.place(bytes_of_words({0, 0x80})));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(virtual_addresses_in(final_map()),
              (Addresses{0, 0x20000000, 0x20014000, 0x20200000, 0x20600000}));
    EXPECT_EQ(firmware.virtual_map, slice(final_map(), 48, size_t{4} * 48));
}

TEST_F(Exit, PropertiesTableAsksForAFlatMap) {
    add_runtime_regions();
    firmware.set_table(EFI_PROPERTIES_TABLE_GUID, firmware.place(bytes_of_words({0, 16, 1, 0})));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(virtual_addresses_in(final_map()), physical);
    EXPECT_EQ(firmware.virtual_map, slice(final_map(), 48, size_t{4} * 48));
}

TEST_F(Exit, FirmwareWithoutTheServiceKeepsPhysicalAddresses) {
    add_runtime_regions();
    firmware.set_table(EFI_RT_PROPERTIES_TABLE_GUID, firmware.place(bytes_of_words({0, ~0x80U})));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(virtual_addresses_in(final_map()), physical);
    EXPECT_EQ(firmware.count("SetVirtualAddressMap"), 0);
}

TEST_F(Exit, RefusedVirtualMapShowsAsZeros) {
    add_runtime_regions();
    firmware.fail("SetVirtualAddressMap");
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(virtual_addresses_in(final_map()), Addresses(5));
}

TEST_F(Exit, StaleKeyIsMetWithOneMoreReading) {
    add_runtime_regions();
    firmware.before["ExitBootServices"] = [&] {
        if (firmware.count("ExitBootServices") == 0) {
            firmware.memory_map.push_back(runtime_region(0x60000000, 1));
            ++firmware.map_key;
        }
    };
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(std::vector(firmware.calls.end() - 5, firmware.calls.end()),
                testing::ElementsAre("GetMemoryMap", "ExitBootServices", "GetMemoryMap",
                                     "ExitBootServices", "SetVirtualAddressMap"));
    EXPECT_EQ(virtual_addresses_in(final_map()),
              (Addresses{0, 0x20000000, 0x20014000, 0x20200000, 0x20600000, 0x20610000}));
    EXPECT_EQ(firmware.virtual_map, slice(final_map(), 48, size_t{5} * 48));
}

TEST(FailedExit, KeepsTheFinalMapOnlyOnceTheExitWasTried) {
    const auto stale_key = [](FakeFirmware& firmware) { ++firmware.map_key; };
    const struct {
        const char* what;
        const char* before;
        std::function<void(FakeFirmware&)> action;
        size_t attempts;
    } cases[] = {
        {"stale twice", "ExitBootServices", stale_key, 2},
        {"refused", "ExitBootServices", [](auto& firmware) { firmware.fail("ExitBootServices"); },
         1},
        {"stride 0 at the retry", "ExitBootServices",
         [&](auto& firmware) { stale_key(firmware), firmware.descriptor_stride = 0; }, 1},
        // The second allocation of pages, the tree's, comes between the two maps.
        {"runtime map outgrows its buffer", "AllocatePages",
         [](auto& firmware) {
             if (firmware.count("AllocatePages") == 1)
                 firmware.memory_map.resize(1 + 1280 / 48 + 1, runtime_region(0, 1));
         },
         0},
    };
    for (const auto& [what, before, action, attempts] : cases) {
        SCOPED_TRACE(what);
        FakeFirmware firmware;
        firmware.before[before] = [&, &action = action] { action(firmware); };

        EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR);
        EXPECT_EQ(firmware.count("ExitBootServices"), attempts);
        EXPECT_EQ(firmware.pools.size(), firmware.tables.size() + (attempts > 0));
        EXPECT_TRUE(firmware.pages.empty());
        EXPECT_THAT(firmware.console(),
                    testing::HasSubstr(line("ERROR: Exit boot services failed.")));
    }
}

}  // namespace
