#include "efi/tables/tpm_log.h"

#include "tests/efi/fake/devices.h"

namespace {

using Digests = std::vector<std::pair<uint8_t, uint32_t>>;  // Algorithm and size.
const Digests sha1_and_sha256 = {{0x04, 20}, {0x0b, 32}};

Bytes sized(const Bytes& data) {
    return bytes_of_words({uint32_t(data.size())}) + data;
}

Bytes old_event(const Bytes& data) {
    return bytes_of_words({0, 3}) + Bytes(20) + sized(data);
}

Bytes header_event() {
    const char signature[] = "Spec ID Event03";
    return old_event(Bytes(signature, std::end(signature)) +
                     bytes_of_words({0, 0, 2, 20 << 16 | 0x04, 32 << 16 | 0x0b}));
}

// With both digests it takes 72 bytes and its data.
Bytes agile_event(size_t data_bytes, const Digests& digests = sha1_and_sha256, uint32_t type = 1) {
    Bytes event = bytes_of_words({7, type, uint32_t(digests.size())});
    for (const auto& [algorithm, size] : digests)
        event = event + Bytes{algorithm, 0} + noise(size);
    return event + sized(noise(data_bytes));
}

Bytes copy_of(const Bytes& log, uint8_t format, uint32_t final_events = 0) {
    return bytes_of_words({uint32_t(log.size()), final_events}) + Bytes{format} + log + Bytes(3);
}

Bytes saved_copy(const FakeFirmware& firmware) {
    save_tpm_event_log();
    return firmware.pool_contents(firmware.table(tpm_log_copy_table_guid));
}

TEST(TpmLog, PrefersTheCryptoAgileFormat) {
    FakeFirmware firmware;
    FakeTpm tpm;
    EXPECT_EQ(saved_copy(firmware), Bytes{});

    const Bytes old = old_event(noise(10));
    tpm.set_log(1, {old, old});
    EXPECT_EQ(saved_copy(firmware), copy_of(old + old, 1));
    tpm.logs[2] = {0, 0};
    EXPECT_EQ(saved_copy(firmware), copy_of(old + old, 1));

    tpm.set_log(2, {header_event(), agile_event(3), agile_event(8)});
    EXPECT_EQ(saved_copy(firmware), copy_of(header_event() + agile_event(3) + agile_event(8), 2));
    tpm.logs[2].last = 0;
    EXPECT_EQ(saved_copy(firmware), copy_of({}, 2));
    EXPECT_EQ(firmware.console(), "");
}

TEST(TpmLog, AnInvalidLastEventIsLeftOut) {
    const auto header_with = [](size_t offset, uint8_t value) {
        Bytes header = header_event();
        header[offset] = value;
        return header;
    };
    const std::pair<Bytes, Bytes> cases[] = {
        {header_event(), agile_event(8, {{0x04, 20}, {0x0c, 48}})},
        {header_event(), agile_event(8, {{0x0b, 32}})},
        {header_event(), agile_event(0, sha1_and_sha256, 0)},
        {header_with(0, 1), agile_event(8)},     // its PCR
        {header_with(4, 1), agile_event(8)},     // its type
        {header_with(27, 1), agile_event(8)},    // its digest
        {header_with(47, '!'), agile_event(8)},  // the signature's NUL
        {header_with(56, 0), agile_event(8, {})},
    };
    for (const auto& [header, event] : cases) {
        FakeFirmware firmware;
        FakeTpm tpm;
        tpm.set_log(2, {header, event});
        EXPECT_EQ(saved_copy(firmware), copy_of(header, 2));
    }
}

TEST(TpmLog, CountsTheFinalEventsUpToAnInvalidOne) {
    const Bytes sound = agile_event(8) + agile_event(18) + agile_event(28);
    const struct {
        uint32_t count_low, count_high;
        Bytes events;
        uint32_t expected;
    } cases[] = {{3, 0, sound, 80 + 90 + 100},
                 {2, 0, sound, 80 + 90},
                 {3, 0, agile_event(8) + agile_event(8, {}) + agile_event(8), 80},
                 {0, 1, sound, 0},
                 {0x80000000, 0, sound, 0}};
    for (const auto& [count_low, count_high, events, expected] : cases) {
        FakeFirmware firmware;
        FakeTpm tpm;
        tpm.set_log(2, {header_event(), agile_event(1)});
        firmware.set_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                           firmware.place(bytes_of_words({1, 0, count_low, count_high}) + events));
        EXPECT_EQ(word_at(saved_copy(firmware), 4), expected);
    }
}

TEST(TpmLog, ALogOfImpossibleSizeGetsNoTable) {
    const auto claiming = [](Bytes event, uint32_t data_bytes) {
        return slice(event, 0, event.size() - 4) + bytes_of_words({data_bytes});
    };
    FakeFirmware firmware;
    FakeTpm tpm;
    tpm.set_log(1, {old_event({}), old_event({})});
    std::swap(tpm.logs[1].first, tpm.logs[1].last);
    save_tpm_event_log();
    tpm.set_log(1, {claiming(old_event({}), 0xffffffff - 32 - 11)});
    save_tpm_event_log();
    tpm.set_log(2, {header_event(), claiming(agile_event(0), 0xfffffff0)});
    save_tpm_event_log();
    EXPECT_EQ(firmware.count("AllocatePool"), 0);

    tpm.set_log(2, {header_event(), claiming(agile_event(0), 0x70000000)});
    EXPECT_EQ(saved_copy(firmware), Bytes{});
    EXPECT_EQ(firmware.console(), line("ERROR: Unable to allocate memory for event log"));
}

}  // namespace
