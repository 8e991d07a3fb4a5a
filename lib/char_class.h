// The classes of a byte, read as ISO 8859-1.
#pragma once

#include <array>
#include <cstdint>

enum CharClass : uint8_t {
    class_upper = 0x01,
    class_lower = 0x02,
    class_digit = 0x04,
    class_control = 0x08,
    class_punctuation = 0x10,
    class_white_space = 0x20,
    class_hex_letter = 0x40,
    class_space_character = 0x80,
};

extern const std::array<uint8_t, 256> char_class_table;

inline bool has_class(char byte, uint8_t classes) {
    return char_class_table[static_cast<uint8_t>(byte)] & classes;
}

// The bytes 9 to 13, 32 and 160.
inline bool is_blank(char byte) {
    return has_class(byte, class_white_space);
}

inline bool is_digit(char byte) {
    return has_class(byte, class_digit);
}

inline bool is_hex_digit(char byte) {
    return has_class(byte, class_digit | class_hex_letter);
}

// The lower-case form of a letter from A to Z. It leaves digits and lower-case letters as they are.
constexpr char fold_case(char byte) {
    return static_cast<char>(byte | ('a' - 'A'));
}
