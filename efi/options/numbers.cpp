#include "efi/options/numbers.h"

#include <string_view>

#include "efi/options/words.h"
#include "lib/char_class.h"
#include "lib/text_to_integer.h"

ListNumber read_list_number(const char*& cursor, int32_t* result) {
    if (!cursor || !is_digit(*cursor == '-' ? cursor[1] : cursor[0]))
        return ListNumber::none;
    const auto number = static_cast<int32_t>(text_to_signed(cursor, detect_base));
    if (result)
        *result = number;

    if (take_prefix(cursor, ","))
        return ListNumber::before_comma;
    return *cursor == '-' ? ListNumber::before_dash : ListNumber::last;
}

const char* read_number_list(const char* text, int32_t capacity, int32_t* values) {
    if (capacity <= 0)
        return text;

    int32_t& count = values[0] = 0;
    const auto has_room = [&] { return count < capacity - 1; };
    for (ListNumber found = ListNumber::before_comma;
         found == ListNumber::before_comma && has_room();) {
        int32_t first = 0;
        found = read_list_number(text, &first);
        int32_t last = first;
        if (found == ListNumber::before_dash) {
            const char* upper_bound = text + 1;
            found = read_list_number(upper_bound, &last);
            if (found == ListNumber::none || last < first)
                break;
            text = upper_bound;
        }
        if (found == ListNumber::none)
            break;

        for (int64_t value = first; value <= last && has_room(); ++value)
            values[++count] = static_cast<int32_t>(value);
    }
    return text;
}

uint64_t read_size_with_suffix(const char* text, const char** end) {
    constexpr std::string_view suffixes = "kmgtpe";
    constexpr unsigned bits_per_step = 10;

    uint64_t size = text_to_unsigned(text, detect_base);
    if (const size_t index = suffixes.find(fold_case(*text)); index != std::string_view::npos) {
        size <<= bits_per_step * (index + 1);
        ++text;
    }
    if (end)
        *end = text;
    return size;
}
