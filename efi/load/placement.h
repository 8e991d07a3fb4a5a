// Where the kernel goes.
#pragma once

#include "efi/services/pages.h"

struct KernelPlace {
    uint32_t image_address = 0;
    PageBlock window;  // Holds the section table, the kernel and its extra memory.
};

// Reserves the kernel's window as low in memory as it can. A failure has been reported.
EFI_STATUS place_unpacked_kernel(KernelPlace& place);

// Copies an image to new pages, at the preferred address or else as alloc_lowest_pages finds them,
// and stores their address. The old pages are not freed. Nothing calls this so far.
EFI_STATUS move_image_low(uint32_t* image_address, uint32_t image_bytes, uint32_t allocation_bytes,
                          uint32_t preferred_address, uint32_t alignment, uint32_t lowest);
