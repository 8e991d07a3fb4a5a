#pragma once

#include <map>

#include "tests/support/files.h"

// The demonstration kernel as a flat binary, with zeros behind it up to `size`.
Bytes demo_kernel(size_t size = 0);

// The real image around a flat kernel, made as `make image` makes it.
struct PackedImage {
    explicit PackedImage(Bytes kernel_bytes = demo_kernel(), uint32_t extra_memory = 0);

    // A symbol's offset in the file.
    [[nodiscard]] uint32_t operator[](const std::string& symbol) const;

    // How far the image moves from `load_address` if it has to make room for its kernel.
    [[nodiscard]] uint32_t relocation_distance(uint32_t load_address, uint32_t final_address) const;

    Bytes kernel;
    Bytes file;
    std::map<std::string, uint32_t> symbols;
};
