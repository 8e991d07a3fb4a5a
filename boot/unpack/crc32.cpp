// The CRC-32 of the XZ format, which the decoder leaves to its user.
#include <xz.h>

#include <bit>
#include <cstring>

#include "boot/unpack/global_offset_table.h"

namespace {

constexpr uint32_t reflected_polynomial = 0xedb88320;
constexpr size_t words_per_round = 4;
constexpr size_t round_bytes = words_per_round * sizeof(uint32_t);

// Takes the low byte out of the remainder.
inline uint32_t advance(const Crc32Table& table, uint32_t crc) {
    return table[crc & 0xff] ^ (crc >> 8);
}

bool is_word_aligned(const uint8_t* address) {
    return reinterpret_cast<uintptr_t>(address) % sizeof(uint32_t) == 0;
}

}  // namespace

void xz_crc32_init() {
    Crc32Table& table = *global_offset_table.xz_crc32_table;
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? reflected_polynomial : 0);
        table[byte] = crc;
    }
}

uint32_t xz_crc32(const uint8_t* buf, size_t size, uint32_t crc) {
    const Crc32Table& table = *global_offset_table.xz_crc32_table;
    crc = ~crc;

    // The whole kernel passes through here, aligned. Loading it by words halves the cost.
    static_assert(std::endian::native == std::endian::little);
    if (is_word_aligned(buf)) {
        for (; size >= round_bytes; size -= round_bytes) {
#pragma GCC unroll words_per_round
            for (size_t i = 0; i < words_per_round; ++i, buf += sizeof(uint32_t)) {
                uint32_t word = 0;
                memcpy(&word, __builtin_assume_aligned(buf, sizeof word), sizeof word);
                crc = advance(table, advance(table, advance(table, advance(table, crc ^ word))));
            }
        }
    }
    for (; size > 0; --size)
        crc = advance(table, crc ^ *buf++);
    return ~crc;
}
