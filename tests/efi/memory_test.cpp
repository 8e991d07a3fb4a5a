// Memory maps, pages, and the kernel's place.
#include "efi/console/message.h"
#include "efi/load/placement.h"
#include "efi/services/memory_map.h"
#include "tests/efi/fake/firmware.h"

namespace {

using Pages = std::map<uint64_t, uint64_t>;
constexpr uint32_t MiB = 1 << 20;

TEST(MemoryMap, HasRoomForEightMoreDescriptors) {
    const struct {
        size_t descriptors, stride, buffer_bytes;
    } cases[] = {{24, 40, 1280}, {25, 40, 1320}, {31, 40, 1560}, {50, 48, 2784}};
    for (const auto& [descriptors, stride, buffer_bytes] : cases) {
        FakeFirmware firmware;
        firmware.memory_map.resize(descriptors);
        firmware.descriptor_stride = stride;
        memory_map_request map;
        ASSERT_EQ(fetch_memory_map(map), EFI_SUCCESS);
        EXPECT_EQ(map.map_bytes, descriptors * stride);
        EXPECT_EQ(map.buffer_bytes, buffer_bytes);
        EXPECT_EQ(firmware.pool_contents(map.map_buffer.get()).size(), buffer_bytes);
        EXPECT_EQ(firmware.pools.size(), 1);
    }
}

TEST(MemoryMap, NonsenseFromTheFirmwareIsAnError) {
    for (const auto& [descriptors, stride] : {std::pair{1, 0}, {50, 0}, {1, 8}}) {
        FakeFirmware firmware;
        firmware.memory_map.resize(descriptors);
        firmware.descriptor_stride = stride;
        memory_map_request map;
        EXPECT_EQ(fetch_memory_map(map), EFI_LOAD_ERROR);
        EXPECT_TRUE(firmware.pools.empty());
    }

    FakeFirmware firmware;
    firmware.before["GetMemoryMap"] = [&] { firmware.fail("GetMemoryMap", EFI_BUFFER_TOO_SMALL); };
    memory_map_request map;
    EXPECT_EQ(fetch_memory_map(map), EFI_BUFFER_TOO_SMALL) << "it asks for no more room, for ever";
    EXPECT_TRUE(firmware.pools.empty());
}

TEST(Pages, EndBelowTheLimit) {
    FakeFirmware firmware;
    uint32_t address = 0;
    EXPECT_EQ(alloc_pages_below(4097, address, 0x41000000), EFI_SUCCESS);
    EXPECT_EQ(address, 0x40ffe000);
    EXPECT_EQ(alloc_pages_below(1, address, 0x40000000), EFI_NOT_FOUND);
    EXPECT_EQ(address, 0x40ffe000);
}

TEST(Pages, LowestAreInTheFirstRegionThatServes) {
    const struct {
        const char* what;
        std::vector<EFI_MEMORY_DESCRIPTOR> map;
        uint32_t alignment, lowest;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"map order", {free_region(0x500000, MiB), free_region(0, MiB)}, 1, 0, 0x500000},
        {"address 0", {free_region(0, MiB)}, MiB, 0, 0},
        {"not free, too small", {runtime_region(0, 256), free_region(MiB, MiB - 4096)}, 1, 0},
        {"aligned", {free_region(0x1000, MiB), free_region(0x201000, 0x200000)}, MiB, 0, 0x300000},
        {"lowest", {free_region(0, MiB), free_region(MiB, 0x200000)}, 1, MiB + 1, 0x101000},
        {"up to 4 GiB", {free_region(0xfff00000, 0x200000)}, 1, 0, 0xfff00000},
        {"across 4 GiB", {free_region(0xfff01000, 0x200000)}, 1, 0},
        {"above 4 GiB", {free_region(0x100000000, MiB), free_region(0, 0x200000)}, 1, MiB, MiB},
    };
    for (const auto& [what, map, alignment, lowest, expected] : cases) {
        SCOPED_TRACE(what);
        FakeFirmware firmware;
        firmware.memory_map = map;
        uint32_t address = 1;
        EXPECT_EQ(alloc_lowest_pages(MiB, alignment, address, lowest),
                  expected ? EFI_SUCCESS : EFI_NOT_FOUND);
        EXPECT_EQ(address, expected.value_or(1));
        EXPECT_EQ(firmware.pages, (expected ? Pages{{*expected, MiB}} : Pages{}));
        EXPECT_TRUE(firmware.pools.empty());
    }

    FakeFirmware firmware;
    firmware.memory_map = {free_region(0, MiB), free_region(MiB, MiB)};
    firmware.fail("AllocatePages");
    uint32_t address = 0;
    EXPECT_EQ(alloc_lowest_pages(MiB, 1, address, 0), EFI_SUCCESS);
    EXPECT_EQ(address, MiB) << "a refusal leads to the next region";
}

TEST(Placement, KeepsTheWindowAndGivesTheRestBack) {
    const struct {
        uint32_t free_start, base;
        std::string notice;
    } cases[] = {
        {0x40000000, 0x40000000},
        {0x40003000, 0x40000000},
        {0x40004000, 0x40200000,
         line("Free memory starts at 0x40004000, setting kernel_base to 0x40200000")},
        {0xfde00000, 0xfde00000},
    };
    for (const auto& [free_start, base, notice] : cases) {
        FakeFirmware firmware;
        firmware.memory_map = {free_region(free_start, 0x2200000)};
        message_threshold = threshold_debug;
        KernelPlace place;
        ASSERT_EQ(place_unpacked_kernel(place), EFI_SUCCESS);
        EXPECT_EQ(place.image_address, base + 0x8000);
        EXPECT_EQ(firmware.pages, (Pages{{base + 0x3000, 32 * MiB}}));
        EXPECT_EQ(firmware.console(), notice + line("DEBUG: image addr == 0x" + hex(base + 0x8000) +
                                                    ", reserve_addr == 0x" + hex(base + 0x3000)));
    }
}

TEST(Placement, RefusesAKernelLargerThanTheWindow) {
    FakeFirmware firmware;
    KernelPlace place;
    for (const uint64_t footprint : {uint64_t{0x1ffb001}, uint64_t{1} << 32}) {
        firmware.kernel_footprint = footprint;
        EXPECT_EQ(place_unpacked_kernel(place), EFI_OUT_OF_RESOURCES);
    }
    EXPECT_EQ(firmware.count("AllocatePages"), 0);
    firmware.kernel_footprint = 0x1ffb000;
    EXPECT_EQ(place_unpacked_kernel(place), EFI_SUCCESS);
}

TEST(Placement, MovesAnImageToThePreferredOrTheLowestPlace) {
    FakeFirmware firmware;
    const Bytes image = noise(100);
    uint32_t address = address_of(firmware.place(image));
    const uint32_t preferred = 0x41000000;

    for (const uint32_t expected : {preferred, 0x40100000U}) {  // The first move takes the place.
        EXPECT_EQ(move_image_low(&address, 100, 5000, preferred, MiB, 0x40000001), EFI_SUCCESS);
        EXPECT_EQ(address, expected);
        EXPECT_EQ(bytes_at(address, 100), image);
        EXPECT_EQ(firmware.pages[address], 0x2000);
    }
    EXPECT_EQ(move_image_low(&address, 100, 64 * MiB, preferred, MiB, 0), EFI_NOT_FOUND);
    EXPECT_EQ(firmware.console(), line("ERROR: Failed to allocate usable memory for kernel."));

    EXPECT_EQ(move_image_low(&address, 100, 99, preferred, MiB, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(move_image_low(&address, 0, 99, preferred, MiB, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(move_image_low(nullptr, 100, 100, preferred, MiB, 0), EFI_INVALID_PARAMETER);
}

}  // namespace
