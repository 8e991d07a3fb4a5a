#include "efi/services/pages.h"

#include <algorithm>
#include <utility>

#include "efi/services/memory_map.h"
#include "include/bytes.h"

EFI_STATUS alloc_pages_below(uint32_t bytes, uint32_t& address, uint32_t limit) {
    EFI_PHYSICAL_ADDRESS memory = align_down(limit + 1, EFI_PAGE_SIZE) - 1;
    const EFI_STATUS status =
        boot_services().AllocatePages(AllocateMaxAddress, EfiLoaderData, pages_for(bytes), &memory);
    if (succeeded(status))
        address = static_cast<uint32_t>(memory);
    return status;
}

EFI_STATUS alloc_pages_at(uint32_t bytes, uint32_t address) {
    EFI_PHYSICAL_ADDRESS memory = address;
    return boot_services().AllocatePages(AllocateAddress, EfiLoaderData, pages_for(bytes), &memory);
}

EFI_STATUS alloc_lowest_pages(uint32_t bytes, uint32_t alignment, uint32_t& address,
                              uint32_t lowest) {
    constexpr uint64_t address_space_end = uint64_t{1} << 32;
    memory_map_request map;
    if (const EFI_STATUS status = fetch_memory_map(map); failed(status))
        return status;

    alignment = std::max(alignment, EFI_PAGE_SIZE);
    const uint64_t size = uint64_t{pages_for(bytes)} * EFI_PAGE_SIZE;
    for (const EFI_MEMORY_DESCRIPTOR& region : map) {
        if (region.Type != EfiConventionalMemory || region.PhysicalStart >= address_space_end)
            continue;
        const uint64_t start =
            align_up(std::max<uint64_t>(region.PhysicalStart, lowest), alignment);
        const uint64_t end = region.PhysicalStart + region.NumberOfPages * EFI_PAGE_SIZE;
        if (start + size <= std::min(end, address_space_end) &&
            succeeded(alloc_pages_at(bytes, static_cast<uint32_t>(start)))) {
            address = static_cast<uint32_t>(start);
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

void free_pages_bytes(uint32_t bytes, uint32_t address) {
    if (bytes != 0)
        boot_services().FreePages(address, pages_for(bytes));
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    free_pages_bytes(bytes_to_free_, address_);
    address_ = std::exchange(other.address_, 0);
    bytes_to_free_ = std::exchange(other.bytes_to_free_, 0);
    return *this;
}

EFI_STATUS PageBlock::allocate_below(uint32_t bytes, uint32_t limit) {
    uint32_t address = 0;
    const EFI_STATUS status = alloc_pages_below(bytes, address, limit);
    if (succeeded(status))
        *this = PageBlock(address, bytes);
    return status;
}
