#pragma once

#include "efi/uefi/system_table.h"

// The PE entry point. It returns only if the kernel cannot be started.
extern "C" EFI_STATUS uefi_boot_main(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table);
