#include "boot/start/ram_start.h"

#include <libfdt.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "include/bytes.h"
#include "include/image_layout.h"

namespace {

using Cells = std::span<const fdt32_t>;

// Any base above this one would round up to 0.
constexpr uint32_t highest_ram_start = align_down<uint32_t>(UINT32_MAX, RAM_START_ALIGNMENT);

// libfdt reads tags with word loads, and with the MMU off an unaligned one faults. The address is
// tested first, so that nothing is read from a misaligned one.
bool is_walkable_tree(const void* boot_data) {
    return boot_data && reinterpret_cast<uintptr_t>(boot_data) % FDT_TAGSIZE == 0 &&
           fdt_magic(boot_data) == FDT_MAGIC && fdt_off_dt_struct(boot_data) % FDT_TAGSIZE == 0;
}

bool is_supported_cell_count(uint32_t count) {
    return count == 1 || count == 2;
}

uint64_t number_in(Cells cells) {
    uint64_t number = 0;
    for (const fdt32_t& cell : cells)
        number = number << 32 | fdt32_ld(&cell);
    return number;
}

bool is_memory_node(const void* tree, int node) {
    int length = 0;
    const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", &length));
    return type && std::string_view(type, strnlen(type, length)) == "memory";
}

// The address and size cells of a node's memory; empty if it describes none.
Cells memory_regions_of(const void* tree, int node) {
    if (!is_memory_node(tree, node))
        return {};
    int length = 0;
    const void* value = fdt_getprop(tree, node, "kavro,usable-memory", &length);
    if (!value)
        value = fdt_getprop(tree, node, "reg", &length);
    if (!value)
        return {};
    return {static_cast<const fdt32_t*>(value), length / sizeof(fdt32_t)};
}

}  // namespace

uint32_t fdt_root_cells(const void* tree, const char* name) {
    constexpr uint32_t default_count = 1;
    const int root = fdt_path_offset(tree, "/");
    if (root < 0)
        return default_count;
    int length = 0;
    const auto* count = static_cast<const fdt32_t*>(fdt_getprop(tree, root, name, &length));
    return count && length >= int{sizeof(fdt32_t)} ? fdt32_ld(count) : default_count;
}

uint32_t choose_ram_start(uint32_t guess, const void* boot_data) {
    if (!is_walkable_tree(boot_data))
        return guess;

    const void* tree = boot_data;
    const uint32_t address_cells = fdt_root_cells(tree, "#address-cells");
    const uint32_t size_cells = fdt_root_cells(tree, "#size-cells");
    if (!is_supported_cell_count(address_cells) || !is_supported_cell_count(size_cells))
        return guess;
    const uint32_t entry_cells = address_cells + size_cells;

    uint32_t lowest = UINT32_MAX;
    for (int node = -1; (node = fdt_next_node(tree, node, nullptr)) >= 0;) {
        for (Cells rest = memory_regions_of(tree, node); rest.size() >= entry_cells;
             rest = rest.subspan(entry_cells)) {
            const uint64_t base = number_in(rest.first(address_cells));
            const uint64_t size = number_in(rest.subspan(address_cells, size_cells));
            if (size == 0 || base > UINT32_MAX)
                continue;
            if (base <= guess && guess - base < size)
                return guess;
            lowest = std::min(lowest, static_cast<uint32_t>(base));
        }
    }
    return lowest > highest_ram_start ? guess : align_up(lowest, RAM_START_ALIGNMENT);
}
