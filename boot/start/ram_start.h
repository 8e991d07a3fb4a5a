// Checks the start-up code's guess at the start of RAM against the device tree. This runs before
// the image is fixed up, so it may use no variable and no slot of global_offset_table.
#pragma once

#include <cstdint>

// The first cell of a property of the root node, or 1 if there is none.
uint32_t fdt_root_cells(const void* tree, const char* name);

// Returns the guess, unless `boot_data` is a device tree whose memory lies elsewhere: then the
// lowest base of that memory, rounded up to RAM_START_ALIGNMENT. `boot_data` may be null or
// misaligned; a tree whose address or structure block is no multiple of 4 is not read.
extern "C" uint32_t choose_ram_start(uint32_t guess, const void* boot_data);
