// Taking a command line apart: into words at blanks, and values into items at commas.
#pragma once

// The first byte that is not blank.
char* skip_blank(char* text);

// Splits the word at the cursor, in place, into a name and the value behind its first "=" (null
// without one). Double quotes keep blanks in the word, and are taken off the word or its value.
// Returns the next word, or the NUL.
char* split_next_argument(char* cursor, const char*& name, const char*& value);

bool starts_with(const char* text, const char* prefix);

// Moves the cursor behind the prefix, if that is what stands there.
bool take_prefix(const char*& cursor, const char* prefix);

// In a comma-separated list: whether an item ends here, whether the one that starts here is the
// word, where the next one starts (or the NUL), and whether any is the word.
bool is_item_end(const char* cursor);
bool item_is(const char* item, const char* word);
const char* next_item(const char* item);
bool list_has_word(const char* list, const char* word);
