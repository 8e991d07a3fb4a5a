#include "efi/services/pool.h"

EFI_STATUS UntypedPoolBuffer::allocate(EFI_MEMORY_TYPE type, size_t bytes) {
    reset();
    void* buffer = nullptr;
    const EFI_STATUS status = boot_services().AllocatePool(type, bytes, &buffer);
    if (succeeded(status))
        buffer_ = buffer;
    return status;
}

void UntypedPoolBuffer::reset() {
    if (buffer_ && !kept_)
        boot_services().FreePool(buffer_);
    buffer_ = nullptr;
    kept_ = false;
}

EFI_STATUS UntypedPoolBuffer::install_as_table(const EFI_GUID& guid) {
    const EFI_STATUS status = install_table(guid, buffer_);
    if (succeeded(status))
        keep();
    return status;
}
