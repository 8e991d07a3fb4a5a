#include "efi/options/display_request.h"

#include "efi/options/words.h"
#include "lib/char_class.h"
#include "lib/text_to_integer.h"

DisplayRequest display_request = {};

namespace {

template <typename Number>
bool take_decimal(const char*& cursor, Number& number) {
    if (!is_digit(*cursor))
        return false;
    number = static_cast<Number>(text_to_unsigned(cursor, 10));
    return true;
}

void parse_mode_number(const char* cursor) {
    const auto mode = static_cast<uint32_t>(text_to_unsigned(cursor, detect_base));
    if (!is_item_end(cursor))
        return;
    display_request.mode_or_width = mode;
    display_request.kind = request_mode;
}

void parse_resolution(const char* cursor) {
    DisplayRequest request = {request_resolution, 0, 0, any_pixel_format, any_depth};
    if (!take_decimal(cursor, request.mode_or_width) || !take_prefix(cursor, "x") ||
        !take_decimal(cursor, request.height))
        return;

    if (take_prefix(cursor, "-rgb"))
        request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
    else if (take_prefix(cursor, "-bgr"))
        request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
    else if (take_prefix(cursor, "-") && !take_decimal(cursor, request.depth))
        return;

    if (is_item_end(cursor))
        display_request = request;
}

void parse_word(const char* word) {
    if (take_prefix(word, "mode="))
        parse_mode_number(word);
    else if (item_is(word, "auto"))
        display_request.kind = request_auto;
    else if (item_is(word, "list"))
        display_request.kind = request_list;
    else
        parse_resolution(word);
}

}  // namespace

void parse_efifb_value(const char* value) {
    for (; *value != '\0'; value = next_item(value))
        parse_word(value);
}
