// The stub's machine code where no firmware at hand would take it.
#include <gtest/gtest.h>

#include "tests/model/processor_model.h"

namespace {

// On an ARM926 only BX and its kin change state, so a plain ARMv4 call or return would run the
// firmware's Thumb code as A32.
TEST(Stub, RefusesAnOldProcessorUnderThumbFirmware) {
    constexpr uint32_t system_table = 0x80001000, boot_services = 0x80002000, console = 0x80003000;
    constexpr uint32_t pool = 0x80004000, thumb_code = 0x80005000, thumb = 1;
    constexpr uint32_t return_success = 0x4770'2000;  // movs r0, #0; bx lr
    enum : uint32_t {
        output_string = thumb_code,
        allocate_pool = thumb_code + 4,
        other = thumb_code + 8,
        caller = thumb_code + 12
    };

    const PackedImage image(noise(4));
    ProcessorModel cpu(image, ProcessorModel::default_load_address, UC_CPU_ARM_926);
    cpu.write(thumb_code,
              bytes_of_words({return_success, return_success, return_success, 0x46c0'46c0}));
    cpu.write(system_table, bytes_of_words({0x20494249, 0x54535953}));
    cpu.write(system_table + 0x2c, bytes_of_words({console, 0, 0, 0, boot_services}));
    cpu.write(console + 4, bytes_of_words({output_string | thumb}));
    cpu.write(boot_services, bytes_of_words(std::vector(44, other | thumb)));
    cpu.write(boot_services + 0x2c, bytes_of_words({allocate_pool | thumb}));

    std::string shown;
    cpu.on_reaching[output_string] = [&] {
        for (uint32_t unit = cpu.get(1); cpu.read(unit, 1)[0] != 0; unit += 2)
            shown += cpu.read_text(unit);
    };
    cpu.on_reaching[allocate_pool] = [&] { cpu.write(cpu.get(2), bytes_of_words({pool})); };

    cpu.set(1, system_table);
    cpu.set(13, 0x80100000);
    cpu.set(14, caller | thumb);
    ASSERT_TRUE(cpu.run(cpu.address_of("uefi_boot_main"), caller + 2));
    EXPECT_EQ(cpu.get(0), 0x80000003);
    EXPECT_EQ(shown,
              "EFI stub: Entering in SVC mode with MMU disabled\r\n"
              "EFI stub: ERROR: This LPAE kernel is not supported by your CPU\r\n");
}

}  // namespace
