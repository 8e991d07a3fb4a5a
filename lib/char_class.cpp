#include "lib/char_class.h"

constexpr std::array<uint8_t, 256> char_class_table = [] {
    std::array<uint8_t, 256> table{};
    // A later line takes its bytes out of an earlier one.
    const auto set = [&](unsigned first, unsigned last, uint8_t classes) {
        for (unsigned byte = first; byte <= last; ++byte)
            table[byte] = classes;
    };
    set(0x00, 0x1f, class_control);
    set('\t', '\r', class_control | class_white_space);
    set(' ', ' ', class_white_space | class_space_character);
    set('!', '~', class_punctuation);
    set('0', '9', class_digit);
    set('A', 'F', class_upper | class_hex_letter);
    set('G', 'Z', class_upper);
    set('a', 'f', class_lower | class_hex_letter);
    set('g', 'z', class_lower);
    set(0x7f, 0x7f, class_control);
    set(0xa0, 0xa0, class_white_space | class_space_character);  // The no-break space.
    set(U'¡', U'¿', class_punctuation);
    set(U'À', U'Þ', class_upper);
    set(U'×', U'×', class_punctuation);
    set(U'ß', U'ÿ', class_lower);
    set(U'÷', U'÷', class_punctuation);
    return table;
}();
