// The table that tells the kernel in which processor state the stub was entered, and left.
#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID cpu_state_table_guid = {
    0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};

// In HYP mode the control register is HSCTLR.
struct cpu_state_record {
    uint32_t entry_cpsr;
    uint32_t entry_sctlr;
    uint32_t exit_cpsr;
    uint32_t exit_sctlr;
};
static_assert(sizeof(cpu_state_record) == 16);

// Announces the mode and installs the table. A processor without the large physical address
// extension is EFI_UNSUPPORTED. A failure has been reported and leaves nothing behind.
EFI_STATUS capture_entry_cpu_state();

// Completes the table, without calling the firmware.
void capture_exit_cpu_state();
