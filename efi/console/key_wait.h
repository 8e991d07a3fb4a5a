#pragma once

#include "efi/uefi/text_console.h"

// Waits for a key stroke. EFI_TIMEOUT if none comes in time, EFI_UNSUPPORTED if there is no console
// input, or the status of the firmware call that failed.
EFI_STATUS read_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key);
