#pragma once

#include "efi/uefi/graphics_output.h"

// Does what display_request asks: switches to another mode, or lists the modes and waits for a key.
// What cannot be done is reported, and the current mode then stays.
void carry_out_display_request(EFI_GRAPHICS_OUTPUT_PROTOCOL& output);
