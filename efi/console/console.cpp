#include "efi/console/console.h"

#include "efi/console/unicode.h"
#include "efi/services/firmware.h"

namespace {

constexpr size_t full_piece_units = 126;

uint32_t leading_ones(uint8_t byte) {
    constexpr uint8_t top_bit = 0x80;
    uint32_t count = 0;
    while (byte & (top_bit >> count))
        ++count;
    return count;
}

// Takes one character from a text that has not ended.
char32_t take_character(const char*& text) {
    const auto lead = static_cast<uint8_t>(*text++);
    const uint32_t length = leading_ones(lead);
    if (length < 2 || length > longest_utf8_sequence)
        return lead;

    char32_t code_point = lead & (UINT8_MAX >> length);
    const char* next = text;
    for (uint32_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(*next++);
        if ((byte & ~continuation_mask) != continuation_mark)
            return lead;
        code_point = code_point << continuation_bits | (byte & continuation_mask);
    }
    if (code_point > last_code_point || is_surrogate(code_point) ||
        utf8_length(code_point) != length)
        return lead;
    text = next;
    return code_point;
}

}  // namespace

EFI_STATUS console_write_utf16(const char16_t* text) {
    return stub_system_table->ConOut->OutputString(stub_system_table->ConOut, text);
}

void console_write_utf8(const char* text) {
    // A character of two units may be the one that fills the piece; then comes the NUL.
    char16_t piece[full_piece_units + 2];
    size_t units = 0;
    while (*text != '\0') {
        const char32_t character = take_character(text);
        if (character == '\n')
            piece[units++] = '\r';
        if (character < first_paired_code_point) {
            piece[units++] = static_cast<char16_t>(character);
        } else {
            piece[units++] = high_surrogate_of(character);
            piece[units++] = low_surrogate_of(character);
        }

        if (units >= full_piece_units || *text == '\0') {
            piece[units] = '\0';
            console_write_utf16(piece);
            units = 0;
        }
    }
}
