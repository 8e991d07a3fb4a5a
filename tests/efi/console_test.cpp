#include "efi/console/console.h"

#include "efi/console/message.h"
#include "tests/efi/fake/firmware.h"

namespace {

using Pieces = std::vector<std::u16string>;

TEST(Console, ConvertsToUtf16InPieces) {
    const auto narrow = [](size_t count) { return std::string(count, 'x'); };
    const auto wide = [](size_t count) { return std::u16string(count, u'x'); };
    const std::pair<std::string, Pieces> cases[] = {
        {"", {}},
        {"a\nb", {u"a\r\nb"}},
        {"é€😀\U0010ffff", {u"é€😀\U0010ffff"}},
        {"\xc0\x80", {u"\xc0\x80"}},                  // overlong
        {"\xed\xa0\x80", {u"\xed\xa0\x80"}},          // a surrogate
        {"\xf4\x90\x80\x80", {u"\xf4\x90\x80\x80"}},  // beyond the last code point
        {"\xe2\x82z\xff\xe2", {u"\xe2\x82z\xff\xe2"}},
        {narrow(300), {wide(126), wide(126), wide(48)}},
        {narrow(125) + "\nx", {wide(125) + u"\r\n", u"x"}},
        {narrow(125) + "😀", {wide(125) + u"😀"}},
    };
    for (const auto& [text, pieces] : cases) {
        FakeFirmware firmware;
        console_write_utf8(text.c_str());
        EXPECT_EQ(firmware.console_pieces, pieces) << text;
    }
}

TEST(Message, LevelAndThresholdDecide) {
    const struct {
        int32_t threshold;
        const char* format;
        const char* shown;
        int32_t result;
    } cases[] = {
        {7, LEVEL_INFO "n=%d", "EFI stub: n=5", 3},
        {7, LEVEL_DEBUG "x", "", 0},
        {10, LEVEL_DEBUG "x", "EFI stub: x", 1},
        {4, LEVEL_WARNING "x", "", 0},
        {4, LEVEL_ERROR "x", "EFI stub: x", 1},
        {4, "x", "x", 1},
        {4, LEVEL_CONTINUED "x", "x", 1},
        {4, LEVEL_MARKER "8", "\0018", 2},
        {4, LEVEL_MARKER, "\001", 1},
    };
    for (const auto& [threshold, format, shown, result] : cases) {
        FakeFirmware firmware;
        message_threshold = threshold;
        EXPECT_EQ(stub_message(format, 5), result) << format;
        EXPECT_EQ(firmware.console(), shown);
    }
}

TEST(Message, IsCutAt255Bytes) {
    FakeFirmware firmware;
    const std::string full(255, 'x');
    EXPECT_EQ(stub_message("%s", full.c_str()), 255);
    EXPECT_EQ(stub_message("%s!", full.c_str()), -1);
    EXPECT_EQ(firmware.console(), full + full + "[Message truncated]\n");
}

}  // namespace
