// A bounded printf. It knows the flags "-0+ #", width, precision, the lengths hh, h, l (32 bits)
// and ll, and the conversions c, d, i, o, p, s, u, x and X. It differs from the C library's in that
//
//  - %ls and %lc take UTF-16 and give UTF-8; the precision of %ls counts bytes, and neither it nor
//    the buffer's end cuts a character in two;
//  - %p is %.8x, and "#" gives 0 its "0x" too;
//  - any other conversion ends all output.
#pragma once

#include <cstdarg>
#include <cstdint>

// Both return the length of the whole text, which was stored whole if that is below `size`. Unless
// `size` is 0 the buffer ends in a NUL.
uint32_t format_to_buffer_va(char* buffer, uint32_t size, const char* format, va_list arguments);
uint32_t format_to_buffer(char* buffer, uint32_t size, const char* format, ...);
