#include "efi/options/options.h"

#include "efi/console/message.h"
#include "efi/options/command_line.h"
#include "efi/options/display_request.h"
#include "efi/options/numbers.h"
#include "efi/options/words.h"
#include "lib/char_class.h"
#include "lib/text_to_integer.h"
#include "tests/efi/fake/firmware.h"

namespace {

TEST(CharClass, AgreesWithTheCLibraryAndKnowsLatin1) {
    for (int byte = 0; byte < 0x80; ++byte) {
        const int by_bit[] = {isupper(byte),
                              islower(byte),
                              isdigit(byte),
                              iscntrl(byte),
                              ispunct(byte),
                              isspace(byte),
                              isxdigit(byte) && isalpha(byte),
                              byte == ' '};
        int expected = 0;
        for (int bit = 0; bit < 8; ++bit)
            expected |= (by_bit[bit] != 0) << bit;
        EXPECT_EQ(char_class_table[byte], expected) << byte;
    }
    const std::pair<int, int> last_of_range[] = {{0x9f, 0},    {0xa0, 0xa0}, {0xbf, 0x10},
                                                 {0xd6, 0x01}, {0xd7, 0x10}, {0xde, 0x01},
                                                 {0xf6, 0x02}, {0xf7, 0x10}, {0xff, 0x02}};
    int byte = 0x80;
    for (const auto& [last, classes] : last_of_range)
        for (; byte <= last; ++byte)
            EXPECT_EQ(char_class_table[byte], classes) << byte;
}

TEST(Numbers, TextToInteger) {
    const struct {
        const char* text;
        unsigned base;
        int64_t value;
        const char* rest;
    } cases[] = {{"12ab", 10, 12, "ab"}, {"0X1fg", 0, 31, "g"},
                 {"0xg", 0, 0, "xg"},    {"0178", 0, 15, "8"},
                 {"0xFF", 16, 255, ""},  {"0x1", 10, 0, "x1"},
                 {" 1", 0, 0, " 1"},     {"+1", 0, 0, "+1"},
                 {"-0x10", 0, -16, ""},  {"18446744073709551617", 10, 1, ""}};
    for (auto [cursor, base, value, rest] : cases) {
        SCOPED_TRACE(cursor);
        EXPECT_EQ(text_to_signed(cursor, base), value);
        EXPECT_STREQ(cursor, rest);
    }
}

TEST(Numbers, ListsAndRanges) {
    const struct {
        const char* text;
        std::vector<int32_t> values;  // The count first.
        const char* rest;
    } cases[] = {
        {"", {0}, ""},
        {"1,0x10,-3 x", {3, 1, 16, -3}, " x"},
        {"2-4,9", {4, 2, 3, 4, 9}, ""},
        {"1,x,2", {1, 1}, "x,2"},
        {"1,2,3,4,5,6", {4, 1, 2, 3, 4}, "5,6"},
        {"7-2147483647", {4, 7, 8, 9, 10}, ""},
        {"1,5-3", {1, 1}, "-3"},
    };
    for (const auto& [text, expected, rest] : cases) {
        std::vector<int32_t> values(5);
        EXPECT_STREQ(read_number_list(text, int32_t(values.size()), values.data()), rest);
        values.resize(values[0] + 1);
        EXPECT_EQ(values, expected) << text;
    }

    const std::pair<const char*, int> endings[] = {
        {nullptr, 0}, {"-", 0}, {"1", 1}, {"1,", 2}, {"1-", 3}};
    for (auto [cursor, ending] : endings)
        EXPECT_EQ(int(read_list_number(cursor, nullptr)), ending);
}

TEST(Numbers, SizesWithASuffix) {
    const char* end = nullptr;
    EXPECT_EQ(read_size_with_suffix("0x10kB", &end), 16 << 10);
    EXPECT_STREQ(end, "B");
    EXPECT_EQ(read_size_with_suffix("12x", &end), 12);
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(read_size_with_suffix("3G", nullptr), uint64_t{3} << 30);
    EXPECT_EQ(read_size_with_suffix("2e", nullptr), uint64_t{2} << 60);
}

TEST(CommandLine, IsTheLoadOptionsAsUtf8) {
    const auto narrow = [](size_t count) { return std::string(count, 'x'); };
    const auto wide = [](size_t count) { return std::u16string(count, u'x'); };
    const struct {
        std::u16string options;
        std::string expected;
        bool is_cut = false;
    } cases[] = {
        {u"", ""},
        {u"a é€😀", "a é€😀"},
        {u"a\r\nb", "a\r"},
        {std::u16string(u"a\0b", 3), "a"},
        {u"\xdc00\xd800z", "\uFFFD\uFFFDz"},
        {u"a\xd800", "a"},
        {u"a " + wide(1021), "a " + narrow(1021)},
        {u"a b " + wide(1020), "a b", true},
        {wide(1023) + u" b", narrow(1023), true},
        {u"a \"b c\"\u00a0" + wide(1024), "a", true},
        {wide(1022) + u"é", "", true},
    };
    for (const auto& [options, expected, is_cut] : cases) {
        FakeFirmware firmware;
        firmware.set_load_options(options);
        int32_t bytes = 0;
        const PoolBuffer<char> command_line =
            load_options_to_cmdline(*firmware.loaded_image, bytes);
        EXPECT_EQ(command_line.get(), expected);
        EXPECT_EQ(bytes, expected.size() + 1);
        const std::string notice = line("ERROR: Command line is too long: truncated to " +
                                        std::to_string(expected.size()) + " bytes");
        EXPECT_EQ(firmware.console(), is_cut ? notice : "");
    }
}

TEST(CommandLine, SplitsIntoNamesAndValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"a \t b=c", "[a][b:c]"},
        {R"(a="b c" "a=b c")", "[a:b c][a:b c]"},
        {"x= =x =a=b a=b=c", "[x:][=x][=a:b][a:b=c]"},
        {R"(a"b c"d e=f"g")", R"([a"b c"d][e:f"g"])"},
        {R"(a="b c)", "[a:b c]"},
        {"\"", "[]"},
        {"a\xc2\xa0z", "[a\xc2][z]"},
    };
    for (auto [text, expected] : cases) {
        std::string words;
        for (char* cursor = text.data(); *cursor != '\0';) {
            const char *name = nullptr, *value = nullptr;
            cursor = split_next_argument(cursor, name, value);
            words += "[" + std::string(name) + (value ? ":" + std::string(value) : "") + "]";
        }
        EXPECT_EQ(words, expected);
    }
}

TEST(Options, LaterWordsWin) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "7"},
        {" quiet=no noinitrd nokaslr", "4 noinitrd"},
        {"Quiet quieter efi video=efifb", "7"},
        {"quiet efi=debug", "10"},
        {"efi=debug quiet", "4"},
        {"--=1 noinitrd -- quiet", "7 noinitrd"},
        {"efi=,novamap,nochunk", "7 novamap nochunk"},
        {"efi=novamapx,xnovamap", "7"},
        {"efi=novamap efi", "7 novamap"},
        {"efi=novamap,disable_early_pci_dma efi=", "7 no-dma"},
        {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
        {std::string(1018, ' ') + "quietly", "4"},
    };
    for (const auto& [command_line, expected] : cases) {
        FakeFirmware firmware;
        EXPECT_EQ(parse_boot_options(command_line.c_str()), EFI_SUCCESS);
        EXPECT_EQ(std::to_string(message_threshold) + (flag_noinitrd ? " noinitrd" : "") +
                      (flag_novamap ? " novamap" : "") + (flag_nochunk ? " nochunk" : "") +
                      (flag_disable_pci_dma ? " no-dma" : ""),
                  expected)
            << command_line;
        EXPECT_TRUE(flag_nokaslr && query_efi_cleared_flag());
        EXPECT_TRUE(firmware.pools.empty());
    }
    EXPECT_EQ(parse_boot_options(nullptr), EFI_SUCCESS);
}

TEST(Options, GraphicsRequest) {
    constexpr auto any = any_pixel_format;
    const std::pair<std::string, DisplayRequest> cases[] = {
        {"", {}},
        {"mode=", {request_mode, 0}},
        {"mode=0x10", {request_mode, 16}},
        {"mode=010", {request_mode, 8}},
        {"mode=08,mode=0x,mode=2k", {}},
        {"1024x768", {request_resolution, 1024, 768, any, 0}},
        {"8x6-rgb", {request_resolution, 8, 6, PixelRedGreenBlueReserved8BitPerColor, 0}},
        {"8x6-bgr", {request_resolution, 8, 6, PixelBlueGreenRedReserved8BitPerColor, 0}},
        {"0x10-288", {request_resolution, 0, 10, any, 32}},
        {"8X6,8x,x6,8x6-,8x6-rgb24,8x6-rgb-32,autox,Auto", {}},
        {",,auto,", {request_auto}},
        {"auto,list,bogus", {request_list}},
        {"1024x768,mode=2", {request_mode, 2, 768, any, 0}},
        {"auto video=efifb:list video=other:auto", {request_list}},
    };
    for (const auto& [value, expected] : cases) {
        FakeFirmware firmware;
        parse_boot_options(("video=efifb:" + value).c_str());
        EXPECT_EQ(display_request, expected) << value;
    }
}

}  // namespace
