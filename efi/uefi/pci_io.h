#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = {
    0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

enum class EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t { EfiPciIoWidthUint16 = 1 };
using enum EFI_PCI_IO_PROTOCOL_WIDTH;

struct EFI_PCI_IO_PROTOCOL {
    using ConfigAccess = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL*, EFI_PCI_IO_PROTOCOL_WIDTH,
                                        uint32_t offset, size_t count, void* buffer);

    UnusedMember PollMem, PollIo, MemRead, MemWrite, IoRead, IoWrite;
    struct {
        ConfigAccess Read, Write;
    } Pci;
    UnusedMember CopyMem, Map, Unmap, AllocateBuffer, FreeBuffer, Flush;
    EFI_STATUS (*GetLocation)(EFI_PCI_IO_PROTOCOL*, size_t* segment, size_t* bus, size_t* device,
                              size_t* function);
};
ASSERT_OFFSET(EFI_PCI_IO_PROTOCOL, Pci, 24);
ASSERT_OFFSET(EFI_PCI_IO_PROTOCOL, GetLocation, 56);
