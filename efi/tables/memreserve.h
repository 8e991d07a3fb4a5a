// The head of the kernel's own list of memory reservations. Only the stub can install a table, so
// it installs an empty one for the kernel to fill.
#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID memreserve_config_table_guid = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};

struct memreserve_header {
    uint32_t words[2];
    uint64_t long_word;
};
static_assert(sizeof(memreserve_header) == 16);

// A failure is reported, and leaves nothing behind.
void install_memreserve_header();
