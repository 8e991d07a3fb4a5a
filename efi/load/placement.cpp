#include "efi/load/placement.h"

#include <cstring>

#include "efi/console/message.h"
#include "include/bytes.h"
#include "include/handover.h"
#include "include/image_layout.h"

namespace {

// Wherever a block of this size starts, it holds an aligned window.
constexpr uint32_t block_bytes = KERNEL_WINDOW_BYTES + RAM_START_ALIGNMENT;

static_assert(KERNEL_WINDOW_OFFSET <= KERNEL_OFFSET - SECTION_TABLE_BYTES,
              "the window must hold the section table");

EFI_STATUS allocate_block(uint32_t& block) {
    if (kernel_footprint_bytes() > KERNEL_WINDOW_ROOM)
        return EFI_OUT_OF_RESOURCES;
    return alloc_lowest_pages(block_bytes, EFI_PAGE_SIZE, block, 0);
}

}  // namespace

EFI_STATUS place_unpacked_kernel(KernelPlace& place) {
    uint32_t block = 0;
    if (const EFI_STATUS status = allocate_block(block); failed(status))
        return fail_with(status,
                         LEVEL_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");

    // What lies below the window need not be ours, so the base may be a little below the block.
    uint32_t base = align_down(block, RAM_START_ALIGNMENT);
    if (block - base > KERNEL_WINDOW_OFFSET) {
        base += RAM_START_ALIGNMENT;
        stub_message(LEVEL_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n",
                     block, base);
    }

    const uint32_t reserve_address = base + KERNEL_WINDOW_OFFSET;
    const uint32_t reserve_bytes = KERNEL_WINDOW_BYTES;
    const uint32_t head_bytes = reserve_address - block;
    free_pages_bytes(head_bytes, block);
    free_pages_bytes(block_bytes - head_bytes - reserve_bytes, reserve_address + reserve_bytes);

    place.window = PageBlock(reserve_address, reserve_bytes);
    place.image_address = base + KERNEL_OFFSET;
    stub_message(LEVEL_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
                 place.image_address, reserve_address);
    return EFI_SUCCESS;
}

EFI_STATUS move_image_low(uint32_t* image_address, uint32_t image_bytes, uint32_t allocation_bytes,
                          uint32_t preferred_address, uint32_t alignment, uint32_t lowest) {
    if (!image_address || image_bytes == 0 || image_bytes > allocation_bytes)
        return EFI_INVALID_PARAMETER;

    uint32_t new_address = preferred_address;
    EFI_STATUS status = alloc_pages_at(allocation_bytes, new_address);
    if (failed(status))
        status = alloc_lowest_pages(allocation_bytes, alignment, new_address, lowest);
    if (failed(status))
        return fail_with(status,
                         LEVEL_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");

    memcpy(pointer_to(new_address), pointer_to(*image_address), image_bytes);
    *image_address = new_address;
    return EFI_SUCCESS;
}
