#include "efi/services/memory_map.h"

namespace {

constexpr size_t first_guess_descriptors = 32;
constexpr size_t spare_descriptors = 8;

}  // namespace

EFI_STATUS reread_memory_map(memory_map_request& map) {
    map.map_bytes = map.buffer_bytes;
    map.descriptor_stride = 0;
    const EFI_STATUS status =
        boot_services().GetMemoryMap(&map.map_bytes, map.map_buffer.get(), &map.exit_key,
                                     &map.descriptor_stride, &map.descriptor_version);
    if (succeeded(status) && map.descriptor_stride < sizeof(EFI_MEMORY_DESCRIPTOR))
        return EFI_LOAD_ERROR;
    return status;
}

EFI_STATUS fetch_memory_map(memory_map_request& map) {
    map.buffer_bytes = first_guess_descriptors * sizeof(EFI_MEMORY_DESCRIPTOR);
    for (;;) {
        EFI_STATUS status = map.map_buffer.allocate(EfiLoaderData, map.buffer_bytes);
        if (failed(status))
            return status;

        status = reread_memory_map(map);
        const size_t wanted_bytes = map.map_bytes + spare_descriptors * map.descriptor_stride;
        const bool wants_more = wanted_bytes > map.buffer_bytes;
        if (succeeded(status) && !wants_more)
            return EFI_SUCCESS;

        map.map_buffer.reset();
        const bool more_would_help = succeeded(status) || status == EFI_BUFFER_TOO_SMALL;
        if (!more_would_help || !wants_more)
            return status;
        map.buffer_bytes = wanted_bytes;
    }
}
