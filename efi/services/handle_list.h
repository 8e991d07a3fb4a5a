#pragma once

#include "efi/services/pool.h"

// The handles that carry a protocol. Getting them takes three steps, each with its own failure.
class HandleList {
public:
    // EFI_BUFFER_TOO_SMALL, with the list's size in `bytes`, if there is such a handle.
    static EFI_STATUS probe(const EFI_GUID& protocol, size_t& bytes) {
        bytes = 0;
        return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &bytes, nullptr);
    }

    EFI_STATUS allocate(size_t bytes) {
        bytes_ = bytes;
        return handles_.allocate(EfiLoaderData, bytes);
    }

    EFI_STATUS fill(const EFI_GUID& protocol) {
        return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &bytes_,
                                            handles_.get());
    }

    [[nodiscard]] const EFI_HANDLE* begin() const { return handles_.get(); }
    [[nodiscard]] const EFI_HANDLE* end() const { return begin() + bytes_ / sizeof(EFI_HANDLE); }

private:
    PoolBuffer<EFI_HANDLE> handles_;
    size_t bytes_ = 0;
};
