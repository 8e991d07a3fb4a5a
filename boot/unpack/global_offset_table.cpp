#include "boot/unpack/global_offset_table.h"

#include "boot/unpack/halt.h"

extern "C" const uint8_t payload_start[], payload_end[];

// All the zero-initialised data of the image. It has no name outside this file, so no code can
// reach it but through the table.
namespace {
uintptr_t heap_base;
uintptr_t heap_limit;
uintptr_t heap_cursor;
int32_t heap_live_count;
uint8_t* output_address_copy;
uint32_t machine_number;
Crc32Table xz_crc32_table;
}  // namespace

[[gnu::section(".global_offset_table")]] constinit GlobalOffsetTable global_offset_table = {
    .payload_end = payload_end,
    .heap_cursor = &heap_cursor,
    .payload_start = payload_start,
    .heap_live_count = &heap_live_count,
    .xz_crc32_table = &xz_crc32_table,
    .heap_limit = &heap_limit,
    .halt_with_message = halt_with_message,
    .output_address_copy = &output_address_copy,
    .machine_number = &machine_number,
    .heap_base = &heap_base,
};
