// The initrd, the files named by "dtb=", and the Secure Boot state that allows them.
#include "efi/load/initrd.h"
#include "efi/load/option_files.h"
#include "efi/load/secure_boot.h"
#include "tests/efi/fake/devices.h"
#include "tests/support/device_tree.h"

namespace {

using testing::HasSubstr;
using Names = std::vector<std::u16string>;

Bytes contents_of(const LoadedData& data) {
    return bytes_at(data.pages.address(), data.bytes);
}

TEST(Initrd, LimitIs512MibAboveTheKernelAndNeverWraps) {
    EXPECT_EQ(initrd_limit_for(0x40208000), 0x60000000);
    EXPECT_EQ(initrd_limit_for(0xdfe08000), 0xffc00000);
    EXPECT_EQ(initrd_limit_for(0xe0008000), 0xffffffff);
}

TEST(Initrd, CountsWhatArrivesAndOwnsWhatWasAnnounced) {
    FakeFirmware firmware;
    FakeInitrd provider(noise(100));
    provider.announced_bytes = 0x3000;
    {
        LoadedData initrd;
        ASSERT_EQ(load_initrd_from_media_path(initrd, 0x41000000), EFI_SUCCESS);
        EXPECT_EQ(contents_of(initrd), provider.contents);
        EXPECT_EQ(initrd.pages.address(), 0x41000000 - 0x3000);
    }
    EXPECT_TRUE(firmware.pages.empty());
}

TEST(Initrd, OnlyAnAbsentProviderIsNoFailure) {
    const struct {
        const char* service;
        size_t nth;
        EFI_STATUS answer, result;
        size_t unannounced_bytes = 0;
    } cases[] = {
        {"LocateDevicePath", 0, EFI_NOT_FOUND, EFI_SUCCESS},
        {"HandleProtocol", 0, EFI_NOT_FOUND, EFI_SUCCESS},
        {"HandleProtocol", 0, EFI_UNSUPPORTED, EFI_UNSUPPORTED},
        {"LoadFile", 0, EFI_SUCCESS, EFI_LOAD_ERROR},
        {"AllocatePages", 0, EFI_NOT_FOUND, EFI_NOT_FOUND},
        {"LoadFile", 1, EFI_NOT_FOUND, EFI_LOAD_ERROR},
        {.service = "none", .result = EFI_LOAD_ERROR, .unannounced_bytes = 1},
    };
    for (const auto& [service, nth, answer, result, unannounced_bytes] : cases) {
        FakeFirmware firmware;
        FakeInitrd provider(noise(100));
        provider.announced_bytes -= unannounced_bytes;
        firmware.fail(service, answer, nth);
        LoadedData initrd;
        EXPECT_EQ(load_initrd_from_media_path(initrd, no_address_limit), result) << service;
        EXPECT_EQ(initrd.bytes, 0);
        EXPECT_TRUE(firmware.pages.empty());
        EXPECT_EQ(firmware.console(), "");
    }
}

struct Loader {
    EFI_STATUS load(const std::u16string& options, uint32_t preferred_limit = no_address_limit) {
        firmware.set_load_options(options);
        return load_option_files(*firmware.loaded_image, u"dtb=", preferred_limit, no_address_limit,
                                 files);
    }

    FakeFirmware firmware;
    FakeVolume volume{{{u"a", noise(1000, 1)}, {u"b", noise(5000, 2)}, {u"empty", {}}}};
    LoadedData files;
};

TEST(OptionFiles, NamesAreFoundByAPlainSearch) {
    const std::u16string longest(255, u'n');
    const std::pair<std::u16string, Names> cases[] = {
        {u"DTB=a dtb=", {}},
        {u"dtb= ", {u""}},
        {u"xdtb=a -- \"dtb=b\nz", {u"a", u"b"}},
        {std::u16string(u"dtb=a\0dtb=b", 11), {u"a", u"b"}},
        {u"dtb=/\\boot/board.dtb", {u"boot\\board.dtb"}},
        {u"dtb=a,b\tc\r", {u"a,b\tc\r"}},
        {u"dtb=" + longest + u"dtb=b", {longest, u"b"}},
    };
    for (const auto& [options, names] : cases) {
        Loader loader;
        for (const std::u16string& name : names)
            loader.volume.files[name];
        EXPECT_EQ(loader.load(options), EFI_SUCCESS);
        EXPECT_EQ(loader.volume.opened, names);
        EXPECT_EQ(loader.firmware.count("OpenVolume"), names.empty() ? 0 : 1);
    }
}

TEST(OptionFiles, LieBackToBackInABufferThatGrowsOnlyWhenItMust) {
    Loader loader;
    loader.volume.longest_read = 777;
    ASSERT_EQ(loader.load(u"dtb=empty dtb=a dtb=b dtb=a"), EFI_SUCCESS);
    EXPECT_EQ(contents_of(loader.files), noise(1000, 1) + noise(5000, 2) + noise(1000, 1));
    EXPECT_EQ(loader.firmware.count("AllocatePages"), 2);
    EXPECT_THAT(loader.firmware.pages,
                testing::ElementsAre(std::pair(loader.files.pages.address(), 0x2000)));
}

TEST(OptionFiles, GoBelowThePreferredLimitIfThereIsRoom) {
    Loader loader;
    ASSERT_EQ(loader.load(u"dtb=a", 0x41000000), EFI_SUCCESS);
    EXPECT_LT(loader.files.pages.address(), 0x41000000);

    loader.firmware.fail("AllocatePages", EFI_OUT_OF_RESOURCES);
    ASSERT_EQ(loader.load(u"dtb=a", 0x41000000), EFI_SUCCESS);
    EXPECT_GT(loader.files.pages.address(), 0x41000000);
}

TEST(OptionFiles, AFailureIsNamedAndLeavesNothing) {
    const auto failing = [](const char* service, size_t nth) {
        return [=](Loader& loader) { loader.firmware.fail(service, EFI_DEVICE_ERROR, nth); };
    };
    const auto claiming = [](uint64_t size) {
        return [=](Loader& loader) { loader.volume.claimed_sizes[u"b"] = size; };
    };
    const struct {
        std::function<void(Loader&)> arrange;
        std::string message;
        EFI_STATUS status = EFI_DEVICE_ERROR;
    } cases[] = {
        {failing("HandleProtocol", 0), "Failed to handle fs_proto"},
        {failing("OpenVolume", 0), "Failed to open volume"},
        {failing("Open", 1), "Failed to open file: b"},
        {failing("GetInfo", 1), "Failed to get file info"},
        {failing("AllocatePages", 1), "Failed to allocate memory for files"},
        {failing("Read", 1), "Failed to read file"},
        {claiming(5001), "Failed to read file", EFI_LOAD_ERROR},
        {claiming(0xfffff000 - 999), "Failed to allocate memory for files", EFI_OUT_OF_RESOURCES},
        {claiming(0x100000005), "Failed to allocate memory for files", EFI_OUT_OF_RESOURCES},
    };
    for (const auto& [arrange, message, status] : cases) {
        Loader loader;
        arrange(loader);
        EXPECT_EQ(loader.load(u"dtb=a dtb=b"), status) << message;
        EXPECT_EQ(loader.firmware.console(), line("ERROR: " + message));
        EXPECT_EQ(loader.files.bytes, 0);
        EXPECT_TRUE(loader.firmware.pages.empty());
    }
}

TEST(SecureBoot, NoFileIsOpenedUnlessItIsDisabled) {
    using Variables = std::map<std::u16string, FakeFirmware::Variable>;
    const Variables::value_type on = {u"SecureBoot", {{2}}};
    const std::pair<Variables, secure_boot_state> cases[] = {
        {{}, secure_boot_disabled},
        {{{u"SecureBoot", {{0}}}}, secure_boot_disabled},
        {{{u"SecureBoot", {{0, 0}}}}, secure_boot_undetermined},
        {{on}, secure_boot_enabled},
        {{on, {u"SetupMode", {{1}}}}, secure_boot_disabled},
        {{on, {u"SetupMode", {{2}}}}, secure_boot_enabled},
        {{on, {u"MokSBStateRT", {{1}, 6}}}, secure_boot_disabled},
        {{on, {u"MokSBStateRT", {{1}, 7}}}, secure_boot_enabled},
        {{on, {u"MokSBStateRT", {{2}}}}, secure_boot_enabled},
        {{on, {u"MokSBStateRT", {{1, 1}}}}, secure_boot_enabled},
    };
    const std::string ignored =
        line("ERROR: Ignoring DTB from command line.") + line("Generating empty DTB");
    const std::map<secure_boot_state, std::string> messages = {
        {secure_boot_disabled, line("Using DTB from command line")},
        {secure_boot_enabled, line("UEFI Secure Boot is enabled.") + ignored},
        {secure_boot_undetermined,
         line("ERROR: Could not determine UEFI Secure Boot status.") + ignored}};

    for (const auto& [variables, state] : cases) {
        FakeFirmware firmware;
        FakeVolume volume({{u"tree", make_tree({})}});
        firmware.variables = variables;
        firmware.set_load_options(u"-- xdtb=tree");
        EXPECT_EQ(query_secure_boot(), state);

        ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
        EXPECT_EQ(firmware.count("OpenVolume"), state == secure_boot_disabled);
        EXPECT_THAT(firmware.console(),
                    HasSubstr(line("Booting Kavro Kernel...") + messages.at(state)));
    }
}

}  // namespace
