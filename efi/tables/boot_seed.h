// The table that hands the kernel a random seed.
#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID boot_seed_table_guid = {
    0x1ce1e5bc, 0x7ceb, 0x42f2, {0x81, 0xe5, 0x8a, 0xad, 0xf1, 0x80, 0xf5, 0x7b}};

struct boot_seed_record {
    uint32_t seed_length;

    uint8_t* seed_bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(boot_seed_record) == 4);

// Installs 32 fresh bytes, followed by the seed of an earlier boot stage if that has at most 512;
// such a seed is then wiped and freed. After a failure the earlier table is as it was, and a
// warning has been shown unless the firmware has no random numbers at all.
EFI_STATUS install_boot_seed();

// Random bytes from the firmware's default algorithm. Nothing calls this so far.
EFI_STATUS rng_read_bytes(size_t length, uint8_t* buffer);
