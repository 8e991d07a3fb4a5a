#include "lib/text_to_integer.h"

#include "lib/char_class.h"

namespace {

bool has_hex_prefix(const char* text) {
    return text[0] == '0' && fold_case(text[1]) == 'x';
}

unsigned base_of(const char* text) {
    if (has_hex_prefix(text) && is_hex_digit(text[2]))
        return 16;
    return text[0] == '0' ? 8 : 10;
}

unsigned value_of(char digit) {
    return is_digit(digit) ? digit - '0' : fold_case(digit) - 'a' + 10;
}

}  // namespace

uint64_t text_to_unsigned(const char*& cursor, unsigned base) {
    if (base == detect_base)
        base = base_of(cursor);
    if (base == 16 && has_hex_prefix(cursor))
        cursor += 2;

    uint64_t number = 0;
    for (; is_hex_digit(*cursor) && value_of(*cursor) < base; ++cursor)
        number = number * base + value_of(*cursor);
    return number;
}

int64_t text_to_signed(const char*& cursor, unsigned base) {
    const bool negative = *cursor == '-';
    if (negative)
        ++cursor;
    const uint64_t magnitude = text_to_unsigned(cursor, base);
    return static_cast<int64_t>(negative ? -magnitude : magnitude);
}
