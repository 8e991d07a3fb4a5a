// The table that tells the kernel where the frame buffer is and how its pixels are laid out.
#pragma once

#include <memory>

#include "efi/uefi/base.h"

constexpr EFI_GUID display_info_table_guid = {
    0xe03fc20a, 0x85dc, 0x406e, {0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95}};

struct [[gnu::packed]] display_info {
    uint8_t zero_at_0[15];
    uint8_t video_kind;
    uint8_t zero_at_16[2];
    uint16_t fb_width, fb_height, fb_bpp;
    uint32_t fb_base_lo, fb_bytes;
    uint8_t zero_at_32[4];
    uint16_t fb_stride;
    uint8_t red_bits, red_shift, green_bits, green_shift, blue_bits, blue_shift, pad_bits,
        pad_shift;
    uint8_t zero_at_46[4];
    uint16_t page_count;
    uint8_t zero_at_52[2];
    uint32_t fb_flags, fb_base_hi;
    uint8_t zero_at_62[2];
};
static_assert(sizeof(display_info) == 64 && offsetof(display_info, fb_stride) == 36 &&
              offsetof(display_info, fb_flags) == 54);

// Uninstalls and frees the record, if there is one.
void remove_display_info_table(display_info* record);

struct RemoveDisplayTable {
    void operator()(display_info* record) const { remove_display_info_table(record); }
};
using DisplayTable = std::unique_ptr<display_info, RemoveDisplayTable>;

// Installs a record of zeros. Gives none, in silence, if that fails.
DisplayTable install_display_info_table();
