#include "efi/options/words.h"

#include <cstring>

#include "lib/char_class.h"

char* skip_blank(char* text) {
    while (is_blank(*text))
        ++text;
    return text;
}

char* split_next_argument(char* cursor, const char*& name, const char*& value) {
    bool opened_by_quote = *cursor == '"';
    char* const start = cursor + opened_by_quote;

    char* equals_sign = nullptr;
    char* end = start;
    for (bool quoted = opened_by_quote; *end != '\0' && (quoted || !is_blank(*end)); ++end) {
        if (*end == '=' && !equals_sign && end != start)
            equals_sign = end;
        else if (*end == '"')
            quoted = !quoted;
    }

    name = start;
    value = nullptr;
    if (equals_sign) {
        *equals_sign = '\0';
        value = equals_sign + 1;
        opened_by_quote |= take_prefix(value, "\"");
    }
    if (opened_by_quote && end[-1] == '"')
        end[-1] = '\0';

    if (*end != '\0')
        *end++ = '\0';
    return skip_blank(end);
}

bool starts_with(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool take_prefix(const char*& cursor, const char* prefix) {
    if (!starts_with(cursor, prefix))
        return false;
    cursor += strlen(prefix);
    return true;
}

bool is_item_end(const char* cursor) {
    return *cursor == ',' || *cursor == '\0';
}

bool item_is(const char* item, const char* word) {
    return take_prefix(item, word) && is_item_end(item);
}

const char* next_item(const char* item) {
    while (!is_item_end(item))
        ++item;
    return *item == ',' ? item + 1 : item;
}

bool list_has_word(const char* list, const char* word) {
    for (; *list != '\0'; list = next_item(list))
        if (item_is(list, word))
            return true;
    return false;
}
