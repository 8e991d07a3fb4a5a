#include "efi/display/display.h"

#include "efi/display/frame_buffer.h"
#include "efi/display/modes.h"
#include "efi/display/pixels.h"
#include "efi/services/handle_list.h"

namespace {

// The usable output that is also the console, or else the first usable one.
EFI_GRAPHICS_OUTPUT_PROTOCOL* choose_output(const HandleList& handles, const EFI_GUID& protocol) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL* first_usable = nullptr;
    for (EFI_HANDLE handle : handles) {
        EFI_GRAPHICS_OUTPUT_PROTOCOL* output = nullptr;
        if (failed(handle_protocol(handle, protocol, output)) ||
            !is_usable(output->Mode->Info->PixelFormat))
            continue;

        void* marker = nullptr;
        if (succeeded(handle_protocol(handle, EFI_CONSOLE_OUT_DEVICE_GUID, marker)))
            return output;
        if (!first_usable)
            first_usable = output;
    }
    return first_usable;
}

}  // namespace

EFI_STATUS configure_display(display_info& record, const EFI_GUID& protocol,
                             size_t handle_list_bytes) {
    HandleList handles;
    EFI_STATUS status = handles.allocate(handle_list_bytes);
    if (succeeded(status))
        status = handles.fill(protocol);
    if (failed(status))
        return status;

    EFI_GRAPHICS_OUTPUT_PROTOCOL* output = choose_output(handles, protocol);
    if (!output)
        return EFI_NOT_FOUND;
    carry_out_display_request(*output);
    describe_frame_buffer(record, *output->Mode);
    return EFI_SUCCESS;
}

DisplayTable set_up_display() {
    size_t handle_list_bytes = 0;
    if (HandleList::probe(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handle_list_bytes) !=
        EFI_BUFFER_TOO_SMALL)
        return nullptr;

    DisplayTable table = install_display_info_table();
    if (table &&
        failed(configure_display(*table, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handle_list_bytes)))
        table.reset();
    return table;
}
