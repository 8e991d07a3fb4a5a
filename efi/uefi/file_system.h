#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
constexpr EFI_GUID EFI_FILE_INFO_ID = {
    0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

constexpr uint64_t EFI_FILE_MODE_READ = 1;

struct EFI_FILE_PROTOCOL {
    uint64_t Revision;
    EFI_STATUS (*Open)(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** file, const char16_t* name,
                       uint64_t mode, uint64_t attributes);
    EFI_STATUS (*Close)(EFI_FILE_PROTOCOL*);
    UnusedMember Delete;
    EFI_STATUS (*Read)(EFI_FILE_PROTOCOL*, size_t* bytes, void* buffer);
    UnusedMember Write, GetPosition, SetPosition;
    EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL*, const EFI_GUID* kind, size_t* bytes, void* buffer);
};
ASSERT_OFFSET(EFI_FILE_PROTOCOL, Read, 20);
ASSERT_OFFSET(EFI_FILE_PROTOCOL, GetInfo, 36);

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    uint64_t Revision;
    EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root);
};
ASSERT_OFFSET(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume, 8);

using EFI_TIME = std::array<uint32_t, 4>;

// With room for the longest name that the stub takes.
struct EFI_FILE_INFO {
    uint64_t Size;
    uint64_t FileSize;
    uint64_t PhysicalSize;
    EFI_TIME CreateTime, LastAccessTime, ModificationTime;
    uint64_t Attribute;
    std::array<char16_t, 256> FileName;
};
static_assert(sizeof(EFI_FILE_INFO) == 592);
ASSERT_OFFSET(EFI_FILE_INFO, FileName, 80);
