#pragma once

#include <cstddef>
#include <cstdint>

#include "boot/unpack/global_offset_table.h"

// Decodes a payload, one XZ stream followed by its unpacked_size_word, to `output`, and never
// writes more than that word says. Returns 0, or calls `error` with one message and returns -1.
// The heap must be set up; it is empty again afterwards.
int xz_unpack_whole(const uint8_t* input, size_t input_length, uint8_t* output, ErrorHook error);
