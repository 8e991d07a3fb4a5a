// What a pixel format says about a pixel's bits.
#pragma once

#include "efi/uefi/graphics_output.h"

// Whether a mode of this format has a frame buffer.
constexpr bool is_usable(EFI_GRAPHICS_PIXEL_FORMAT format) {
    return format <= PixelBitMask;
}

// The mode's own masks for PixelBitMask, and the ones that the format stands for otherwise.
EFI_PIXEL_BITMASK masks_of(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks);

// The span from the lowest to the highest set bit, gaps included; 0 and 0 for an empty mask.
void mask_to_field(uint32_t mask, uint8_t& position, uint8_t& width);

// The span of all four masks together.
uint8_t bits_per_pixel_of(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks);
