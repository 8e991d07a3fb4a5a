#pragma once

#include "efi/uefi/base.h"

constexpr uint32_t EFI_PAGE_SIZE = 4096;
constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

enum class EFI_ALLOCATE_TYPE : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };
using enum EFI_ALLOCATE_TYPE;

enum class EFI_MEMORY_TYPE : uint32_t {
    EfiLoaderData = 2,
    EfiRuntimeServicesData = 6,
    EfiConventionalMemory = 7,
    EfiACPIReclaimMemory = 9,
};
using enum EFI_MEMORY_TYPE;

// In a memory map these lie further apart than their size if the firmware says so.
struct EFI_MEMORY_DESCRIPTOR {
    EFI_MEMORY_TYPE Type;
    EFI_PHYSICAL_ADDRESS PhysicalStart;
    uint64_t VirtualStart;
    uint64_t NumberOfPages;
    uint64_t Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
ASSERT_OFFSET(EFI_MEMORY_DESCRIPTOR, PhysicalStart, 8);
