#include "efi/tables/boot_seed.h"

#include "tests/efi/fake/devices.h"

namespace {

const Bytes fresh(32, FakeRng::raw_byte);

Bytes record_of(const Bytes& seed) {
    return bytes_of_words({uint32_t(seed.size())}) + seed;
}

void* leave_earlier_seed(FakeFirmware& firmware, const Bytes& seed) {
    void* record = firmware.place_in_pool(record_of(seed));
    firmware.set_table(boot_seed_table_guid, record);
    return record;
}

Bytes installed_record(const FakeFirmware& firmware) {
    return firmware.pool_contents(firmware.table(boot_seed_table_guid));
}

TEST(BootSeed, CarriesAnEarlierSeedOnAndWipesIt) {
    for (const auto& [length, is_carried] :
         {std::pair{16U, true}, {512, true}, {513, false}, {0, false}}) {
        FakeFirmware firmware;
        FakeRng rng;
        const Bytes seed = noise(length);
        const void* earlier = leave_earlier_seed(firmware, seed);

        EXPECT_EQ(install_boot_seed(), EFI_SUCCESS);
        EXPECT_EQ(installed_record(firmware), record_of(is_carried ? fresh + seed : fresh));
        EXPECT_EQ(firmware.pool_type(firmware.table(boot_seed_table_guid)), EfiACPIReclaimMemory);
        if (is_carried)
            EXPECT_EQ(firmware.releases.at(0).contents, record_of(Bytes(length)));
        else
            EXPECT_EQ(firmware.pool_contents(earlier), record_of(seed));
    }
}

TEST(BootSeed, FallsBackToTheDefaultAlgorithm) {
    FakeFirmware firmware;
    Bytes bytes(32);
    EXPECT_EQ(rng_read_bytes(bytes.size(), bytes.data()), EFI_NOT_FOUND);

    FakeRng rng;
    EXPECT_EQ(rng_read_bytes(bytes.size(), bytes.data()), EFI_SUCCESS);
    EXPECT_EQ(bytes, Bytes(32, FakeRng::default_byte));

    firmware.fail("GetRNG", EFI_UNSUPPORTED);
    EXPECT_EQ(install_boot_seed(), EFI_SUCCESS);
    EXPECT_EQ(installed_record(firmware), record_of(bytes));
    EXPECT_EQ(firmware.console(), "");
}

TEST(BootSeed, AFailureLeavesTheEarlierSeedAndNoTraceOfTheNew) {
    const std::string obtain = line("WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL");
    const std::string retaining = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
    const struct {
        const char* service;
        bool has_earlier;
        std::string messages;
        size_t wiped_bytes;
    } cases[] = {
        {"LocateProtocol", true, "", 0},
        {"AllocatePool", true, line("WARNING: Failed to allocate memory for RNG seed.") + retaining,
         0},
        {"GetRNG", false, obtain, 36},
        {"InstallConfigurationTable", true, obtain + retaining, 52},
    };
    for (const auto& [service, has_earlier, messages, wiped_bytes] : cases) {
        FakeFirmware firmware;
        FakeRng rng;
        if (has_earlier)
            leave_earlier_seed(firmware, noise(16));
        firmware.fail(service);

        EXPECT_EQ(install_boot_seed(), EFI_DEVICE_ERROR) << service;
        EXPECT_EQ(firmware.console(), messages);
        EXPECT_EQ(installed_record(firmware), has_earlier ? record_of(noise(16)) : Bytes{});
        EXPECT_EQ(firmware.releases.empty() ? Bytes{} : firmware.releases[0].contents,
                  Bytes(wiped_bytes));
    }
}

}  // namespace
