#include "efi/options/command_line.h"

#include "efi/console/format.h"
#include "efi/console/message.h"
#include "efi/console/unicode.h"
#include "lib/char_class.h"

namespace {

// How many bytes of UTF-8 the command line takes.
uint32_t measure(const char16_t* options, uint32_t units) {
    uint32_t count = 0, cut = 0;
    bool quoted = false;
    for (uint32_t i = 0; i < units && options[i] != '\0' && options[i] != '\n'; ++i) {
        char32_t character = options[i];
        if (is_high_surrogate(character)) {
            if (i + 1 == units)
                break;
            if (is_low_surrogate(options[i + 1]))
                character = join_surrogates(character, options[++i]);
        }

        const uint32_t length = utf8_length(character);
        if (character == '"')
            quoted = !quoted;
        else if (length == 1 && !quoted && is_blank(static_cast<char>(character)))
            cut = count;

        count += length;
        if (count > longest_command_line) {
            stub_message(LEVEL_ERROR "ERROR: Command line is too long: truncated to %d bytes\n",
                         cut);
            return cut;
        }
    }
    return count;
}

}  // namespace

PoolBuffer<char> load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                         int32_t& command_line_bytes) {
    const uint32_t count =
        image.LoadOptions ? measure(image.LoadOptions, image.LoadOptionsSize / sizeof(char16_t))
                          : 0;

    PoolBuffer<char> command_line;
    if (succeeded(command_line.allocate(EfiLoaderData, count + 1))) {
        format_to_buffer(command_line.get(), count + 1, "%.*ls", count, image.LoadOptions);
        command_line_bytes = static_cast<int32_t>(count + 1);
    }
    return command_line;
}

void adjust_load_options_hook(const char16_t*& /*options*/, uint32_t& /*options_bytes*/) {}
