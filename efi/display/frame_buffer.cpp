#include "efi/display/frame_buffer.h"

#include <climits>

#include "efi/display/pixels.h"

namespace {

constexpr uint8_t video_kind_graphics_output = 0x70;
constexpr uint32_t fb_flag_always = 1, fb_flag_base_above_4_gib = 2;

}  // namespace

void describe_frame_buffer(display_info& record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode) {
    const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info = *mode.Info;
    record.video_kind = video_kind_graphics_output;
    record.page_count = 1;
    record.fb_width = static_cast<uint16_t>(info.HorizontalResolution);
    record.fb_height = static_cast<uint16_t>(info.VerticalResolution);
    record.fb_base_lo = static_cast<uint32_t>(mode.FrameBufferBase);
    record.fb_base_hi = static_cast<uint32_t>(mode.FrameBufferBase >> 32);
    record.fb_flags = fb_flag_always | (record.fb_base_hi != 0 ? fb_flag_base_above_4_gib : 0);

    const EFI_PIXEL_BITMASK masks = masks_of(info.PixelFormat, info.PixelInformation);
    mask_to_field(masks.RedMask, record.red_shift, record.red_bits);
    mask_to_field(masks.GreenMask, record.green_shift, record.green_bits);
    mask_to_field(masks.BlueMask, record.blue_shift, record.blue_bits);
    mask_to_field(masks.ReservedMask, record.pad_shift, record.pad_bits);

    record.fb_bpp = record.red_bits + record.green_bits + record.blue_bits + record.pad_bits;
    record.fb_stride = static_cast<uint16_t>(info.PixelsPerScanLine * record.fb_bpp / CHAR_BIT);
    record.fb_bytes = uint32_t{record.fb_stride} * record.fb_height;
}
