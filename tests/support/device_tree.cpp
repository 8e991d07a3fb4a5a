/*
 * Builds device trees for the tests, moves their blocks to chosen alignments and reads properties
 * back, using libfdt. make_tree() produces a packed tree from nodes listed parent first, and
 * skewed() takes such a tree apart and lays it out again. properties_of() and number_in() go the
 * other way, from a finished tree to values. libfdt's negative results become exceptions through
 * checked(), so a broken tree stops the test.
 */
#include "tests/support/device_tree.h"

#include <libfdt.h>

#include <stdexcept>

#include "include/bytes.h"

namespace {

int checked(int result) {
    if (result < 0)
        throw std::runtime_error("libfdt error " + std::to_string(result));
    return result;
}

}  // namespace

// Cells are big-endian in a tree, so the words are swapped before they are turned into bytes.
Bytes cells(const std::vector<uint32_t>& values) {
    std::vector<uint32_t> swapped = values;
    for (uint32_t& value : swapped)
        value = cpu_to_fdt32(value);
    return bytes_of_words(swapped);
}

Bytes text(const std::string& value) {
    // The terminating zero belongs to a string property: "memory" takes 7 bytes.
    return {value.c_str(), value.c_str() + value.size() + 1};
}

Node memory_node(const std::string& path, const std::vector<uint32_t>& reg) {
    return {path, {{"device_type", text("memory")}, {"reg", cells(reg)}}};
}

Bytes make_tree(const std::vector<Node>& nodes, int reservations) {
    constexpr int room = 4 << 20;
    Bytes buffer(room);
    void* tree = buffer.data();
    checked(fdt_create_empty_tree(tree, room));
    for (int i = 1; i <= reservations; ++i)
        checked(fdt_add_mem_rsv(tree, uint64_t{0x1000} * i, 0x1000));

    for (const auto& [path, properties] : nodes) {
        // Offset 0 is the root, which already exists. For "/memory" the parent is "/" and the new
        // node's name is "memory".
        int node = 0;
        if (path != "/") {
            const int parent = checked(fdt_path_offset(tree, Path(path).parent_path().c_str()));
            node = checked(fdt_add_subnode(tree, parent, Path(path).filename().c_str()));
        }
        for (const auto& [name, value] : properties)
            checked(fdt_setprop(tree, node, name.c_str(), value.data(), int(value.size())));
    }
    // Packing shrinks the total size from the whole 4 MB buffer to what is used, which is what the
    // slice relies on.
    checked(fdt_pack(tree));
    return slice(buffer, 0, fdt_totalsize(tree));
}

Bytes skewed(const Bytes& tree, const Skew& skew) {
    // Each block is taken to end where the next begins, which holds for the order that make_tree()
    // leaves: reservations, structure, strings.
    const uint32_t reservations = fdt_off_mem_rsvmap(tree.data());
    const uint32_t structure = fdt_off_dt_struct(tree.data());
    const uint32_t strings = fdt_off_dt_strings(tree.data());

    Bytes result = slice(tree, 0, reservations);
    const auto append = [&](size_t start, size_t end, uint32_t block_skew) {
        // With 0x9c bytes so far and a skew of 1, the block goes to 0xa1. The gap is filled with
        // zeros.
        const size_t offset = align_up(result.size(), 8) + block_skew;
        result.resize(offset);
        result = result + slice(tree, start, end - start);
        return offset;
    };
    const size_t new_reservations = append(reservations, structure, skew.reservations);
    const size_t new_structure = append(structure, strings, skew.structure);
    const size_t new_strings = append(strings, tree.size(), skew.strings);

    // The header was copied with the old offsets, so it must be rewritten before the check below.
    fdt_set_off_mem_rsvmap(result.data(), new_reservations);
    fdt_set_off_dt_struct(result.data(), new_structure);
    fdt_set_off_dt_strings(result.data(), new_strings);
    fdt_set_totalsize(result.data(), result.size());
    checked(fdt_check_header(result.data()));
    return result;
}

Properties properties_of(const void* tree, const char* path) {
    checked(fdt_check_header(tree));
    Properties properties;
    int property = 0;
    fdt_for_each_property_offset(property, tree, checked(fdt_path_offset(tree, path))) {
        const char* name = nullptr;
        int length = 0;
        const auto* value =
            static_cast<const uint8_t*>(fdt_getprop_by_offset(tree, property, &name, &length));
        // A failed lookup leaves a negative length, which throws here before the name is used.
        properties[name] = Bytes(value, value + checked(length));
    }
    return properties;
}

uint64_t number_in(const Bytes& value) {
    uint64_t number = 0;
    // The first byte is the most significant: 00 00 10 00 gives 0x1000. Beyond 8 bytes the leading
    // ones would be shifted out.
    for (const uint8_t byte : value)
        number = number << 8 | byte;
    return number;
}
