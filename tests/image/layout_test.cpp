// The bytes of the file, as a boot loader or firmware finds them.
#include <gtest/gtest.h>

#include "tests/support/packed_image.h"
#include "tests/support/process.h"

namespace {

class Layout : public testing::Test {
protected:
    [[nodiscard]] std::vector<uint32_t> words(uint32_t offset, size_t count) const {
        std::vector<uint32_t> values(count);
        for (size_t i = 0; i < count; ++i)
            values[i] = word_at(image.file, offset + 4 * i);
        return values;
    }

    [[nodiscard]] bool is_zero(uint32_t start, uint32_t end) const {
        return slice(image.file, start, end - start) == Bytes(end - start);
    }

    const PackedImage image{noise(5001), 0x12345};
    const uint32_t file_size = image.file.size();
    const uint32_t data = image["global_offset_table"];
    const uint32_t size_word = image["unpacked_size_word"];
    const uint32_t bss_end = file_size + 6 * 4 + 256 * 4;
    const uint32_t stack_top = bss_end + 0x1000;
};

TEST_F(Layout, Headers) {
    const uint32_t image_size = (stack_top + 0x10000 + 0x1ff) & ~0x1ffU;
    const uint32_t text_size = data - 0x1000;
    const uint32_t mov_r0_r0 = 0xe1a00000;
    // clang-format off
    const std::vector<uint32_t> expected = {
        0xe2255a4d, 0xe2255a4d, mov_r0_r0, mov_r0_r0, mov_r0_r0, mov_r0_r0, mov_r0_r0, mov_r0_r0,
        0xea0003f6,
        /* 0x24 */ 0x016f2818, 0, file_size, 0x04030201, 0x45454545, image["size_info_record"], 0x40,
        /* 0x40 */ 0x00004550, 0x0002'01c2, 0, 0, 0, 0x0306'0090,
        /* 0x58 */ 0x14'02'010b, text_size, image_size - data, 0, image["uefi_boot_main"],
        /* 0x6c */ 0x1000, data, 0, 0x1000, 0x200, 0, 1, 0, 0,
        /* 0x90 */ image_size, 0x1000, 0, 10, 0, 0, 0, 0, 0, 6,
        /* 0xb8 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        /* 0xe8 */ 0x7865742e, 't', text_size, 0x1000, text_size, 0x1000, 0, 0, 0, 0x60000020,
        /* 0x110 */ 0x7461642e, 'a', image_size - data, data, file_size - data, data, 0, 0, 0,
                    0xc0000040,
        /* 0x138 */ 0xe320f000, 0xe320f000};
    // clang-format on
    EXPECT_EQ(words(0, 0x140 / 4), expected);
    EXPECT_TRUE(is_zero(0x140, 0x1000));
    EXPECT_EQ(file_size % 0x200, 0);

    const uint32_t tag = word_at(Bytes{'T', 'O', 'V', 'R'}, 0);
    EXPECT_EQ(words(image["size_info_record"], 7),
              (std::vector<uint32_t>{6, tag, size_word, 0x12345, 0x8000, 0x10000, 0}));
}

TEST_F(Layout, PayloadIsOneXzStreamAndItsSize) {
    const uint32_t start = image["payload_start"];
    const Bytes stream = slice(image.file, start, size_word - start);
    EXPECT_EQ(slice(stream, 6, 2), (Bytes{0, 1})) << "check type CRC32";
    EXPECT_EQ(slice(stream, 12, 7), (Bytes{2, 0x01, 0x07, 0, 0x21, 1, 0x1a}))
        << "no sizes; the ARM filter; LZMA2 with 32 MiB";

    const TemporaryFolder folder;
    run({"xz", "--decompress", folder.with_file("kernel.xz", stream)});
    EXPECT_EQ(read_file(folder / "kernel"), image.kernel);

    EXPECT_EQ(word_at(image.file, size_word), image.kernel.size());
    EXPECT_EQ(data, (size_word + 4 + 0xfff) & ~0xfffU);
    EXPECT_TRUE(is_zero(size_word + 4, data));
}

TEST_F(Layout, AddressTables) {
    const auto cell = [&](const std::string& name) {
        const uint32_t address = image["(anonymous namespace)::" + name];
        EXPECT_TRUE(address >= file_size && address < bss_end) << name;
        return address;
    };
    EXPECT_EQ(words(data, 10),
              (std::vector{size_word + 4, cell("heap_cursor"), image["payload_start"],
                           cell("heap_live_count"), cell("xz_crc32_table"), cell("heap_limit"),
                           image["halt_with_message"], cell("output_address_copy"),
                           cell("machine_number"), cell("heap_base")}));

    const uint32_t table = image["link_address_table"];
    EXPECT_EQ(words(table, 9), (std::vector{table, file_size, bss_end, data, data + 40,
                                            stack_top - (table + 20), file_size - (table + 20),
                                            bss_end + 0x104000 - image["resume_after_copy"],
                                            size_word - (table + 32)}));
}

TEST_F(Layout, HypVectorsLoopButForTheHypercalls) {
    const auto expect_vectors = [&](const std::string& name, std::map<uint32_t, std::string> live) {
        const uint32_t table = image[name];
        EXPECT_EQ(table % 32, 0) << name;
        for (uint32_t slot = table; slot < table + 32; slot += 4) {
            const uint32_t target = live.contains(slot - table) ? image[live[slot - table]] : slot;
            EXPECT_EQ(word_at(image.file, slot), 0xea000000 | ((target - slot - 8) / 4 & 0xffffff))
                << name << " + " << slot - table;
        }
    };
    expect_vectors("hyp_shim_table", {{0x14, "hyp_shim_dispatch"}});
    expect_vectors("handoff_hyp_table",
                   {{0x08, "hyp_mmu_off_then_jump"}, {0x14, "jump_to_unpacked_image"}});

    for (uint32_t gap = image["relocation_code_end"]; gap < image["handoff_hyp_table"]; gap += 4)
        EXPECT_EQ(word_at(image.file, gap), 0xe320f000);
}

TEST(Size, ImageAroundATinyKernelTakesAtMost56Kib) {
    EXPECT_LE(PackedImage(noise(4)).file.size(), 56 * 1024);
}

}  // namespace
