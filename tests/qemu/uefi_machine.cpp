/*
 * Adds firmware, images and volumes to a machine's command line, and afterwards rebuilds what the
 * kernel can see from the RAM file. KernelView starts from the reported r2, reads the tree there,
 * takes the addresses in /chosen and decodes the memory map they point to. table() and
 * memory_type() then answer from those regions. The machine must have booted before the view is
 * made and must outlive it, since table() reads RAM again.
 */
#include "tests/qemu/uefi_machine.h"

void use_edk2(Machine& machine) {
    machine.add({"-drive", "if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd",
                 "-drive",
                 "if=pflash,format=raw,snapshot=on,file=/usr/share/AAVMF/AAVMF32_VARS.fd"});
}

void use_u_boot(Machine& machine) {
    machine.add({"-bios", "/usr/lib/u-boot/qemu_arm/u-boot.bin"});
}

void pass_to_firmware(Machine& machine, const PackedImage& image, const std::string& options) {
    machine.add({"-kernel", machine.folder.with_file("image", image.file), "-append", options});
}

void add_volume(Machine& machine, const std::map<std::string, Bytes>& files) {
    const Path volume = machine.folder / "volume";
    for (const auto& [name, contents] : files)
        write_file(volume / name, contents);
    machine.add({"-drive", "if=virtio,format=raw,readonly=on,file=fat:" + volume.string()});
}

// The members are initialised in the order of their declaration, and each needs the one before.
// The tree's total size is the big-endian word at offset 4 of its header.
KernelView::KernelView(const Machine& machine)
    : tree_address(machine.reported_number("r2")),
      tree(machine.read(tree_address, number_in(machine.read(tree_address + 4, 4)))),
      chosen(properties_of(tree.data(), "/chosen")),
      machine_(machine) {
    const Bytes map = machine.read(number("kavro,uefi-mmap-start"), number("kavro,uefi-mmap-size"));
    // The step is the reported size, as firmware may use descriptors longer than the 40 bytes
    // decoded here.
    for (size_t offset = 0; offset < map.size(); offset += number("kavro,uefi-mmap-desc-size")) {
        const auto field = [&](size_t at) {
            return uint64_t{word_at(map, offset + at + 4)} << 32 | word_at(map, offset + at);
        };
        regions.push_back(
            {word_at(map, offset), field(8), field(16), field(24) * 4096, field(32) >> 63 != 0});
    }
}

uint32_t KernelView::table(const std::string& guid) const {
    const uint64_t system_table = number("kavro,uefi-system-table");
    const uint32_t count = machine_.read_word(system_table + 0x40);

    // SetVirtualAddressMap has turned this pointer into a virtual address.
    uint64_t entries = machine_.read_word(system_table + 0x44);
    for (const Region& region : regions) {
        // The unsigned difference wraps for a pointer below the region, so one comparison checks
        // both ends. With 0x20000000 mapped to 0x5f000000, 0x20001234 becomes 0x5f001234.
        if (region.is_runtime && entries - region.virtual_address < region.bytes) {
            entries += region.physical - region.virtual_address;
            break;
        }
    }

    for (uint64_t i = 0; i < count; ++i) {
        const Bytes entry = machine_.read(entries + 20 * i, 20);
        // The first three GUID fields are little-endian, so the bytes aa e4 79 ef spell
        // "ef79e4aa". Adding 0x100 and dropping the first digit keeps leading zeros: 5 becomes
        // "05".
        std::string spelling;
        for (const int index :
             {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15})
            spelling += index < 0 ? "-" : hex(0x100 + entry[index]).substr(1);
        if (spelling == guid)
            return word_at(entry, 16);
    }
    return 0;
}

std::optional<uint32_t> KernelView::memory_type(uint64_t address, uint64_t bytes) const {
    for (const Region& region : regions)
        if (address >= region.physical && address + bytes <= region.physical + region.bytes)
            return region.type;
    return std::nullopt;
}
