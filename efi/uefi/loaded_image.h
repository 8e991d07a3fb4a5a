#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

struct EFI_LOADED_IMAGE_PROTOCOL {
    uint32_t Revision;
    UnusedMember ParentHandle, SystemTable;
    EFI_HANDLE DeviceHandle;
    UnusedMember FilePath, Reserved;
    uint32_t LoadOptionsSize;     // In bytes.
    const char16_t* LoadOptions;  // May be null, and need not end in a NUL.
};
ASSERT_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle, 12);
ASSERT_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions, 28);
