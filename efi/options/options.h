// The words of the command line that the stub itself obeys.
#pragma once

#include "efi/uefi/base.h"

extern bool flag_noinitrd;         // "noinitrd"
extern bool flag_novamap;          // "efi=novamap", or firmware without SetVirtualAddressMap
extern bool flag_disable_pci_dma;  // "efi=disable_early_pci_dma"

// Kept, but nothing acts on them.
extern bool flag_nokaslr, flag_nochunk, efi_cleared_flag;

// Sets the flags above, message_threshold and display_request; a later word wins. The command line
// may be null, and is not changed. Fails, setting nothing, only if it cannot be copied.
EFI_STATUS parse_boot_options(const char* command_line);

// Whether efi_cleared_flag is clear.
bool query_efi_cleared_flag();
