// All that the UEFI stub knows of the rest of the image.
#pragma once

#include <cstdint>

// The memory that the kernel needs at its final address: its unpacked size plus its extra memory.
uint64_t kernel_footprint_bytes();

// Unpacks the kernel to `image_address`, a multiple of KERNEL_OFFSET, and enters it with the
// device tree. The three arguments are the stub_entry_registers r0 to r2. Boot services must have
// ended; mode, MMU, caches and interrupt masks are as the firmware left them.
extern "C" [[noreturn]] void uefi_stub_handover(uint32_t image_address, uint32_t tree_address,
                                                uint32_t tree_bytes);
