#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_DTB_TABLE_GUID = {
    0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};
constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID = {
    0x880aaca3, 0x4adc, 0x4a04, {0x90, 0x79, 0xb7, 0x47, 0x34, 0x08, 0x25, 0xe5}};
constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = {
    0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

constexpr uint64_t EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 1;
constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

struct EFI_PROPERTIES_TABLE {
    uint32_t Version;
    uint32_t Length;
    uint64_t MemoryProtectionAttribute;
};
ASSERT_OFFSET(EFI_PROPERTIES_TABLE, MemoryProtectionAttribute, 8);

struct EFI_RT_PROPERTIES_TABLE {
    uint16_t Version;
    uint16_t Length;
    uint32_t RuntimeServicesSupported;
};
ASSERT_OFFSET(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported, 4);
