#include "efi/display/display.h"

#include "efi/options/options.h"
#include "tests/efi/fake/devices.h"

namespace {

constexpr auto rgb = PixelRedGreenBlueReserved8BitPerColor;
constexpr EFI_PIXEL_BITMASK masks_888 = {0xff0000, 0xff00, 0xff, 0};
constexpr EFI_PIXEL_BITMASK masks_565 = {0xf800, 0x7e0, 0x1f, 0};

DisplayTable set_up_with(const std::string& request) {
    parse_boot_options(("quiet video=efifb:" + request).c_str());
    return set_up_display();
}

TEST(Display, PrefersTheConsoleAmongTheUsableOutputs) {
    FakeFirmware firmware;
    FakeGraphics unusable({graphics_mode(1, 1, PixelBltOnly), graphics_mode(1, 1)}, 0, true);
    EXPECT_FALSE(set_up_display());
    EXPECT_TRUE(firmware.tables.empty() && firmware.pools.empty());

    FakeGraphics first({graphics_mode(2, 2)}), second({graphics_mode(3, 3)});
    EXPECT_EQ(+set_up_display()->fb_width, 2);

    FakeGraphics console({graphics_mode(4, 4)}, 0, true);
    EXPECT_EQ(+set_up_display()->fb_width, 4);
    EXPECT_EQ(firmware.count("QueryMode"), 0);
    EXPECT_EQ(firmware.console(), "");
}

TEST(Display, CarriesOutTheRequest) {
    const std::vector modes = {
        graphics_mode(800, 600, rgb),
        graphics_mode(800, 600),  // The current one, unless a case says otherwise.
        graphics_mode(1920, 1080, PixelBltOnly),
        graphics_mode(1024, 768, PixelBitMask, masks_888),
        graphics_mode(1024, 768, rgb),
        graphics_mode(1024, 768),
    };
    const struct {
        const char* request;
        uint32_t expected;
        const char* error = nullptr;
        const char* failing = "";
        uint32_t current = 1;
    } cases[] = {
        {"mode=3", 3},
        {"mode=1", 1, nullptr, "QueryMode"},
        {"mode=6", 1, "Requested mode is invalid"},
        {"mode=2", 1, "Invalid PixelFormat"},
        {"mode=3", 1, "Couldn't get mode information", "QueryMode"},
        {"mode=3", 1, "Failed to set requested mode", "SetMode"},
        {"800x600", 1},
        {"800x600-rgb", 0},
        {"1024x768", 3, nullptr, "QueryMode"},
        {"1024x768-24", 3},
        {"1024x768-32", 4},
        {"1024x768-bgr", 5},
        {"1920x1080", 1, "Couldn't find requested mode"},
        {"auto", 4},
        {"auto", 5, nullptr, "", 5},
    };
    for (const auto& [request, expected, error, failing, current] : cases) {
        SCOPED_TRACE(request);
        FakeFirmware firmware;
        FakeGraphics output(modes, current);
        firmware.fail(failing);
        const DisplayTable table = set_up_with(request);

        EXPECT_EQ(output.state.Mode, expected);
        EXPECT_EQ(+table->fb_width, modes[expected].HorizontalResolution);
        EXPECT_EQ(firmware.count("SetMode"),
                  expected != current || failing == std::string("SetMode"));
        EXPECT_EQ(firmware.console(), error ? line(std::string("ERROR: ") + error) : "");
        EXPECT_EQ(firmware.pools.size(), 1);
    }
}

TEST(Display, ListsTheModesEvenWhenQuiet) {
    FakeFirmware firmware;
    FakeGraphics output(
        {graphics_mode(1, 1), graphics_mode(640, 480, rgb), graphics_mode(800, 600),
         graphics_mode(4, 3, PixelBitMask, masks_888), graphics_mode(4, 3, PixelBltOnly),
         graphics_mode(4, 3, EFI_GRAPHICS_PIXEL_FORMAT{9})},
        2);
    firmware.fail("QueryMode");
    EXPECT_TRUE(set_up_with("list"));
    EXPECT_EQ(firmware.console(),
              "Available graphics modes are 0-5\n"
              "  * = current mode\n"
              "  - = unusable mode\n"
              "Mode   1   : Resolution 640x480-rgb\n"
              "Mode   2 * : Resolution 800x600-bgr\n"
              "Mode   3   : Resolution 4x3-24\n"
              "Mode   4  -: Resolution 4x3-blt\n"
              "Mode   5  -: Resolution 4x3-xxx\n"
              "\nPress any key to continue (or wait 10 seconds)\n");
    EXPECT_EQ(firmware.timer_units, 100'000'000);
    EXPECT_EQ(firmware.count("ReadKeyStroke") + firmware.count("Stall") + firmware.count("SetMode"),
              0);
}

TEST(Display, ListStallsOnlyIfTheKeyCannotBeWaitedFor) {
    for (const std::string trouble :
         {"", "no input", "CreateEvent", "SetTimer", "WaitForEvent", "ReadKeyStroke"}) {
        FakeFirmware firmware;
        FakeGraphics output({graphics_mode(1, 1)});
        firmware.key_is_pressed = true;
        firmware.fail(trouble);
        if (trouble == "no input")
            firmware.system_table->ConIn = nullptr;

        EXPECT_TRUE(set_up_with("list"));
        EXPECT_EQ(firmware.stalled_microseconds, trouble.empty() ? 0 : 10'000'000) << trouble;
        EXPECT_EQ(firmware.console().ends_with(
                      line("ERROR: Unable to read key, continuing in 10 seconds")),
                  !trouble.empty());
    }
}

TEST(Display, RecordDescribesTheFrameBuffer) {
    const struct {
        EFI_GRAPHICS_PIXEL_FORMAT format;
        EFI_PIXEL_BITMASK masks;
        uint32_t base_high, bits_per_pixel, stride;
        Bytes fields;  // Width and position of red, green, blue and the rest.
    } cases[] = {
        {PixelBlueGreenRedReserved8BitPerColor, masks_565, 0, 32, 8000, {8, 16, 8, 8, 8, 0, 8, 24}},
        {rgb, {}, 7, 32, 8000, {8, 0, 8, 8, 8, 16, 8, 24}},
        {PixelBitMask, masks_565, 0, 16, 4000, {5, 11, 6, 5, 5, 0, 0, 0}},
        {PixelBitMask, {0x90000000, 0x500, 0x2, 0x1}, 0, 9, 2250, {4, 28, 3, 8, 1, 1, 1, 0}},
    };
    for (const auto& [format, masks, base_high, bits_per_pixel, stride, fields] : cases) {
        FakeFirmware firmware;
        FakeGraphics output({graphics_mode(1920, 1080, format, masks)});
        output.modes[0].PixelsPerScanLine = 2000;
        output.state.FrameBufferBase = uint64_t{base_high} << 32 | 0x80001000;

        Bytes expected(64);
        const auto put = [&](ptrdiff_t offset, const Bytes& value) {
            std::ranges::copy(value, expected.begin() + offset);
        };
        put(15, {0x70});
        put(18, bytes_of_words({1920 | 1080 << 16, bits_per_pixel}));
        put(24, bytes_of_words({0x80001000, stride * 1080, 0, stride}));
        put(38, fields);
        put(50, bytes_of_words({1, base_high ? 3U : 1U, base_high}));

        const DisplayTable table = set_up_display();
        EXPECT_EQ(firmware.pool_contents(firmware.table(display_info_table_guid)), expected);
        EXPECT_EQ(firmware.pool_type(table.get()), EfiRuntimeServicesData);
    }
}

}  // namespace
