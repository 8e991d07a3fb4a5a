// Text for the firmware's console. Boot services must still be there.
#pragma once

#include "efi/uefi/base.h"

EFI_STATUS console_write_utf16(const char16_t* text);

// Puts a carriage return before every line feed. A byte that begins no valid sequence is shown as
// the character of its own value.
void console_write_utf8(const char* text);
