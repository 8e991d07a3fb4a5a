#include "efi/options/options.h"

#include <cstring>

#include "efi/console/message.h"
#include "efi/options/command_line.h"
#include "efi/options/display_request.h"
#include "efi/options/words.h"

bool flag_noinitrd = false;
bool flag_novamap = false;
bool flag_disable_pci_dma = false;
bool flag_nokaslr = true;
bool flag_nochunk = false;
bool efi_cleared_flag = false;

namespace {

bool is(const char* name, const char* word) {
    return take_prefix(name, word) && *name == '\0';
}

void obey_efi_items(const char* items) {
    flag_nochunk = list_has_word(items, "nochunk");
    flag_novamap = list_has_word(items, "novamap");
    efi_cleared_flag = false;
    if (list_has_word(items, "disable_early_pci_dma"))
        flag_disable_pci_dma = true;
    if (list_has_word(items, "no_disable_early_pci_dma"))
        flag_disable_pci_dma = false;
    if (list_has_word(items, "debug"))
        message_threshold = threshold_debug;
}

void obey(const char* name, const char* value) {
    if (is(name, "nokaslr"))
        flag_nokaslr = true;
    else if (is(name, "quiet"))
        message_threshold = threshold_quiet;
    else if (is(name, "noinitrd"))
        flag_noinitrd = true;
    else if (is(name, "efi") && value)
        obey_efi_items(value);
    else if (is(name, "video") && value && take_prefix(value, "efifb:"))
        parse_efifb_value(value);
}

}  // namespace

EFI_STATUS parse_boot_options(const char* command_line) {
    if (!command_line)
        return EFI_SUCCESS;

    const size_t length = strnlen(command_line, longest_command_line);
    PoolBuffer<char> copy;
    if (const EFI_STATUS status = copy.allocate(EfiLoaderData, length + 1); failed(status))
        return status;
    memcpy(copy.get(), command_line, length);
    copy.get()[length] = '\0';

    for (char* cursor = skip_blank(copy.get()); *cursor != '\0';) {
        const char *name = nullptr, *value = nullptr;
        cursor = split_next_argument(cursor, name, value);
        if (is(name, "--") && !value)
            break;
        obey(name, value);
    }
    return EFI_SUCCESS;
}

bool query_efi_cleared_flag() {
    return !efi_cleared_flag;
}
