// The only way from the unpacking code to its data. The table is linked with link addresses, and
// fixup_and_unpack adds the load address to every slot before any of that code runs.
#pragma once

#include <array>
#include <cstdint>

using Crc32Table = std::array<uint32_t, 256>;
using ErrorHook = void (*)(const char* message);

// The order of the slots is part of the file's layout.
struct GlobalOffsetTable {
    const uint8_t* payload_end;
    uintptr_t* heap_cursor;
    const uint8_t* payload_start;
    int32_t* heap_live_count;
    Crc32Table* xz_crc32_table;
    uintptr_t* heap_limit;
    ErrorHook halt_with_message;
    uint8_t** output_address_copy;
    uint32_t* machine_number;
    uintptr_t* heap_base;
};

extern "C" GlobalOffsetTable global_offset_table;
