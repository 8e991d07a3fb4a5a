// What can be plugged into the fake firmware. Each adds its handle to the current one.
#pragma once

#include <list>

#include "efi/uefi/file_system.h"
#include "efi/uefi/graphics_output.h"
#include "efi/uefi/load_file.h"
#include "efi/uefi/pci_io.h"
#include "efi/uefi/rng.h"
#include "efi/uefi/tcg2.h"
#include "tests/efi/fake/firmware.h"

// The volume that the image was loaded from.
struct FakeVolume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    explicit FakeVolume(std::map<std::u16string, Bytes> contents = {});

    std::map<std::u16string, Bytes> files;
    std::map<std::u16string, uint64_t> claimed_sizes;  // Where they are not the true ones.
    size_t longest_read = SIZE_MAX;
    std::vector<std::u16string> opened;

private:
    struct File : EFI_FILE_PROTOCOL {
        FakeVolume* volume;
        std::u16string name;
        size_t position = 0;
        bool is_open = true;
    };
    static File& open_file(EFI_FILE_PROTOCOL* file);
    EFI_FILE_PROTOCOL* open(const std::u16string& name);

    std::list<File> handles_;
};

struct FakeInitrd : EFI_LOAD_FILE2_PROTOCOL {
    explicit FakeInitrd(Bytes bytes);

    Bytes contents;
    size_t announced_bytes;
};

using ModeInfo = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

ModeInfo graphics_mode(uint32_t width, uint32_t height,
                       EFI_GRAPHICS_PIXEL_FORMAT format = PixelBlueGreenRedReserved8BitPerColor,
                       EFI_PIXEL_BITMASK masks = {});

struct FakeGraphics : EFI_GRAPHICS_OUTPUT_PROTOCOL {
    explicit FakeGraphics(std::vector<ModeInfo> all_modes, uint32_t current = 0,
                          bool is_console = false);

    std::vector<ModeInfo> modes;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state;
};

struct FakeRng : EFI_RNG_PROTOCOL {
    static constexpr uint8_t raw_byte = 'r', default_byte = 'd';
    FakeRng();
};

struct FakeTpm : EFI_TCG2_PROTOCOL {
    FakeTpm();
    // Offers a log of that format, made of these events.
    void set_log(uint32_t format, const std::vector<Bytes>& events);

    struct Log {
        EFI_PHYSICAL_ADDRESS first, last;
    };
    std::map<uint32_t, Log> logs;
};

struct FakePciDevice : EFI_PCI_IO_PROTOCOL {
    FakePciDevice(size_t bus_number, uint16_t class_code, uint16_t command_value = 0x0107);

    size_t bus;
    uint16_t device_class, command;
    EFI_HANDLE handle;
};
