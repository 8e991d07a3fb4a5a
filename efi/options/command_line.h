// From the firmware's UTF-16 load options to the kernel's command line.
#pragma once

#include "efi/services/pool.h"
#include "efi/uefi/loaded_image.h"

// Without its NUL.
constexpr uint32_t longest_command_line = 1023;

// The load options up to the first NUL or line feed, as UTF-8. A text that is too long is cut
// before its last blank outside double quotes, with a message. `command_line_bytes` counts the NUL.
// If the allocation fails there is no buffer, and no count is stored.
PoolBuffer<char> load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                         int32_t& command_line_bytes);

// The place to make up for firmware that passes odd load options. None needs it so far.
void adjust_load_options_hook(const char16_t*& options, uint32_t& options_bytes);
