// Pages of loader data, counted in bytes. An address is stored only on success.
#pragma once

#include "efi/services/firmware.h"

constexpr uint32_t no_address_limit = UINT32_MAX;

constexpr uint32_t pages_for(uint32_t bytes) {
    return bytes / EFI_PAGE_SIZE + (bytes % EFI_PAGE_SIZE != 0);
}

// Anywhere, so that no byte lies above `limit`.
EFI_STATUS alloc_pages_below(uint32_t bytes, uint32_t& address, uint32_t limit);

// Exactly at `address`.
EFI_STATUS alloc_pages_at(uint32_t bytes, uint32_t address);

// As low as possible, but not below `lowest`, in the first free region of the memory map that holds
// them below 4 GiB; EFI_NOT_FOUND if none does. `alignment` is a power of two.
EFI_STATUS alloc_lowest_pages(uint32_t bytes, uint32_t alignment, uint32_t& address,
                              uint32_t lowest);

// Does nothing for 0 bytes.
void free_pages_bytes(uint32_t bytes, uint32_t address);

// Owns pages, and frees them unless they are kept.
class PageBlock {
public:
    PageBlock() = default;
    PageBlock(uint32_t address, uint32_t bytes) : address_(address), bytes_to_free_(bytes) {}
    PageBlock& operator=(PageBlock&& other) noexcept;
    ~PageBlock() { free_pages_bytes(bytes_to_free_, address_); }

    // Once the new pages are there, they take the place of those that it holds.
    EFI_STATUS allocate_below(uint32_t bytes, uint32_t limit);

    // The pages have been handed on: they can still be used, but are no longer freed.
    void keep() { bytes_to_free_ = 0; }

    [[nodiscard]] uint32_t address() const { return address_; }
    [[nodiscard]] uint8_t* data() const { return pointer_to<uint8_t>(address_); }

private:
    uint32_t address_ = 0;
    uint32_t bytes_to_free_ = 0;
};

// Something that was loaded into the start of some pages. Nothing is 0 bytes at address 0.
struct LoadedData {
    PageBlock pages;
    uint32_t bytes = 0;
};
