/*
 * Packs a kernel with a script and keeps the image and its symbols in memory. The constructor
 * works in a temporary folder, so it reads both before returning. Later queries use only the
 * stored members.
 */
#include "tests/support/packed_image.h"

#include <sstream>

#include "tests/support/process.h"

Bytes demo_kernel(size_t size) {
    Bytes kernel = read_file(arm_build_path("demo/kernel.bin"));
    kernel.resize(std::max(size, kernel.size()));
    return kernel;
}

PackedImage::PackedImage(Bytes kernel_bytes, uint32_t extra_memory)
    : kernel(std::move(kernel_bytes)) {
    const TemporaryFolder folder;
    run({source_path("image/pack.sh"), arm_build_path(""), folder.with_file("kernel", kernel),
         folder / "image", std::to_string(extra_memory), folder / "elf"});
    file = read_file(folder / "image");

    std::istringstream lines(run({"arm-none-eabi-nm", "--defined-only", "-C", folder / "elf"}));
    uint32_t value = 0;
    // getline takes the rest of the line, because demangled names may contain spaces.
    for (std::string kind, name; std::getline(lines >> std::hex >> value >> kind >> std::ws, name);)
        symbols[name] = value;
}

uint32_t PackedImage::operator[](const std::string& symbol) const {
    if (!symbols.contains(symbol))
        throw std::out_of_range("the image has no symbol " + symbol);
    return symbols.at(symbol);
}

uint32_t PackedImage::relocation_distance(uint32_t load_address, uint32_t final_address) const {
    // Rounds down to 256 bytes: 0x8000 + 0x1234 + 0x900 = 0x9b34 gives 0x9b00. With load address
    // 0x8000 and the symbol at 0x47, the distance is 0x9b00 - 0x8040 = 0x1ac0.
    const uint32_t destination = (final_address + kernel.size() + 0x900) & ~0xffU;
    return destination - ((load_address + (*this)["resume_after_copy"]) & ~0x1fU);
}
