#include <gtest/gtest.h>
#include <xz.h>

#include "boot/unpack/heap.h"
#include "boot/unpack/xz_glue.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

// The linker script's, in the image. These tests pass their payloads themselves.
extern "C" const uint8_t payload_start[1] = {}, payload_end[1] = {};

namespace {

uintptr_t& cursor = *global_offset_table.heap_cursor;
int32_t& live_count = *global_offset_table.heap_live_count;

void set_heap(uintptr_t base, size_t size) {
    *global_offset_table.heap_base = base;
    *global_offset_table.heap_limit = base + size;
    cursor = 0;
    live_count = 0;
}

uintptr_t allocate(ptrdiff_t size) {
    return reinterpret_cast<uintptr_t>(heap_alloc(size));
}

TEST(Heap, HandsOutAlignedBlocksAndRewindsWhenEmpty) {
    set_heap(0x1001, 0x100);
    EXPECT_EQ(allocate(5), 0x1004);
    EXPECT_EQ(allocate(0), 0x100c);
    EXPECT_EQ(allocate(-1), 0);
    EXPECT_EQ(cursor, 0x100c);
    EXPECT_EQ(live_count, 2);

    heap_release(nullptr);
    EXPECT_EQ(cursor, 0x100c);
    heap_release(nullptr);
    EXPECT_EQ(cursor, 0x1001);
}

TEST(Heap, ABlockMustEndBelowTheLimit) {
    set_heap(0x1000, 0x100);
    EXPECT_EQ(allocate(0xff), 0x1000);
    heap_release(nullptr);
    EXPECT_EQ(allocate(0x100), 0);
    EXPECT_EQ(allocate(1), 0) << "a refusal leaves the heap exhausted";
    EXPECT_EQ(live_count, 0);

    set_heap(UINTPTR_MAX - 0xfff, 0x100);
    EXPECT_EQ(allocate(0x2000), 0) << "a block that wraps round";
}

TEST(Crc32, IsTheSameAtEveryAlignmentAndSplit) {
    xz_crc32_init();
    const std::string sentence = "The quick brown fox jumps over the lazy dog";
    for (size_t offset = 0; offset < 4; ++offset) {
        const Bytes buffer = Bytes(offset) + Bytes(sentence.begin(), sentence.end());
        const uint8_t* data = &buffer[offset];
        for (size_t split = 0; split <= sentence.size(); ++split)
            EXPECT_EQ(xz_crc32(data + split, sentence.size() - split, xz_crc32(data, split, 0)),
                      0x414fa339);
    }
}

class XzGlue : public testing::Test {
protected:
    [[nodiscard]] Bytes stream(const std::string& check = "crc32") const {
        const TemporaryFolder folder;
        run({"xz", "--check=" + check, "--arm", "--lzma2", folder.with_file("kernel", kernel)});
        return read_file(folder / "kernel.xz");
    }

    // Returns the glue's message. The output has exactly the announced size, so the sanitizer
    // sees a byte too many.
    std::string unpack(const Bytes& stream, uint32_t announced_size, size_t heap_bytes = 0x10000) {
        static std::string messages;
        messages.clear();
        Bytes heap(heap_bytes);
        set_heap(reinterpret_cast<uintptr_t>(heap.data()), heap.size());
        const Bytes payload = stream + bytes_of_words({announced_size});
        output = Bytes(announced_size);

        const int result = xz_unpack_whole(payload.data(), payload.size(), output.data(),
                                           [](const char* message) { messages += message; });
        EXPECT_EQ(result, messages.empty() ? 0 : -1);
        EXPECT_EQ(live_count, 0);
        return messages;
    }

    const Bytes kernel = noise(3000) + Bytes(5000, 0xeb) + noise(3000);
    const uint32_t size = kernel.size();
    Bytes output;
};

TEST_F(XzGlue, UnpacksWithOrWithoutACheck) {
    for (const char* check : {"crc32", "none"}) {
        EXPECT_EQ(unpack(stream(check), size), "");
        EXPECT_EQ(output, kernel);
    }
}

TEST_F(XzGlue, NamesEachFailure) {
    const Bytes sound = stream();
    const auto flipped = [&](size_t offset) {
        Bytes damaged = sound;
        damaged[offset] ^= 1;
        return damaged;
    };
    const size_t footer_bytes = 12;
    const size_t index_bytes = (size_t{word_at(sound, sound.size() - 8)} + 1) * 4;
    const size_t last_crc_byte = sound.size() - footer_bytes - index_bytes - 1;
    const std::string corrupt = "XZ-compressed data is corrupt";

    EXPECT_EQ(unpack(flipped(0), size), "Input is not in the XZ format (wrong magic bytes)");
    EXPECT_EQ(unpack(flipped(sound.size() / 2), size), corrupt);
    EXPECT_EQ(unpack(flipped(last_crc_byte), size), corrupt);
    EXPECT_EQ(unpack(slice(sound, 0, sound.size() / 2), size), corrupt);
    EXPECT_EQ(unpack(sound, size - 1), corrupt);
    EXPECT_EQ(unpack(stream("sha256"), size),
              "Input was encoded with settings that are not supported by this XZ decoder");
    EXPECT_EQ(unpack(sound, size, 0x4000), "XZ decompressor ran out of memory");
}

}  // namespace
