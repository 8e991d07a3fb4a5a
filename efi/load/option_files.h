// Files that the load options name, on the volume that the image came from.
#pragma once

#include <string_view>

#include "efi/services/pages.h"
#include "efi/uefi/loaded_image.h"

// Reads the file behind every occurrence of `option`, such as "dtb=", back to back into one buffer:
// below the preferred limit if there is room, else below the final one. This is a plain search of
// the load options, which knows nothing of words, quotes or "--".
//
// `files` is left empty if no file is named, and after a failure, which has been reported.
EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option,
                             uint32_t preferred_limit, uint32_t final_limit, LoadedData& files);
