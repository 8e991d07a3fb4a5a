#include "efi/console/digits.h"

namespace {

constexpr uint32_t group_base = 10000;
constexpr ptrdiff_t group_digits = 4;

// `value` is below group_base.
void emit_four_digits(char* end, uint32_t value) {
    for (ptrdiff_t i = 1; i <= group_digits; ++i, value /= 10)
        end[-i] = static_cast<char>('0' + value % 10);
}

// Returns the carry into the next group.
uint32_t emit_low_four_digits(char* end, uint32_t value) {
    emit_four_digits(end, value % group_base);
    return value / group_base;
}

// The value is a0 + 2^16 a1 + 2^32 a2 + 2^48 a3, and in groups of four digits those weights are
// 6'5536, 42'9496'7296 and 281'4749'7671'0656. Adding up group by group stays within 31 bits.
char* emit_decimal(char* end, uint64_t value) {
    const uint32_t a0 = static_cast<uint16_t>(value), a1 = static_cast<uint16_t>(value >> 16),
                   a2 = static_cast<uint16_t>(value >> 32), a3 = static_cast<uint16_t>(value >> 48);
    const uint32_t group_sums[] = {
        656 * a3 + 7296 * a2 + 5536 * a1 + a0,
        7671 * a3 + 9496 * a2 + 6 * a1,
        4749 * a3 + 42 * a2,
        281 * a3,
    };

    char* first = end;
    uint32_t carry = 0;
    for (const uint32_t sum : group_sums) {
        carry = emit_low_four_digits(first, carry + sum);
        first -= group_digits;
    }
    emit_four_digits(first, carry);
    first -= group_digits;

    while (first != end && *first == '0')
        ++first;
    return first;
}

}  // namespace

char* emit_digits(char* end, uint64_t value, unsigned base) {
    if (base == 10)
        return emit_decimal(end, value);
    const unsigned bits_per_digit = base == 8 ? 3 : 4;
    for (; value != 0; value >>= bits_per_digit)
        *--end = "0123456789ABCDEF"[value & (base - 1)];
    return end;
}
