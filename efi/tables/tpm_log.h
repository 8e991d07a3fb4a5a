// A copy of the TPM event log, which the firmware would not keep beyond its boot services.
#pragma once

#include "efi/uefi/tcg2.h"

constexpr EFI_GUID tpm_log_copy_table_guid = {
    0xb7799cb0, 0xeca2, 0x4943, {0x96, 0x67, 0x1f, 0xae, 0x07, 0xb7, 0x47, 0xfa}};

// The log follows log_format without a gap; this record's three bytes of padding come behind it.
struct tpm_log_copy {
    uint32_t log_length;
    uint32_t final_events_logged;  // The bytes of the final-events table that are in the log too.
    uint8_t log_format;

    uint8_t* log_bytes() {
        return reinterpret_cast<uint8_t*>(this) + offsetof(tpm_log_copy, log_format) + 1;
    }
};
static_assert(sizeof(tpm_log_copy) == 12 && offsetof(tpm_log_copy, log_format) == 8);

// Installs the copy, in the crypto-agile format if the firmware has it. Of all failures only that
// of the allocation is reported.
void save_tpm_event_log();

// The size of an event, given the first event of its log; 0 if either is not valid, and UINT32_MAX
// if it is too large to tell.
uint32_t measure_crypto_agile_event(const TCG_PCR_EVENT2& event, const TCG_PCR_EVENT& header);
