// Picks the display that the kernel is to use, and sets it up.
#pragma once

#include "efi/tables/display_info.h"

// The installed and filled table, or none, in silence, if there is no usable display.
DisplayTable set_up_display();

// Chooses among the handles with the protocol, whose list takes `handle_list_bytes`; carries out
// display_request there; and fills the record. EFI_NOT_FOUND if none has a frame buffer.
EFI_STATUS configure_display(display_info& record, const EFI_GUID& protocol,
                             size_t handle_list_bytes);
