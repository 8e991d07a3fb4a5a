// The types that all of the firmware's interfaces share. This folder declares what the stub uses of
// UEFI, under UEFI's own names; a member that the stub never calls is only a place holder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// States where a 32-bit machine expects a member. The declarations also compile with wider
// pointers.
#define ASSERT_OFFSET(type, member, offset) \
    static_assert(sizeof(void*) != 4 || offsetof(type, member) == (offset))

enum class EFI_STATUS : uint32_t {
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = 0x80000001,
    EFI_INVALID_PARAMETER = 0x80000002,
    EFI_UNSUPPORTED = 0x80000003,
    EFI_BUFFER_TOO_SMALL = 0x80000005,
    EFI_OUT_OF_RESOURCES = 0x80000009,
    EFI_NOT_FOUND = 0x8000000e,
    EFI_TIMEOUT = 0x80000012,
};
using enum EFI_STATUS;

constexpr bool succeeded(EFI_STATUS status) {
    return status == EFI_SUCCESS;
}

constexpr bool failed(EFI_STATUS status) {
    return status != EFI_SUCCESS;
}

struct EFI_GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    std::array<uint8_t, 8> Data4;

    bool operator==(const EFI_GUID&) const = default;
};
static_assert(sizeof(EFI_GUID) == 16);

using EFI_HANDLE = struct OpaqueHandle*;
using EFI_EVENT = struct OpaqueEvent*;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using UnusedMember = void*;

struct EFI_DEVICE_PATH_PROTOCOL {
    uint8_t Type;
    uint8_t SubType;
    uint16_t Length;
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

constexpr uint8_t MEDIA_DEVICE_PATH = 4, MEDIA_VENDOR_DP = 3;
constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7f, END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xff;
