// The way to the firmware, its protocols and its configuration tables.
#pragma once

#include "efi/uefi/system_table.h"

// Set by uefi_boot_main before anything else.
extern EFI_SYSTEM_TABLE* stub_system_table;

inline EFI_BOOT_SERVICES& boot_services() {
    return *stub_system_table->BootServices;
}

inline EFI_RUNTIME_SERVICES& runtime_services() {
    return *stub_system_table->RuntimeServices;
}

// UEFI maps all memory to itself, so an address and a pointer are the same number.
template <typename T = void>
T* pointer_to(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t{address});
}

inline uint32_t address_of(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

template <typename Protocol>
EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, Protocol*& protocol) {
    return boot_services().HandleProtocol(handle, &guid, reinterpret_cast<void**>(&protocol));
}

template <typename Protocol>
EFI_STATUS locate_protocol(const EFI_GUID& guid, Protocol*& protocol) {
    return boot_services().LocateProtocol(&guid, nullptr, reinterpret_cast<void**>(&protocol));
}

// The first table under the GUID, or null.
void* lookup_config_table(const EFI_GUID& guid);

// Replaces a table that is already there.
EFI_STATUS install_table(const EFI_GUID& guid, void* table);
void uninstall_table(const EFI_GUID& guid);
