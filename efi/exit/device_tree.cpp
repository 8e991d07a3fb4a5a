#include "efi/exit/device_tree.h"

#include <libfdt.h>

#include <cstring>

#include "efi/console/message.h"
#include "efi/uefi/config_tables.h"

namespace {

constexpr int root_node = 0;

constexpr char mmap_start[] = "kavro,uefi-mmap-start";
constexpr char mmap_size[] = "kavro,uefi-mmap-size";
constexpr char mmap_desc_size[] = "kavro,uefi-mmap-desc-size";
constexpr char mmap_desc_ver[] = "kavro,uefi-mmap-desc-ver";

// libfdt reads tags and reservations with word loads, but does not check that they are aligned.
bool has_valid_header(const void* tree) {
    return fdt_check_header(tree) == 0 && fdt_off_dt_struct(tree) % sizeof(fdt32_t) == 0 &&
           fdt_off_mem_rsvmap(tree) % sizeof(fdt32_t) == 0;
}

bool start_from_source(void* tree, const void* source, uint32_t source_bytes) {
    if (!has_valid_header(source)) {
        stub_message(LEVEL_ERROR "ERROR: Device Tree header not valid!\n");
        return false;
    }
    if (source_bytes != 0 && source_bytes < total_size_of(source)) {
        stub_message(LEVEL_ERROR "ERROR: Truncated device tree! foo!\n");
        return false;
    }
    // libfdt would take the error for a reservation list without an end as a length to copy.
    return fdt_num_mem_rsv(source) >= 0 && fdt_open_into(source, tree, new_tree_room) == 0;
}

bool start_empty(void* tree) {
    constexpr uint32_t cells_of_64_bits = 2;
    if (fdt_create_empty_tree(tree, new_tree_room) != 0)
        return false;
    fdt_setprop_u32(tree, root_node, "#address-cells", cells_of_64_bits);
    fdt_setprop_u32(tree, root_node, "#size-cells", cells_of_64_bits);
    return true;
}

// The memory map says all that is reserved.
void remove_reservations(void* tree) {
    for (int count = fdt_num_mem_rsv(tree); count > 0; --count)
        fdt_del_mem_rsv(tree, count - 1);
}

// Writing a node's properties does not move the node itself.
bool fill_chosen(void* tree, const TreeContents& contents) {
    int chosen = fdt_subnode_offset(tree, root_node, "chosen");
    if (chosen < 0)
        chosen = fdt_add_subnode(tree, root_node, "chosen");
    if (chosen < 0)
        return false;
    const auto set_u32 = [&](const char* name, uint32_t value) {
        return fdt_setprop_u32(tree, chosen, name, value) == 0;
    };
    const auto set_u64 = [&](const char* name, uint64_t value) {
        return fdt_setprop_u64(tree, chosen, name, value) == 0;
    };

    const char* command_line = contents.command_line;
    if (command_line && *command_line != '\0' &&
        fdt_setprop(tree, chosen, "bootargs", command_line,
                    static_cast<int>(strlen(command_line) + 1)) != 0)
        return false;

    if (contents.initrd_bytes != 0 &&
        !(set_u64("kavro,initrd-start", contents.initrd_address) &&
          set_u64("kavro,initrd-end", contents.initrd_address + contents.initrd_bytes)))
        return false;

    // The final memory map is known only when nothing may be allocated any more: keep its places.
    return set_u64("kavro,uefi-system-table", address_of(stub_system_table)) &&
           set_u64(mmap_start, UINT64_MAX) && set_u32(mmap_size, UINT32_MAX) &&
           set_u32(mmap_desc_size, UINT32_MAX) && set_u32(mmap_desc_ver, UINT32_MAX);
}

}  // namespace

uint32_t total_size_of(const void* tree) {
    return fdt_totalsize(tree);
}

const void* tree_from_config_table(uint32_t& tree_bytes) {
    const void* tree = lookup_config_table(EFI_DTB_TABLE_GUID);
    if (!tree)
        return nullptr;
    if (!has_valid_header(tree)) {
        stub_message(LEVEL_ERROR
                     "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
        return nullptr;
    }
    tree_bytes = total_size_of(tree);
    return tree;
}

bool build_tree(void* tree, const TreeContents& contents) {
    const bool started = contents.source
                             ? start_from_source(tree, contents.source, contents.source_bytes)
                             : start_empty(tree);
    if (!started)
        return false;
    remove_reservations(tree);
    if (!fill_chosen(tree, contents))
        return false;
    fdt_pack(tree);
    return true;
}

bool record_memory_map(void* tree, const memory_map_request& map) {
    const int chosen = fdt_path_offset(tree, "/chosen");
    return chosen >= 0 &&
           fdt_setprop_inplace_u64(tree, chosen, mmap_start, address_of(map.map_buffer.get())) ==
               0 &&
           fdt_setprop_inplace_u32(tree, chosen, mmap_size, map.map_bytes) == 0 &&
           fdt_setprop_inplace_u32(tree, chosen, mmap_desc_size, map.descriptor_stride) == 0 &&
           fdt_setprop_inplace_u32(tree, chosen, mmap_desc_ver, map.descriptor_version) == 0;
}
