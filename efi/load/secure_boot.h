#pragma once

#include "efi/uefi/base.h"

enum class secure_boot_state {
    secure_boot_undetermined = 1,  // "SecureBoot" exists, but cannot be read.
    secure_boot_disabled = 2,
    secure_boot_enabled = 3,
};
using enum secure_boot_state;

constexpr EFI_GUID mok_variable_guid = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

// Reads the firmware's variables, and shows a message unless Secure Boot is disabled.
secure_boot_state query_secure_boot();
