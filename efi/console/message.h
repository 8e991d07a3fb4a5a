// The stub's messages. A format may begin with a level; its text carries the level's word and its
// own line feed:
//
//     stub_message(LEVEL_ERROR "ERROR: Failed to open file: %ls\n", name);
#pragma once

#include "efi/uefi/base.h"

#define LEVEL_MARKER "\x01"
#define LEVEL_ERROR LEVEL_MARKER "3"
#define LEVEL_WARNING LEVEL_MARKER "4"
#define LEVEL_INFO LEVEL_MARKER "6"
#define LEVEL_DEBUG LEVEL_MARKER "7"
#define LEVEL_CONTINUED LEVEL_MARKER "c"  // No level, and no prefix.

// A message is shown when its level is below this; one without a level always is.
extern int32_t message_threshold;
constexpr int32_t threshold_quiet = 4, threshold_normal = 7, threshold_debug = 10;

// Shows a message, behind "EFI stub: " if it has a level. For the directives see format.h. Returns
// the formatted length, 0 for a hidden message, and -1 for one that had to be cut to 255 bytes.
int32_t stub_message(const char* format, ...);

// Shows a message without arguments and passes the status on.
EFI_STATUS fail_with(EFI_STATUS status, const char* message);
