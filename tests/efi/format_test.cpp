#include "efi/console/format.h"

#include <gtest/gtest.h>

#include <random>

namespace {

template <typename... Arguments>
std::string formatted(const char* format, Arguments... arguments) {
    char buffer[100];
    const uint32_t length = format_to_buffer(buffer, sizeof buffer, format, arguments...);
    EXPECT_EQ(buffer[length], '\0');
    return {buffer, length};
}

// Where the two are meant to agree, the C library is the judge.
TEST(Format, IntegersAgreeWithTheCLibrary) {
    std::mt19937_64 random(1);
    const auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(std::data(choices)[random() % choices.size()]);
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string flags = pick({"", "-", "0", "+", " ", "#", "0#", "+0", "-0", " +", "#-"});
        const std::string length = pick({"", "hh", "h", "ll"});
        const std::string conversion = pick({"d", "i", "u", "o", "x", "X"});
        const std::string format = "<%" + flags + pick({"", "1", "6", "25"}) +
                                   pick({"", ".", ".0", ".3", ".23"}) + length + conversion + ">";
        const uint64_t edges[] = {0, UINT64_MAX, uint64_t{1} << 63, 0x80008080};
        const uint64_t value = round % 4 ? random() >> random() % 64 : edges[random() % 4];
        if (uint8_t(value) == 0 && flags.find('#') != std::string::npos &&
            tolower(conversion[0]) == 'x')
            continue;

        const auto expect_same = [&](auto argument) {
            char expected[100];
            snprintf(expected, sizeof expected, format.c_str(), argument);
            ASSERT_EQ(formatted(format.c_str(), argument), expected) << format << " " << value;
        };
        length == "ll" ? expect_same(value) : expect_same(uint32_t(value));
    }
}

TEST(Format, OwnRules) {
    const char* null_text = nullptr;
    const std::pair<std::string, std::string> cases[] = {
        {formatted("%#x %#.0x|%lx", 0, 0, 0xffffffff), "0x0 |ffffffff"},
        {formatted("%p %#p %.2p %010llp", 0x1234, 0x1234, 0xab, 0xc),
         "00001234 0x00001234 ab 000000000c"},
        {formatted("%*d|%.*d|%*.*d", -5, 2, -1, 9, 4, 2, 7), "2    |9|  07"},
        {formatted("%c%5c%.0c%-2c|", 'A', 'B', 'D', 0x100 + 'E'), "A    BDE |"},
        {formatted("%c", 0), std::string(1, '\0')},
        {formatted("%05s|%-4.2s|%lls", "ab", "abc", "x"), "   ab|ab  |x"},
        {formatted("%s|%.5s|%.6s|%5ls", null_text, null_text, null_text, null_text),
         "(null)||(null)|(null)"},
        {formatted("%.2ls|%.3ls|%.4ls", u"AéB",
                   u"\xd800"
                   "A",
                   u"\xd800"
                   "A"),
         "A||\uFFFDA"},
        {formatted("%ls|%5ls|%ls", u"😀", u"é€", u"\xdc00"), "😀|é€|\uFFFD"},
        {formatted("%-4lc|%lc|%lc|", 0x20ac, 0xd800, 0), "€ |\uFFFD||"},
        {formatted("100%%"), "100%"},
        {formatted("a%fb"), "a"},
        {formatted("a%5%b"), "a"},
        {formatted("a%-l"), "a"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(Format, CutsToTheBufferButNeverInsideAWideCharacter) {
    const struct {
        uint32_t size;
        const char16_t* text;
        uint32_t length;
        const char* stored;
    } cases[] = {{1, u"abcdef", 6, ""},        {4, u"abcdef", 6, "abc"},
                 {7, u"abcdef", 6, "abcdef"},  {8, u"ABCDEFé", 8, "ABCDEF"},
                 {8, u"ABCDEéF", 8, "ABCDEé"}, {5, u"A😀B", 6, "A"}};
    for (const auto& [size, text, length, stored] : cases) {
        std::vector<char> buffer(size, '?');
        EXPECT_EQ(format_to_buffer(buffer.data(), size, "%ls", text), length);
        EXPECT_STREQ(buffer.data(), stored);
    }
    EXPECT_EQ(format_to_buffer(nullptr, 0, "%5d%ls", 1, u"é"), 7);
}

}  // namespace
