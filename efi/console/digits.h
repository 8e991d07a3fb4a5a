#pragma once

#include <cstddef>
#include <cstdint>

// The octal digits of the largest 64-bit value.
constexpr size_t most_digits = 22;

// Writes a number in base 8, 10 or 16 into the most_digits bytes before `end` and returns its first
// digit. Letters are upper case; 0 has no digit at all. No 64-bit division is needed.
char* emit_digits(char* end, uint64_t value, unsigned base);
