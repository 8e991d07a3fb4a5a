// The stub's last steps under boot services.
#pragma once

#include <span>

#include "efi/exit/device_tree.h"

// What the final memory map is written into.
struct exit_context {
    std::span<uint8_t> runtime_descriptors;
    uint32_t runtime_count;
    void* new_tree;
};

// Sees each reading of the final map, and must not allocate or free: the map would be stale.
using ExitCallback = EFI_STATUS (*)(const memory_map_request& map, exit_context& context);

// Builds the runtime map and completes the tree.
EFI_STATUS exit_map_callback(const memory_map_request& map, exit_context& context);

// Fetches the final map, lets the callback see it and ends boot services; if the map has gone
// stale, once more. From the first attempt on, whatever comes of it, the map's buffer is kept for
// good.
EFI_STATUS exit_boot_services_with_map(EFI_HANDLE image_handle, memory_map_request& map,
                                       exit_context& context, ExitCallback callback);

// Builds the kernel's tree, ends boot services and switches the runtime services to their virtual
// addresses. On success there is no more firmware to call. A failure has been reported, and what
// was allocated has been freed, but for a final map that ExitBootServices was tried with.
EFI_STATUS build_tree_and_exit(EFI_HANDLE image_handle, const TreeContents& contents,
                               uint32_t& new_tree);
