#pragma once

#include "efi/services/pool.h"

// A copy of the firmware's memory map. A range-for walks its descriptors.
struct memory_map_request {
    PoolBuffer<uint8_t> map_buffer;
    size_t map_bytes = 0;
    size_t descriptor_stride = 0;
    uint32_t descriptor_version = 0;
    size_t exit_key = 0;
    size_t buffer_bytes = 0;

    struct Iterator {
        uint8_t* position;
        size_t stride;

        EFI_MEMORY_DESCRIPTOR& operator*() const {
            return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(position);
        }
        void operator++() { position += stride; }
        bool operator!=(const uint8_t* end) const {
            return static_cast<size_t>(end - position) >= stride;
        }
    };
    [[nodiscard]] Iterator begin() const { return {map_buffer.get(), descriptor_stride}; }
    [[nodiscard]] const uint8_t* end() const { return map_buffer.get() + map_bytes; }
};

// Reads the map into a new buffer that has room for at least eight more descriptors. A map whose
// stride is too short for a descriptor is EFI_LOAD_ERROR. After a failure there is no buffer.
EFI_STATUS fetch_memory_map(memory_map_request& map);

// Reads the map again into the buffer that it has, allocating and freeing nothing.
EFI_STATUS reread_memory_map(memory_map_request& map);
