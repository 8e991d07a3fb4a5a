#include "efi/tables/tpm_log.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "efi/console/message.h"
#include "efi/services/pool.h"
#include "include/bytes.h"

namespace {

using DigestSizes = std::span<const TCG_EfiSpecIdEventAlgorithmSize>;

struct EventLog {
    uint32_t format = 0;
    EFI_PHYSICAL_ADDRESS first = 0, last = 0;

    [[nodiscard]] bool is_crypto_agile() const { return format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2; }
    [[nodiscard]] const TCG_PCR_EVENT& header() const {
        return *pointer_to<TCG_PCR_EVENT>(static_cast<uint32_t>(first));
    }
};

// What lies `gap` bytes behind the fixed part of a record.
template <typename Next, typename Record>
const Next* behind(const Record& record, size_t gap = 0) {
    return reinterpret_cast<const Next*>(reinterpret_cast<const uint8_t*>(&record + 1) + gap);
}

// Empty if the event is not the header of a crypto-agile log.
DigestSizes digest_sizes_in(const TCG_PCR_EVENT& header) {
    constexpr char signature[] = "Spec ID Event03";
    const auto& data = *behind<TCG_EfiSpecIDEventStruct>(header);
    if (header.PCRIndex != 0 || header.EventType != EV_NO_ACTION ||
        std::ranges::any_of(header.Digest, [](uint8_t byte) { return byte != 0; }) ||
        memcmp(data.signature.data(), signature, sizeof signature) != 0)
        return {};
    return {behind<TCG_EfiSpecIdEventAlgorithmSize>(data), data.numberOfAlgorithms};
}

const TCG_EfiSpecIdEventAlgorithmSize* find_algorithm(DigestSizes digestSizes, uint16_t id) {
    for (const auto& row : digestSizes)
        if (row.algorithmId == id)
            return &row;
    return nullptr;
}

bool get_event_log(EFI_TCG2_PROTOCOL& tcg2, uint32_t format, EventLog& log) {
    log = {.format = format};
    bool truncated = false;
    return succeeded(tcg2.GetEventLog(&tcg2, format, &log.first, &log.last, &truncated)) &&
           log.first != 0;
}

// From the first event to the end of the last. A log that makes no sense is endless.
uint64_t size_of(const EventLog& log) {
    if (log.last == 0)
        return 0;
    const auto first = static_cast<uint32_t>(log.first), last = static_cast<uint32_t>(log.last);
    if (last < first)
        return UINT64_MAX;

    const uint64_t before_last = last - first;
    if (log.is_crypto_agile())
        return before_last +
               measure_crypto_agile_event(*pointer_to<TCG_PCR_EVENT2>(last), log.header());
    return before_last + sizeof(TCG_PCR_EVENT) + pointer_to<TCG_PCR_EVENT>(last)->EventSize;
}

uint32_t size_of_final_events(const EventLog& log) {
    const auto* table = static_cast<const EFI_TCG2_FINAL_EVENTS_TABLE*>(
        lookup_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
    if (!table)
        return 0;

    uint32_t total = 0;
    for (auto count = static_cast<int32_t>(table->NumberOfEvents); count > 0; --count) {
        const uint32_t size =
            measure_crypto_agile_event(*behind<TCG_PCR_EVENT2>(*table, total), log.header());
        if (size == 0 || size >= UINT32_MAX - total)
            break;
        total += size;
    }
    return total;
}

}  // namespace

uint32_t measure_crypto_agile_event(const TCG_PCR_EVENT2& event, const TCG_PCR_EVENT& header) {
    const DigestSizes digestSizes = digest_sizes_in(header);
    if (digestSizes.empty() || digestSizes.size() != event.Digests.count)
        return 0;

    size_t digest_bytes = 0;
    for (uint32_t i = 0; i < event.Digests.count; ++i) {
        const auto* algorithm =
            find_algorithm(digestSizes, behind<TPMT_HA>(event, digest_bytes)->hashAlg);
        if (!algorithm)
            return 0;
        digest_bytes += sizeof(TPMT_HA) + algorithm->digestSize;
    }

    const auto event_size = read_little_endian<uint32_t>(behind<uint8_t>(event, digest_bytes));
    if (event.EventType == 0 && event_size == 0)
        return 0;
    const uint32_t fixed_bytes = sizeof event + digest_bytes + sizeof event_size;
    return fixed_bytes + std::min(event_size, UINT32_MAX - fixed_bytes);
}

void save_tpm_event_log() {
    EFI_TCG2_PROTOCOL* tcg2 = nullptr;
    if (failed(locate_protocol(EFI_TCG2_PROTOCOL_GUID, tcg2)))
        return;
    EventLog log;
    if (!get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log) &&
        !get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log))
        return;

    const uint64_t size = size_of(log);
    if (size > UINT32_MAX - sizeof(tpm_log_copy))
        return;
    const auto log_length = static_cast<uint32_t>(size);

    PoolBuffer<tpm_log_copy> copy;
    if (failed(copy.allocate(EfiLoaderData, sizeof *copy + log_length))) {
        stub_message(LEVEL_ERROR "ERROR: Unable to allocate memory for event log\n");
        return;
    }
    memset(copy.get(), 0, sizeof *copy + log_length);
    copy->log_length = log_length;
    copy->final_events_logged = log.is_crypto_agile() ? size_of_final_events(log) : 0;
    copy->log_format = static_cast<uint8_t>(log.format);
    memcpy(copy->log_bytes(), &log.header(), log_length);

    copy.install_as_table(tpm_log_copy_table_guid);
}
