#include <cstdint>

// The PE entry point. The stub is still to come: firmware is told EFI_UNSUPPORTED.
extern "C" uint32_t uefi_boot_main(void* /*image_handle*/, void* /*system_table*/) {
    return 0x80000003;
}
