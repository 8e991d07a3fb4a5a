// Numbers, lists and sizes in option values, each in the base that it shows. No option has such a
// value yet, so the linker leaves these out of the image.
#pragma once

#include <cstdint>

enum class ListNumber { none = 0, last = 1, before_comma = 2, before_dash = 3 };

// Reads an integer into `result`, if that is given, and moves the cursor behind it and behind a
// comma that follows. Says what came behind it. Without a number nothing changes.
ListNumber read_list_number(const char*& cursor, int32_t* result);

// Reads a list such as "1,4-6" into values[1] and on, as far as `capacity` elements go, and puts
// the number of values into values[0]. Returns where it stopped.
const char* read_number_list(const char* text, int32_t capacity, int32_t* values);

// Reads a number with an optional K, M, G, T, P or E in either case, each a power of 1024. Stores
// where it stopped in `end`, if that is given.
uint64_t read_size_with_suffix(const char* text, const char** end);
