#include "efi/tables/boot_seed.h"

#include <cstring>

#include "efi/console/message.h"
#include "efi/services/pool.h"
#include "efi/uefi/rng.h"

namespace {

constexpr uint32_t fresh_bytes = 32;
constexpr uint32_t most_carried_bytes = 512;

// A plain memset of memory that is about to be freed may be optimised away.
void wipe(void* memory, size_t bytes) {
    auto* target = static_cast<volatile uint8_t*>(memory);
    for (size_t i = 0; i < bytes; ++i)
        target[i] = 0;
}

EFI_STATUS read_fresh_bytes(EFI_RNG_PROTOCOL& rng, uint8_t* bytes) {
    const EFI_STATUS status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, fresh_bytes, bytes);
    return status == EFI_UNSUPPORTED ? rng.GetRNG(&rng, nullptr, fresh_bytes, bytes) : status;
}

EFI_STATUS install_new_seed(EFI_RNG_PROTOCOL& rng, boot_seed_record* earlier, uint32_t carried) {
    PoolBuffer<boot_seed_record> seed;
    const size_t record_bytes = sizeof *seed + fresh_bytes + carried;
    EFI_STATUS status = seed.allocate(EfiACPIReclaimMemory, record_bytes);
    if (failed(status))
        return fail_with(status,
                         LEVEL_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");

    status = read_fresh_bytes(rng, seed->seed_bytes());
    if (succeeded(status)) {
        seed->seed_length = fresh_bytes + carried;
        if (carried != 0)
            memcpy(seed->seed_bytes() + fresh_bytes, earlier->seed_bytes(), carried);
        status = seed.install_as_table(boot_seed_table_guid);
    }
    if (failed(status)) {
        wipe(seed.get(), record_bytes);
        seed.reset();
        return fail_with(status,
                         LEVEL_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n");
    }
    return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS install_boot_seed() {
    EFI_RNG_PROTOCOL* rng = nullptr;
    EFI_STATUS status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng);
    if (failed(status))
        return status;

    auto* earlier = static_cast<boot_seed_record*>(lookup_config_table(boot_seed_table_guid));
    const uint32_t carried =
        earlier && earlier->seed_length <= most_carried_bytes ? earlier->seed_length : 0;

    status = install_new_seed(*rng, earlier, carried);
    if (failed(status) && earlier)
        stub_message(LEVEL_WARNING "WARNING: Retaining bootloader-supplied seed only");
    if (succeeded(status) && carried != 0) {
        wipe(earlier->seed_bytes(), carried);
        boot_services().FreePool(earlier);
    }
    return status;
}

EFI_STATUS rng_read_bytes(size_t length, uint8_t* buffer) {
    EFI_RNG_PROTOCOL* rng = nullptr;
    const EFI_STATUS status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng);
    return failed(status) ? status : rng->GetRNG(rng, nullptr, length, buffer);
}
