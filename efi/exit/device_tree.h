// The device tree that the kernel is handed.
#pragma once

#include "efi/services/memory_map.h"

constexpr uint32_t new_tree_room = 0x200000;

// What goes into the tree.
struct TreeContents {
    const void* source;        // Null for an empty tree.
    uint32_t source_bytes;     // How much of it there is; 0 if that is not known.
    const char* command_line;  // May be null.
    uint64_t initrd_address;
    uint64_t initrd_bytes;  // 0 for no initrd.
};

// The firmware's own tree and its size. Null if there is none, or, with a message, if its header
// is not valid.
const void* tree_from_config_table(uint32_t& tree_bytes);

// Builds a packed tree in new_tree_room bytes: the source without its memory reservations, and with
// /chosen filled in, but for the memory map. Says whether that worked.
bool build_tree(void* tree, const TreeContents& contents);

// Writes the map's place and shape into a built tree, which keeps its size. Calls no firmware.
bool record_memory_map(void* tree, const memory_map_request& map);

uint32_t total_size_of(const void* tree);
