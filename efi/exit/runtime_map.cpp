#include "efi/exit/runtime_map.h"

#include <cstring>

#include "efi/options/options.h"
#include "efi/uefi/config_tables.h"
#include "include/bytes.h"

bool flat_runtime_mapping = false;

namespace {

// The largest page, and the block, with which a kernel may want to map a region.
constexpr uint32_t page_alignment = 0x10000, block_alignment = 0x200000;

bool is_runtime(const EFI_MEMORY_DESCRIPTOR& region) {
    return region.Attribute & EFI_MEMORY_RUNTIME;
}

// Returns the region's virtual address, and moves `next` behind it.
uint64_t assign_address(const EFI_MEMORY_DESCRIPTOR& region, uint64_t& next) {
    const uint64_t offset = region.PhysicalStart % page_alignment;
    const uint64_t size = region.NumberOfPages * EFI_PAGE_SIZE + offset;
    const bool fills_blocks =
        region.PhysicalStart % block_alignment == 0 && size >= block_alignment;
    const uint64_t start = align_up(next, fills_blocks ? block_alignment : page_alignment);
    next = start + size;
    return start + offset;
}

}  // namespace

void read_runtime_properties() {
    // Such firmware splits an image's code and data into regions that must not move apart.
    const auto* properties =
        static_cast<const EFI_PROPERTIES_TABLE*>(lookup_config_table(EFI_PROPERTIES_TABLE_GUID));
    flat_runtime_mapping =
        properties && (properties->MemoryProtectionAttribute &
                       EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA);

    const auto* services = static_cast<const EFI_RT_PROPERTIES_TABLE*>(
        lookup_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
    if (services &&
        !(services->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP))
        flag_novamap = true;
}

bool build_runtime_map(const memory_map_request& map, std::span<uint8_t> runtime_descriptors,
                       uint32_t& runtime_count) {
    runtime_count = 0;
    uint64_t next = runtime_va_base;
    for (EFI_MEMORY_DESCRIPTOR& region : map) {
        if (!is_runtime(region))
            continue;
        region.VirtualStart = region.PhysicalStart;
        if (flag_novamap)
            continue;
        if (!flat_runtime_mapping)
            region.VirtualStart = assign_address(region, next);

        if (runtime_descriptors.size() < map.descriptor_stride)
            return false;
        memcpy(runtime_descriptors.data(), &region, map.descriptor_stride);
        runtime_descriptors = runtime_descriptors.subspan(map.descriptor_stride);
        ++runtime_count;
    }
    return true;
}

void install_runtime_map(const memory_map_request& map, uint8_t* runtime_descriptors,
                         uint32_t runtime_count) {
    if (succeeded(runtime_services().SetVirtualAddressMap(
            runtime_count * map.descriptor_stride, map.descriptor_stride, map.descriptor_version,
            runtime_descriptors)))
        return;
    for (EFI_MEMORY_DESCRIPTOR& region : map)
        if (is_runtime(region))
            region.VirtualStart = 0;
}
