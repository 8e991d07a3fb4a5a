// What the conversions between UTF-8 and UTF-16 share.
#pragma once

#include <cstdint>

constexpr char32_t first_high_surrogate = 0xd800, first_low_surrogate = 0xdc00;
constexpr char32_t first_paired_code_point = 0x10000, last_code_point = 0x10ffff;
constexpr char32_t replacement_character = 0xfffd;
constexpr unsigned surrogate_bits = 10;

// A UTF-8 continuation byte is the mark and six bits of the code point.
constexpr uint8_t continuation_mark = 0x80, continuation_mask = 0x3f;
constexpr unsigned continuation_bits = 6;
constexpr uint32_t longest_utf8_sequence = 4;

constexpr bool is_high_surrogate(char32_t unit) {
    return unit >> surrogate_bits == first_high_surrogate >> surrogate_bits;
}

constexpr bool is_low_surrogate(char32_t unit) {
    return unit >> surrogate_bits == first_low_surrogate >> surrogate_bits;
}

constexpr bool is_surrogate(char32_t unit) {
    return is_high_surrogate(unit) || is_low_surrogate(unit);
}

constexpr char32_t join_surrogates(char32_t high, char32_t low) {
    return first_paired_code_point + ((high - first_high_surrogate) << surrogate_bits) +
           (low - first_low_surrogate);
}

constexpr char16_t high_surrogate_of(char32_t code_point) {
    return first_high_surrogate + ((code_point - first_paired_code_point) >> surrogate_bits);
}

constexpr char16_t low_surrogate_of(char32_t code_point) {
    return first_low_surrogate + code_point % (1 << surrogate_bits);
}

constexpr uint32_t utf8_length(char32_t code_point) {
    constexpr char32_t first_of_two_bytes = 0x80, first_of_three_bytes = 0x800;
    return 1 + (code_point >= first_of_two_bytes) + (code_point >= first_of_three_bytes) +
           (code_point >= first_paired_code_point);
}
