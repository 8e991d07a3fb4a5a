// The initrd, which a boot loader offers through EFI_LOAD_FILE2_PROTOCOL on a vendor media path.
#pragma once

#include "efi/services/pages.h"

constexpr EFI_GUID KAVRO_EFI_INITRD_MEDIA_GUID = {
    0x5568e427, 0x68fc, 0x4f3d, {0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68}};

// How high an initrd may lie for a kernel at `image_address` to reach it.
uint32_t initrd_limit_for(uint32_t image_address);

// Loads the initrd below the limit. If none is offered that is a success, and `initrd` is left
// empty, as it is after a failure. Failures are the caller's to report.
EFI_STATUS load_initrd_from_media_path(LoadedData& initrd, uint32_t limit);
