#pragma once

#include "efi/uefi/memory.h"
#include "efi/uefi/text_console.h"

constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;
constexpr uint32_t EVT_TIMER = 0x80000000;
constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1;

constexpr EFI_GUID EFI_GLOBAL_VARIABLE = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};

enum class EFI_TIMER_DELAY : uint32_t { TimerRelative = 2 };
using enum EFI_TIMER_DELAY;

enum class EFI_LOCATE_SEARCH_TYPE : uint32_t { ByProtocol = 2 };
using enum EFI_LOCATE_SEARCH_TYPE;

struct EFI_TABLE_HEADER {
    uint64_t Signature;
    uint32_t Revision;
    uint32_t HeaderSize;
    uint32_t CRC32;
    uint32_t Reserved;
};

struct EFI_BOOT_SERVICES {
    EFI_TABLE_HEADER Hdr;
    UnusedMember RaiseTPL, RestoreTPL;
    EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, size_t pages,
                                EFI_PHYSICAL_ADDRESS*);
    EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS, size_t pages);
    EFI_STATUS (*GetMemoryMap)(size_t* bytes, void* map, size_t* key, size_t* stride,
                               uint32_t* version);
    EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE, size_t bytes, void** buffer);
    EFI_STATUS (*FreePool)(void* buffer);
    EFI_STATUS (*CreateEvent)(uint32_t type, size_t priority, void* notify, void* context,
                              EFI_EVENT*);
    EFI_STATUS (*SetTimer)(EFI_EVENT, EFI_TIMER_DELAY, uint64_t units_of_100_ns);
    EFI_STATUS (*WaitForEvent)(size_t count, const EFI_EVENT* events, size_t* index);
    UnusedMember SignalEvent;
    EFI_STATUS (*CloseEvent)(EFI_EVENT);
    UnusedMember CheckEvent, InstallProtocolInterface, ReinstallProtocolInterface,
        UninstallProtocolInterface;
    EFI_STATUS (*HandleProtocol)(EFI_HANDLE, const EFI_GUID*, void** protocol);
    UnusedMember Reserved, RegisterProtocolNotify;
    EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID*, void* key, size_t* bytes,
                               EFI_HANDLE*);
    EFI_STATUS (*LocateDevicePath)(const EFI_GUID*, const EFI_DEVICE_PATH_PROTOCOL**, EFI_HANDLE*);
    EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID*, void* table);
    UnusedMember LoadImage, StartImage, Exit, UnloadImage;
    EFI_STATUS (*ExitBootServices)(EFI_HANDLE image, size_t map_key);
    UnusedMember GetNextMonotonicCount;
    EFI_STATUS (*Stall)(size_t microseconds);
    UnusedMember SetWatchdogTimer, ConnectController;
    EFI_STATUS (*DisconnectController)(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);
    UnusedMember OpenProtocol, CloseProtocol, OpenProtocolInformation, ProtocolsPerHandle,
        LocateHandleBuffer;
    EFI_STATUS (*LocateProtocol)(const EFI_GUID*, void* registration, void** protocol);
};
ASSERT_OFFSET(EFI_BOOT_SERVICES, AllocatePages, 0x20);
ASSERT_OFFSET(EFI_BOOT_SERVICES, CloseEvent, 0x44);
ASSERT_OFFSET(EFI_BOOT_SERVICES, HandleProtocol, 0x58);
ASSERT_OFFSET(EFI_BOOT_SERVICES, LocateHandle, 0x64);
ASSERT_OFFSET(EFI_BOOT_SERVICES, ExitBootServices, 0x80);
ASSERT_OFFSET(EFI_BOOT_SERVICES, Stall, 0x88);
ASSERT_OFFSET(EFI_BOOT_SERVICES, DisconnectController, 0x94);
ASSERT_OFFSET(EFI_BOOT_SERVICES, LocateProtocol, 0xac);

struct EFI_RUNTIME_SERVICES {
    EFI_TABLE_HEADER Hdr;
    UnusedMember GetTime, SetTime, GetWakeupTime, SetWakeupTime;
    EFI_STATUS (*SetVirtualAddressMap)(size_t bytes, size_t stride, uint32_t version, void* map);
    UnusedMember ConvertPointer;
    EFI_STATUS (*GetVariable)(const char16_t* name, const EFI_GUID*, uint32_t* attributes,
                              size_t* bytes, void* data);
};
ASSERT_OFFSET(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 0x28);
ASSERT_OFFSET(EFI_RUNTIME_SERVICES, GetVariable, 0x30);

struct EFI_CONFIGURATION_TABLE {
    EFI_GUID VendorGuid;
    void* VendorTable;
};
ASSERT_OFFSET(EFI_CONFIGURATION_TABLE, VendorTable, 16);

struct EFI_SYSTEM_TABLE {
    EFI_TABLE_HEADER Hdr;
    UnusedMember FirmwareVendor;
    uint32_t FirmwareRevision;
    EFI_HANDLE ConsoleInHandle;
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
    EFI_HANDLE ConsoleOutHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
    UnusedMember StandardErrorHandle, StdErr;
    EFI_RUNTIME_SERVICES* RuntimeServices;
    EFI_BOOT_SERVICES* BootServices;
    size_t NumberOfTableEntries;
    EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConIn, 0x24);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConOut, 0x2c);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, RuntimeServices, 0x38);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConfigurationTable, 0x44);
