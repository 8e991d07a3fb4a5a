#include "include/bytes.h"
#include "include/handover.h"

extern "C" const uint8_t unpacked_size_word[];
extern "C" const uint32_t extra_memory;  // In size_info_record.

uint64_t kernel_footprint_bytes() {
    return uint64_t{read_little_endian<uint32_t>(unpacked_size_word)} + extra_memory;
}
