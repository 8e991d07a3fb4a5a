#include "boot/unpack/heap.h"

#include "boot/unpack/global_offset_table.h"
#include "include/bytes.h"

void* heap_alloc(ptrdiff_t size) {
    constexpr uintptr_t block_alignment = 4;
    if (size < 0)
        return nullptr;

    uintptr_t& cursor = *global_offset_table.heap_cursor;
    const uintptr_t limit = *global_offset_table.heap_limit;
    const uintptr_t next_free = cursor ? cursor : *global_offset_table.heap_base;
    const uintptr_t block = align_up(next_free, block_alignment);
    cursor = block + size;
    if (cursor < next_free)  // Wrapped round the address space.
        cursor = limit;
    if (cursor >= limit)
        return nullptr;

    ++*global_offset_table.heap_live_count;
    return reinterpret_cast<void*>(block);
}

void heap_release(void* /*block*/) {
    if (--*global_offset_table.heap_live_count == 0)
        *global_offset_table.heap_cursor = *global_offset_table.heap_base;
}
