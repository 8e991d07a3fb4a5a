// Alignment arithmetic, and little-endian values at addresses of any alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// `alignment` is a power of two.
template <typename T>
constexpr T align_down(T value, std::type_identity_t<T> alignment) {
    return value & ~(alignment - 1);
}

// `alignment` is a power of two. A value above the last multiple wraps to 0.
template <typename T>
constexpr T align_up(T value, std::type_identity_t<T> alignment) {
    return align_down<T>(value + alignment - 1, alignment);
}

template <typename T>
constexpr T read_little_endian(const uint8_t* bytes) {
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>(value << 8 | bytes[i]);
    return value;
}
