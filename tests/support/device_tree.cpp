#include "tests/support/device_tree.h"

#include <libfdt.h>

#include <stdexcept>

namespace {

int checked(int result) {
    if (result < 0)
        throw std::runtime_error("libfdt error " + std::to_string(result));
    return result;
}

}  // namespace

Bytes cells(const std::vector<uint32_t>& values) {
    std::vector<uint32_t> swapped = values;
    for (uint32_t& value : swapped)
        value = cpu_to_fdt32(value);
    return bytes_of_words(swapped);
}

Bytes text(const std::string& value) {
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
        int node = 0;
        if (path != "/") {
            const int parent = checked(fdt_path_offset(tree, Path(path).parent_path().c_str()));
            node = checked(fdt_add_subnode(tree, parent, Path(path).filename().c_str()));
        }
        for (const auto& [name, value] : properties)
            checked(fdt_setprop(tree, node, name.c_str(), value.data(), int(value.size())));
    }
    checked(fdt_pack(tree));
    return slice(buffer, 0, fdt_totalsize(tree));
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
        properties[name] = Bytes(value, value + checked(length));
    }
    return properties;
}

uint64_t number_in(const Bytes& value) {
    uint64_t number = 0;
    for (const uint8_t byte : value)
        number = number << 8 | byte;
    return number;
}
