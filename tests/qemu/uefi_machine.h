#pragma once

#include "tests/qemu/machine.h"
#include "tests/support/device_tree.h"
#include "tests/support/packed_image.h"

// Makes the machine start the image under real firmware.
void use_edk2(Machine& machine);
void use_u_boot(Machine& machine);
void pass_to_firmware(Machine& machine, const PackedImage& image, const std::string& options);
// A FAT volume with these files. Firmware starts EFI/BOOT/BOOTARM.EFI from it.
void add_volume(Machine& machine, const std::map<std::string, Bytes>& files);

struct Region {
    uint32_t type;
    uint64_t physical, virtual_address, bytes;
    bool is_runtime;
};

// What the kernel can find from r2 on, read with none of the stub's own definitions.
class KernelView {
public:
    explicit KernelView(const Machine& machine);

    [[nodiscard]] uint64_t number(const std::string& property) const {
        return number_in(chosen.at(property));
    }
    // The address of a configuration table, or 0. The GUID is in its usual spelling.
    [[nodiscard]] uint32_t table(const std::string& guid) const;
    // The type of the region that holds all of the range.
    [[nodiscard]] std::optional<uint32_t> memory_type(uint64_t address, uint64_t bytes) const;

    uint32_t tree_address;
    Bytes tree;
    Properties chosen;
    std::vector<Region> regions;

private:
    const Machine& machine_;
};
