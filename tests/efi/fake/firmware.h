#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <optional>

#include "efi/services/firmware.h"
#include "efi/uefi/loaded_image.h"
#include "tests/support/files.h"

constexpr auto EFI_DEVICE_ERROR = EFI_STATUS{0x80000007};

struct Handover {
    uint32_t image_address, tree_address, tree_bytes;
};

// The firmware, the processor and the rest of the image, as far as the stub sees them. It keeps
// account of all that it gives out, and fails the test on a free of what it never gave or has got
// back, and on a boot service after the exit. Memory that is not allocated is poisoned, so the
// sanitizer sees an overrun or a use after free.
//
// One exists at a time. Making it sets the stub's variables back to their starting values.
class FakeFirmware {
public:
    // Pages come from here. Other regions may be put into the map, but have no memory behind them.
    static constexpr uint32_t ram_start = 0x40000000, ram_end = 0x43000000;

    FakeFirmware();
    FakeFirmware(const FakeFirmware&) = delete;
    ~FakeFirmware();

    // Runs uefi_boot_main. Gives EFI_SUCCESS, and fills `handover`, if it has handed over.
    EFI_STATUS boot();
    Handover handover = {};

    // Setting the scene.
    void set_load_options(const std::u16string& options);
    EFI_HANDLE add_handle(const std::vector<std::pair<EFI_GUID, void*>>& protocols);
    void set_table(const EFI_GUID& guid, void* table);
    void* place(const Bytes& contents);          // In memory that is not the stub's to free.
    void* place_in_pool(const Bytes& contents);  // In an allocation that is.

    EFI_SYSTEM_TABLE* system_table;
    EFI_LOADED_IMAGE_PROTOCOL* loaded_image;
    std::vector<EFI_MEMORY_DESCRIPTOR> memory_map;  // Allocations do not show in it.
    size_t descriptor_stride = 48;
    struct Variable {
        Bytes value;
        uint32_t attributes = 0;
    };
    std::map<std::u16string, Variable> variables;
    bool key_is_pressed = false;
    uint32_t cpsr = 0x13, sctlr = 0xc5187d, hsctlr = 0x30c50830, id_mmfr0 = 0x10201105;
    uint64_t kernel_footprint = 0x100000;

    // Makes calls fail: the nth of a service from now on (0 is the next), or the nth of all.
    void fail(const std::string& service, EFI_STATUS status = EFI_DEVICE_ERROR, size_t nth = 0);
    std::optional<size_t> failing_call;
    // Runs at the start of every call of a service.
    std::map<std::string, std::function<void()>> before;

    // Every service begins with this: it counts the call, and gives the failure that is due, if
    // any.
    std::optional<EFI_STATUS> enter(const std::string& service);

    // What has happened.
    [[nodiscard]] size_t count(const std::string& service) const;
    [[nodiscard]] std::string console() const;  // Without carriage returns.
    [[nodiscard]] void* table(const EFI_GUID& guid) const;
    [[nodiscard]] Bytes pool_contents(const void* pool) const;
    [[nodiscard]] EFI_MEMORY_TYPE pool_type(const void* pool) const;

    struct Pool {
        size_t bytes;
        EFI_MEMORY_TYPE type;
    };
    struct Release {
        uint64_t address;
        Bytes contents;  // Of a pool.
    };
    std::vector<std::string> calls;
    std::vector<std::u16string> console_pieces;
    std::map<uint32_t, Pool> pools;
    std::map<uint64_t, uint64_t> pages;  // From an address to a number of bytes.
    std::vector<Release> releases;
    std::vector<EFI_CONFIGURATION_TABLE> tables;
    std::vector<EFI_HANDLE> disconnected;
    std::optional<Bytes> virtual_map;  // What SetVirtualAddressMap got.
    int open_objects = 0;              // Events and files.
    uint64_t timer_units = 0, stalled_microseconds = 0;
    size_t map_key = 1;
    bool exited = false;

private:
    friend struct Services;

    void* allocate_pool(EFI_MEMORY_TYPE type, size_t bytes);
    void* carve(size_t bytes);
    [[nodiscard]] bool pages_are_free(uint64_t start, uint64_t bytes) const;
    [[nodiscard]] void* protocol_on(size_t handle, const EFI_GUID& guid) const;

    EFI_BOOT_SERVICES boot_services_ = {};
    EFI_RUNTIME_SERVICES runtime_services_ = {};
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output_ = {};
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL input_ = {};
    EFI_HANDLE image_handle_;
    std::vector<std::vector<std::pair<EFI_GUID, void*>>> handles_;
    std::map<std::pair<std::string, size_t>, EFI_STATUS> failures_;
    uint32_t next_pool_ = ram_end;
};

// The one that exists.
FakeFirmware& fw();

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t bytes);
EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t pages);

// A message as the console shows it.
inline std::string line(const std::string& text) {
    return "EFI stub: " + text + "\n";
}

inline Bytes bytes_at(uint32_t address, size_t size) {
    return {pointer_to<uint8_t>(address), pointer_to<uint8_t>(address) + size};
}
