#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID = {
    0x607f766c, 0x7455, 0x42be, {0x93, 0x0b, 0xe4, 0xd7, 0x6d, 0xb2, 0x72, 0x0f}};
constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID = {
    0x1e2ed096, 0x30e2, 0x4254, {0xbd, 0x89, 0x86, 0x3b, 0xbe, 0xf8, 0x23, 0x25}};

constexpr uint32_t EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2;
constexpr uint32_t EV_NO_ACTION = 3;

struct EFI_TCG2_PROTOCOL {
    UnusedMember GetCapability;
    EFI_STATUS (*GetEventLog)(EFI_TCG2_PROTOCOL*, uint32_t EventLogFormat,
                              EFI_PHYSICAL_ADDRESS* EventLogLocation,
                              EFI_PHYSICAL_ADDRESS* EventLogLastEntry, bool* EventLogTruncated);
};
ASSERT_OFFSET(EFI_TCG2_PROTOCOL, GetEventLog, 4);

// The records of a log lie at any address. Each is declared up to its part of varying length.

// An event of the 1.2 format, and the first event of a crypto-agile log. Its data follows.
struct [[gnu::packed]] TCG_PCR_EVENT {
    uint32_t PCRIndex;
    uint32_t EventType;
    std::array<uint8_t, 20> Digest;
    uint32_t EventSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

// The data of a crypto-agile log's first event. Its digestSizes follow.
struct [[gnu::packed]] TCG_EfiSpecIDEventStruct {
    std::array<char, 16> signature;
    std::array<uint8_t, 8> platform_and_version;
    uint32_t numberOfAlgorithms;
};
static_assert(sizeof(TCG_EfiSpecIDEventStruct) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
    uint16_t algorithmId;
    uint16_t digestSize;
};

// The digest follows.
struct [[gnu::packed]] TPMT_HA {
    uint16_t hashAlg;
};

// That many TPMT_HA follow.
struct [[gnu::packed]] TPML_DIGEST_VALUES {
    uint32_t count;
};

// A crypto-agile event. Behind its digests come a 32-bit EventSize and the data.
struct [[gnu::packed]] TCG_PCR_EVENT2 {
    uint32_t PCRIndex;
    uint32_t EventType;
    TPML_DIGEST_VALUES Digests;
};
static_assert(sizeof(TCG_PCR_EVENT2) == 12);

// That many TCG_PCR_EVENT2 follow.
struct [[gnu::packed]] EFI_TCG2_FINAL_EVENTS_TABLE {
    uint64_t Version;
    uint64_t NumberOfEvents;
};
static_assert(sizeof(EFI_TCG2_FINAL_EVENTS_TABLE) == 16);
