// The graphics mode that "video=efifb:..." asks for.
#pragma once

#include "efi/uefi/graphics_output.h"

enum class RequestKind : uint32_t {
    request_none,
    request_mode,        // "mode=N"
    request_resolution,  // "WxH", "WxH-rgb", "WxH-bgr" or "WxH-DEPTH"
    request_auto,        // "auto": the largest mode
    request_list,        // "list": show the modes and wait
};
using enum RequestKind;

constexpr auto any_pixel_format = EFI_GRAPHICS_PIXEL_FORMAT{-1};
constexpr uint8_t any_depth = 0;

struct DisplayRequest {
    RequestKind kind;
    uint32_t mode_or_width;
    uint32_t height;
    EFI_GRAPHICS_PIXEL_FORMAT pixel_format;
    uint8_t depth;

    bool operator==(const DisplayRequest&) const = default;
};

extern DisplayRequest display_request;

// Takes the comma-separated words behind "efifb:". The last sound one decides; the others are
// passed over in silence.
void parse_efifb_value(const char* value);
