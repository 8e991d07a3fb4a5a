// A kernel for QEMU's virt machine that reports the command register of the PCI device in slot 2.
#include "demo/kernel.h"

void kernel_main(const EntryState& /*entry*/) {
    constexpr uintptr_t configuration_space = 0x3f000000, slot = 2 << 15, command_register = 4;
    print_field("PCI command", *reinterpret_cast<volatile uint16_t*>(configuration_space + slot +
                                                                     command_register));
}
