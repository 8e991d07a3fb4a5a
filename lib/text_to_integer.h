// Unlike strtoul and strtol these skip no white space and test for no overflow: a long number
// wraps.
#pragma once

#include <cstdint>

// "0x" in front of a hexadecimal digit means base 16, any other leading "0" base 8, else base 10.
constexpr unsigned detect_base = 0;

// Reads digits and moves the cursor behind them. Without a digit the result is 0. In base 16 a
// leading "0x" is passed over.
uint64_t text_to_unsigned(const char*& cursor, unsigned base);

// The same behind an optional "-".
int64_t text_to_signed(const char*& cursor, unsigned base);
