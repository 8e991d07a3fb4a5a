#include "efi/display/modes.h"

#include <optional>

#include "efi/console/console.h"
#include "efi/console/key_wait.h"
#include "efi/console/message.h"
#include "efi/display/pixels.h"
#include "efi/options/display_request.h"
#include "efi/services/pool.h"

namespace {

using GraphicsOutput = EFI_GRAPHICS_OUTPUT_PROTOCOL;
using ModeInfo = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

constexpr uint32_t key_wait_microseconds = 10'000'000;

std::optional<ModeInfo> query_mode(GraphicsOutput& output, uint32_t mode) {
    size_t bytes = 0;
    ModeInfo* info = nullptr;
    if (failed(output.QueryMode(&output, mode, &bytes, &info)))
        return std::nullopt;
    return *PoolBuffer<ModeInfo>(info);
}

// A mode that could be switched to: not the current one, and usable.
std::optional<ModeInfo> query_alternative(GraphicsOutput& output, uint32_t mode) {
    if (mode == output.Mode->Mode)
        return std::nullopt;
    const std::optional<ModeInfo> info = query_mode(output, mode);
    return info && is_usable(info->PixelFormat) ? info : std::nullopt;
}

uint8_t depth_of(const ModeInfo& info) {
    return bits_per_pixel_of(info.PixelFormat, info.PixelInformation);
}

uint32_t keep_current_mode(const GraphicsOutput& output, const char* reason) {
    stub_message(reason);
    return output.Mode->Mode;
}

uint32_t choose_by_number(GraphicsOutput& output) {
    const uint32_t mode = display_request.mode_or_width;
    if (mode == output.Mode->Mode)
        return mode;
    if (mode >= output.Mode->MaxMode)
        return keep_current_mode(output, LEVEL_ERROR "ERROR: Requested mode is invalid\n");

    const std::optional<ModeInfo> info = query_mode(output, mode);
    if (!info)
        return keep_current_mode(output, LEVEL_ERROR "ERROR: Couldn't get mode information\n");
    if (!is_usable(info->PixelFormat))
        return keep_current_mode(output, LEVEL_ERROR "ERROR: Invalid PixelFormat\n");
    return mode;
}

bool matches_request(const ModeInfo& info) {
    const DisplayRequest& request = display_request;
    return info.HorizontalResolution == request.mode_or_width &&
           info.VerticalResolution == request.height &&
           (request.pixel_format == any_pixel_format || request.pixel_format == info.PixelFormat) &&
           (request.depth == any_depth || request.depth == depth_of(info));
}

uint32_t choose_by_resolution(GraphicsOutput& output) {
    if (matches_request(*output.Mode->Info))
        return output.Mode->Mode;
    for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode)
        if (const auto info = query_alternative(output, mode); info && matches_request(*info))
            return mode;
    return keep_current_mode(output, LEVEL_ERROR "ERROR: Couldn't find requested mode\n");
}

// By area, and then by depth.
std::pair<uint32_t, uint8_t> rank_of(const ModeInfo& info) {
    return {info.HorizontalResolution * info.VerticalResolution, depth_of(info)};
}

uint32_t choose_largest(GraphicsOutput& output) {
    uint32_t best_mode = output.Mode->Mode;
    auto best_rank = rank_of(*output.Mode->Info);
    for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode) {
        if (const auto info = query_alternative(output, mode); info && rank_of(*info) > best_rank) {
            best_mode = mode;
            best_rank = rank_of(*info);
        }
    }
    return best_mode;
}

const char* name_of(EFI_GRAPHICS_PIXEL_FORMAT format) {
    switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor:
        return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor:
        return "bgr";
    case PixelBitMask:
        return "";
    case PixelBltOnly:
        return "blt";
    default:
        return "xxx";
    }
}

void list_modes(GraphicsOutput& output) {
    stub_message("Available graphics modes are 0-%u\n", output.Mode->MaxMode - 1);
    console_write_utf8("  * = current mode\n  - = unusable mode\n");
    for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode) {
        const std::optional<ModeInfo> info = query_mode(output, mode);
        if (!info)
            continue;
        // With precision 0, a depth of 0 prints nothing.
        stub_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", mode,
                     mode == output.Mode->Mode ? '*' : ' ',
                     is_usable(info->PixelFormat) ? ' ' : '-', info->HorizontalResolution,
                     info->VerticalResolution, name_of(info->PixelFormat),
                     info->PixelFormat == PixelBitMask ? depth_of(*info) : 0);
    }
}

void wait_for_reader() {
    console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");
    EFI_INPUT_KEY key;
    const EFI_STATUS status = read_key_or_timeout(key_wait_microseconds, key);
    if (failed(status) && status != EFI_TIMEOUT) {
        stub_message(LEVEL_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
        boot_services().Stall(key_wait_microseconds);
    }
}

}  // namespace

void carry_out_display_request(GraphicsOutput& output) {
    uint32_t target = output.Mode->Mode;
    switch (display_request.kind) {
    case request_none:
        break;
    case request_mode:
        target = choose_by_number(output);
        break;
    case request_resolution:
        target = choose_by_resolution(output);
        break;
    case request_auto:
        target = choose_largest(output);
        break;
    case request_list:
        list_modes(output);
        wait_for_reader();
        break;
    }

    if (target != output.Mode->Mode && failed(output.SetMode(&output, target)))
        stub_message(LEVEL_ERROR "ERROR: Failed to set requested mode\n");
}
