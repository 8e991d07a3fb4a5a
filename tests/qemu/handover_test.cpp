// The hand-overs with the MMU off, which no firmware at hand makes: the tests' loader stands in for
// the stub.
#include "tests/qemu/machine.h"
#include "tests/support/device_tree.h"
#include "tests/support/packed_image.h"

namespace {

TEST(Handover, WithTheMmuOff) {
    constexpr uint32_t load_address = 0x6000000, final_address = 0x408000, tree_address = 0x5000000;
    constexpr uint32_t fiq_masked = 0x40;
    const PackedImage image;
    const Bytes tree = make_tree({memory_node("/memory", {0x2000000, 0x1000000})});
    const struct {
        const char* cpu;
        uint32_t cpsr;
        const char* mode;
        const char* masks;
    } cases[] = {{"cortex-a15", supervisor_mode | fiq_masked, "supervisor", "--F"},
                 {"cortex-a15,has_el3=off", hyp_mode, "HYP", "AIF"}};

    for (const auto& [cpu, cpsr, mode, masks] : cases) {
        Machine machine = Machine::bare(cpu);
        machine.place(load_address, image.file);
        machine.place(tree_address, tree);
        machine.start_with_loader(0, {0, cpsr, final_address, tree_address, uint32_t(tree.size()),
                                      load_address + image["uefi_stub_handover"]});
        machine.boot();
        machine.expect_entry({final_address, 0xffffffff, tree_address, mode, masks}, image.kernel);
        // The table starts 0x4000 below the final address. An entry covers one megabyte, so entry
        // 4, at 0x404010, must map 0x400000, where the kernel lies, onto itself.
        EXPECT_EQ(machine.read_word(0x404000 + 4 * 4), 0x400c0e) << "the image's own section table";
    }
}

}  // namespace
