// The boot-loader road, from the first byte of the image to the kernel.
#include <gmock/gmock.h>

#include "tests/qemu/machine.h"
#include "tests/support/device_tree.h"
#include "tests/support/packed_image.h"

namespace {

constexpr uint32_t machine_number = 0x1234abcd;
constexpr uint32_t aligned_boot_data = 0x7000000;
constexpr uint32_t high_address = 0x4000000;
constexpr const char* cpu_in_hyp_mode = "cortex-a15,has_el3=off";

enum class Placement { in_place, relocating };
using enum Placement;

struct Scenario {
    uint32_t load_address;
    Placement placement;
    std::string cpu = "cortex-a15";
    uint32_t mode = supervisor_mode;  // With no interrupt masked.
    std::optional<uint32_t> ram_in_tree;
    uint32_t final_address = 0x8000;
    uint32_t control_bits = 0;
    size_t ram_bytes = 128 << 20;
    uint32_t boot_data = aligned_boot_data;
    Skew tree_skew;
};

// Larger than the image's code, so that an image at the final address must really get away.
Bytes ordinary_kernel() {
    return demo_kernel(0x20000) + noise(0x4001);
}

void expect_boot(const PackedImage& image, const Scenario& scenario) {
    Machine machine = Machine::bare(scenario.cpu, scenario.ram_bytes);
    machine.place(scenario.load_address, image.file);
    if (scenario.ram_in_tree)
        machine.place(
            scenario.boot_data,
            skewed(make_tree({memory_node("/memory", {*scenario.ram_in_tree, 0x4000000})}),
                   scenario.tree_skew));
    machine.start_with_loader(scenario.load_address == 0 ? high_address : 0,
                              {scenario.control_bits, scenario.mode, 0xdeadbeef, machine_number,
                               scenario.boot_data, scenario.load_address});
    machine.boot();

    const bool hyp = scenario.mode == hyp_mode;
    machine.expect_entry({scenario.final_address, machine_number, scenario.boot_data,
                          hyp ? "HYP" : "supervisor", hyp ? "AIF" : "-IF"},
                         image.kernel);

    // The copy that did the unpacking is the one whose offset table was fixed up.
    uint32_t ran_at = scenario.load_address;
    if (scenario.placement == relocating)
        ran_at += image.relocation_distance(scenario.load_address, scenario.final_address);
    EXPECT_EQ(machine.read_word(ran_at + image["global_offset_table"]),
              ran_at + image["payload_end"]);
}

TEST(BootLoader, ImageAt0) {
    const PackedImage image(ordinary_kernel());
    expect_boot(image, {.load_address = 0, .placement = relocating});
    expect_boot(image, {.load_address = 0,
                        .placement = in_place,
                        .ram_in_tree = 0x200000,
                        .final_address = 0x208000});
}

TEST(BootLoader, CopyOverlapsItsSource) {
    const PackedImage image(demo_kernel() + noise(0x40000));
    const uint32_t load_address = 0x30000;
    ASSERT_LT(image.relocation_distance(load_address, 0x8000), image.file.size() / 2);
    expect_boot(image, {load_address, relocating});
}

// The kernel ends at fixup_and_unpack, or just behind it where the copy then comes closest.
TEST(BootLoader, TightestFitAndTightestCopy) {
    const uint32_t fixup = 0x280fc;
    for (const char* cpu : {"sa1110", "cortex-a15"}) {
        for (const auto& [overlap, placement] : {std::pair{0, in_place}, {3, relocating}}) {
            const PackedImage image(demo_kernel(fixup + overlap - 0x8000));
            expect_boot(image, {fixup - image["fixup_and_unpack"], placement, cpu});
        }
    }
}

TEST(BootLoader, HeapEndsAtTheSectionTableOrJustBehind) {
    const PackedImage image(ordinary_kernel());
    const uint32_t highest = 0x208000 - 0x14000 - image["stack_top"];
    for (const auto& [address, placement] :
         {std::pair{highest, in_place}, {highest + 8, relocating}})
        expect_boot(image, {.load_address = address,
                            .placement = placement,
                            .ram_in_tree = 0x200000,
                            .final_address = 0x208000});
}

TEST(BootLoader, EveryEntryMode) {
    const PackedImage image(ordinary_kernel());
    // User, FIQ, IRQ, monitor, abort, undefined, system.
    for (const uint32_t mode : {0x10, 0x11, 0x12, 0x16, 0x17, 0x1b, 0x1f})
        expect_boot(image, {0x8000, relocating, "cortex-a15", mode});
}

TEST(BootLoader, HypModeIsGivenBack) {
    const PackedImage image(ordinary_kernel());
    expect_boot(image, {high_address, in_place, cpu_in_hyp_mode, hyp_mode});
    expect_boot(image, {0x8000, relocating, cpu_in_hyp_mode, hyp_mode});
}

TEST(BootLoader, DeviceTreeCorrectsTheRamStart) {
    const PackedImage image(ordinary_kernel());
    for (const char* cpu : {"sa1110", "cortex-a15"})
        expect_boot(image, {.load_address = high_address,
                            .placement = in_place,
                            .cpu = cpu,
                            .ram_in_tree = 0x1100000,
                            .final_address = 0x1208000});
}

// With the MMU off hardware faults on an unaligned access; QEMU does so only if SCTLR.A is set. The
// loader's vectors then stop the machine, which would else slide into the image and start it again.
TEST(BootLoader, MisalignedDeviceTreeKeepsTheGuess) {
    constexpr uint32_t alignment_check = 1 << 1;
    const struct {
        uint32_t address_skew;
        Skew tree_skew;
        uint32_t final_address;
    } cases[] = {
        {1, {}, 0x8000},
        {2, {}, 0x8000},
        {0, {.structure = 1}, 0x8000},
        {0, {.reservations = 1, .structure = 4, .strings = 1}, 0x208000},  // These do no harm.
    };
    const PackedImage image(ordinary_kernel());
    for (const auto& [address_skew, tree_skew, final_address] : cases)
        expect_boot(image, {.load_address = high_address,
                            .placement = in_place,
                            .ram_in_tree = 0x200000,
                            .final_address = final_address,
                            .control_bits = alignment_check,
                            .boot_data = aligned_boot_data + address_skew,
                            .tree_skew = tree_skew});
}

// The copy lands beyond the two sections that are executable for the sake of the running code.
TEST(BootLoader, RamAtTheTopOfTheAddressSpace) {
    expect_boot(PackedImage(demo_kernel(0x300000)), {.load_address = 0xf8008000,
                                                     .placement = relocating,
                                                     .final_address = 0xf8008000,
                                                     .ram_bytes = 0xfc000000});
}

TEST(BootLoader, QemusOwnLoader) {
    const PackedImage image(ordinary_kernel());
    for (const auto& [properties, mode] :
         {std::pair{"", "supervisor"}, {",virtualization=on", "HYP"}}) {
        Machine machine = Machine::virt(properties);
        machine.add({"-kernel", machine.folder.with_file("image", image.file), "-append", "a b"});
        machine.boot();
        machine.expect_entry({0x40008000, 0xffffffff, 0x48000000, mode, "AIF"}, image.kernel);
        EXPECT_EQ(machine.reported("command line"), "a b");
    }
}

TEST(BootLoader, DamagedPayloadHalts) {
    PackedImage image(ordinary_kernel());
    // In the noise at the end: the kernel's code is sound and would report if it were entered.
    image.file[image["payload_end"] - 0x1000] ^= 1;

    const uint32_t branch_to_itself = 0xeafffffe;
    uint32_t loop = image["halt_with_message"];
    while (word_at(image.file, loop) != branch_to_itself)
        loop += 4;

    Machine machine = Machine::bare("cortex-a15");
    machine.place(high_address, image.file, ",cpu-num=0");
    machine.add({"-d", "in_asm", "-dfilter", "0x" + hex(high_address + loop) + "+4"});
    machine.run_until(hex(branch_to_itself));
    EXPECT_EQ(machine.reported("entered at"), "(not reported)");
}

class Processor : public testing::TestWithParam<std::string> {};

TEST_P(Processor, BootsInPlaceAndRelocating) {
    // On a real ARM11 MPCore bits 3 to 6 of SCTLR read as one; QEMU's model starts with them clear.
    const uint32_t control_bits = GetParam() == "arm11mpcore" ? 0x78 : 0;
    const PackedImage image(ordinary_kernel());
    for (const auto& [address, placement] :
         {std::pair{high_address, in_place}, {0x8000, relocating}})
        expect_boot(image, {.load_address = address,
                            .placement = placement,
                            .cpu = GetParam(),
                            .control_bits = control_bits});
}

INSTANTIATE_TEST_SUITE_P(, Processor,
                         testing::Values("sa1100", "sa1110", "ti925t", "arm926", "arm946",
                                         "arm1026", "pxa270", "arm1136", "arm1176", "arm11mpcore",
                                         "cortex-a7", "cortex-a8", "cortex-a9", "cortex-a15",
                                         "cortex-r5", "max"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

}  // namespace
