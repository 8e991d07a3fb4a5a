#include "efi/load/initrd.h"

#include <utility>

#include "efi/console/message.h"
#include "efi/uefi/load_file.h"
#include "include/bytes.h"

namespace {

constexpr struct {
    EFI_DEVICE_PATH_PROTOCOL vendor_node;
    EFI_GUID vendor_guid;
    EFI_DEVICE_PATH_PROTOCOL end_node;
} initrd_media_device_path = {
    {MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, sizeof(EFI_DEVICE_PATH_PROTOCOL) + sizeof(EFI_GUID)},
    KAVRO_EFI_INITRD_MEDIA_GUID,
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, sizeof(EFI_DEVICE_PATH_PROTOCOL)},
};
static_assert(sizeof initrd_media_device_path == 24);

// Leaves in `path` the part that the provider has not matched.
EFI_STATUS find_provider(const EFI_DEVICE_PATH_PROTOCOL*& path,
                         EFI_LOAD_FILE2_PROTOCOL*& provider) {
    EFI_HANDLE handle = nullptr;
    const EFI_STATUS status =
        boot_services().LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
    return failed(status) ? status
                          : handle_protocol(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, provider);
}

}  // namespace

uint32_t initrd_limit_for(uint32_t image_address) {
    constexpr uint32_t boundary = 4 << 20, reach = 512 << 20;
    const uint32_t base = align_down(image_address, boundary);
    return base > no_address_limit - reach ? no_address_limit : base + reach;
}

EFI_STATUS load_initrd_from_media_path(LoadedData& initrd, uint32_t limit) {
    const EFI_DEVICE_PATH_PROTOCOL* path = &initrd_media_device_path.vendor_node;
    EFI_LOAD_FILE2_PROTOCOL* provider = nullptr;
    if (const EFI_STATUS status = find_provider(path, provider); failed(status))
        return status == EFI_NOT_FOUND ? EFI_SUCCESS : status;

    size_t announced = 0;
    if (provider->LoadFile(provider, path, false, &announced, nullptr) != EFI_BUFFER_TOO_SMALL)
        return EFI_LOAD_ERROR;

    PageBlock pages;
    if (const EFI_STATUS status = pages.allocate_below(announced, limit); failed(status))
        return status;

    size_t loaded = announced;
    if (failed(provider->LoadFile(provider, path, false, &loaded, pages.data())) ||
        loaded > announced)
        return EFI_LOAD_ERROR;

    initrd.pages = std::move(pages);
    initrd.bytes = loaded;
    stub_message(LEVEL_INFO "Loaded initrd from KAVRO_EFI_INITRD_MEDIA_GUID device path\n");
    return EFI_SUCCESS;
}
