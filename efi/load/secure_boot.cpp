#include "efi/load/secure_boot.h"

#include "efi/console/message.h"
#include "efi/services/firmware.h"

namespace {

EFI_STATUS read_byte_variable(const char16_t* name, const EFI_GUID& vendor, uint8_t& value,
                              uint32_t* attributes = nullptr) {
    size_t bytes = sizeof value;
    return runtime_services().GetVariable(name, &vendor, attributes, &bytes, &value);
}

// Only a volatile variable was set during this boot. One that lasts could be anybody's.
bool machine_owner_turned_it_off() {
    uint8_t turned_off = 0;
    uint32_t attributes = 0;
    return succeeded(
               read_byte_variable(u"MokSBStateRT", mok_variable_guid, turned_off, &attributes)) &&
           !(attributes & EFI_VARIABLE_NON_VOLATILE) && turned_off == 1;
}

}  // namespace

secure_boot_state query_secure_boot() {
    uint8_t secure_boot = 0;
    const EFI_STATUS status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
    if (status == EFI_NOT_FOUND)
        return secure_boot_disabled;
    if (failed(status)) {
        stub_message(LEVEL_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
        return secure_boot_undetermined;
    }

    uint8_t setup_mode = 0;  // It stays 0 if it cannot be read.
    read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode);
    if (secure_boot == 0 || setup_mode == 1 || machine_owner_turned_it_off())
        return secure_boot_disabled;

    stub_message(LEVEL_INFO "UEFI Secure Boot is enabled.\n");
    return secure_boot_enabled;
}
