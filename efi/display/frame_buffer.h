#pragma once

#include "efi/tables/display_info.h"
#include "efi/uefi/graphics_output.h"

// Fills a record of zeros from a graphics output's current mode.
void describe_frame_buffer(display_info& record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode);
