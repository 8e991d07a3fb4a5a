#include "efi/console/message.h"

#include "efi/console/console.h"
#include "efi/console/format.h"

namespace {

constexpr int32_t no_level = -1;
constexpr size_t message_buffer_bytes = 256;

// Takes the level's two bytes off the format, if it has them.
int32_t take_level(const char*& format) {
    if (format[0] != LEVEL_MARKER[0])
        return no_level;
    const char level = format[1];
    const bool is_digit = level >= '0' && level <= LEVEL_DEBUG[1];
    if (is_digit || level == LEVEL_CONTINUED[1])
        format += 2;
    return is_digit ? level - '0' : no_level;
}

}  // namespace

int32_t message_threshold = threshold_normal;

int32_t stub_message(const char* format, ...) {
    const int32_t level = take_level(format);
    if (level >= message_threshold)
        return 0;
    if (level != no_level)
        console_write_utf8("EFI stub: ");

    char text[message_buffer_bytes];
    va_list arguments;
    va_start(arguments, format);
    const uint32_t length = format_to_buffer_va(text, sizeof text, format, arguments);
    va_end(arguments);

    console_write_utf8(text);
    if (length < sizeof text)
        return static_cast<int32_t>(length);
    console_write_utf8("[Message truncated]\n");
    return -1;
}

EFI_STATUS fail_with(EFI_STATUS status, const char* message) {
    stub_message(message);
    return status;
}
