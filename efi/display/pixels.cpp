#include "efi/display/pixels.h"

EFI_PIXEL_BITMASK masks_of(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks) {
    constexpr uint32_t byte_0 = 0xff, byte_1 = 0xff00, byte_2 = 0xff0000, byte_3 = 0xff000000;
    if (format == PixelBitMask)
        return masks;
    if (format == PixelRedGreenBlueReserved8BitPerColor)
        return {byte_0, byte_1, byte_2, byte_3};
    return {byte_2, byte_1, byte_0, byte_3};
}

void mask_to_field(uint32_t mask, uint8_t& position, uint8_t& width) {
    position = width = 0;
    for (; mask != 0 && mask % 2 == 0; mask >>= 1)
        ++position;
    for (; mask != 0; mask >>= 1)
        ++width;
}

uint8_t bits_per_pixel_of(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks) {
    const auto [red, green, blue, reserved] = masks_of(format, masks);
    uint8_t position = 0, width = 0;
    mask_to_field(red | green | blue | reserved, position, width);
    return width;
}
