/*
 * Moves bytes between files, word lists and temporary folders for tests. The bounds check sits in
 * slice, which word_at relies on, and its error text uses hex. TemporaryFolder writes through
 * write_file, and its destructor decides whether the contents survive.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

Bytes read_file(const Path& path) {
    Bytes bytes(file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    return bytes;
}

void write_file(const Path& path, std::span<const uint8_t> bytes) {
    create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = random();
    return bytes;
}

Bytes bytes_of_words(const std::vector<uint32_t>& words) {
    // Words keep the host's byte order: on a little-endian host 0x11223344 becomes 44 33 22 11.
    const auto* first = reinterpret_cast<const uint8_t*>(words.data());
    return {first, first + words.size() * sizeof(uint32_t)};
}

uint32_t word_at(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t word = 0;
    // Copying allows an unaligned offset, and slice throws if fewer than four bytes remain.
    memcpy(&word, slice(bytes, offset, sizeof word).data(), sizeof word);
    return word;
}

Bytes slice(std::span<const uint8_t> bytes, size_t offset, size_t size) {
    // Subtracting after the first test avoids an overflow in offset + size. With 10 bytes, offset
    // 8 and size 4, 4 > 2 throws.
    if (offset > bytes.size() || size > bytes.size() - offset)
        throw std::out_of_range("no " + hex(size) + " bytes at offset " + hex(offset));
    return {bytes.data() + offset, bytes.data() + offset + size};
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string hex(uint64_t value) {
    return (std::ostringstream() << std::hex << value).str();
}

Path source_path(const Path& relative) {
    return SOURCE_DIR / relative;
}

Path arm_build_path(const Path& relative) {
    return ARM_BUILD_DIR / relative;
}

TemporaryFolder::TemporaryFolder() {
    std::string name = std::filesystem::temp_directory_path() / "kavro-XXXXXX";
    // mkdtemp replaces the X's inside name, which then holds the real path.
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make " + name);
    path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
    // An exception still unwinding may not be recorded as a test failure yet, so it is checked
    // separately.
    if (!testing::Test::HasFailure() && std::uncaught_exceptions() == 0)
        remove_all(path_);
}

Path TemporaryFolder::with_file(const Path& name, std::span<const uint8_t> bytes) const {
    write_file(path_ / name, bytes);
    return path_ / name;
}
