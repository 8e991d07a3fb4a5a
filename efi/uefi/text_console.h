#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_CONSOLE_OUT_DEVICE_GUID = {
    0xd3b36f2c, 0xd551, 0x11d4, {0x9a, 0x46, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

struct EFI_INPUT_KEY {
    uint16_t ScanCode;
    char16_t UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
    UnusedMember Reset;
    EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY*);
    EFI_EVENT WaitForKey;
};
ASSERT_OFFSET(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey, 8);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
    UnusedMember Reset;
    EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text);
};
ASSERT_OFFSET(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString, 4);
