#include "efi/console/format.h"

#include <algorithm>
#include <cstring>

#include "efi/console/digits.h"
#include "efi/console/unicode.h"
#include "lib/char_class.h"
#include "lib/text_to_integer.h"

namespace {

// As a bound on a text's length, this is none.
constexpr uint32_t no_precision = UINT32_MAX;

enum class Length { plain, hh, h, l, ll };

struct Directive {
    bool left_adjust = false, zero_fill = false, plus_sign = false, space_sign = false;
    bool alternate_form = false;
    uint32_t width = 0;
    uint32_t precision = no_precision;
    Length length = Length::plain;
    char conversion = '\0';
};

// Counts every byte, and stores those that fit.
class Output {
public:
    Output(char* buffer, uint32_t size) : buffer_(buffer), size_(size) {}

    void put(char byte) {
        if (position_ < size_)
            buffer_[position_] = byte;
        ++position_;
    }

    void repeat(char byte, uint32_t count) {
        for (; count > 0; --count)
            put(byte);
    }

    // A character that would leave no room for the NUL ends the stored text instead.
    void put_utf8(char32_t character) {
        const uint32_t length = utf8_length(character);
        if (length == 1)
            return put(static_cast<char>(character));
        if (position_ + length >= size_) {
            put('\0');
            position_ += length - 1;
            return;
        }

        // The first byte has as many leading ones as there are bytes.
        unsigned shift = (length - 1) * continuation_bits;
        put(static_cast<char>(~(UINT8_MAX >> length) | character >> shift));
        while (shift > 0) {
            shift -= continuation_bits;
            put(static_cast<char>(continuation_mark | (character >> shift & continuation_mask)));
        }
    }

    // Starts a field whose content takes `columns`. Returns the spaces that are due behind it.
    uint32_t begin_field(const Directive& directive, uint32_t columns) {
        const uint32_t spare = directive.width > columns ? directive.width - columns : 0;
        if (directive.left_adjust)
            return spare;
        repeat(' ', spare);
        return 0;
    }

    uint32_t finish() {
        if (size_ != 0)
            buffer_[std::min(position_, size_ - 1)] = '\0';
        return position_;
    }

private:
    char* buffer_;
    uint32_t size_;
    uint32_t position_ = 0;
};

bool take(const char*& cursor, char byte) {
    if (*cursor != byte)
        return false;
    ++cursor;
    return true;
}

// A width or a precision: digits, a "*" for the next argument, or nothing for 0.
int32_t read_format_int(const char*& cursor, va_list& arguments) {
    if (take(cursor, '*'))
        return va_arg(arguments, int32_t);
    return static_cast<int32_t>(text_to_unsigned(cursor, 10));
}

void read_flags(const char*& cursor, Directive& directive) {
    for (;; ++cursor) {
        switch (*cursor) {
        case '-':
            directive.left_adjust = true;
            break;
        case '0':
            directive.zero_fill = true;
            break;
        case '+':
            directive.plus_sign = true;
            break;
        case ' ':
            directive.space_sign = true;
            break;
        case '#':
            directive.alternate_form = true;
            break;
        default:
            return;
        }
    }
}

// From behind the percent sign up to and with the conversion byte.
Directive read_directive(const char*& cursor, va_list& arguments) {
    Directive directive;
    read_flags(cursor, directive);

    const int32_t width = read_format_int(cursor, arguments);
    directive.left_adjust |= width < 0;
    directive.width = width < 0 ? -static_cast<uint32_t>(width) : width;

    if (take(cursor, '.'))
        if (const int32_t precision = read_format_int(cursor, arguments); precision >= 0)
            directive.precision = precision;
    if (directive.left_adjust || directive.precision != no_precision)
        directive.zero_fill = false;

    if (take(cursor, 'h'))
        directive.length = take(cursor, 'h') ? Length::hh : Length::h;
    else if (take(cursor, 'l'))
        directive.length = take(cursor, 'l') ? Length::ll : Length::l;
    directive.conversion = *cursor++;
    return directive;
}

void put_bytes(Output& output, const Directive& directive, const char* bytes, uint32_t count) {
    const uint32_t trailing_spaces = output.begin_field(directive, count);
    for (uint32_t i = 0; i < count; ++i)
        output.put(bytes[i]);
    output.repeat(' ', trailing_spaces);
}

void put_text(Output& output, const Directive& directive, const char* text) {
    if (!text)
        text = directive.precision >= strlen("(null)") ? "(null)" : "";
    put_bytes(output, directive, text, strnlen(text, directive.precision));
}

// The next character, if its UTF-8 form fits into the budget; else 0. No unit is read once the
// budget is spent, so a text that fills it needs no NUL.
char32_t take_wide_character(const char16_t*& text, uint32_t& budget) {
    if (budget == 0)
        return 0;
    char32_t character = *text++;
    if (is_high_surrogate(character) && budget < longest_utf8_sequence)
        return 0;
    if (is_high_surrogate(character) && is_low_surrogate(*text))
        character = join_surrogates(character, *text++);
    else if (is_surrogate(character))
        character = replacement_character;

    if (utf8_length(character) > budget)
        return 0;
    budget -= utf8_length(character);
    return character;
}

void put_wide_characters(Output& output, const char16_t* text, uint32_t budget) {
    while (const char32_t character = take_wide_character(text, budget))
        output.put_utf8(character);
}

void put_wide_text(Output& output, const Directive& directive, const char16_t* text,
                   uint32_t budget) {
    if (!text)
        return put_text(output, directive, nullptr);
    Output counter(nullptr, 0);
    put_wide_characters(counter, text, budget);

    const uint32_t trailing_spaces = output.begin_field(directive, counter.finish());
    put_wide_characters(output, text, budget);
    output.repeat(' ', trailing_spaces);
}

// `prefix` is a sign or a base's mark.
void put_number(Output& output, const Directive& directive, const char* prefix, uint64_t magnitude,
                unsigned base) {
    char buffer[most_digits];
    const char* digits = emit_digits(std::end(buffer), magnitude, base);
    const uint32_t length = std::end(buffer) - digits;

    uint32_t columns =
        std::max(directive.precision == no_precision ? 1 : directive.precision, length);
    if (directive.alternate_form && base == 8 && columns == length)
        ++columns;
    if (directive.alternate_form && base == 16 && columns > 0)
        prefix = directive.conversion == 'X' ? "0X" : "0x";
    const uint32_t prefix_length = strlen(prefix);
    if (directive.zero_fill && directive.width > prefix_length + columns)
        columns = directive.width - prefix_length;

    const uint32_t trailing_spaces = output.begin_field(directive, prefix_length + columns);
    while (*prefix != '\0')
        output.put(*prefix++);
    output.repeat('0', columns - length);
    for (; digits != std::end(buffer); ++digits)
        output.put(directive.conversion == 'X' ? *digits : fold_case(*digits));
    output.repeat(' ', trailing_spaces);
}

// The argument at its own width, extended to 64 bits.
uint64_t take_integer(Length length, bool is_signed, va_list& arguments) {
    if (length == Length::ll)
        return va_arg(arguments, uint64_t);
    const unsigned unused_bits = length == Length::hh ? 24 : length == Length::h ? 16 : 0;
    const uint32_t at_top = va_arg(arguments, uint32_t) << unused_bits;
    if (is_signed)
        return static_cast<int32_t>(at_top) >> unused_bits;
    return at_top >> unused_bits;
}

void put_signed(Output& output, const Directive& directive, va_list& arguments) {
    const uint64_t value = take_integer(directive.length, true, arguments);
    if (static_cast<int64_t>(value) < 0)
        return put_number(output, directive, "-", -value, 10);
    const char* sign = directive.plus_sign ? "+" : directive.space_sign ? " " : "";
    put_number(output, directive, sign, value, 10);
}

void put_unsigned(Output& output, const Directive& directive, unsigned base, va_list& arguments) {
    put_number(output, directive, "", take_integer(directive.length, false, arguments), base);
}

void put_pointer(Output& output, Directive directive, va_list& arguments) {
    constexpr uint32_t pointer_digits = 8;
    directive.length = Length::plain;
    if (directive.precision == no_precision)
        directive.precision = pointer_digits;
    put_unsigned(output, directive, 16, arguments);
}

void put_character(Output& output, const Directive& directive, va_list& arguments) {
    const int value = va_arg(arguments, int);
    if (directive.length == Length::l) {
        const char16_t text[] = {static_cast<char16_t>(value), 0};
        return put_wide_text(output, directive, text, no_precision);
    }
    const char byte = static_cast<char>(value);
    put_bytes(output, directive, &byte, 1);
}

// Returns whether the conversion is a known one.
bool put_field(Output& output, const Directive& directive, va_list& arguments) {
    switch (directive.conversion) {
    case 'c':
        put_character(output, directive, arguments);
        return true;
    case 's':
        if (directive.length == Length::l)
            put_wide_text(output, directive, va_arg(arguments, const char16_t*),
                          directive.precision);
        else
            put_text(output, directive, va_arg(arguments, const char*));
        return true;
    case 'd':
    case 'i':
        put_signed(output, directive, arguments);
        return true;
    case 'u':
        put_unsigned(output, directive, 10, arguments);
        return true;
    case 'o':
        put_unsigned(output, directive, 8, arguments);
        return true;
    case 'x':
    case 'X':
        put_unsigned(output, directive, 16, arguments);
        return true;
    case 'p':
        put_pointer(output, directive, arguments);
        return true;
    default:
        return false;
    }
}

}  // namespace

uint32_t format_to_buffer_va(char* buffer, uint32_t size, const char* format, va_list arguments) {
    va_list remaining;  // A va_list that is a parameter cannot be passed on by reference.
    va_copy(remaining, arguments);

    Output output(buffer, size);
    while (const char byte = *format++) {
        if (byte != '%' || take(format, '%'))
            output.put(byte);
        else if (!put_field(output, read_directive(format, remaining), remaining))
            break;
    }
    va_end(remaining);
    return output.finish();
}

uint32_t format_to_buffer(char* buffer, uint32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const uint32_t length = format_to_buffer_va(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}
