#include "boot/unpack/emit_text.h"
#include "boot/unpack/global_offset_table.h"
#include "boot/unpack/halt.h"
#include "boot/unpack/xz_glue.h"

// Called by fixup_and_unpack: unpacks the kernel to `output` and returns 0, or halts.
extern "C" int unpack_payload(uint8_t* output, uintptr_t heap_start, uintptr_t heap_end,
                              uint32_t machine_number) {
    const GlobalOffsetTable& slots = global_offset_table;
    *slots.output_address_copy = output;
    *slots.heap_base = heap_start;
    *slots.heap_limit = heap_end;
    *slots.machine_number = machine_number;

    emit_text("Uncompressing Kavro...");
    if (xz_unpack_whole(slots.payload_start, slots.payload_end - slots.payload_start, output,
                        slots.halt_with_message) != 0)
        halt_with_message("decompressor returned an error");
    emit_text(" done, booting the kernel.\n");
    return 0;
}
