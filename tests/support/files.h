#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Path = std::filesystem::path;

Bytes read_file(const Path& path);
void write_file(const Path& path, std::span<const uint8_t> bytes);

// Bytes that look random and do not compress, the same for the same seed.
Bytes noise(size_t size, uint32_t seed = 1);
Bytes bytes_of_words(const std::vector<uint32_t>& words);
uint32_t word_at(std::span<const uint8_t> bytes, size_t offset);
Bytes slice(std::span<const uint8_t> bytes, size_t offset, size_t size);
Bytes operator+(Bytes first, const Bytes& second);
std::string hex(uint64_t value);

// A file of the source tree, and one of the ARM build.
Path source_path(const Path& relative);
Path arm_build_path(const Path& relative);

// A new folder. It is removed with this object, unless the test has failed and someone may want
// to repeat its commands.
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    [[nodiscard]] const Path& path() const { return path_; }
    Path operator/(const Path& name) const { return path_ / name; }

    // Writes a file into the folder and returns its path.
    [[nodiscard]] Path with_file(const Path& name, std::span<const uint8_t> bytes) const;

private:
    Path path_;
};
